/*
 * Describes a rule to the entry framework as a table of fields, lists, child types, menu and
 * record layout, and adds what the table does not cover. Storing, names and placeholders run from
 * Info(); the two dates are handled by hand in XML and in the rendered texts. "Alle Anwenden"
 * enters through OnCommand(), which attaches the rule to the document and then calls ApplyAll();
 * that collects the terms, sorts out those that cannot run and hands the rest to one shared walk.
 */
#include "mero/indexing/indexing_rule.h"

#include "mero/framework/entry_clipboard.h"
#include "mero/indexing/index_term.h"
#include "mero/indexing/indexing_rule_form.h"
#include "mero/services/date_utils.h"
#include "mero/services/error_window.h"
#include "mero/services/text_encoders.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"

#include <tinyxml.h>

IMPLEMENT_SERIAL(CAutomatische_Indizierung, CPatternEntry, 1)

namespace {

// The date range's ends: by name, as placeholders and rendered while the
// range is considered; their XML form is the rule's own (attributes).
CFieldDef RangeDate(const char* name) {
  CFieldDef f;
  f.name = QString::fromUtf8(name);
  f.kind = FieldKind::Date;
  f.flags = kFieldByName | kFieldPlaceholder | kFieldRendered;
  f.renderedWhen = CAutomatische_Indizierung::kDatumsbereich;
  return f;
}

// WriteXml() and ReadXml() share these names; changing one makes the dates of XML already written
// read as missing, and so as now.
const char kMinimalesDatumXml[] = "minimales_Datum";
const char kMaximalesDatumXml[] = "maximales_Datum";

}  // namespace

const CEntryClassInfo& CAutomatische_Indizierung::Info() {
  // Built on the first call and shared by all rules afterwards. The fields are added in the order
  // of the enum Field, since the getters and setters address them by that number.
  static const CEntryClassInfo info = [] {
    CIndizierung___Begriff::Info();
    CEntryClassInfo c(QStringLiteral("Automatische_Indizierung"),
                      QStringLiteral("Automatische Indizierung"),
                      RUNTIME_CLASS(CAutomatische_Indizierung));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    CFieldDef range;
    range.name = QStringLiteral("Datumsbereich berücksichtigen");
    range.kind = FieldKind::Bool;
    range.flags = kFieldByName | kFieldRendered | kFieldXml;
    // Spelled without the umlaut in XML, unlike the field's name.
    range.xmlName = QStringLiteral("Datumsbereich_berucksichtigen");
    c.AddField(range);
    c.AddField(RangeDate("minimales Datum"));
    c.AddField(RangeDate("maximales Datum"));
    c.AddList(QStringLiteral("Indizierung - Begriff"), QStringLiteral("CIndizierung___Begriff"));
    c.SetListXmlName(kBegriffe, QStringLiteral("Indizierung___Begriff"));
    c.SetListRendered(kBegriffe);
    c.AddChildType(kChildRule, QStringLiteral("Automatische_Indizierung"));
    c.AddChildType(kChildTerm, QStringLiteral("Indizierung___Begriff"), kBegriffe);
    // A new or pasted term goes to the front of the list: "alt" followed by a new term gives "",
    // "alt".
    c.SetNewChildrenFirst();
    // Menu 1284.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {kCmdNewTerm, QStringLiteral("Neuer &Indizierung - Begriff")},
               {kCmdApplyAll, QStringLiteral("&Alle Anwenden")}});
    // The order here is the order in the stored record, and 1 is the one version that loads. A
    // changed layout needs a version of its own, or existing project files no longer read.
    c.AddVersion(1,
                 {StoreNote(), StoreField(kBezeichnung), StoreField(kDatumsbereich),
                  StoreField(kMinimalesDatum), StoreField(kMaximalesDatum), StoreList(kBegriffe)});
    c.Finish();
    return c;
  }();
  return info;
}

CAutomatische_Indizierung::CAutomatische_Indizierung() : CPatternEntry(Info()) {
  SetMinimalesDatum(COleDateTime::GetCurrentTime());
  SetMaximalesDatum(COleDateTime::GetCurrentTime());
}

void CAutomatische_Indizierung::ClearFields() {
  CPatternEntry::ClearFields();
  // Set after the base has cleared, so that its clearing cannot undo them; a cleared rule then
  // starts like a new one.
  SetMinimalesDatum(COleDateTime::GetCurrentTime());
  SetMaximalesDatum(COleDateTime::GetCurrentTime());
}

void CAutomatische_Indizierung::OnNewEntry() {
  CTreeEntry::OnNewEntry();
  CAutomatische_Indizierung_Dialog::ResetRememberedTab();
}

