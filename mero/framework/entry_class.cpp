/*
 * Holds the tables that describe entry classes (fields, child lists, stored versions) and the
 * generic tree entry that works from such a table. A table is filled by the Add calls; Finish then
 * checks it, makes the field layout and registers it under its type word, from where
 * CreateEntryByType can make entries. An entry keeps its values in m_store, addressed by field
 * index through the layout, and its children in arrays made on demand. The registry and the
 * entries keep pointers to the table, so it must outlive them.
 */
#include "mero/framework/entry_class.h"

#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/xml_element_writer.h"
#include "mero/services/date_utils.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"
#include "platform/win/codepage.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>

namespace {

// A function-local static exists from its first use, so classes may register during static
// initialisation, whatever the order of the source files.
std::map<QString, const CEntryClassInfo*>& ClassRegistry() {
  static std::map<QString, const CEntryClassInfo*> registry;
  return registry;
}

// Replaces each umlaut by its one base letter and the sharp s by a single s, so the length stays
// the same: "Größe" becomes "Grose", not "Groesse". Form keys and XML names are built on this
// spelling, so a change here would rename them.
QString SpellWithoutUmlauts(const QString& name) {
  QString out;
  for (QChar c : name) {
    switch (c.unicode()) {
      case 0xE4:
        out += QLatin1Char('a');
        break;
      case 0xF6:
        out += QLatin1Char('o');
        break;
      case 0xFC:
        out += QLatin1Char('u');
        break;
      case 0xC4:
        out += QLatin1Char('A');
        break;
      case 0xD6:
        out += QLatin1Char('O');
        break;
      case 0xDC:
        out += QLatin1Char('U');
        break;
      case 0xDF:
        out += QLatin1Char('s');
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

// The result is pure ASCII: backslash and braces get a backslash, line ends become \par, and
// everything from 0x80 up is written as an escape.
QString RtfEscape(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += QLatin1Char('\\');
      out += c;
    } else if (u == '\r') {
      // Skips the line feed of a CR LF pair, so that the pair gives one paragraph and not two.
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
      out += QStringLiteral("\\par ");
    } else if (u == '\n') {
      out += QStringLiteral("\\par ");
    } else if (u < 0x80) {
      out += c;
    } else {
      int byte = -1;
      unsigned char b = 0;
      if (!c.isSurrogate() && UnicodeToCp1252(static_cast<char32_t>(u), b) && b >= 0x80) byte = b;
      if (byte >= 0)
        out += QStringLiteral("\\'%1").arg(byte, 2, 16, QLatin1Char('0'));
      else
        out += QStringLiteral("\\u%1?").arg(static_cast<int>(static_cast<short>(u)));
    }
  }
  return out;
}

namespace {

// The decimal form of fields read by name: "," when the options' separator
// is exactly ",", else ".".
QString FieldDecimal(double value) {
  const QString sep =
      GetDecimalSeparator() == QLatin1String(",") ? QStringLiteral(",") : QStringLiteral(".");
  return FormatDecimal(value, 2, sep);
}

}  // namespace

// --- Free helpers ------------------------------------------------------

int LeadingInt(const QString& text) {
  // Takes blanks, a sign and digits from the front and ignores the rest: "12 kg" gives 12, "-3x"
  // gives -3, and a text without leading digits gives 0.
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    // The test after each digit keeps the long long far from overflow and limits results to
    // 2147483647 either way from zero.
    if (value > std::numeric_limits<int>::max()) {
      value = std::numeric_limits<int>::max();
      // The rest of the digits cannot make it smaller.
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

// Finds the longest number at the front of the text, then converts just that part: "1,5 kg" gives
// 1.5. A comma counts as a decimal point, so grouped digits are not understood: "1.234,5" is read
// as 1.234, because the scan ends at the second point.
double LeadingDouble(const QString& input) {
  QString text = input;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  const qsizetype start = i;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
  auto digit = [&](qsizetype k) {
    return k < text.size() && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
  };
  bool any = false;
  while (digit(i)) {
    ++i;
    any = true;
  }
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    ++i;
    while (digit(i)) {
      ++i;
      any = true;
    }
  }
  // A lone sign or point is no number. Past this line the text has at least one character from
  // start on, which the access to text[k] below relies on.
  if (!any) return 0.0;
  if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    // The exponent is taken only when a digit follows it, so that "5em" still reads as 5.
    qsizetype k = i + 1;
    if (k < text.size() && (text[k] == QLatin1Char('-') || text[k] == QLatin1Char('+'))) ++k;
    if (digit(k)) {
      while (digit(k)) ++k;
      i = k;
    }
  }
  // Up to 15 digits without an exponent: the digits and the power of ten
  // are exact doubles, so that one division rounds the value exactly as
  // the full conversion does.
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  qsizetype k = start;
  const bool negative = text[k] == QLatin1Char('-');
  if (negative || text[k] == QLatin1Char('+')) ++k;
  std::uint64_t digits = 0;
  int significant = 0;
  size_t fraction = 0;
  bool inFraction = false;
  bool simple = true;
  for (; k < i && simple; ++k) {
    const char16_t c = text[k].unicode();
    if (c == '.') {
      inFraction = true;
      continue;
    }
    if (c < '0' || c > '9') {
      simple = false;  // the exponent
      break;
    }
    if (inFraction) ++fraction;
    // Leading zeros are not significant digits, but those after the point have already been
    // counted as decimals: "0,05" gives digits 5 and fraction 2, thus 5 / 100.
    if (digits == 0 && c == '0') continue;
    digits = digits * 10 + (c - '0');
    simple = ++significant <= 15;
  }
  // The table ends at 1e22, the largest power of ten that a double holds exactly; longer fractions
  // go to the full conversion.
  if (simple && fraction < std::size(kPowersOfTen)) {
    const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
    return negative ? -value : value;
  }
  bool ok = false;
  const double value = text.mid(start, i - start).toDouble(&ok);
  // A number too large for a double, such as "1e999", gives 0 and not infinity.
  return ok && std::isfinite(value) ? value : 0.0;
}

// Compares the whole text, in any case, with the known words; anything else counts by its leading
// number. "ja" is TRUE, "5 Stk" is TRUE, "-1" and an unknown word are FALSE. Blanks are not
// trimmed, so " ja" is not found among the words and ends as FALSE.
BOOL BoolFromText(const QString& text) {
  const QString upper = text.toUpper();
  static const QStringList falseWords = {QStringLiteral("FALSE"),
                                         QStringLiteral("FALSCH"),
                                         QStringLiteral("0"),
                                         QStringLiteral("N"),
                                         QStringLiteral("NO"),
                                         QStringLiteral("NEIN"),
                                         QString()};
  static const QStringList trueWords = {
      QStringLiteral("TRUE"), QStringLiteral("WAHR"), QStringLiteral("1"),   QStringLiteral("X"),
      QStringLiteral("J"),    QStringLiteral("Y"),    QStringLiteral("YES"), QStringLiteral("JA")};
  if (upper.isEmpty() || falseWords.contains(upper)) return FALSE;
  if (trueWords.contains(upper)) return TRUE;
  return LeadingInt(text) > 0 ? TRUE : FALSE;
}

// Keeps ASCII letters, digits and underscores and drops the rest: "Größe (cm)" becomes "Grosecm".
// An XML name may not start with a digit or be empty, hence the underscore in front: "3. Wert"
// becomes "_3Wert".
QString XmlNameOf(const QString& name) {
  QString out;
  for (QChar c : SpellWithoutUmlauts(name)) {
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'))
      out += c;
  }
  if (out.isEmpty() || out[0].isDigit()) out.prepend(QLatin1Char('_'));
  return out;
}

// --- Class table -----------------------------------------------------------

CEntryClassInfo::CEntryClassInfo(QString typeWord, QString displayName,
                                 const CRuntimeClass* runtimeClass)
    : m_typeWord(std::move(typeWord)),
      m_displayName(std::move(displayName)),
      m_runtimeClass(runtimeClass) {
  m_mimeType = MimeTypeOfFormat(GetFormatName());
}

// Move a table only before Finish: registration and entries keep its address, which moving does
// not carry along.
CEntryClassInfo::CEntryClassInfo(CEntryClassInfo&&) noexcept = default;
CEntryClassInfo::~CEntryClassInfo() = default;

// Returns the index of the new field, by which stored versions, rendering conditions and the
// entries' accessors name it. The order of the calls therefore matters, and a field put in between
// shifts those after it.
int CEntryClassInfo::AddField(CFieldDef field) {
  m_bFieldLayoutMade = false;
  // Yes/no fields have no placeholder; ExpandPlaceholders leaves them out as well.
  if (field.kind == FieldKind::Bool) field.flags &= ~kFieldPlaceholder;
  // The size before the push is the index the new field gets. When several fields carry the flag,
  // the last one names the entry.
  if (field.flags & kFieldDisplayName) m_displayField = static_cast<int>(m_fields.size());
  m_fields.push_back(std::move(field));
  return static_cast<int>(m_fields.size()) - 1;
}

namespace {
CFieldDef MakeField(const QString& name, FieldKind kind, unsigned flags) {
  CFieldDef f;
  f.name = name;
  f.kind = kind;
  f.flags = flags;
  return f;
}
}  // namespace

int CEntryClassInfo::AddText(const QString& name, unsigned flags, const QString& def) {
  CFieldDef f = MakeField(name, FieldKind::Text, flags);
  f.defaultText = def;
  return AddField(std::move(f));
}

int CEntryClassInfo::AddInt(const QString& name, unsigned flags, int def) {
  CFieldDef f = MakeField(name, FieldKind::Int, flags);
  f.defaultNumber = def;
  return AddField(std::move(f));
}

int CEntryClassInfo::AddDouble(const QString& name, unsigned flags, double def) {
  CFieldDef f = MakeField(name, FieldKind::Double, flags);
  f.defaultNumber = def;
  return AddField(std::move(f));
}

int CEntryClassInfo::AddBool(const QString& name, unsigned flags, bool def) {
  CFieldDef f = MakeField(name, FieldKind::Bool, flags);
  f.defaultNumber = def ? 1 : 0;
  return AddField(std::move(f));
}

// The three vectors run in parallel under the list index, so each list needs an item in all of
// them. An empty XML name makes GetListXmlName derive one from the list's name.
int CEntryClassInfo::AddList(const QString& name, const QString& elementClass) {
  m_lists.push_back(name);
  m_listClasses.push_back(elementClass);
  m_listXmlNames.push_back(QString());
  return static_cast<int>(m_lists.size()) - 1;
}

void CEntryClassInfo::AddChildType(int position, const QString& typeWord, int list) {
  m_childTypes.push_back({position, typeWord, list});
}

void CEntryClassInfo::AddListType(int list, const QString& typeWord) {
  m_listTypes.emplace_back(list, typeWord);
}

// Gives the types of the child table first, then those from AddListType. A type entered in both
// ways appears twice.
QStringList CEntryClassInfo::GetListTypes(int list) const {
  QStringList types;
  for (const CChildTypeDef& type : m_childTypes)
    if (type.list == list) types << type.typeWord;
  for (const auto& [taking, typeWord] : m_listTypes)
    if (taking == list) types << typeWord;
  return types;
}

void CEntryClassInfo::SetListXmlName(int list, const QString& xmlName) {
  m_listXmlNames.at(size_t(list)) = xmlName;
}

void CEntryClassInfo::SetListRendered(int list) {
  m_renderedLists.push_back(list);
}

bool CEntryClassInfo::IsListRendered(int list) const {
  return std::find(m_renderedLists.begin(), m_renderedLists.end(), list) != m_renderedLists.end();
}

// The order of the items is kept as given; their indices are checked only in Finish, so fields and
// lists may be added later.
void CEntryClassInfo::AddVersion(int version, std::vector<CStoreItem> items) {
  m_versions.push_back({version, std::move(items)});
}

// Makes the stored version depend on whether the given list has entries; GetVersionToWrite applies
// the rule, and Finish checks that both versions exist.
void CEntryClassInfo::SetVersionForList(int list, int version, int otherwise) {
  m_versionList = list;
  m_listVersion = version;
  m_listVersionOtherwise = otherwise;
}

// With list version 3 and 2 otherwise, an entry with children in the list writes 3, even if its
// write version is 1. With the list empty, a write version of 3 becomes 2, and a write version of
// 1 stays 1.
int CEntryClassInfo::GetVersionToWrite(int writeVersion, CObArray* const* lists,
                                       size_t count) const {
  if (m_versionList < 0 || size_t(m_versionList) >= count) return writeVersion;
  // An entry makes its array of lists on first need, so a null array means the same as an empty
  // list.
  const CObArray* list = lists ? lists[size_t(m_versionList)] : nullptr;
  if (list && !list->IsEmpty()) return m_listVersion;
  return writeVersion == m_listVersion ? m_listVersionOtherwise : writeVersion;
}

// Call it once the table is complete. It throws std::logic_error for a table that contradicts
// itself, so that the mistake shows when the class is set up and not when an entry is stored.
void CEntryClassInfo::Finish() {
  if (m_versions.empty()) throw std::logic_error("entry class without stored version");
  for (const CStoredVersion& v : m_versions) {
    // Takes the highest number, so versions may be added in any order.
    m_newestVersion = std::max(m_newestVersion, v.version);
    for (const CStoreItem& item : v.items) {
      if (item.kind == CStoreItem::Field &&
          (item.index < 0 || item.index >= static_cast<int>(m_fields.size())))
        throw std::logic_error("stored item names no field");
      if (item.kind == CStoreItem::List &&
          (item.index < 0 || item.index >= static_cast<int>(m_lists.size())))
        throw std::logic_error("stored item names no list");
    }
  }
  // A negative renderedWhen sets no condition; otherwise it must be the index of a yes/no field of
  // this table.
  for (const CFieldDef& f : m_fields)
    if (f.renderedWhen >= static_cast<int>(m_fields.size()) ||
        (f.renderedWhen >= 0 && m_fields[size_t(f.renderedWhen)].kind != FieldKind::Bool))
      throw std::logic_error("a field's rendering condition names no boolean field");
  for (int list : m_renderedLists)
    if (list < 0 || list >= static_cast<int>(m_lists.size()))
      throw std::logic_error("rendered list names no list");
  for (const CChildTypeDef& t : m_childTypes)
    if (t.list >= static_cast<int>(m_lists.size()) || t.position < 0 || t.position > 19)
      throw std::logic_error("child type names no list or a position outside 0..19");
  if (m_versionList >= static_cast<int>(m_lists.size()) ||
      (m_versionList >= 0 && (!FindVersion(m_listVersion) || !FindVersion(m_listVersionOtherwise))))
    throw std::logic_error("the version of a list names no list or no stored version");
  // New entries write the version that does without the list's entries.
  if (m_versionList >= 0 && m_newestVersion == m_listVersion)
    m_newestVersion = m_listVersionOtherwise;
  // Registration comes last, so that a table which fails a check above is not entered by Finish.
  MakeFieldLayout();
  RegisterEntryClass(*this);
}

const CStoredVersion* CEntryClassInfo::FindVersion(int version) const {
  for (const CStoredVersion& v : m_versions)
    if (v.version == version) return &v;
  return nullptr;
}

// Builds one shape per field in table order, so that a field index serves both the table and the
// layout. It is const because the layout is only derived from the fields; AddField marks it as out
// of date.
const CEntryFieldLayout& CEntryClassInfo::MakeFieldLayout() const {
  std::vector<CFieldShape> shapes;
  shapes.reserve(m_fields.size());
  for (const CFieldDef& f : m_fields) {
    CFieldShape shape;
    switch (f.kind) {
      case FieldKind::Text:
        shape.kind = CFieldShape::Text;
        break;
      case FieldKind::Bool:
        shape.kind = CFieldShape::Flag;
        break;
      case FieldKind::Date:
        shape.kind = CFieldShape::Date;
        break;
      // Whole numbers, decimals and choices share one shape, as the store keeps them all as
      // double.
      default:
        shape.kind = CFieldShape::Number;
        break;
    }
    // The values a field holds when nothing was set: the table's text and
    // number, and its day number for a date field, day 0 for the others.
    shape.defaultText = f.defaultText;
    shape.defaultNumber = f.defaultNumber;
    shape.defaultDate = f.kind == FieldKind::Date ? COleDateTime(f.defaultNumber) : COleDateTime();
    shapes.push_back(std::move(shape));
  }
  m_fieldLayout = CEntryFieldLayout(std::move(shapes));
  // The fields whose default is the present moment, the texts first.
  m_nowFields.clear();
  for (const bool texts : {true, false})
    for (size_t i = 0; i < m_fields.size(); ++i)
      if ((m_fields[i].flags & kFieldNow) && (m_fields[i].kind == FieldKind::Text) == texts)
        m_nowFields.push_back(static_cast<int>(i));
  m_bFieldLayoutMade = true;
  return m_fieldLayout;
}

// Compares names exactly, including case, and returns the first match or -1.
int CEntryClassInfo::FindField(const QString& name) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (m_fields[i].name == name) return static_cast<int>(i);
  return -1;
}

bool CEntryClassInfo::HasMenuItem(UINT id) const {
  for (const CEntryMenuItem& item : m_menuTemplate)
    if (item.id == id) return true;
  return false;
}

QStringList CEntryClassInfo::GetKeyedFieldList() const {
  QStringList names;
  for (const CFieldDef& f : m_fields)
    if (f.flags & kFieldByName) names << f.name;
  // This name belongs to no field of the table; GetFieldValue answers it with the id of the
  // entry's note.
  names << QStringLiteral("DataNoteId");
  return names;
}

// Without a key of its own, the field gets one from its class and name: "Datum" in class
// "Test_Termin" has the key "CTest_Termin_DATUM". The umlauts are replaced before the
// upper-casing, so "Größe" ends as "GROSE".
QString CEntryClassInfo::GetFormKey(int field) const {
  const CFieldDef& f = m_fields.at(static_cast<size_t>(field));
  if (!f.formKey.isEmpty()) return f.formKey;
  return QStringLiteral("C") + m_typeWord + QLatin1Char('_') +
         SpellWithoutUmlauts(f.name).toUpper();
}

QString CEntryClassInfo::GetXmlName(int field) const {
  const CFieldDef& f = m_fields.at(static_cast<size_t>(field));
  return f.xmlName.isEmpty() ? XmlNameOf(f.name) : f.xmlName;
}

QString CEntryClassInfo::GetListXmlName(int list) const {
  const QString& own = m_listXmlNames.at(static_cast<size_t>(list));
  if (!own.isEmpty()) return own;
  return XmlNameOf(m_lists.at(static_cast<size_t>(list)));
}

// Made on the first call and kept, so later changes to the template no longer reach it. The table
// owns the menu.
CEntryMenu& CEntryClassInfo::GetMenu() const {
  if (!m_menu) m_menu = std::make_unique<CEntryMenu>(m_menuTemplate);
  return *m_menu;
}

// Keeps the address of the table, not a copy. A second table with the same type word takes the
// place of the first.
void RegisterEntryClass(const CEntryClassInfo& info) {
  ClassRegistry()[info.GetTypeWord()] = &info;
  if (info.GetRuntimeClass()) info.GetRuntimeClass()->Register();
}

const CEntryClassInfo* FindEntryClass(const QString& typeWord) {
  auto it = ClassRegistry().find(typeWord);
  return it == ClassRegistry().end() ? nullptr : it->second;
}

// Returns null for an unknown type word, a class without runtime class, or an object that is no
// tree entry; otherwise the new entry belongs to the caller.
CTreeEntry* CreateEntryByType(const QString& typeWord) {
  const CEntryClassInfo* info = FindEntryClass(typeWord);
  if (!info || !info->GetRuntimeClass()) return nullptr;
  CObject* object = info->GetRuntimeClass()->CreateObject();
  if (!object) return nullptr;
  // The static_cast below is valid only after this test; an object of another kind is deleted
  // here, since nobody else holds it.
  if (!object->IsKindOf(RUNTIME_CLASS(CTreeEntry))) {
    delete object;
    return nullptr;
  }
  return static_cast<CTreeEntry*>(object);
}

// --- The generic entry ---------------------------------------------------

IMPLEMENT_DYNAMIC(CPatternEntry, CTreeEntry)

CPatternEntry::CPatternEntry(const CEntryClassInfo& info)
    : m_nWriteVersion(info.GetNewestVersion()), m_pInfo(&info) {
  SetDefaults();
}

CPatternEntry::~CPatternEntry() {
  // The lists go before the array that holds the pointers to them.
  DeleteLists();
  delete[] m_pLists;
}

void CPatternEntry::SetDefaults() {
  // A field at its default takes no bytes; only the fields whose default
  // is the present moment hold a value.
  m_store.Clear();
  // The texts first: the block they make takes the dates in place.
  for (const int field : m_pInfo->GetNowFields()) SetFieldDefault(field);
}

// Sets text, number and date whatever the kind of the field. The values that do not belong to its
// kind get the same defaults as in MakeFieldLayout, so they count as unset.
void CPatternEntry::SetFieldDefault(int field) {
  const CFieldDef& def = FieldDef(field);
  const bool now = (def.flags & kFieldNow) != 0;
  SetTextField(field, now && def.kind == FieldKind::Text ? GetCurrentTimeText() : def.defaultText);
  SetDoubleField(field, def.defaultNumber);
  COleDateTime date;  // day 0 for the fields that are no dates
  if (def.kind == FieldKind::Date)
    date = now ? COleDateTime::GetCurrentTime() : COleDateTime(def.defaultNumber);
  SetDateField(field, date);
}

void CPatternEntry::DeleteLists() {
  if (!m_pLists) return;
  for (size_t j = 0; j < GetListCount(); ++j) {
    CObArray*& list = m_pLists[j];
    if (!list) continue;
    CObArray* doomed = list;
    // The slot is cleared before the children are deleted, so that code running in their
    // destructors finds no list here instead of one half deleted.
    list = nullptr;
    doomed->DeleteAll();
    delete doomed;
  }
}

QString CPatternEntry::GetTextField(int field) const {
  return m_store.GetText(Layout(), field);
}
// Reads the kind from this entry's table and uses the same index on both sides, so both entries
// must be of the same class. Numbers are compared exactly, without a tolerance.
bool CPatternEntry::SameFieldValue(const CPatternEntry& other, int field) const {
  switch (GetClassInfo().GetFields().at(size_t(field)).kind) {
    case FieldKind::Text:
      return GetTextFieldView(field) == other.GetTextFieldView(field);
    case FieldKind::Double:
      return GetDoubleField(field) == other.GetDoubleField(field);
    case FieldKind::Date:
      return GetDateField(field) == other.GetDateField(field);
    case FieldKind::Int:
    case FieldKind::Bool:
    case FieldKind::Choice:
      return GetIntField(field) == other.GetIntField(field);
  }
  return false;
}

// Spares the copy that GetTextField returns. The view does not own the text, so do not keep it
// across a change of the entry.
QAnyStringView CPatternEntry::GetTextFieldView(int field) const {
  return m_store.GetTextView(Layout(), field);
}
void CPatternEntry::SetTextField(int field, const QString& value) {
  m_store.SetText(Layout(), field, value);
}
void CPatternEntry::SetTextFields(std::initializer_list<std::pair<int, QStringView>> values) {
  m_store.SetTexts(Layout(), values);
}
void CPatternEntry::SetTextFields(std::span<const std::pair<int, QStringView>> values) {
  m_store.SetTexts(Layout(), values);
}
int CPatternEntry::GetIntField(int field) const {
  // The store holds numbers as double, which represents every 32-bit int exactly; a fraction set
  // through SetDoubleField is cut off here.
  return static_cast<int>(m_store.GetNumber(Layout(), field));
}
void CPatternEntry::SetIntField(int field, int value) {
  m_store.SetNumber(Layout(), field, value);
}
double CPatternEntry::GetDoubleField(int field) const {
  return m_store.GetNumber(Layout(), field);
}
void CPatternEntry::SetDoubleField(int field, double value) {
  m_store.SetNumber(Layout(), field, value);
}
BOOL CPatternEntry::GetBoolField(int field) const {
  return m_store.GetNumber(Layout(), field) != 0 ? TRUE : FALSE;
}
void CPatternEntry::SetBoolField(int field, BOOL value) {
  // Stores exactly 1 or 0, whatever non-zero value the BOOL has.
  m_store.SetNumber(Layout(), field, value ? 1 : 0);
}
COleDateTime CPatternEntry::GetDateField(int field) const {
  return m_store.GetDate(Layout(), field);
}
void CPatternEntry::SetDateField(int field, const COleDateTime& value) {
  m_store.SetDate(Layout(), field, value);
}

bool CPatternEntry::IsFieldDefault(int field) const {
  const CFieldDef& def = FieldDef(field);
  // A field that starts with the present moment has no fixed value to compare with, so it never
  // counts as default.
  if (def.flags & kFieldNow) return false;
  switch (def.kind) {
    case FieldKind::Text:
      // A text is stored only while it differs from its default.
      return !m_store.HasText(Layout(), field);
    case FieldKind::Bool:
      // Compares only zero against non-zero, so that 1 and another non-zero number are the same
      // yes.
      return (GetDoubleField(field) != 0) == (def.defaultNumber != 0);
    case FieldKind::Date:
      return GetDateField(field) == COleDateTime(def.defaultNumber);
    default:
      return GetDoubleField(field) == def.defaultNumber;
  }
}

// Tells whether the version that would be written now keeps the field. With newest version 3 and
// written version 2, a field found only in version 3 gives false.
bool CPatternEntry::CanStoreField(int field) const {
  const int newest = m_pInfo->GetNewestVersion();
  const int written = m_pInfo->GetVersionToWrite(m_nWriteVersion, m_pLists, GetListCount());
  // The written version can lie above the newest one: Finish lowers the newest when it is the
  // version for a filled list.
  if (written >= newest) return true;
  const auto holds = [field](const CStoredVersion* version) {
    if (!version) return false;
    for (const CStoreItem& item : version->items)
      if (item.kind == CStoreItem::Field && item.index == field) return true;
    return false;
  };
  // A field that the newest version does not store either loses nothing by the older version, so
  // it gives true.
  return holds(m_pInfo->FindVersion(written)) || !holds(m_pInfo->FindVersion(newest));
}

CObArray*& CPatternEntry::ListRef(int list) {
  if (list < 0 || size_t(list) >= GetListCount()) throw std::out_of_range("no such child list");
  // The empty braces set all slots to null. The array is sized once, so the number of lists must
  // not grow while entries of the class exist.
  if (!m_pLists) m_pLists = new CObArray* [GetListCount()] {};
  return m_pLists[size_t(list)];
}
CObArray* CPatternEntry::GetList(int list) const {
  if (list < 0 || size_t(list) >= GetListCount()) throw std::out_of_range("no such child list");
  return ListAt(size_t(list));
}

int CPatternEntry::GetChildArrayCount() const {
  return static_cast<int>(GetListCount());
}
// Answers an index out of range with null, where GetList throws, so callers can try indices
// freely.
CObArray* CPatternEntry::GetChildArray(int index) const {
  return index >= 0 && size_t(index) < GetListCount() ? ListAt(size_t(index)) : nullptr;
}

// --- Changes told up ---------------------------------------------------

void CPatternEntry::TellChangeUp() {
  // Only classes whose table asks for it send the request; the three hooks below send it before
  // the base class does its part.
  if (!m_pInfo->GetChangesToldUp()) return;
  CContentChangedRequest changed;
  HandleRequestUp(&changed);
}

BOOL CPatternEntry::OnChanged(CTreeEntry* snapshot) {
  TellChangeUp();
  return CTreeEntry::OnChanged(snapshot);
}

void CPatternEntry::OnAddedToParent() {
  TellChangeUp();
  CTreeEntry::OnAddedToParent();
}

void CPatternEntry::OnRemoving() {
  TellChangeUp();
  CTreeEntry::OnRemoving();
}

// --- Requests ----------------------------------------------------------

BOOL CPatternEntry::HandleRequest(CTreeRequest* request) {
  return DispatchRequest(request);
}

BOOL CPatternEntry::HandleRequestUp(CTreeUpRequest* request) {
  return DispatchRequestUp(request);
}

BOOL CPatternEntry::AnswerRequest(CTreeRequest* request, BOOL& bContinue) {
  if (RequestAs<CEntryAddedRequest>(request)) {
    // Does not return here: the class's own AnswerClassRequest gets this request too.
    if (CTreeDocument* document = GetDocument()) document->OnEntryAdded(this);
  } else if (auto* xml = RequestAs<CXmlWriteRequest>(request)) {
    // One element per entry with its fields by name; the children write
    // themselves inside it, so the request goes no further on its own.
    if (CXmlElementWriter* writer = xml->GetWriter()) {
      writer->OpenElement(m_pInfo->GetTypeWord());
      for (const QString& name : m_pInfo->GetKeyedFieldList())
        writer->WriteElement(name, GetFieldValue(name));
      // The children write while this element is still open, so their elements are nested in it,
      // list by list in table order.
      for (size_t j = 0; j < GetListCount(); ++j) {
        CObArray* list = ListAt(j);
        if (!list) continue;
        for (qsizetype i = 0; i < list->GetSize(); ++i)
          if (CObject* child = list->GetAt(i))
            static_cast<CTreeEntry*>(child)->HandleRequest(request);
      }
      writer->CloseElement(m_pInfo->GetTypeWord());
    }
    // Stops the further spread of the request, as the children have already written themselves
    // above and would otherwise appear twice.
    bContinue = FALSE;
    return TRUE;
  }
  return AnswerClassRequest(request, bContinue);
}

// --- Looks ---------------------------------------------------------------

QString CPatternEntry::GetImageFileName() const {
  return m_pInfo->GetTypeWord() + QStringLiteral(".jpg");
}
// The form, image and dialog names all follow from the type word: "Test_Termin" has
// "FormCTest_Termin.htm", "Test_Termin.jpg" and the class "CTest_Termin_Dialog". Renaming a type
// word therefore means renaming these as well.
QString CPatternEntry::GetHtmlFormName() const {
  return QStringLiteral("FormC") + m_pInfo->GetTypeWord() + QStringLiteral(".htm");
}
QString CPatternEntry::GetTypeName() const {
  return m_pInfo->GetDisplayName();
}
QString CPatternEntry::GetDisplayName() const {
  const int field = m_pInfo->GetDisplayField();
  // A negative index means that no field was flagged as display name, and the base class names the
  // entry.
  return field >= 0 ? GetTextField(field) : CTreeEntry::GetDisplayName();
}
int CPatternEntry::GetImageIndex() const {
  return m_pInfo->GetImageIndex();
}
const CRuntimeClass* CPatternEntry::GetFormViewClass() const {
  return CRuntimeClass::FromName(QStringLiteral("C") + m_pInfo->GetTypeWord() +
                                 QStringLiteral("_Dialog"));
}

// Only children shown in the tree count, so an entry with nothing but hidden children gets no
// expand button from InsertIntoTree.
BOOL CPatternEntry::HasChildren() const {
  for (size_t j = 0; j < GetListCount(); ++j) {
    CObArray* list = ListAt(j);
    if (!list) continue;
    for (CObject* child : *list)
      if (child && static_cast<CTreeEntry*>(child)->IsShownInTree()) return TRUE;
  }
  return FALSE;
}

// Finds the list by its address, not its contents; null or an array of another entry gives an
// empty name.
QString CPatternEntry::GetChildListName(const CObArray* array) const {
  for (size_t i = 0; i < GetListCount(); ++i)
    if (array && ListAt(i) == array) return m_pInfo->GetLists()[i];
  return QString();
}

// Makes the list on first request, so null means only that the class has no list of that name. The
// entry keeps ownership.
CObArray* CPatternEntry::GetChildList(const QString& name) {
  const auto& names = m_pInfo->GetLists();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    CObArray*& list = ListRef(int(i));
    if (!list) list = new CObArray;
    return list;
  }
  return nullptr;
}

