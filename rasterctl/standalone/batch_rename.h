// TDlg_Rename ("Umbenennen"), the preparation of the batch function
// "Umbenennen": a rename list (a tab- or semicolon-separated text table) of
// which one column holds old file names and another the new names; the
// dialog finds the two columns, shows them and their neighbours, cleans the
// new names of the characters a file name cannot hold and numbers names
// that occur more than once. The batch runner asks it for each file's new
// name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog_builder.h"
#include "rasterctl/vector/grid_text_table.h"

class TRasterEngine;

// The nine characters " * / : < > ? \ | replaced by "-".
std::string SanitiseFileName(const std::string& Name);

// The rename list of a grid: column detection (the first cell of row 0
// that looks like a name with a three-letter extension is the old name's
// column), the cleaning and numbering of the new names, and the lookup.
struct TRenameList {
  TStringGrid Grid{2, 1};
  int32_t OldColumn = 1;  // 1-based
  int32_t NewColumn = 2;
  int32_t Characters = 0;
  // Reads the file (Windows-1252) and detects the columns. False when the
  // file is too large to be read (the list is then empty).
  bool Load(const std::string& FileName);
  void DetectColumns();
  // Cleans and numbers the new names ("%s_%.2d" for each name that occurs
  // more than once, without regard to case) and counts their characters.
  void PrepareNewNames();
  // The new name of the file name (any case) with the name's extension;
  // empty when the list does not hold it.
  std::string LookupNewName(const std::string& Name) const;
  int32_t RowCount() const { return Grid.RowCount(); }
};

class TDlg_Rename : public ui::CDialog {
 public:
  enum {
    IDD = 28566,
    IDC_LIST_FILE = 101,  // EQuellListe
    IDC_LIST_BROWSE = 102,
    IDC_OLD = 111,  // EAlt
    IDC_OLD_SPIN = 112,
    IDC_OLD_LABEL0 = 113,  // L_Alt0 .. L_Alt2: 113 .. 115
    IDC_OLD_LIST0 = 116,   // LAlt0 .. LAlt2: 116 .. 118
    IDC_NEW = 121,
    IDC_NEW_SPIN = 122,
    IDC_NEW_LABEL0 = 123,
    IDC_NEW_LIST0 = 126,
  };
  // The picker of "Durchsuchen..." starts in the batch's source folder.
  TDlg_Rename(TRasterEngine& Engine, QWidget* Parent = nullptr);

  // Reads the list named in the dialog and shows both sides.
  void Reload();
  void ShowOldColumn();
  void ShowNewColumn();
  // The column number shown on a side, stepped within the list's columns.
  void StepColumn(bool OldSide, int Delta);
  void BQuellListeClick();
  void SetListFile(const std::string& FileName);

  TRenameList& List() { return list_; }
  std::string LookupNewName(const std::string& Name) const { return list_.LookupNewName(Name); }
  int32_t RowCount() const { return list_.RowCount(); }
  int32_t Characters() const { return list_.Characters; }

  // OK: the new names made ready.
  void OnOK() override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void ShowSide(bool OldSide);
  TRasterEngine& engine_;
  TRenameList list_;
};
