/*
 * Answers the page-settings request with the entry's seven values and writes them to XML. The
 * table kSettings drives both the class description and WriteXml, while the getters reach the same
 * fields through the Field enum, so table and enum have to keep one order. A request of another
 * kind passes through unanswered.
 */
#include "mero/layouts/page_settings.h"

#include "mero/layouts/layout_class_support.h"
#include "mero/layouts/layout_requests.h"
#include "mero/services/res_strings.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"

#include <tinyxml.h>

IMPLEMENT_SERIAL(CLayouteinstellungen, CRahmenelement, 1)

namespace {

// One row for each field: both names and the default go into its definition, and alwaysWritten
// makes WriteXml write the value even when it equals the default.
struct Setting {
  const char* name;
  const char* xmlName;
  double defaultValue;
  bool alwaysWritten;
};

// The row order is at once the field number, the place in the stored record and the order of the
// XML children. The defaults equal those of a new CPageSettingsRequest, so they have to be changed
// in both places.
constexpr Setting kSettings[] = {
    {"Start Y", "Start_Y", 5.0, false},
    {"Abstand unten", "Abstand_unten", 3.0, false},
    {"Abstand links", "Abstand_links", 2.0, false},
    {"Abstand rechts", "Abstand_rechts", 2.0, false},
    {"Spalteneinzug links", "Spalteneinzug_links", 0.0, true},
    {"Spalteneinzug rechts", "Spalteneinzug_rechts", 0.0, true},
    {"Zeilenabstand", "Zeilenabstand", 0.0, true},
};

}  // namespace

const CEntryClassInfo& CLayouteinstellungen::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Layouteinstellungen"), QStringLiteral("Layouteinstellungen"),
                      RUNTIME_CLASS(CLayouteinstellungen));
    std::vector<CStoreItem> record = {StoreCustom(kStoreFramePart), StoreCustom(kStoreNoteAgain)};
    // AddField returns the number of the new field, which puts it into the record right behind the
    // two custom items.
    for (const Setting& s : kSettings)
      record.push_back(StoreField(c.AddField(DoubleFieldDef(s.name, s.xmlName, s.defaultValue))));
    AddSiblingElementTypes(c, 3);
    c.SetNewChildrenFirst();
    // Menu 10298.
    c.SetMenu(ElementMenu());
    c.AddVersion(1, record);
    c.Finish();
    return c;
  }();
  return info;
}

CLayouteinstellungen::CLayouteinstellungen() : CRahmenelement(Info()) {}

// Falls back to the fixed German label when the string resource yields no text.
QString CLayouteinstellungen::GetDisplayName() const {
  const QString text = LoadResString(10297);
  return text.isEmpty() ? QStringLiteral("Layouteinstellungen") : text;
}

// Sets all seven values, even those at their defaults, so a later entry replaces an earlier one as
// a whole: its Start Y of 5 also undoes a 7 set before.
BOOL CLayouteinstellungen::AnswerPageSettings(CPageSettingsRequest& request, BOOL& bContinue) {
  request.SetStartY(GetStartY());
  request.SetAbstandUnten(GetAbstandUnten());
  request.SetAbstandLinks(GetAbstandLinks());
  request.SetAbstandRechts(GetAbstandRechts());
  request.SetSpalteneinzugLinks(GetSpalteneinzugLinks());
  request.SetSpalteneinzugRechts(GetSpalteneinzugRechts());
  request.SetZeilenabstand(GetZeilenabstand());
  bContinue = TRUE;
  return TRUE;
}

BOOL CLayouteinstellungen::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* settings = RequestFor<CPageSettingsRequest>(request))
    return AnswerPageSettings(*settings, bContinue);
  return TRUE;
}

BOOL CLayouteinstellungen::WriteXml(TiXmlNode* parent, const QString& elementName) {
  if (!parent) return FALSE;
  TiXmlElement element(elementName.toUtf8().constData());
  element.SetAttribute("TypeOf", "Layouteinstellungen");
  if (GetDataNote()) element.SetAttribute("iID", GetDataNote()->GetId());
  for (int i = 0; i < int(std::size(kSettings)); ++i) {
    const Setting& s = kSettings[i];
    const double value = GetDoubleField(i);
    // The comparison is exact: a Start Y of 5.0 is left out, while 5.001 is written, though with
    // two decimals only.
    if (!s.alwaysWritten && value == s.defaultValue) continue;
    TiXmlElement child(s.xmlName);
    // "." always, so that any separator of the options reads back.
    TiXmlText text(FormatDecimal(value, 2, QStringLiteral(".")).toUtf8().constData());
    child.InsertEndChild(text);
    element.InsertEndChild(child);
  }
  // TinyXML inserts a copy of the node, so the children must be in the element before this call,
  // and the local objects may end afterwards.
  parent->InsertEndChild(element);
  return TRUE;
}

CLayouteinstellungen* CLayouteinstellungen::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CLayouteinstellungen*>(
      CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
