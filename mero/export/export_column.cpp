/*
 * Turns one field of a document into a column of the export. Requests arrive in
 * AnswerClassRequest, which picks the work by request type: a title for the header line, a value
 * for a row, or the field name for the conditions below. The request carries the output, the
 * separator and the first-column flag that the columns of a line share. PrepareValues can resolve
 * the field name to an index beforehand; without it ValueOf looks the value up by name.
 */
#include "mero/export/export_column.h"

#include "mero/export/document_field_text.h"
#include "mero/export/export_condition.h"
#include "mero/export/export_format.h"
#include "mero/export/export_output.h"
#include "mero/export/export_requests.h"

#include "platform/mfc/archive.h"
IMPLEMENT_SERIAL(CExport_Feld, CPatternEntry, 1)

namespace {
// Shared by the columns of the process; -1 means not set, and GetImageIndex then returns the image
// of the class.
int g_nImageOn = -1;
int g_nImageOff = -1;
}  // namespace

const CEntryClassInfo& CExport_Feld::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Export_Feld"), QStringLiteral("Export-Feld"),
                      RUNTIME_CLASS(CExport_Feld));
    // The fields are added in the order of the enum Field, because the accessors and StoreField
    // address them by its values.
    c.AddText(QStringLiteral("Feldname"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddText(QStringLiteral("Exportname"), kFieldStandard | kFieldKey);
    c.AddBool(QStringLiteral("exportieren"), kFieldByName | kFieldRendered | kFieldXml, true);
    CFieldDef limit;
    limit.name = QStringLiteral("Zeichenanzahl begrenzen");
    limit.kind = FieldKind::Bool;
    limit.flags = kFieldByName | kFieldRendered | kFieldXml;
    limit.xmlName = QStringLiteral("Zeichenanzahl_begrenzen");
    limit.formKey = QStringLiteral("CExport_Feld_ZEICHENANZAHL_BEGRENZEN");
    c.AddField(limit);
    CFieldDef count;
    count.name = QStringLiteral("Anzahl Zeichen");
    count.kind = FieldKind::Int;
    count.flags = kFieldByName | kFieldPlaceholder | kFieldXml;
    count.defaultNumber = 30;
    count.xmlName = QStringLiteral("Anzahl_Zeichen");
    count.formKey = QStringLiteral("CExport_Feld_ANZAHL_ZEICHEN");
    c.AddField(count);
    c.AddList(QStringLiteral("Bedingung"), QStringLiteral("CBedingung"));
    c.SetListRendered(kBedingung);
    c.AddChildType(kChildExport_Feld, QStringLiteral("Export_Feld"));
    c.AddChildType(kChildBedingung, QStringLiteral("Bedingung"), kBedingung);
    c.SetNewChildrenFirst();
    // Menu 10107.
    c.SetMenu({{ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_ENTRY_NEW_CHILD + kChildBedingung, QStringLiteral("neue Bedingung")}});
    const CStoreItem F = StoreField(kFeldname), E = StoreField(kExportname),
                     X = StoreField(kExportieren), L = StoreList(kBedingung);
    // Stored data is read by the layout of its version, so an existing layout must keep its items
    // and their order. Versions 1 and 2 lack "exportieren", and such columns load with its
    // default, true; versions 1 and 5 lack the conditions.
    c.AddVersion(1, {F, E});
    c.AddVersion(2, {F, E, L});
    c.AddVersion(3, {F, E, X, L});
    c.AddVersion(4, {StoreNote(), F, E, X, L});
    c.AddVersion(5, {StoreNote(), F, E, X});
    c.AddVersion(6, {StoreNote(), F, E, X, L});
    c.AddVersion(7, {StoreNote(), F, E, X, StoreField(kZeichenanzahlBegrenzen),
                     StoreField(kAnzahlZeichen), L});
    c.Finish();
    return c;
  }();
  return info;
}

CExport_Feld::CExport_Feld() : CPatternEntry(Info()) {}

QString CExport_Feld::GetTitle() const {
  const QString name = GetExportname();
  return name.isEmpty() ? GetFeldname() : name;
}

