/*
 * Builds the clipboard and drag data of a document entry: its stored record, an RTF summary and a
 * plain-text summary. Both summaries first send a request up the tree and then add the entry's own
 * fields to the text that comes back. The RTF one goes through CRtfSummary, which escapes values
 * and tracks the indent, while the plain one just joins lines. The two write the fields
 * separately, so a new field has to be added to both.
 */
#include "mero/documents/document_summary.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/requests.h"
#include "mero/services/date_utils.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/exception.h"

namespace {

constexpr int kIndentStep = 568;

// Uses a comma whatever the options say: 0.0625 reads "0,0625".
QString CommaArea(double area) {
  return FormatDecimal(area, 4, QStringLiteral(","));
}

// RTF built piece by piece: labels and values escaped, control words as
// they are.
class CRtfSummary {
 public:
  explicit CRtfSummary(QString start) : m_text(std::move(start)) {}

  void Raw(const QString& text) { m_text += text; }
  void Value(const QString& label, const QString& value) {
    m_text += QStringLiteral("{\\b ") + RtfEscape(label) + QStringLiteral("}:\\tab ") +
              RtfEscape(value) + QStringLiteral("\\par ");
  }
  void Flag(const QString& label, BOOL set) {
    m_text += QStringLiteral("{\\b ") + RtfEscape(label) + QStringLiteral("}:\\tab ") +
              (set ? QStringLiteral("ja \\par ") : QStringLiteral("nein\\par "));
  }
  void BeginSection(const QString& heading) {
    m_text += RtfEscape(heading) + QStringLiteral("\\par ");
    m_nIndent += kIndentStep;
    // \pard resets the paragraph's format including its tab stops, so the indent and the tab stop
    // are both written again. The heading is already closed by its \par and keeps the outer
    // indent. Nested sections would add up: 568, then 1136.
    m_text +=
        QStringLiteral("\\pard\\li") + QString::number(m_nIndent) + QStringLiteral("\\tx3408 ");
  }
  void EndSection() {
    m_nIndent -= kIndentStep;
    // No tab stop is set here, so a Value written between two sections would not line up with the
    // others.
    m_text += QStringLiteral("\\pard\\li") + QString::number(m_nIndent) + QLatin1Char(' ');
  }
  void Line(const QString& text) { m_text += RtfEscape(text) + QStringLiteral("\\par "); }
  // Moves the text out, so this must be the last call on the object.
  QString Take() { return std::move(m_text); }

 private:
  QString m_text;
  int m_nIndent = 0;
};

void ListSection(CRtfSummary& rtf, const QString& heading, const CObArray* list) {
  // A missing or empty list leaves out the heading as well.
  if (!list || list->IsEmpty()) return;
  rtf.BeginSection(heading);
  // Null slots are skipped. The cast is unchecked, so the list may hold only tree entries.
  for (CObject* object : *list)
    if (object) rtf.Line(static_cast<CTreeEntry*>(object)->GetDisplayName());
  rtf.EndSection();
}

QString PlainLine(const QString& label, const QString& value) {
  return label + QStringLiteral(":\t") + value + QStringLiteral("\r\n");
}

QString PlainFlag(const QString& label, BOOL set) {
  return label + (set ? QStringLiteral(": ja\r\n") : QStringLiteral(": nein\r\n"));
}

}  // namespace

