// The entry class pattern, written once. An entry class declares a table
// of its fields (name, kind, default, label, XML name, form field key), its
// child lists, its child-type positions (command numbers
// ID_ENTRY_NEW_CHILD + k and ID_ENTRY_PASTE_CHILD + k, clipboard formats), its context menu and,
// per stored version, the ordered list of what that version stores. CPatternEntry gives every class
// from that table: storage in every version, fields by name with the boolean text rule,
// placeholders, the RTF and plain-text renderings, the XML form, the clipboard formats with paste,
// drag and drop, the context menu and the commands. A class writes code only for what is particular
// to it (its own requests, its new-child checks, particular stored items).
//
//   class CFormular_Text : public CPatternEntry {
//     DECLARE_SERIAL(CFormular_Text)
//    public:
//     enum Field { kBezeichnung, kText, ... };
//     CFormular_Text() : CPatternEntry(Info()) {}
//     static const CEntryClassInfo& Info();
//     QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
//   };
//
// Info() builds the table once (static local) and registers the class
// (RegisterEntryClass) so that it can be created by type word.
#pragma once

#include "mero/framework/entry_clipboard.h"
#include "mero/framework/entry_field_store.h"
#include "mero/framework/entry_menu.h"
#include "mero/framework/tree_entry.h"
#include "resources/command_ids.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

enum class FieldKind : unsigned char { Text, Int, Double, Bool, Choice, Date };

enum FieldFlag : unsigned {
  kFieldByName = 1u << 0,       // SetFieldValue/GetFieldValue, keyed field list
  kFieldKey = 1u << 1,          // also answered under "Key " + name
  kFieldPlaceholder = 1u << 2,  // "[name]" in ExpandPlaceholders (never for booleans)
  kFieldRendered = 1u << 3,     // a line of the RTF and plain-text renderings
  kFieldXml = 1u << 4,          // written to and read from the XML form
  kFieldDisplayName = 1u << 5,  // the tree label (GetDisplayName)
  // The default is the moment the entry is made or cleared: a date is now,
  // a text the time of day now (GetCurrentTimeText). Such a field is never
  // taken for its default, so the XML form always writes it.
  kFieldNow = 1u << 6,
  // A date in the XML form: an attribute with date and time of day
  // (FormatDateTime), read back also from a date alone.
  kFieldXmlAttribute = 1u << 7,
};
// What most fields do; integers are not rendered by default.
inline constexpr unsigned kFieldStandard =
    kFieldByName | kFieldPlaceholder | kFieldRendered | kFieldXml;

struct CFieldDef {
  QString name;  // the field name, also the placeholder ("Schriftgröße")
  FieldKind kind = FieldKind::Text;
  unsigned flags = kFieldStandard;
  QString defaultText;       // text fields
  double defaultNumber = 0;  // numbers, booleans (0/1), choices (index)
  QString label;             // renderings; the name when empty
  QString xmlName;           // XML element or attribute; derived when empty
  QString formKey;           // form field key; derived when empty
  QStringList choices;       // choice texts by index
  // A rendered field that shows only while this boolean field is set (-1:
  // always).
  int renderedWhen = -1;
  // The RTF rendering's heading of the field (empty: none): consecutive
  // shown fields of one heading stand indented below one line of it.
  QString rtfGroup;
};

// How many child types the command ranges of an entry class have room for
// (ID_ENTRY_NEW_CHILD + k, ID_ENTRY_PASTE_CHILD + k, ... for k below it).
inline constexpr UINT kEntryCommandSlots = 20;

struct CChildTypeDef {
  // k of the commands ID_ENTRY_NEW_CHILD + k and ID_ENTRY_PASTE_CHILD + k
  // (0 to 19; 0 is the entry's own type in a class whose 13000 is free).
  int position = 0;  // k of the commands ID_ENTRY_NEW_CHILD + k and ID_ENTRY_PASTE_CHILD + k
  QString typeWord;  // names the class and its clipboard format
  int list = -1;     // index of the list that holds such children, -1 none
};

