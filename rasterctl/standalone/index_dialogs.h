// The two small windows of an indexing run: TDlg_Index ("Indexing", the
// question at the end of an image: the next image, the end of the run with
// the moving of its files, or back to the entry) and TDlg_IndexTab (the
// index file of the run as an editable table, written back on OK).
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog_builder.h"

class QTableWidget;
class TRasterEngine;

class TDlg_Index : public ui::CDialog {
 public:
  enum {
    IDD = 28568,
    IDC_NEXT = 1,   // "Nächstes Bild laden": OK
    IDC_END = 101,  // "Indexing beenden": Yes
    IDC_BACK = 2,   // "Zurück zur Eingabe": Cancel
    IDC_MOVE = 102,
    IDC_MOVE_FOLDER = 103,
    IDC_BROWSE = 104,
    IDC_DELETE = 105,
  };
  explicit TDlg_Index(TRasterEngine& Engine, QWidget* Parent = nullptr);
  // The controls from the settings (FormShow); they go back to the
  // settings whenever the dialog closes.
  void FormShow();
  void FormClose();
  // "Durchsuchen...": the move folder from the folder picker.
  void BrowseClick();
  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TRasterEngine& engine_;
};

class TDlg_IndexTab : public QDialog {
 public:
  // OnStored runs after OK wrote the table back (the form reloads the
  // current image's record).
  TDlg_IndexTab(TRasterEngine& Engine, std::function<void()> OnStored, QWidget* Parent = nullptr);
  // Shows the file as a table under the captions (the view scrolls to the
  // last row).
  void ShowFile(const std::string& IndexFile, const std::vector<std::string>& Captions);
  QTableWidget* Grid() const { return grid_; }
  // OK: the rows written back (the previous file kept as ".~tx"); false
  // when that failed (the view stays open).
  bool Store();

 private:
  TRasterEngine& engine_;
  std::function<void()> on_stored_;
  QTableWidget* grid_;
  std::string file_;
};
