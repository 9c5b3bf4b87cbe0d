/*
 * Sets up the three form pages of the export entries from static tables that tie each control to a
 * field; the base page does the copying between them. The export and column pages check the input
 * before the base class saves: refused input brings a message and a CUserException, so the entry
 * is not touched. The export page also asks the entries above it for the captions of its extra
 * options.
 */
#include "mero/export/export_dialogs.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/export/export_column.h"
#include "mero/export/export_condition.h"
#include "mero/export/export_definition.h"
#include "mero/export/export_format.h"
#include "mero/export/export_requests.h"
#include "mero/export/export_trust.h"
#include "mero/services/res_strings.h"
#include "platform/mfc/exception.h"
#include "platform/ui/prompt.h"

#include <QAbstractButton>

IMPLEMENT_DYNCREATE(CExport_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CExport_Feld_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CBedingung_Dialog, CEntryFormPage)

namespace {

using K = CFormFieldBinding::Kind;

}  // namespace

// --- CExport_Dialog ---------------------------------------------------------------

CExport_Dialog::CExport_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CExport_Dialog::PageInfo() {
  // Built on the first call and shared by all pages of this class, so nothing that depends on a
  // single entry may go in.
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Export");
    p.titleId = kTemplate;  // "Export"
    CFormFieldBinding separator =
        FormField(kIdTrennzeichen, K::ComboText, CExport::kTrennzeichen, "CExport_TRENNZEICHEN");
    // No separate values are given, so the word itself is stored. Info() of the entry takes its
    // default from the same string resource, which keeps the default among the choices.
    separator.items << LoadResString(kStringSemikolon) << LoadResString(kStringTabulator)
                    << LoadResString(kStringKomma);
    // The trailing kIdProgrammStarten makes the program and the wait depend on that check box.
    p.fields = {
        FormField(kIdDateiname, K::Text, CExport::kDateiname, "CExport_DATEINAME"),
        separator,
        FormField(kIdKopfzeile, K::Check, CExport::kKopfzeileErstellen),
        FormField(kIdBeiJedemSpeichern, K::Check, CExport::kExportBeimSpeichern),
        FormField(kIdAnfuehrungsstriche, K::Check, CExport::kMitAnfuehrungsstrichen),
        FormField(kIdProgrammStarten, K::Check, CExport::kProgrammStarten),
        FormField(kIdProgramm, K::Text, CExport::kProgramm, "CExport_PROGRAMM", kIdProgrammStarten),
        FormField(kIdWarten, K::Check, CExport::kWarten, nullptr, kIdProgrammStarten),
        FormField(kIdExtra1, K::Check, CExport::kExtra1),
        FormField(kIdExtra2, K::Check, CExport::kExtra2),
        FormField(kIdExtra3, K::Check, CExport::kExtra3),
    };
    p.stretch = {{kIdDateiname, 8}, {kIdProgrammStarten, 8}, {kIdProgramm, 16}};
    // Each row ties a button to the text control it fills. The program's button also depends on
    // the start check box; the 0 in the file's row means that it depends on none.
    p.browse = {{kIdBrowseDatei, kIdDateiname, 10093, 0, QStringLiteral("Exportdatei wählen")},
                {kIdBrowseProgramm, kIdProgramm, 10082, kIdProgrammStarten,
                 QStringLiteral("Programm wählen")}};
    return p;
  }();
  return info;
}

CExport* CExport_Dialog::GetExport() const {
  // Null without an entry or with one of another type, so callers test the result.
  return dynamic_cast<CExport*>(GetEntry());
}

void CExport_Dialog::OnInitialUpdate() {
  // Must come first, since ShowExtraCaptions looks up the page's check boxes.
  CEntryFormPage::OnInitialUpdate();
  ShowExtraCaptions();
}

void CExport_Dialog::ShowExtraCaptions() {
  CExportCaptionRequest captions;
  // Without an answer the captions stay empty, and all three boxes are hidden below.
  SendRequestUp(&captions);
  // Written out pair by pair because the control ids do not follow the numbering: Extra3 is 5501
  // and Extra2 is 5502.
  const std::pair<int, QString> boxes[] = {{kIdExtra1, captions.GetCaption1()},
                                           {kIdExtra2, captions.GetCaption2()},
                                           {kIdExtra3, captions.GetCaption3()}};
  for (const auto& [id, caption] : boxes) {
    auto* box = GetDlgItemAs<QAbstractButton>(id);
    if (!box) continue;
    box->setVisible(!caption.isEmpty());
    if (!caption.isEmpty()) box->setText(caption);
  }
}