struct CStoreItem {
  enum Kind : unsigned char { Note, Field, List, ReservedInt, Custom };
  Kind kind = Field;
  int index = 0;  // field or list index, or the tag handed to SerializeCustom
};
inline CStoreItem StoreNote() {
  return {CStoreItem::Note, 0};
}
inline CStoreItem StoreField(int field) {
  return {CStoreItem::Field, field};
}
inline CStoreItem StoreList(int list) {
  return {CStoreItem::List, list};
}
inline CStoreItem StoreReservedInt() {
  return {CStoreItem::ReservedInt, 0};
}
inline CStoreItem StoreCustom(int tag) {
  return {CStoreItem::Custom, tag};
}

struct CStoredVersion {
  int version = 1;
  std::vector<CStoreItem> items;
};

class CPatternEntry;

class CEntryClassInfo {
 public:
  CEntryClassInfo(QString typeWord, QString displayName, const CRuntimeClass* runtimeClass);
  CEntryClassInfo(CEntryClassInfo&&) noexcept;
  ~CEntryClassInfo();

  // Table building; each answers the new field's index.
  int AddField(CFieldDef field);
  int AddText(const QString& name, unsigned flags = kFieldStandard, const QString& def = {});
  int AddInt(const QString& name, unsigned flags = kFieldStandard & ~kFieldRendered, int def = 0);
  int AddDouble(const QString& name, unsigned flags = kFieldStandard, double def = 0);
  int AddBool(const QString& name, unsigned flags = kFieldStandard & ~kFieldPlaceholder,
              bool def = false);
  // elementClass: the class name every entry of the list must have (or
  // derive from) when the list is read; empty takes any entry class. A
  // class that is not built into the program lets only empty lists in.
  int AddList(const QString& name, const QString& elementClass = QString());
  void AddChildType(int position, const QString& typeWord, int list = -1);
  // A further class the list takes when its XML form is read, without a
  // command of its own (such entries come only from stored forms).
  void AddListType(int list, const QString& typeWord);
  // The list's XML element name (derived from its name unless set).
  void SetListXmlName(int list, const QString& xmlName);
  // New children (the new-child commands) go in front of their list and
  // are shown, marked changed and the document modified.
  void SetNewChildrenFirst() { m_bNewChildrenFirst = true; }
  bool GetNewChildrenFirst() const { return m_bNewChildrenFirst; }
  // The entry's changes, and its coming into and leaving a list, are told
  // up the tree (CContentChangedRequest), so that a folder whose folder
  // file holds the entry writes it again.
  void SetChangesToldUp() { m_bChangesToldUp = true; }
  bool GetChangesToldUp() const { return m_bChangesToldUp; }
  // The RTF rendering lists the list's entries after the fields: a line
  // with the list's name, then each entry's tree label, indented.
  void SetListRendered(int list);
  void AddVersion(int version, std::vector<CStoreItem> items);
  // A version that only a filled list needs: while the list holds entries
  // the entry writes that version (whatever version it was read in), and
  // otherwise the version given instead of it, so that records without
  // such entries keep the bytes that older programs read.
  void SetVersionForList(int list, int version, int otherwise);
  // The version an entry of the class writes: its write version, changed
  // by the list's version when the class has one (lists: the entry's count
  // list slots; null while none is made).
  int GetVersionToWrite(int writeVersion, CObArray* const* lists, size_t count) const;
  void SetMenu(std::vector<CEntryMenuItem> items) { m_menuTemplate = std::move(items); }
  // Checks the table (throws std::logic_error on a mistake) and registers
  // the class by its type word. Run once at the end of Info().
  void Finish();

