// TDlg_ComboEdit, the indexing form of the raster program: a narrow window
// at the left edge of the main window with a caption, an entry box (with a
// drop-down list) and a check box per index field of the definition
// (index_definition.h), the buttons that move through the images of the
// run, the "Edit" toggle and the external selection "LomSel". The user
// looks at the drawing in the editor and types or picks its index values;
// the form keeps them as one line per image in the run's index file
// (index_files.h), looks values up in the reference tables and learns new
// combinations into them (reference_tables.h).
//
// The form knows the editor only through TIndexingHooks. The external
// selection program is started with an argument vector (the two field
// texts as they are), never through a command line.
#pragma once

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/standalone/index_files.h"
#include "rasterctl/standalone/reference_tables.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class TDlg_Index;
class TDlg_IndexTab;
class TRasterEngine;

// The image the active editor shows.
struct TIndexingImage {
  std::string FileName;  // full path
  int32_t Width = 0, Height = 0, Dpi = 0;
  int32_t ImageCount = 1;
  bool Bilevel = true;
};

// What the form asks of the raster program.
struct TIndexingHooks {
  // The active editor's image; false when there is no editor.
  std::function<bool(TIndexingImage& Image)> EditorImage;
  // The editor's indexing mode (a right click moves to the next image).
  std::function<void(bool On)> SetIndexingMode;
  std::function<void()> CloseEditor;
  // Opens the image in a new editor (the main window's OpenRasterFile).
  std::function<int(const std::string& File)> OpenImage;
  // The editor's indexing command (zoom to the title block or the whole
  // image).
  std::function<void()> IndexingCommand;
  // The text of field 1 over the overview window ("fromfile").
  std::function<void(const std::string& Text)> OverviewText;
  std::function<void()> CloseDocumentWindow;
  // The main window's client area below its bars, in screen coordinates.
  std::function<QRect()> MainClientArea;
  // The indexing options ("Optionen...").
  std::function<void()> ShowOptions;
};

class TDlg_ComboEdit : public QWidget {
 public:
  TDlg_ComboEdit(TRasterEngine& Engine, TIndexingHooks Hooks, QWidget* Parent = nullptr);
  ~TDlg_ComboEdit() override;

  // --- The definition ---
  // Reads the definition file of the settings, fills the fields, loads the
  // reference tables (never writing them) and their drop-down values.
  void LoadDefinition();
  // The automatic values from the editor's image (file name, size, ...).
  void FillAutomaticFields();
  TIndexDefinition& Definition() { return def_; }
  TIndexRef& Ref(int32_t Table) { return refs_[Table == 2 ? 1 : 0]; }
  int32_t FieldCount() const { return def_.FieldCount; }

  // --- The fields (a number above 34 gives field 34, below 1 field 1) ---
  QLabel* FieldCaption(int32_t Field) const;
  QComboBox* FieldBox(int32_t Field) const;
  QCheckBox* FieldCheck(int32_t Field) const;
  QCheckBox* MasterCheck() const { return check0_; }
  std::string FieldText(int32_t Field) const;
  void SetFieldText(int32_t Field, const std::string& Text);
  // Enables the boxes by their check boxes and colours them.
  void UpdateFieldStates();
  int32_t LastEnabledField = 0;
  int32_t FocusedField = 0;
  int32_t MemoField = -1;
  // The field whose box has the focus, -1 when none.
  int32_t FocusedFieldNumber() const;
  QPlainTextEdit* Memo() const { return memo_; }

  bool EditMode() const;
  void SetEditMode(bool On);
  QToolButton* EditButton() const { return edit_; }
  QToolButton* SelectionButton() const { return lomsel_; }

  // --- Entry aids ---
  // A choice in the drop-down list of the field (cut or appended value),
  // written by the drop-down timer.
  void ComboChange(int32_t Field);
  void ComboDropDown(int32_t Field);
  // The form's keys before its controls; true when the key was used.
  bool FormKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  void FormKeyUp(int Key);
  void TimerMemoTimer();
  void TimerComboTimer();
  void TimerRefTimer();
  QTimer TimerMemo, TimerCombo, TimerRef;