// With expand set, the whole shown subtree is inserted at once, as the flag is passed down to each
// child. Without it, only this entry goes in, plus an empty item when it has children to show.
void CPatternEntry::InsertIntoTree(IEntryTree* tree, void* parentItem, BOOL expand) {
  if (!tree) return;
  BeforeEdit();
  void* item = tree->InsertEntryItem(parentItem, this);
  if (expand)
    InsertChildrenIntoTree(tree, item, expand);
  else if (HasChildren())
    tree->InsertItem(QString(), 0, 0, item, nullptr);  // expand button placeholder
}

void CPatternEntry::InsertChildrenIntoTree(IEntryTree* tree, void* item, BOOL expand) {
  for (size_t j = 0; j < GetListCount(); ++j) {
    CObArray* list = ListAt(j);
    if (!list) continue;
    for (CObject* object : *list) {
      auto* child = static_cast<CTreeEntry*>(object);
      if (child && child->IsShownInTree()) child->InsertIntoTree(tree, item, expand);
    }
  }
}

// Treats the lists as one sequence in table order. If the first list holds a shown x and a hidden
// y and the second starts with the child asked for, the answer is x. Null means that no shown
// entry comes before it.
CTreeEntry* CPatternEntry::GetPrecedingVisibleChild(const CTreeEntry* child) const {
  CTreeEntry* last = nullptr;
  for (size_t j = 0; j < GetListCount(); ++j) {
    CObArray* list = ListAt(j);
    if (!list) continue;
    for (CObject* object : *list) {
      auto* entry = static_cast<CTreeEntry*>(object);
      if (!entry) continue;
      if (entry == child) return last;
      if (entry->IsShownInTree()) last = entry;
    }
  }
  // A child in none of the lists goes after the last shown one.
  return last;
}