  const QString& GetTypeWord() const { return m_typeWord; }
  const QString& GetDisplayName() const { return m_displayName; }
  const CRuntimeClass* GetRuntimeClass() const { return m_runtimeClass; }
  // "Vanto" + type word, and its MIME type.
  QString GetFormatName() const { return QStringLiteral("Vanto") + m_typeWord; }
  const QString& GetMimeType() const { return m_mimeType; }
  const std::vector<CFieldDef>& GetFields() const { return m_fields; }
  const std::vector<QString>& GetLists() const { return m_lists; }
  const QString& GetListClass(int list) const { return m_listClasses.at(size_t(list)); }
  const std::vector<CChildTypeDef>& GetChildTypes() const { return m_childTypes; }
  // The type words the list takes in its XML form (its child types and
  // the further classes of AddListType); empty: any class.
  QStringList GetListTypes(int list) const;
  bool IsListRendered(int list) const;
  const std::vector<CStoredVersion>& GetVersions() const { return m_versions; }
  const CStoredVersion* FindVersion(int version) const;
  // The version new entries write (below a version for a list).
  int GetNewestVersion() const { return m_newestVersion; }
  int FindField(const QString& name) const;
  // Where the entries of the class keep each field's values (made from the
  // field table when first asked for, at the latest by Finish).
  const CEntryFieldLayout& GetFieldLayout() const {
    return m_bFieldLayoutMade ? m_fieldLayout : MakeFieldLayout();
  }
  // The fields whose default is the present moment, the texts first.
  const std::vector<int>& GetNowFields() const {
    GetFieldLayout();
    return m_nowFields;
  }
  int GetDisplayField() const { return m_displayField; }
  bool HasMenuItem(UINT id) const;
  // The field names of the keyed field list, ending with "DataNoteId".
  QStringList GetKeyedFieldList() const;
  // The form field key of a field: "C" + type word + "_" + upper-case name
  // without umlauts, unless the table gives one.
  QString GetFormKey(int field) const;
  QString GetXmlName(int field) const;
  QString GetListXmlName(int list) const;

  // Class-level state: the image index the application sets when it builds
  // the tree image list, and the one menu object of the class.
  int GetImageIndex() const { return m_imageIndex; }
  void SetImageIndex(int index) const { m_imageIndex = index; }
  CEntryMenu& GetMenu() const;

 private:
  QString m_typeWord;
  QString m_displayName;
  QString m_mimeType;
  const CRuntimeClass* m_runtimeClass;
  std::vector<CFieldDef> m_fields;
  const CEntryFieldLayout& MakeFieldLayout() const;
  mutable CEntryFieldLayout m_fieldLayout;
  mutable bool m_bFieldLayoutMade = false;
  mutable std::vector<int> m_nowFields;
  std::vector<QString> m_lists;
  std::vector<QString> m_listClasses;
  std::vector<CChildTypeDef> m_childTypes;
  std::vector<std::pair<int, QString>> m_listTypes;
  std::vector<int> m_renderedLists;
  std::vector<QString> m_listXmlNames;
  bool m_bNewChildrenFirst = false;
  bool m_bChangesToldUp = false;
  std::vector<CStoredVersion> m_versions;
  int m_versionList = -1;
  int m_listVersion = 0;
  int m_listVersionOtherwise = 0;
  std::vector<CEntryMenuItem> m_menuTemplate;
  int m_newestVersion = 0;
  int m_displayField = -1;
  mutable int m_imageIndex = 0;
  mutable std::unique_ptr<CEntryMenu> m_menu;
};

// The classes registered by type word (what the application registers a
// clipboard format for at start-up).
void RegisterEntryClass(const CEntryClassInfo& info);
const CEntryClassInfo* FindEntryClass(const QString& typeWord);
// A new entry of the class with exactly that type word; null for a word
// that no class has.
CTreeEntry* CreateEntryByType(const QString& typeWord);

// The boolean text rule: upper-cased, "FALSE", "FALSCH", "0", "N", "NO",
// "NEIN" and "" are false; "TRUE", "WAHR", "1", "X", "J", "Y", "YES", "JA"
// true; any other text true when its leading integer is above 0.
BOOL BoolFromText(const QString& text);
// The leading integer of a text (blanks before it skipped; 0 without one).
int LeadingInt(const QString& text);
// The leading decimal number after every "," became "." (0 without one).
double LeadingDouble(const QString& text);
// A text for RTF: braces and backslashes escaped, line ends as \par,
// characters above 127 as \'xx of their Windows-1252 byte or, without one,
// as \uN? so that the text stays what it was.
QString RtfEscape(const QString& text);
// An XML name from a field name: umlauts spelled without their dots
// ("ö" -> "o", "ß" -> "s"), letters, digits and "_" kept, the rest dropped.
QString XmlNameOf(const QString& name);

