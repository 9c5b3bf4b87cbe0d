// The entry clipboard over the desktop's clipboard (Qt's QClipboard): a
// copy puts every format of the data object there (the entry's record as
// its "application/x-vanto-..." type for pasting inside Mero, the RTF and
// plain-text summaries for any other program), and a paste reads what the
// desktop's clipboard holds now, whoever put it there. The program installs
// it at start-up (SetEntryClipboard); it needs a QGuiApplication.
#pragma once

#include "mero/framework/entry_clipboard.h"

class CSystemEntryClipboard : public IEntryClipboard {
 public:
  CSystemEntryClipboard();
  ~CSystemEntryClipboard() override;
  CSystemEntryClipboard(const CSystemEntryClipboard&) = delete;
  CSystemEntryClipboard& operator=(const CSystemEntryClipboard&) = delete;

  // Null when the desktop's clipboard holds nothing.
  std::shared_ptr<const CEntryMimeData> GetData() const override;
  void SetData(std::unique_ptr<CEntryMimeData> data) override;
};
