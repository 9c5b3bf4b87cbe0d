// Entry form pages: the page in the right pane of the project window that
// edits the selected entry's fields.
//
// CTreeFormView is the base of every page: a form page on a dialog template
// that knows its entry and the tree window, exchanges its values guarded
// against nesting (UpdateDataSafe), passes "VantoUpdateDocument" from its
// edits on to the tree, and draws the header band with the page's title.
//
// CEntryFormPage is the page pattern, written once: a page class names its
// template, its type word and a table of its edited fields; the pattern
// keeps one page copy per field, loads them from the entry, writes them
// back when the tree commits the page (all of them, or none when one
// control cannot be read), follows other views' changes, switches editing
// on and off by control kind, writes check boxes and chosen combo items at
// once, fills column-name lists whose choice also sets the column number,
// and lays out the controls that stretch with the pane.
//
//   class CFormular_Text_Dialog : public CEntryFormPage {
//     DECLARE_DYNCREATE(CFormular_Text_Dialog)
//    public:
//     CFormular_Text_Dialog() : CEntryFormPage(PageInfo()) {}
//     static const CFormPageInfo& PageInfo();   // template 10217, fields ...
//   };
//
// Entries of such pages are CPatternEntry classes; fields are addressed by
// their index in the class's field table.
#pragma once

#include "mero/framework/document.h"
#include "mero/framework/entry_class.h"
#include "platform/mfc/datetime.h"
#include "platform/mfc/object.h"
#include "platform/ui/dialog_builder.h"
#include "platform/win/win_types.h"

#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class CProjectTree;
class CTreeEntry;
class QComboBox;
class CTreeDocument;

class CTreeFormView : public ui::CFormPage, public CObject, public CView {
  DECLARE_DYNCREATE(CTreeFormView)

 public:
  // Template 0: an empty page (the base class made by name).
  CTreeFormView();
  explicit CTreeFormView(int templateId);
  explicit CTreeFormView(const ui::DialogTemplate& tmpl);
  ~CTreeFormView() override;

  // The page inside a pane of the splitter (the pane is the scrolling
  // host that CreatePane made), or null.
  static CTreeFormView* FromPane(QWidget* pane);
  // Wraps the page into its scrolling pane (which owns it).
  QWidget* CreatePane();
  QScrollArea* GetPane() const { return m_pPane; }

  // --- The page's operations -------------------------------------------------
  virtual void PageHook() {}
  // Copies the page into its entry; throws CUserException when the
  // controls cannot be read (the entry keeps its values then).
  virtual void SaveToEntity() {}
  virtual BOOL ValidatePage() { return TRUE; }
  virtual BOOL LoadFromEntity() { return TRUE; }
  virtual void EnableEditing(BOOL /*enable*/) {}
  // Nested calls answer TRUE at once. save: controls into the page's
  // values; otherwise values into the controls, then SaveToEntity once.
  virtual BOOL UpdateDataSafe(BOOL save);
  virtual int GetInitializing() const { return m_nInitializing; }
  virtual void SetInitializing(int value) { m_nInitializing = value; }
  virtual CTreeEntry* GetPageEntry() const { return nullptr; }
  // Called before another entry's page replaces this one.
  virtual void OnLeavePage() {}
  virtual QWidget* GetTreeWindow() const { return m_pTreeWindow; }
  virtual void SetTreeWindow(QWidget* window) { m_pTreeWindow = window; }
  virtual CTreeEntry* GetEntry() const { return m_pEntry; }
  virtual void SetEntry(CTreeEntry* entry) { m_pEntry = entry; }
  virtual int GetUpdating() const { return m_nUpdating; }
  virtual void SetUpdating(int value) { m_nUpdating = value; }
  virtual int GetModified() const { return m_nModified; }
  virtual void SetModified(int value) { m_nModified = value; }

  // The page's map (MapCommand); "VantoUpdateDocument" that no entry of a
  // derived page takes goes on to the tree window.
  virtual BOOL OnCommand(UINT id, LPARAM extra);
  // The page's handlers (state null) or update handlers (state set).
  virtual BOOL OnCmdMsg(UINT id, ui::CCmdUI* state);
  // Hint 1 from this page itself is ignored; everything else repaints.
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

  void SendRequestUp(CTreeUpRequest* request);
  void SendRequestDown(CTreeRequest* request);
  // Posts "VantoUpdateDocument" to the tree window (nothing without one).
  void PostUpdateDocument();
  CTreeDocument* GetEntryDocument() const;

  // The title of the header band (empty: no title).
  virtual QString GetTitle() const { return QString(); }
  // Lays the page out for the pane's client size.
  virtual void OnSize(int cx, int cy);
  void LayoutForPane();
  // The entry is going: the page forgets it and stops editing.
  void DetachEntry();
  // Leaves the document's views (before the page is replaced).
  void LeaveDocument();