class CPatternEntry : public CTreeEntry {
  DECLARE_DYNAMIC(CPatternEntry)

 public:
  ~CPatternEntry() override;

  const CEntryClassInfo& GetClassInfo() const { return *m_pInfo; }

  // Field values by index (the named accessors of a class call these).
  QString GetTextField(int field) const;
  // The field's text without a copy, valid until the entry's fields next
  // change.
  QAnyStringView GetTextFieldView(int field) const;
  void SetTextField(int field, const QString& value);
  // Several text fields at once (one new block of values for all).
  void SetTextFields(std::initializer_list<std::pair<int, QStringView>> values);
  void SetTextFields(std::span<const std::pair<int, QStringView>> values);
  int GetIntField(int field) const;
  void SetIntField(int field, int value);
  // Whether the field holds the same value in both entries (of one class),
  // compared by the field's kind.
  bool SameFieldValue(const CPatternEntry& other, int field) const;
  double GetDoubleField(int field) const;
  void SetDoubleField(int field, double value);
  BOOL GetBoolField(int field) const;
  void SetBoolField(int field, BOOL value);
  COleDateTime GetDateField(int field) const;
  void SetDateField(int field, const COleDateTime& value);
  bool IsFieldDefault(int field) const;
  // The child list, null until used; the reference lets the base create it.
  CObArray*& ListRef(int list);
  CObArray* GetList(int list) const;

  int GetWriteVersion() const { return m_nWriteVersion; }
  void SetWriteVersion(int version) { m_nWriteVersion = version; }
  // Whether the record the entry writes holds the field. Only a record kept
  // in an older version ("NOUPDATE") can lack one that the newest version
  // stores; a form page does not let such a field be edited, since the edit
  // would be lost at the next save.
  virtual bool CanStoreField(int field) const;

  // Takes the fields, child lists, data note and write version of source,
  // an entry of the same class that was read on its own (so that a record
  // that fails to read never leaves this entry half-filled). The entry's
  // own lists are deleted first; the taken children get this entry as
  // parent and its document. source is left cleared.
  void TakeContentsOf(CPatternEntry& source);
  int GetCurrentVersion() const { return m_pInfo->GetNewestVersion(); }