void CExport_Dialog::SaveToEntity() {
  CExport* definition = GetExport();
  // A separator the file's code page cannot hold would be written as "?",
  // which the fields do not quote: refused, and nothing of the page taken.
  if (definition && UpdateDataSafe(TRUE)) {
    // GetCopyText reads the page's copy of the text, which UpdateDataSafe(TRUE) has just brought
    // up to date from the controls.
    const QString separator = GetCopyText(kIdTrennzeichen);
    if (IsUnwritableExportSeparator(separator)) {
      ui::MessageBox(QStringLiteral("Das Trennzeichen \"%1\" kann in der Exportdatei nicht "
                                    "geschrieben werden, da ihr Zeichensatz (Windows-1252) es "
                                    "nicht enthält. Bitte wählen Sie Semikolon, Tabulator, Komma "
                                    "oder ein anderes Zeichen.")
                         .arg(separator),
                     ui::MB_OK | ui::MB_ICONEXCLAMATION, this);
      // MFC's way to break off an action after the user has been told; it leaves before the base
      // class saves.
      throw CUserException();
    }
  }
  // Taken before the save, as the base class then overwrites it. Only a changed name is confirmed:
  // saving the page with the path it was opened with confirms nothing.
  const QString before = definition ? definition->GetDateiname() : QString();
  CEntryFormPage::SaveToEntity();
  if (definition && definition->GetDateiname() != before)
    ConfirmExportTarget(definition->GetDateiname());
}

// --- CExport_Feld_Dialog ----------------------------------------------------------

CExport_Feld_Dialog::CExport_Feld_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CExport_Feld_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Export_Feld");
    p.titleId = kTemplate;  // "Export-Feld"
    // The document's fields by the labels of its form page, stored by
    // their names.
    CFormFieldBinding field =
        FormField(kIdFeldname, K::ComboText, CExport_Feld::kFeldname, "CExport_Feld_FELDNAME");
    // Items and values must grow together: the label at one position belongs to the name at the
    // same position.
    for (const auto& [label, name] : CDokumentendatei::FieldLabels()) {
      field.items << label;
      field.values << name;
    }
    // The number of characters depends on the check box that limits them.
    p.fields = {
        field,
        FormField(kIdExportname, K::Text, CExport_Feld::kExportname, "CExport_Feld_EXPORTNAME"),
        FormField(kIdExportieren, K::Check, CExport_Feld::kExportieren, "CExport_Feld_EXPORTIEREN"),
        FormField(kIdZeichenanzahlBegrenzen, K::Check, CExport_Feld::kZeichenanzahlBegrenzen,
                  "CExport_Feld_ZEICHENANZAHL_BEGRENZEN"),
        FormField(kIdAnzahlZeichen, K::Integer, CExport_Feld::kAnzahlZeichen,
                  "CExport_Feld_ANZAHL_ZEICHEN", kIdZeichenanzahlBegrenzen),
    };
    return p;
  }();
  return info;
}

void CExport_Feld_Dialog::SaveToEntity() {
  auto* column = dynamic_cast<CExport_Feld*>(GetEntry());
  const QString typed = GetDlgItemText(kIdFeldname).trimmed();
  // The text may be a label from the list or a field name typed by hand. It counts as a name
  // unless it equals a label exactly, upper and lower case included; then the label's field name
  // takes its place. An empty text passes the check below.
  QString name = typed;
  for (const auto& [label, field] : CDokumentendatei::FieldLabels())
    if (label == typed) name = field;
  // A name the documents do not answer would export an empty column: it
  // is refused, and the stored name stays (a stored one is kept as it is).
  if (column && !name.isEmpty() && name != column->GetFeldname() &&
      !CDokumentendatei::AnswersFieldName(name)) {
    // Done before the message appears, so the page already shows the old field when the text says
    // that the column keeps it.
    CopyEntryToControls();
    ui::MessageBox(UnknownFieldMessage(typed), ui::MB_OK | ui::MB_ICONEXCLAMATION, window());
    // Skips the base save, so no other input on the page reaches the column either.
    throw CUserException();
  }
  CEntryFormPage::SaveToEntity();
}

// Receives the text as typed, so the user sees the same wording again in the message.
QString CExport_Feld_Dialog::UnknownFieldMessage(const QString& name) {
  return QStringLiteral(
             "Die Dokumente haben kein Feld \"%1\". Wählen Sie das Feld aus der Liste; "
             "die Spalte behält ihr bisheriges Feld.")
      .arg(name);
}

// --- CBedingung_Dialog ------------------------------------------------------------

CBedingung_Dialog::CBedingung_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CBedingung_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Bedingung");
    p.titleId = kTemplate;  // "Bedingung"
    CFormFieldBinding relation =
        FormField(kIdBeziehung, K::ComboText, CBedingung::kBeziehung, "CBedingung_BEZIEHUNG");
    // The sign itself is stored, and the condition's display name begins with it, as in "<> x".
    relation.items << QStringLiteral("=") << QStringLiteral("<") << QStringLiteral(">")
                   << QStringLiteral(">=") << QStringLiteral("<=") << QStringLiteral("<>");
    // The value is plain text, and this page has no save check of its own.
    p.fields = {relation, FormField(kIdWert, K::Text, CBedingung::kWert, "CBedingung_WERT")};
    return p;
  }();
  return info;
}