CAutomatische_Indizierung* CAutomatische_Indizierung::FromDataObject(const CEntryMimeData& data) {
  // The cast is unchecked and relies on the type word passed here to admit rules only.
  return static_cast<CAutomatische_Indizierung*>(
      CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

void CAutomatische_Indizierung::SetDate(const COleDateTime& date) {
  COleDateTime day = date;
  TruncateToDate(day);
  // The day is compared without its time: 14:30 and later 9:00 of the same day both give 0:00, so
  // the second call leaves the document unmodified.
  ChangeFields([&] { SetMinimalesDatum(day); });
}

BOOL CAutomatische_Indizierung::WriteXml(TiXmlNode* parent, const QString& elementName) {
  if (!CPatternEntry::WriteXml(parent, elementName)) return FALSE;
  // The base has just appended the rule's element to the parent, so it is the last child; the
  // dates are added to it there.
  TiXmlNode* last = parent->LastChild();
  TiXmlElement* element = last ? last->ToElement() : nullptr;
  if (!element) return FALSE;
  // Only the day is written, so 24.12.2023 10:30 loses its time. The dates are written even while
  // the range is switched off.
  element->SetAttribute(kMinimalesDatumXml, FormatDate(GetMinimalesDatum()).toUtf8().constData());
  element->SetAttribute(kMaximalesDatumXml, FormatDate(GetMaximalesDatum()).toUtf8().constData());
  return TRUE;
}

BOOL CAutomatische_Indizierung::ReadXml(const TiXmlElement* element) {
  if (!CPatternEntry::ReadXml(element)) return FALSE;
  // A date that cannot be read (a missing one too) is today, now.
  const auto date = [element](const char* name) {
    // Attribute() answers null for a missing attribute, which becomes an empty text here. Each
    // date falls back by itself, so one bad date leaves the other as read.
    const COleDateTime parsed = ParseDateInput(QString::fromUtf8(element->Attribute(name)));
    return parsed.GetStatus() == COleDateTime::valid ? parsed : COleDateTime::GetCurrentTime();
  };
  SetMinimalesDatum(date(kMinimalesDatumXml));
  SetMaximalesDatum(date(kMaximalesDatumXml));
  return TRUE;
}

QString CAutomatische_Indizierung::GetRtfText() {
  // The section starts at the flag's line and ends before the terms' heading. Without terms, where
  // the list may also be null, an empty end mark lets it run to the end of the text.
  return WithDataSection(
      CPatternEntry::GetRtfText(), QStringLiteral("{\\b Datumsbereich ber\\'fccksichtigen}"),
      GetTermList() && !GetTermList()->IsEmpty() ? QStringLiteral("Indizierung - Begriff")
                                                 : QString());
}

QString CAutomatische_Indizierung::GetPlainText() {
  // The dates' lines have a tab after the colon, as the texts' have.
  QString text = CPatternEntry::GetPlainText();
  for (const char* name : {"minimales Datum: ", "maximales Datum: "}) {
    // The leading line break ties the match to the start of a line, so the same words inside a
    // designation stay as they are. With the range off there are no such lines and nothing is
    // replaced.
    const QString head = QStringLiteral("\r\n") + QString::fromUtf8(name);
    text.replace(head, head.left(head.size() - 1) + QLatin1Char('\t'));
  }
  return text;
}

std::unique_ptr<CEntryMimeData> CAutomatische_Indizierung::CreateDataSource() {
  std::unique_ptr<CEntryMimeData> data = CPatternEntry::CreateDataSource();
  if (data) {
    data->SetData(kRtfMimeType, GetRtfText().toLatin1());
    data->SetData(kPlainTextMimeType, GetPlainText().toUtf8());
  }
  return data;
}

int CAutomatische_Indizierung::ApplyAll() {
  CApplyTermsRequest gather;
  // The terms answer the request by adding themselves to it; the pointers stay owned by the rule's
  // list.
  HandleRequest(&gather);
  if (gather.GetTerms().empty()) return 0;
  std::vector<const CIndizierung___Begriff*> terms;
  QStringList refused;
  for (const CIndizierung___Begriff* term : gather.GetTerms()) {
    if (term->CanApply())
      terms.push_back(term);
    else
      refused << term->GetBezeichnung();
  }
  // All refused terms share one message, shown before the walk. Of three terms with one refused,
  // the other two still run; with all three refused the answer is -1.
  if (!refused.isEmpty()) ReportError(QString(), EmptySearchTextMessage(refused), FALSE);
  if (terms.empty()) return -1;
  return ApplyIndexTerms(*this, terms);
}

BOOL CAutomatische_Indizierung::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  // Only the low word is the command's number; the high word may carry a notification code.
  if ((id & 0xFFFF) == kCmdApplyAll) {
    CTreeEntry::OnCommand(id, extra, document);
    AttachToDocument(document);
    ApplyAll();
    // The command counts as handled even if ApplyAll() answers 0 or -1.
    return TRUE;
  }
  return CPatternEntry::OnCommand(id, extra, document);
}

BOOL CAutomatische_Indizierung::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  if (id == kCmdApplyAll) {
    // Without a state the caller only learns that the command is known. The item stays enabled for
    // a rule without terms too, where ApplyAll() simply answers 0.
    if (state) state->Enable(TRUE);
    return TRUE;
  }
  return CPatternEntry::OnUpdateCommandUI(id, state);
}