  // Commands from the page's controls and the main window's chain take the
  // way of OnCommand.
  bool HandleCommand(unsigned id) override;

  // The header band's rows and colours.
  static constexpr int kBandHeight = 30;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Whether the page is inside its own data exchange (updates wait then).
  bool IsExchanging() const { return m_bExchanging; }

 private:
  void MapOwnCommands();

  int m_nInitializing = 0;
  // Guarded: the tree may go before a late command of the page's edits.
  QPointer<QWidget> m_pTreeWindow;
  CTreeEntry* m_pEntry = nullptr;
  int m_nUpdating = 0;
  int m_nModified = 0;
  bool m_bExchanging = false;
  QScrollArea* m_pPane = nullptr;
};

// One edited field of a pattern page.
struct CFormFieldBinding {
  enum class Kind {
    Text,     // edit with a text field
    Decimal,  // right-aligned edit with a decimal field
    Integer,  // edit with an integer field
    Check,    // check box with a flag
    List,     // drop-down list with the index of a choice
    Memo,     // multi-line edit with a text field
    Date,     // date edit with a date field (typed dates, shown as dates)
    Time,     // edit with a text field that holds a time of day ("09:30")
    // Combo box with an edit field and a text field: any text can be
    // typed (it is saved with the page); choosing an item takes it at once.
    ComboText,
  };
  int controlId = 0;
  Kind kind = Kind::Text;
  int field = 0;  // index in the entry class's field table
  QString key{};  // control key; empty: the class table's form key
  // A check box that enables this control (0: none); a text edit or memo
  // is made read-only instead, so that its text stays readable.
  int enabledBy = 0;
  double emptyValue = 0;  // what an empty decimal edit gives
  QStringList items{};    // the list's items
  // What each item of a ComboText stores, when not its shown text (codes
  // behind translated names): a stored code shows as its item, and an
  // item chosen or typed is stored as its code.
  QStringList values{};
  int decimals = 2;  // the decimals a decimal edit shows and compares
};

// A control that follows the pane's size.
struct CFormStretch {
  int controlId = 0;
  int margin = 8;     // right edge at cx - margin
  bool down = false;  // also the bottom edge at cy - margin
  int minHeight = 0;  // ... but at least this far below the top
  // Never smaller than the template made it (edges at least the first ones).
  bool atLeastTemplate = false;
  // Whether the stretched control counts for the page's scrolling extent.
  bool extent = true;
};

// A browse button (the open-folder image) that fills a text edit with a
// file chosen in the file-open picker.
struct CFormBrowse {
  int buttonId = 0;
  int editId = 0;     // the text edit of the table it fills
  int filterId = 0;   // string resource of the picker's filter
  int enabledBy = 0;  // a check box that enables the button (0: none)
  QString toolTip;
};

// A combo box of column names beside the column's number (the import's
// rules and fields): the list is filled once when the page is set up, and
// choosing a name from it also sets the number to the name's place in the
// list (1 for the first). A name typed by hand is saved with the page and
// leaves the number alone.
struct CFormColumnChoice {
  int comboId = 0;   // a ComboText control of the table (the name)
  int numberId = 0;  // an Integer control of the table (the number)
  // Appends the names for the shown entry to the list.
  void (*fill)(CTreeEntry* entry, QComboBox* combo) = nullptr;
};

// The rows of a page's tables: a binding of a control to a field of the
// entry class (with its control key, null for the class table's form key,
// and the check box that enables it), a control that follows the pane's
// size, and a tab area that follows it down and to the right but never
// gets smaller than the template made it and does not widen the scrolling
// extent.
CFormFieldBinding FormField(int controlId, CFormFieldBinding::Kind kind, int field,
                            const char* key = nullptr, int enabledBy = 0);
CFormStretch FormStretch(int controlId, int margin, bool down = false, int minHeight = 0);
CFormStretch TabAreaStretch(int tabControlId, int margin);

struct CFormPageInfo {
  int templateId = 0;
  QString typeWord;                       // "Formular_Bitmap": handed on at activation
  int titleId = 0;                        // string resource of the title; 0: the template id
  std::vector<CFormFieldBinding> fields;  // in member (exchange) order
  std::vector<CFormStretch> stretch;
  std::vector<CFormBrowse> browse;
  std::vector<CFormColumnChoice> columns;
};

class CEntryFormPage : public CTreeFormView {
  DECLARE_DYNAMIC(CEntryFormPage)

 public:
  explicit CEntryFormPage(const CFormPageInfo& info);
  ~CEntryFormPage() override;

