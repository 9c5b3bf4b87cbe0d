/*
 * Implements a dated reminder that keeps its own row in the calendar. Info() builds the one shared
 * description of fields, menu and stored record, and the getters reach values through it by field
 * index. Adding or changing an entry ends in ShowInCalendar, which replaces the row; a calendar
 * being filled reaches AddToCalendar through AnswerClassRequest instead. CalendarText and
 * AddToCalendar judge the state from the same passed moment, so text and row agree.
 */
#include "mero/indexing/follow_up.h"

#include "mero/documents/document_services.h"
#include "mero/framework/pane_requests.h"
#include "mero/framework/requests.h"
#include "mero/services/date_utils.h"
#include "mero/services/res_strings.h"
#include "platform/mfc/archive.h"

#include <cmath>

IMPLEMENT_SERIAL(CWiedervorlage, CPatternEntry, 1)

namespace {

// Stays -1 until SetImageIndexes runs; while it is negative, done follow-ups show the open
// picture.
int g_nDoneImage = -1;

QString ResText(unsigned id, const char* fallback) {
  const QString text = LoadResString(id);
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

CFieldDef FollowUpField(const char* name, FieldKind kind, unsigned flags,
                        const char* xmlName = nullptr, const char* formKey = nullptr) {
  CFieldDef f;
  f.name = QString::fromUtf8(name);
  f.kind = kind;
  f.flags = flags;
  if (xmlName) f.xmlName = QString::fromLatin1(xmlName);
  if (formKey) f.formKey = QString::fromLatin1(formKey);
  return f;
}

}  // namespace

// Built once, on the first call. AddField is given no index, so the calls must keep the order of
// enum Field: kDatum is 1 because "Datum" is added second. A field inserted in between without its
// enumerator would make the getters read the wrong one.
const CEntryClassInfo& CWiedervorlage::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Wiedervorlage"), QStringLiteral("Wiedervorlage"),
                      RUNTIME_CLASS(CWiedervorlage));
    constexpr unsigned kText = kFieldStandard | kFieldKey;
    constexpr unsigned kDate = kFieldStandard | kFieldNow | kFieldXmlAttribute;
    constexpr unsigned kTime = kText | kFieldNow;
    c.AddField(FollowUpField("Bezeichnung", FieldKind::Text, kText | kFieldDisplayName));
    c.AddField(FollowUpField("Datum", FieldKind::Date, kDate));
    c.AddField(FollowUpField("Zeit", FieldKind::Text, kTime));
    CFieldDef remark = FollowUpField("Bemerkung", FieldKind::Text, kText);
    remark.rtfGroup = QStringLiteral("Bemerkung");
    c.AddField(remark);
    CFieldDef done = FollowUpField("erledigt", FieldKind::Bool, kFieldStandard);
    done.rtfGroup = QStringLiteral("erledigt");
    c.AddField(done);
    // The last column picks the type: d gives a Date field with kDate, t a Text field with kTime,
    // c a Text field with kText.
    const char* doneFields[][4] = {
        {"Datum erledigt", "Datum_erledigt", "CWiedervorlage_DATUM_ERLEDIGT", "d"},
        {"Zeit erledigt", "Zeit_erledigt", "CWiedervorlage_ZEIT_ERLEDIGT", "t"},
        {"Kommentar erledigt", "Kommentar_erledigt", "CWiedervorlage_KOMMENTAR_ERLEDIGT", "c"}};
    for (const auto& row : doneFields) {
      const FieldKind kind = row[3][0] == 'd' ? FieldKind::Date : FieldKind::Text;
      const unsigned flags = row[3][0] == 'd' ? kDate : row[3][0] == 't' ? kTime : kText;
      CFieldDef f = FollowUpField(row[0], kind, flags, row[1], row[2]);
      f.renderedWhen = kErledigt;
      f.rtfGroup = done.rtfGroup;
      c.AddField(f);
    }
    // A follow-up dropped or pasted on a follow-up goes in after it.
    c.AddChildType(0, QStringLiteral("Wiedervorlage"));
    // Menu 1886.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
    // The item order of a version 1 record, the number IMPLEMENT_SERIAL also carries. Reordering
    // the items would no longer match records already stored.
    c.AddVersion(1, {StoreNote(), StoreField(kBezeichnung), StoreField(kDatum), StoreField(kZeit),
                     StoreField(kBemerkung), StoreField(kErledigt), StoreField(kDatumErledigt),
                     StoreField(kZeitErledigt), StoreField(kKommentarErledigt)});
    // The folder whose folder file holds the entry writes it again.
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CWiedervorlage::CWiedervorlage() : CPatternEntry(Info()) {}