  void Serialize(CArchive& ar) override;
  void AttachToDocument(CTreeDocument* document) override;
  BOOL HandleRequest(CTreeRequest* request) override;
  BOOL HandleRequestUp(CTreeUpRequest* request) override;
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;
  QString GetImageFileName() const override;
  void ClearFields() override;
  QString GetHtmlFormName() const override;
  BOOL SetFieldValue(const QString& name, const QString& value) override;
  QString GetFieldValue(const QString& name) const override;
  void ExpandPlaceholders(QString& text) const override;
  QString GetTypeName() const override;
  BOOL OnChanged(CTreeEntry* snapshot) override;
  void OnAddedToParent() override;
  void OnRemoving() override;
  void InsertIntoTree(IEntryTree* tree, void* parentItem, BOOL expand) override;
  void InsertChildrenIntoTree(IEntryTree* tree, void* item, BOOL expand) override;
  // The last shown child before the child over the class's lists in their
  // order; none when the child is the first shown one; for a child in none
  // of the lists, the last shown child of all.
  CTreeEntry* GetPrecedingVisibleChild(const CTreeEntry* child) const override;
  CEntryMenu* GetContextMenu() override;
  QString GetDisplayName() const override;
  int GetImageIndex() const override;
  const CRuntimeClass* GetFormViewClass() const override;
  BOOL HasChildren() const override;
  std::unique_ptr<CEntryMimeData> CreateDataSource() override;
  BOOL CreateFromDataObject(const CEntryMimeData& data, DWORD keyState) override;
  BOOL CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) override;
  BOOL Drop(const CEntryMimeData& data, int index) override;
  void Paste() override;
  void Copy() override;
  QString GetChildListName(const CObArray* array) const override;
  CObArray* GetChildList(const QString& name) override;
  BOOL WriteXml(TiXmlNode* parent, const QString& elementName) override;
  BOOL ReadXml(const TiXmlElement* element) override;
  // The data note of an element's "iID" attribute, when it has one.
  void ReadXmlDataNote(const TiXmlElement* element);
  int GetChildArrayCount() const override;
  CObArray* GetChildArray(int index) const override;

  // Command operations of the pattern.
  // Asks "Eintrag wirklich löschen?" and deletes the entry with its
  // subtree; reports "Eintrag kann nicht gelöscht werden" and throws
  // CUserException when CanRemove refuses.
  virtual void DeleteWithConfirm();
  // A new default child of position k in its list; FALSE when the class
  // holds no list of that type.
  virtual BOOL NewChild(int position);
  // Whether the new-child command of position k is offered (enabled).
  virtual BOOL CanCreateChild(int /*position*/) const { return TRUE; }
  // Deleting without the questions; FALSE when not in the owner array.
  virtual BOOL RemoveFromParent();

  // The two text renderings of the clipboard.
  QString GetRtfText();
  QString GetPlainText();
  // A new entry of the type word's class read from data of its clipboard
  // format, or null (format absent, data unreadable: the half-read entry is
  // deleted). No parent, no document.
  static CTreeEntry* FromDataObject(const CEntryMimeData& data, const QString& typeWord);
  // Reads the data's entry of the child type and inserts it into its list
  // at index (renumbered, or keeping its numbers during a move). FALSE,
  // with nothing left in the tree, when it cannot be read or inserted.
  BOOL InsertFromData(const CEntryMimeData& data, const CChildTypeDef& childType, int index);

 protected:
  explicit CPatternEntry(const CEntryClassInfo& info);

  // Entry classes answer their own requests here (bContinue as in
  // CTreeEntry::AnswerRequest); the pattern's own tests run before.
  virtual BOOL AnswerClassRequest(CTreeRequest* /*request*/, BOOL& bContinue) {
    bContinue = TRUE;
    return TRUE;
  }
  BOOL AnswerRequest(CTreeRequest* request, BOOL& bContinue) override;
  // Particular stored items (StoreCustom(tag)) of a class.
  virtual void SerializeCustom(CArchive& ar, int tag);
  // A new default child of the child type at position, first in its list
  // as InsertNewChildFirst puts it; FALSE when no list takes that type.
  BOOL NewChildFirst(int position);
  // Reads one child list of the table with the element class it declares.
  void ReadList(CArchive& ar, int list);

 private:
  const CFieldDef& FieldDef(int field) const { return m_pInfo->GetFields().at(size_t(field)); }
  const CEntryFieldLayout& Layout() const { return m_pInfo->GetFieldLayout(); }
  void SetDefaults();
  void SetFieldDefault(int field);
  // CContentChangedRequest up the tree, for a class that tells its changes.
  void TellChangeUp();
  void DeleteLists();
  // Whether a field of the renderings shows (its flag and its condition).
  bool IsFieldShown(int field) const;
  bool DataHasRegisteredFormat(const CEntryMimeData& data, const CChildTypeDef& type) const;
  QString NumberText(int field) const;
  // Delete, copy or paste of this entry itself.
  bool IsEditCommand(UINT id) const;

  size_t GetListCount() const { return m_pInfo->GetLists().size(); }
  // The list of that index; null until made (also while no slot is made).
  CObArray* ListAt(size_t list) const { return m_pLists ? m_pLists[list] : nullptr; }

  // Kept small: an entry is made for every document of a project.
  int m_nWriteVersion;
  const CEntryClassInfo* m_pInfo;
  // The field values that differ from the table's defaults.
  CEntryFieldStore m_store;
  // One slot per child list of the table, made when a list is first asked
  // for by reference.
  CObArray** m_pLists = nullptr;
};
