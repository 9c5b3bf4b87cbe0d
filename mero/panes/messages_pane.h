// The messages pane (CMeldungBar; the main frame holds its CMeldungenBar):
// one list of message lines, the newest at the top (AddMessageLine and
// AddScriptMessage, pane_fill.h): kind, message and the display name of
// the entry a line concerns. Lines without an entry are red, separator
// lines ("-") green, lines of an entry take the entry's colour.
#pragma once

#include "mero/panes/list_pane_bar.h"

class CMeldungListctrl : public CPaneListctrl {
 public:
  explicit CMeldungListctrl(QWidget* parent = nullptr);
  ~CMeldungListctrl() override;
  COLORREF GetRowColor(int row, DWORD_PTR data) const override;
};

class CMeldungBar : public CListPaneBar {
 public:
  explicit CMeldungBar(QWidget* parent = nullptr);
  ~CMeldungBar() override;

 protected:
  CPaneListctrl* MakeList() override { return new CMeldungListctrl; }
  std::vector<Column> Columns() const override;
  bool CreateChildren() override;
};

// The pane as the main frame holds it.
class CMeldungenBar : public CMeldungBar {
 public:
  using CMeldungBar::CMeldungBar;
};