int& CWiedervorlage::RememberedTab() {
  static int tab = 0;
  return tab;
}

void CWiedervorlage::SetImageIndexes(int open, int done) {
  Info().SetImageIndex(open);
  g_nDoneImage = done;
}

int CWiedervorlage::GetImageIndex() const {
  if (GetErledigt() && g_nDoneImage >= 0) return g_nDoneImage;
  return CPatternEntry::GetImageIndex();
}

// 3 June 2024 with "08:15" gives "03.06.2024 08:15"; an empty time leaves the blank at the end.
QString CWiedervorlage::GetTermin() const {
  return FormatDate(GetDatum()) + QLatin1Char(' ') + GetZeit();
}

QString CWiedervorlage::GetFieldValue(const QString& name) const {
  if (name == QLatin1String("Termin")) return GetTermin();
  return CPatternEntry::GetFieldValue(name);
}

void CWiedervorlage::ExpandPlaceholders(QString& text) const {
  const QString termin = QStringLiteral("[Termin]");
  if (text.contains(termin)) text.replace(termin, GetTermin());
  CPatternEntry::ExpandPlaceholders(text);
}

QString CWiedervorlage::CalendarText(const COleDateTime& now) const {
  if (GetErledigt()) return ResText(1238, "Erledigt");
  if (!(GetDatum() < now)) return ResText(1231, "Wiedervorlage");
  // The fraction of a day is cut off: due 3 June 00:00 and now 13 June 10:00 are about 10.4 days
  // apart and count as 10. One day has a text without %s, so it returns before the replacement.
  const long long days = static_cast<long long>(std::trunc((now - GetDatum()).GetTotalDays()));
  if (days == 1) return ResText(1240, "...bis( 1 Tag überfällig )");
  QString text = ResText(1239, "...bis (%s Tage überfällig)");
  text.replace(QStringLiteral("%s"), QString::number(days));
  return text;
}

void CWiedervorlage::AddToCalendar(const COleDateTime& now) {
  IDocumentServices& services = DocumentServicesOf(this);
  const QString text = CalendarText(now);
  // Done is tested first, as in CalendarText, so a finished follow-up is not listed as overdue
  // however old its due date is. The time passed is the due time in all three cases.
  if (GetErledigt())
    services.AddCalendarEntry(GetDatumErledigt(), GetZeit(), text, this, 1);
  else if (GetDatum() < now)
    services.AddCalendarEntry(now, GetZeit(), text, this, 0);  // on today's row
  else
    services.AddCalendarEntry(GetDatum(), GetZeit(), text, this, 0);
}

BOOL CWiedervorlage::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (RequestAs<CKalenderRequest>(request)) AddToCalendar(COleDateTime::GetCurrentTime());
  return TRUE;
}

void CWiedervorlage::OnNewEntry() {
  CPatternEntry::OnNewEntry();
  RememberedTab() = 0;
}

void CWiedervorlage::OnAddedToParent() {
  CPatternEntry::OnAddedToParent();
  ShowInCalendar();
}

BOOL CWiedervorlage::OnChanged(CTreeEntry* snapshot) {
  const BOOL result = CPatternEntry::OnChanged(snapshot);
  ShowInCalendar();
  return result;
}

void CWiedervorlage::ShowInCalendar() {
  // Only a follow-up in the tree has a row (its path is asked up the tree).
  if (!GetParent()) return;
  // Removing comes first, or a changed follow-up would keep its old row beside the new one.
  DocumentServicesOf(this).RemoveCalendarEntries(this);
  AddToCalendar(COleDateTime::GetCurrentTime());
}

void CWiedervorlage::SetDate(const COleDateTime& date) {
  // Setting the date inside ChangeFields lets the calendar row move along with it. The time of day
  // is cut from a copy: 3 June 14:20 is stored as 3 June 00:00.
  ChangeFields([&] {
    COleDateTime day = date;
    TruncateToDate(day);
    SetDatum(day);
  });
}

CWiedervorlage* CWiedervorlage::FromDataObject(const CEntryMimeData& data) {
  // The cast relies on the base returning only entries of the type word passed; a null result
  // stays null.
  return static_cast<CWiedervorlage*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