// --- Fields by name ------------------------------------------------------

QString CPatternEntry::NumberText(int field) const {
  // Despite the name it serves every kind of field, texts included, and gives the form in which
  // GetFieldValue shows them.
  const CFieldDef& def = m_pInfo->GetFields()[size_t(field)];
  switch (def.kind) {
    case FieldKind::Double:
      return FieldDecimal(GetDoubleField(field));
    case FieldKind::Bool:
      return BoolToJaNein(GetBoolField(field));
    case FieldKind::Choice: {
      const int index = GetIntField(field);
      if (index >= 0 && index < def.choices.size()) return def.choices[index];
      // A number outside the list of choices is shown as it is, so that the stored value stays
      // visible.
      return QString::number(index);
    }
    case FieldKind::Date:
      return FormatDate(GetDateField(field));
    case FieldKind::Int:
      return FormatInt(GetIntField(field));
    case FieldKind::Text:
      break;
  }
  return GetTextField(field);
}

// TRUE means that the field exists and may be set by name, not that the text was usable: "abc"
// sets a whole number to 0, and an unreadable date changes nothing.
BOOL CPatternEntry::SetFieldValue(const QString& name, const QString& value) {
  const int field = m_pInfo->FindField(name);
  if (field < 0) return FALSE;
  const CFieldDef& def = m_pInfo->GetFields()[size_t(field)];
  if (!(def.flags & kFieldByName)) return FALSE;
  switch (def.kind) {
    case FieldKind::Text:
      SetTextField(field, value);
      break;
    case FieldKind::Int:
      SetIntField(field, LeadingInt(value));
      break;
    case FieldKind::Double:
      SetDoubleField(field, LeadingDouble(value));
      break;
    case FieldKind::Bool:
      SetBoolField(field, BoolFromText(value));
      break;
    case FieldKind::Choice: {
      const qsizetype index = def.choices.indexOf(value);
      // Accepts the word or its number: with the choices "Offen" and "Zu", both "Zu" and "1" set
      // 1. An unknown word without leading digits sets 0, the first choice.
      SetIntField(field, index >= 0 ? static_cast<int>(index) : LeadingInt(value));
      break;
    }
    case FieldKind::Date: {
      const COleDateTime date = ParseDateInput(value);
      if (date.GetStatus() == COleDateTime::valid) SetDateField(field, date);
      break;
    }
  }
  return TRUE;
}

