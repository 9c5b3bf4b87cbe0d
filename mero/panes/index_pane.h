// The index pane "Index" (CIndexBar): one row per keyword that the
// document files below an entry carry, in alphabetical order without
// regard to case. A rebuild sends the index request (CIndexRequest) down
// from the entry; the documents file themselves in the pane's term map
// under each keyword, and the pane lists the map.
#pragma once

#include "mero/framework/pane_requests.h"
#include "mero/panes/list_pane_bar.h"

class CIndexListctrl : public CPaneListctrl {
 public:
  explicit CIndexListctrl(QWidget* parent = nullptr);
  ~CIndexListctrl() override;
  COLORREF GetRowColor(int row, DWORD_PTR data) const override;
};

class CIndexBar : public CListPaneBar {
 public:
  explicit CIndexBar(QWidget* parent = nullptr);
  ~CIndexBar() override;

  // Deletes all rows.
  void ClearIndex();
  // Rows and term map afresh from the entry downwards: one row per term,
  // with the count text "1".
  void RebuildIndex(CTreeEntry* entry);
  void AddIndexRow(const QString& keyword, const QString& countText);
  const CIndexTermMap& GetTerms() const { return m_terms; }

 protected:
  CPaneListctrl* MakeList() override { return new CIndexListctrl; }
  std::vector<Column> Columns() const override;
  bool CreateChildren() override;

 private:
  CIndexTermMap m_terms;
};

// The pane, set when its window is created and cleared when it goes.
CIndexBar* GetIndexPane();