QString DocumentRtfSummary(CDokumentendatei& d) {
  CRtfTextRequest ancestors;
  // The RTF header goes into the request before it is sent, so that the ancestors work on a text
  // that is already begun. The group opened by its first brace stays open until the closing brace
  // at the end of the summary.
  ancestors.SetText(QStringLiteral(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0"
      " Times New Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408"
      "\\b\\f0\\fs28 Dokumentendatei\\b0\\fs20\\par "));
  d.SendRequestUp(&ancestors);
  CRtfSummary rtf(ancestors.GetText());
  rtf.Value(QStringLiteral("Bezeichnung"), d.GetBezeichnung());

  rtf.BeginSection(QStringLiteral("Kommentar"));
  rtf.Value(QStringLiteral("Keywort"), d.GetKeywort());
  rtf.Value(QStringLiteral("Kommentar"), d.GetKommentar());
  rtf.EndSection();

  rtf.BeginSection(QStringLiteral("Eigenschaften"));
  rtf.Value(QStringLiteral("Dateiname"), d.GetDateiname());
  rtf.Flag(QStringLiteral("Datumsangabe"), d.GetDatumsangabe());
  // Date and time appear only when the flag is set. The examiner and the recognition file below
  // depend on their flags in the same way.
  if (d.GetDatumsangabe()) {
    rtf.Value(QStringLiteral("Datum"), FormatDate(d.GetDatum()));
    rtf.Value(QStringLiteral("Zeit"), d.GetZeit());
  }
  rtf.Flag(QStringLiteral("markiert"), d.GetMarkiert());
  rtf.Value(QStringLiteral("Scandatum"), FormatDate(d.GetScandatum()));
  rtf.Flag(QStringLiteral("nicht automatisch indizieren"), d.GetNichtAutomatischIndizieren());
  rtf.Value(QStringLiteral("Fläche"), CommaArea(d.GetFlaeche()));
  rtf.EndSection();

  // Writes the heading alone, as no fields follow in this section.
  rtf.BeginSection(QStringLiteral("alte Versionen"));
  rtf.EndSection();

  rtf.BeginSection(QStringLiteral("Prüfung"));
  rtf.Flag(QStringLiteral("noch mal überprüfen"), d.GetNochMalUeberpruefen());
  rtf.Flag(QStringLiteral("überprüft"), d.GetUeberprueft());
  if (d.GetUeberprueft()) rtf.Value(QStringLiteral("Überprüft von"), d.GetUeberprueftVon());
  rtf.Flag(QStringLiteral("Löschen"), d.GetLoeschen());
  rtf.Flag(QStringLiteral("ist automatisch indiziert worden"), d.GetIstAutomatischIndiziert());
  rtf.Flag(QStringLiteral("wurde mit Texterkennung bearbeitet"), d.GetTexterkennungBearbeitet());
  if (d.GetTexterkennungBearbeitet())
    rtf.Value(QStringLiteral("Texterkennungsdatei"), d.GetTexterkennungsdatei());
  rtf.EndSection();

  ListSection(rtf, QStringLiteral("Wiedervorlage"), d.GetWiedervorlage());
  ListSection(rtf, QStringLiteral("Dokumentendatei"), d.GetFolgeseiten());
  // Must go through Raw: escaped, the brace would be printed as text instead of closing the
  // document.
  rtf.Raw(QStringLiteral("\\par}"));
  return rtf.Take();
}

// Unlike the RTF summary, this one starts the request without a text of its own and lists neither
// follow-ups nor sequel pages.
QString DocumentPlainSummary(CDokumentendatei& d) {
  CPlainTextRequest ancestors;
  d.SendRequestUp(&ancestors);
  QString text = ancestors.GetText();
  text += PlainLine(QStringLiteral("Bezeichnung"), d.GetBezeichnung());
  text += PlainLine(QStringLiteral("Keywort"), d.GetKeywort());
  text += PlainLine(QStringLiteral("Kommentar"), d.GetKommentar());
  text += PlainLine(QStringLiteral("Dateiname"), d.GetDateiname());
  text += PlainFlag(QStringLiteral("Datumsangabe"), d.GetDatumsangabe());
  if (d.GetDatumsangabe()) {
    text += PlainLine(QStringLiteral("Datum"), FormatDate(d.GetDatum()));
    text += PlainLine(QStringLiteral("Zeit"), d.GetZeit());
  }
  text += PlainFlag(QStringLiteral("markiert"), d.GetMarkiert());
  // Written by hand because a blank follows the colon here, where PlainLine puts a tab. The area
  // below does the same.
  text += QStringLiteral("Scandatum: ") + FormatDate(d.GetScandatum()) + QStringLiteral("\r\n");
  text +=
      PlainFlag(QStringLiteral("nicht automatisch indizieren"), d.GetNichtAutomatischIndizieren());
  text += QStringLiteral("Fläche: ") + CommaArea(d.GetFlaeche()) + QStringLiteral("\r\n");
  text += PlainFlag(QStringLiteral("noch mal überprüfen"), d.GetNochMalUeberpruefen());
  text += PlainFlag(QStringLiteral("überprüft"), d.GetUeberprueft());
  if (d.GetUeberprueft()) text += PlainLine(QStringLiteral("Überprüft von"), d.GetUeberprueftVon());
  text += PlainFlag(QStringLiteral("Löschen"), d.GetLoeschen());
  text +=
      PlainFlag(QStringLiteral("ist automatisch indiziert worden"), d.GetIstAutomatischIndiziert());
  text += PlainFlag(QStringLiteral("wurde mit Texterkennung bearbeitet"),
                    d.GetTexterkennungBearbeitet());
  if (d.GetTexterkennungBearbeitet())
    text += PlainLine(QStringLiteral("Texterkennungsdatei"), d.GetTexterkennungsdatei());
  return text;
}

// The caller owns the result and must expect null. The record is written first, and if storing it
// throws a CException there is no data at all, not even the summaries. Other exceptions pass
// through.
std::unique_ptr<CEntryMimeData> CDokumentendatei::CreateDataSource() {
  auto data = std::make_unique<CEntryMimeData>();
  try {
    data->SetData(Info().GetMimeType(), StoredBytes(QString()));
  } catch (const CException&) {
    return nullptr;
  }
  // Only ASCII is left in the RTF: its bytes are its Windows-1252 form.
  const QString rtf = DocumentRtfSummary(*this);
  if (!rtf.isEmpty()) data->SetData(kRtfMimeType, rtf.toLatin1());
  const QString plain = DocumentPlainSummary(*this);
  if (!plain.isEmpty()) data->SetData(kPlainTextMimeType, plain.toUtf8());
  return data;
}
