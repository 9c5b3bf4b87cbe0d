// The folder list pane "Ordnerliste" (COrdnerlisteBar): a search field
// (CSuchOrdner) above a list of folders and document directories
// (COrdnerListctrl). Every character typed restarts the folder search job
// "jbOrdnerSuchen", which one second after the last keystroke empties the
// list and asks the selected entry's project for the folders and
// directories whose names hold the text; they add their rows
// (COrdnerlisteBar::AddRow). A double click shows the row's folder in the tree.
#pragma once

#include "mero/framework/job.h"
#include "mero/panes/list_pane_bar.h"
#include "mero/services/edit_fields.h"

class CSuchOrdner : public CEditEx {
 public:
  explicit CSuchOrdner(QWidget* parent = nullptr);
  ~CSuchOrdner() override;

 protected:
  // A key that gives a character (Backspace included, Delete and the
  // arrow keys not) queues the search anew.
  void keyPressEvent(QKeyEvent* event) override;
};

class COrdnerListctrl : public CPaneListctrl {
 public:
  using CPaneListctrl::CPaneListctrl;
};

class COrdnerlisteBar : public CListPaneBar {
 public:
  enum { kSearchFieldId = 8102 };
  explicit COrdnerlisteBar(QWidget* parent = nullptr);
  ~COrdnerlisteBar() override;
  CSuchOrdner* GetSearchField() const { return m_pSearchField; }
  // Appends a row with the key letter and the name that carries the entry
  // (the folders' answers to the folder search).
  void AddRow(const QString& keyText, const QString& name, CTreeEntry* entry);

 protected:
  CPaneListctrl* MakeList() override { return new COrdnerListctrl; }
  std::vector<Column> Columns() const override;
  bool CreateChildren() override;
  QRect ListRect(QSize client) const override;
  void LayoutChildren(QSize client) override;

 private:
  CSuchOrdner* m_pSearchField = nullptr;
};

// The pane, set when its window is created and cleared when it goes.
COrdnerlisteBar* GetFolderListPane();

// The folder search, 1000 ms after it was queued last.
class jbOrdnerSuchen : public CJob {
 public:
  void Execute() override;
  QString GetName() const override { return QStringLiteral("jbOrdnerSuchen"); }
  DWORD GetDelay() const override { return 1000; }
};