  const CFormPageInfo& GetPageInfo() const { return m_info; }
  CPatternEntry* GetPatternEntry() const { return m_pTypedEntry; }

  void SetEntry(CTreeEntry* entry) override;
  CTreeEntry* GetPageEntry() const override { return GetEntry(); }
  void OnInitialUpdate() override;
  void DoDataExchange(ui::CDataExchange* dx) override;
  BOOL LoadFromEntity() override;
  void SaveToEntity() override;
  void EnableEditing(BOOL enable) override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  QString GetTitle() const override;
  void OnSize(int cx, int cy) override;

  // Entry fields into the page copies and the controls (two names, one
  // body, as the tree and the update code call each by its own name).
  virtual void CopyEntryToControls();
  virtual void RefreshControls();
  // After a save that changed something.
  virtual void AfterSave() {}
  // A click on a check box of the table.
  virtual void OnCheckBoxClicked(int controlId);
  // Page-specific reaction to a check box (after the dependants were set).
  virtual void OnCheckBoxChanged(int /*controlId*/, bool /*checked*/) {}
  // An item chosen in a combo box of the table: the item's text becomes
  // the field at once, as a check box's click does.
  virtual void OnComboChosen(int controlId);
  // A browse button: the chosen file replaces the edit's text; either way
  // the page is handed to the tree's commit.
  virtual void OnBrowse(const CFormBrowse& browse);
  // The picker's answer for a browse button (tests replace the prompt).
  void SetBrowsedFile(const CFormBrowse& browse, const QString& path);

  // The page copy of a field (for tests and page classes).
  QString GetCopyText(int controlId) const;
  double GetCopyNumber(int controlId) const;
  COleDateTime GetCopyDate(int controlId) const;
  // Sets the page copy of a field and shows it in its control at once, as
  // the loading exchange writes it (the other controls are left alone).
  void SetCopyText(int controlId, const QString& text);
  void SetCopyDate(int controlId, const COleDateTime& date);
  bool IsInitialised() const { return m_bInitialised; }

  // The decimal-field rule: "1.234,5" and "1,234.5" give 1234.5, "2,5"
  // 2.5, an empty text the empty value, a text without a leading number 0.
  static double ParseDecimalText(const QString& text, double emptyValue);
  // The time-field rule: an empty text gives ""; a text with ":" after its
  // first character is a time of day; otherwise up to two digits are hours
  // ("9" 09:00), three H:MM ("930" 09:30), four HH:MM ("1745" 17:45); each
  // is written "%H:%M". Five or more characters without such a ":", and a
  // text that is no time of day, keep the stored text.
  static QString ParseTimeText(const QString& text, const QString& stored);
  // The same rule: "" for an empty text, the time "%H:%M", or nothing when
  // the text is no time of day.
  static std::optional<QString> ReadTimeText(const QString& text);
  // A stored time as the edit shows it: "%H:%M", or the text itself when it
  // is no time of day.
  static QString FormatTimeText(const QString& stored);

 protected:
  // Puts the program's validating edits in place of the template's edits
  // of the table and gives each its control key.
  virtual void SubclassControls();
  // The control key of a binding: its own, or the class table's form key.
  QString ControlKey(const CFormFieldBinding& binding) const;
  const CFormFieldBinding* FindBinding(int controlId) const;
  const CFormColumnChoice* FindColumnChoice(int comboId) const;
  // Whether the entry's record keeps the binding's field (CanStoreField).
  bool IsStorable(const CFormFieldBinding& binding) const;

 private:
  struct Copy {
    QString text;
    double number = 0;
    int integer = 0;
    COleDateTime date;
  };
  void CopyFields();
  // A date or time typed that is none ("31.02.2026", "2599"): the field
  // shows the kept value again, the user is told in German, and true
  // (the copy, and so the entry, keeps its value). An empty text is no
  // refusal: it clears the field.
  bool RefuseTypedValue(const CFormFieldBinding& binding, const QString& typed, const Copy& copy);
  void UpdateDependants();
  // Reports a field that the page wrote directly: posted commit, hint 1,
  // the edited hook, and a repaint when it changed.
  void ReportDirectChange(bool changed);
  bool IsChecked(int controlId) const;
  // The tooltip that says why a field cannot be edited, or none.
  static void MarkUnstorable(QWidget* control, bool storable);

  const CFormPageInfo& m_info;
  CPatternEntry* m_pTypedEntry = nullptr;
  std::vector<Copy> m_copies;
  // The controls' first rectangles (for stretches that keep them).
  std::vector<std::pair<int, QRect>> m_templateRects;
  bool m_bInitialised = false;
  bool m_bInLayout = false;
  bool m_bEditing = true;
  bool m_bReportingChange = false;
};