  // --- The external selection ---
  // Starts the definition's selection program once the user confirmed
  // that program (asked once per program; the definition may come from
  // anyone).
  void StartSelection();
  void ReadSelection();
  bool SelectPending = false;

  // --- Reference tables ---
  // The lookup for the focused field in table 1 or 2 (live: while typing).
  void RefLookup(int32_t Table, bool Live);
  // The referring fields' texts as a new row of the table. A table outside
  // the definition's folder is written only after the user allowed it
  // (asked once per definition).
  void LearnRecord(int32_t Table);

  // --- The run ---
  TIndexRun Run;
  // Starts the form on the first image of the folder (the raster
  // program's "Ordner indizieren..."): opens it and shows the form; false
  // when the folder holds no image.
  bool StartOnFolder(const std::string& Folder);
  // An index file of an earlier run ("first-last.txt" beside its images):
  // when it fits the definition, the run is set to its images and goes on
  // at its last image (Raster), whose line the next showing of the form
  // loads. IsIndexFile tells whether the name has an index file's form.
  bool LoadIndexFile(const std::string& File, std::string& Raster, bool& IsIndexFile);
  void StartRun();
  void EndRun();
  // 0 first, 1 previous, 2 next, 3 last image.
  void Navigate(int32_t Kind);
  void FinishImage();
  void NextImage();
  void SaveRecord();
  void LoadRecord();
  void SetCaption();
  void FocusFirstField();
  // The definition file and the target folder chosen anew (also from the
  // options dialog).
  void QuellListeladen1Click();
  void Zielordnerndern1Click();
  // The index table view of the run's file.
  void AktuelleTabelleladen1Click();
  // The form's window closes (other than to move on: the run ends).
  void CloseForm();
  QMenu* PopupMenu() const { return popup_; }
  TDlg_Index* IndexDialog() const { return index_dialog_; }
  TDlg_IndexTab* IndexTable() const { return index_table_; }

  // The switches of the popup menu.
  bool ZoomTitleBlock = false;  // "Zoom Zeichenkopf"
  bool OcrToClipboard = false;  // "OCR"
  bool KeepFormOpen = true;     // "Eingabefenster stets geöffnet"
  bool ShowIndexDialog = true;  // "Indexdialog anzeigen"
  bool CheckReaction = true;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildControls();
  void LayoutFields();
  void FillComboFromRefTable(int32_t Table);
  void FormShow();
  void FormClose();
  void CreateIndexFile(const std::string& Image);
  void WriteNewIndexFile(bool ImageFolder);
  void ExtendIndexFile();
  void MoveFiles();
  std::string CurrentRecord() const;
  void ClearBoxes(bool OnlyDisabled);
  bool ConfirmReplace(const std::string& File);
  void PlaceWindow();

  TRasterEngine& engine_;
  TIndexingHooks hooks_;
  TIndexDefinition def_;
  std::array<TIndexRef, 2> refs_;
  QScrollArea* scroll_ = nullptr;
  QWidget* fields_ = nullptr;
  std::array<QLabel*, kIndexFieldSlots + 1> labels_{};
  std::array<QComboBox*, kIndexFieldSlots + 1> boxes_{};
  std::array<QCheckBox*, kIndexFieldSlots + 1> checks_{};
  QCheckBox* check0_ = nullptr;
  QToolButton* start_ = nullptr;
  QToolButton* prev_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* end_ = nullptr;
  QToolButton* edit_ = nullptr;
  QToolButton* lomsel_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QMenu* popup_ = nullptr;
  TDlg_Index* index_dialog_ = nullptr;
  TDlg_IndexTab* index_table_ = nullptr;
  std::string pending_text_;
  int32_t pending_field_ = 0;
  std::string text_before_drop_down_;
  bool shown_ = false;
  bool resume_pending_ = false;
  // Per table: 0 not asked, 1 may be written, -1 not.
  std::array<int, 2> write_consent_{};
  // The selection programs the user agreed to start (their paths as
  // started), kept for the life of the form.
  std::vector<std::string> confirmed_programs_;
};
