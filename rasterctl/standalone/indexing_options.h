// TDlg_IndexOpt ("Optionen Indexing"): the indexing values of the settings
// (index version, lot size and default resolution of the batch indexer,
// the definition file and the target folder) and the merge of a folder's
// index files into one catalogue file "Index_" + the folder's name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog_builder.h"

class TDlg_ComboEdit;
class TRasterEngine;

// The non-empty lines of every file of the folder with the extension (any
// case), in the order of their names without regard to case, into the
// output (Windows text, through the safe writer); the output itself is left
// out of the list. 1, kRasterWriteProtected when the output cannot be
// written, kRasterIoError when a listed file cannot be read (nothing is
// written then).
int32_t MergeIndexFiles(const std::string& Folder, const std::string& Extension,
                        const std::string& Output);

class TDlg_IndexOpt : public ui::CDialog {
 public:
  enum {
    IDD = 28567,
    IDC_VERSION = 101,
    IDC_VERSION_SPIN = 102,
    IDC_LOT_LABEL = 103,
    IDC_LOT = 104,
    IDC_LOT_SPIN = 105,
    IDC_DPI_LABEL = 107,
    IDC_DPI = 108,
    IDC_DPI_SPIN = 109,
    IDC_TEMPLATE = 111,
    IDC_TEMPLATE_BROWSE = 112,
    IDC_TARGET = 114,
    IDC_TARGET_BROWSE = 115,
    IDC_FILTER = 117,
    IDC_MERGE = 118,
  };
  // The form's two choices ("Durchsuchen...") run through the indexing
  // form when one is given.
  TDlg_IndexOpt(TRasterEngine& Engine, TDlg_ComboEdit* Form, QWidget* Parent = nullptr);

  void FormShow();
  // Checks the lot size (the dialog stays open with the range message),
  // then stores the values.
  void OnOK() override;
  void BQuellClick();
  void BZielClick();
  // "Indexdateien zusammenfassen".
  void BCatTXTClick();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TRasterEngine& engine_;
  TDlg_ComboEdit* form_;
};
