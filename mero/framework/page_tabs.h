// The tabs of an entry form page: each tab shows its own controls of the
// template and hides those of the others; the tab last shown is one value
// for all pages of a class. Changing the tab first saves the page into its
// entry, and when that fails (a number field that is not a number) the
// previous tab stays selected.
#pragma once

#include <vector>

class CEntryFormPage;
struct CFormStretch;

struct CPageTab {
  unsigned titleId = 0;       // string resource of the tab's title
  const char* fallback = "";  // its text when the string table has none
  std::vector<int> controls;  // the controls shown on the tab
};

class CPageTabs {
 public:
  // remembered: the class's value of the tab last shown.
  CPageTabs(CEntryFormPage* page, int tabControlId, std::vector<CPageTab> tabs, int& remembered);

  // Inserts the tabs (once), selects the remembered one and shows it.
  void Insert();
  // The tab control's choice.
  void OnTabChanged(int index);
  int GetCount() const { return static_cast<int>(m_tabs.size()); }

 private:
  void Show(int index);

  CEntryFormPage* m_pPage;
  int m_nTabControl;
  std::vector<CPageTab> m_tabs;
  int& m_nRemembered;
};

// The stretches of a tabbed entry page: the top fields reach to margin
// pixels before the pane's right edge; the tab area follows the pane down
// and to the right but never gets smaller than the template made it and
// does not widen the scrolling extent itself; the memo on the first tab
// stretches 16 pixels short of it, at least memoMinHeight high.
std::vector<CFormStretch> TabbedPageStretches(int tabControlId, const std::vector<int>& topFields,
                                              int margin, int memoId, int memoMinHeight);