void CExport_Feld::AnswerHeaderRequest(CExportHeaderRequest& request) {
  // Returning before the first-column flag is cleared keeps a switched-off column from leaving a
  // separator: with A off and B and C on, the line is "B;C".
  if (!GetExportieren()) return;
  CExportOutput* out = request.GetArchive();
  if (!out) return;
  const QString separator = request.GetSeparator();
  if (!request.IsFirstColumn()) out->Write(separator);
  request.SetFirstColumn(FALSE);
  const QChar sep = separator.isEmpty() ? QLatin1Char('\t') : separator[0];
  out->WriteField(GetTitle(), sep, request.IsQuoted() != FALSE);
}

void CExport_Feld::PrepareValues(const CEntryClassInfo& documentClass) {
  // The index stays until the next call, so this must run again after Feldname changes. The class
  // info is kept as a pointer and must outlive its use in ValueOf.
  m_pPreparedClass = &documentClass;
  m_nPreparedField = documentClass.FindField(GetFeldname());
  if (m_nPreparedField >= 0) {
    const CFieldDef& def = documentClass.GetFields()[size_t(m_nPreparedField)];
    if (def.kind != FieldKind::Text || !(def.flags & kFieldByName)) m_nPreparedField = -1;
  }
}

QString CExport_Feld::ValueOf(const CTreeEntry* entry) const {
  if (m_nPreparedField >= 0) {
    const auto* document = dynamic_cast<const CPatternEntry*>(entry);
    // An index is valid only for the class it was resolved in, which is recognised by the address
    // of its info; an entry of another class takes the lookup by name.
    if (document && &document->GetClassInfo() == m_pPreparedClass)
      return document->GetTextField(m_nPreparedField);
  }
  return DocumentFieldText(entry, GetFeldname());
}

void CExport_Feld::AnswerValueRequest(CExportValueRequest& request) {
  if (!GetExportieren()) return;
  CExportOutput* out = request.GetArchive();
  if (!out) return;
  const QString separator = request.GetSeparator();
  const QChar sep = separator.isEmpty() ? QLatin1Char('\t') : separator[0];
  if (!request.IsFirstColumn()) {
    if (sep.unicode() < 0x80)
      out->WriteChar(static_cast<char>(sep.unicode()));
    else
      out->Write(separator);
  }
  // Cleared even when the value turns out empty, so the next column still writes its separator and
  // the values stay below their titles.
  request.SetFirstColumn(FALSE);
  QString value = ValueOf(request.GetEntry());
  const bool limited = GetZeichenanzahlBegrenzen() != FALSE;
  // A value without a limit or line breaks is written as it is, which spares the call. A negative
  // "Anzahl Zeichen" counts as 0, because -1 is what is passed for no limit.
  if (limited || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
    value = ExportValueText(value, limited ? std::max(0, GetAnzahlZeichen()) : -1);
  out->WriteField(value, sep, request.IsQuoted() != FALSE);
}

BOOL CExport_Feld::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* header = RequestFor<CExportHeaderRequest>(request)) {
    AnswerHeaderRequest(*header);
  } else if (auto* values = RequestFor<CExportValueRequest>(request)) {
    AnswerValueRequest(*values);
    bContinue = FALSE;  // the conditions have nothing to add to a row
  } else if (auto* check = RequestFor<CExportConditionRequest>(request)) {
    // The conditions below read this name from the request to fetch the document's value, so the
    // column has to answer before they do.
    check->SetFieldName(GetFeldname());
  }
  return TRUE;
}

CExport_Feld* CExport_Feld::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CExport_Feld*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

void CExport_Feld::OnDoubleClick() {
  ChangeFields([this] { SetExportieren(!GetExportieren()); });
}

void CExport_Feld::SetImageIndexes(int on, int off) {
  g_nImageOn = on;
  g_nImageOff = off;
}

int CExport_Feld::GetImageIndex() const {
  const int fallback = Info().GetImageIndex();
  if (GetExportieren()) return g_nImageOn >= 0 ? g_nImageOn : fallback;
  return g_nImageOff >= 0 ? g_nImageOff : fallback;
}