QString CPatternEntry::GetFieldValue(const QString& name) const {
  if (name == QLatin1String("DataNoteId"))
    return GetDataNote() ? QString::number(GetDataNote()->GetId()) : QStringLiteral("-");
  QString fieldName = name;
  bool keyName = false;
  // The prefix with its blank has four characters. "Key Datum" gives the same text as "Datum", but
  // only when the field carries the key flag; otherwise the result is empty.
  if (name.startsWith(QLatin1String("Key "))) {
    fieldName = name.mid(4);
    keyName = true;
  }
  const int field = m_pInfo->FindField(fieldName);
  if (field < 0) return QString();
  const CFieldDef& def = m_pInfo->GetFields()[size_t(field)];
  if (!(def.flags & kFieldByName)) return QString();
  if (keyName && !(def.flags & kFieldKey)) return QString();
  return NumberText(field);
}

// Replaces "[name]" by the field's value, field by field in table order. A value that itself
// contains the placeholder of a later field is therefore expanded too, that of an earlier field is
// not.
void CPatternEntry::ExpandPlaceholders(QString& text) const {
  const auto& fields = m_pInfo->GetFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const CFieldDef& def = fields[i];
    if (!(def.flags & kFieldPlaceholder) || def.kind == FieldKind::Bool) continue;
    const QString placeholder = QLatin1Char('[') + def.name + QLatin1Char(']');
    // Spares reading and formatting values that the text does not ask for.
    if (!text.contains(placeholder)) continue;
    QString value;
    switch (def.kind) {
      case FieldKind::Text:
        value = GetTextField(int(i));
        break;
      case FieldKind::Int:
        value = QString::number(GetIntField(int(i)));
        break;
      case FieldKind::Choice:
        // A choice goes in as its number here, whereas NumberText gives the word for it.
        value = QString::number(GetIntField(int(i)));
        break;
      default:
        // Decimals and dates take the same text form as when read by name.
        value = NumberText(int(i));
        break;
    }
    text.replace(placeholder, value);
  }
}
