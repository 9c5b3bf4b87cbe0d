// TDlg_Table ("Tabelle"), the small spreadsheet window of the raster
// program for measured values: a grid of text cells that loads and saves
// tab- or semicolon-separated text files (Windows-1252; the previous file
// kept as ".~tx"), pastes values from the clipboard (the measuring tool
// arms it so that the next click on an empty cell pastes), inserts and
// deletes rows and columns, right-aligns numbers in its fixed-pitch font
// and undoes its clipboard, delete and structure commands group by group.
//
// Row 0 of the grid is its fixed row: shown as the column heads, never
// saved.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/vector/grid_text_table.h"

class QMenu;
class QTableWidget;
class QPushButton;
class TRasterEngine;

// A non-empty text of digits, blanks and commas only.
bool IsNumericCell(const std::string& Text);
// A numeric cell without its leading blanks; other texts as they are.
std::string TrimNumber(const std::string& Text);
// A numeric cell right-aligned in a column of the width (the grid font's
// characters are 7 pixels wide): (width - 7 * length - 6) div 7 blanks
// before the trimmed text.
std::string PadNumber(const std::string& Text, int32_t ColumnWidth);

struct TTableUndo {
  enum : int32_t {
    kCellText = 0,
    kRowBefore = 1,
    kRowAfter = 2,
    kColumnBefore = 3,
    kColumnAfter = 4,
    kRowDeleted = -1,
    kColumnDeleted = -3,
  };
  int32_t Col = 0;
  int32_t Kind = 0;
  int32_t Row = 0;
  int32_t Group = 1;
  std::string Text;
};

class TDlg_Table : public QWidget {
 public:
  // Placed at the right edge of the main window.
  TDlg_Table(TRasterEngine& Engine, QWidget* MainWindow = nullptr);
  ~TDlg_Table() override;

  // 7 (No) when nothing is to be saved (not modified, not shown, no
  // file), else the answer to "Änderungen in %s speichern?": 6, 7 or 2.
  int AskSaveTable();
  // Writes the table (numbers without their padding) from row 1; false
  // after the writer's message.
  bool SaveTable();
  void ClearTable();
  // The three buttons (the pickers ask for the file).
  void B_LoadClick();
  void B_StoreClick();
  void B_NewClick();
  // Loads the file as "Tabelle laden..." does after its picker.
  void LoadTableFile(const std::string& File);
  void HelpClick();
  // The help message.
  static std::string HelpText();

  // The commands on the current cell.
  void Ausschneiden1Click();
  void Kopieren1Click();
  void Einfuegen1Click();
  void LoeschenClick();
  void ZeileVor1Click();
  void ZeileHinter1Click();
  void ZeileLoeschen1Click();
  void SpalteVor1Click();
  void SpalteHinter1Click();
  void SpalteLoeschen1Click();
  void Undo1Click();

  // The grid: row 0 is the fixed row.
  const TStringGrid& Grid() const { return grid_; }
  int32_t CurrentColumn() const { return col_; }
  int32_t CurrentRow() const { return row_; }
  void SetCurrentCell(int32_t Column, int32_t Row);
  // A typed cell text (as the in-place editor leaves it): the text aligned
  // for its column.
  void SetCellText(int32_t Column, int32_t Row, const std::string& Text);
  int32_t ColumnWidth(int32_t Column) const;
  void SetColumnWidth(int32_t Column, int32_t Width);
  // Every cell aligned for its column.
  void AlignNumbers();
  // A left click on a cell (a waiting measured value is pasted into an
  // empty one).
  void CellClicked(int32_t Column, int32_t Row);
  const std::vector<TTableUndo>& UndoList() const { return undo_; }
  QMenu* PopupMenu() const { return popup_; }
  QTableWidget* View() const { return view_; }

  std::string TableFileName;
  bool Modified = false;
  bool PastePending = false;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Record(int32_t Col, int32_t Kind, int32_t Row, const std::string& Text, bool NewGroup);
  void InsertRow(int32_t At);
  void DeleteRow(int32_t At);
  void InsertColumn(int32_t At);
  void DeleteColumn(int32_t At);
  void ApplyColumnWidths();
  void StoreColumnWidths();
  void UpdateCaption();
  // The view from the grid.
  void Refresh();
  void PopupMenu1Popup();

  TRasterEngine& engine_;
  QWidget* main_window_;
  TStringGrid grid_;
  std::vector<TTableUndo> undo_;
  int32_t col_ = 0, row_ = 1;
  QTableWidget* view_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* undo_item_ = nullptr;
  QAction* paste_item_ = nullptr;
  bool refreshing_ = false;
  bool shown_ = false;
};
