// The appointments pane "Kalender" (CTerminBar; the main frame holds its
// CKalenderBar): one list of the calendar's week, day and entry rows
// (CTerminListctrl), written by the fill functions of pane_fill.h. The list
// colours each row by its day (week rows yellow, today pink, Sundays and
// Saturdays blue, Monday, Wednesday and Friday white, the other days
// grey) and turns a double click on a day row into a date for the current
// date field or the selected entry, on an entry row into showing the entry.
//
// Each row carries its day and its kind (its item is a calendar row item;
// a day row's key is its day's date text), so rows are found by key
// whatever a header click did to their order: a day row's item through a
// table of the day rows, its index by halving (the rows stand by day while
// the calendar order holds) and by a scan of the rows when that misses.
// The row of an entry and type on a day is found through a table of the
// entry rows.
//
// A fill appends hundreds of day rows, a refresh adds thousands of entry
// rows below their days. While a batch is open (CRowBatch) such rows wait
// beside the list and go in when it closes, the appended rows in one
// insertion and then the entry rows in one insertion per day, in the order
// single insertions would have given them; the list and its view learn of
// them in these few insertions.
#pragma once

#include "mero/panes/list_pane_bar.h"
#include "platform/mfc/datetime.h"

#include <QPointer>
#include <QStringList>

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

class CTerminListctrl : public CPaneListctrl {
 public:
  // What a row is; rows of one day stand in this order.
  enum RowKind { kWeekRow = 0, kDayRow = 1, kEntryRow = 2 };

  explicit CTerminListctrl(QWidget* parent = nullptr);
  ~CTerminListctrl() override;

  // Inserts a row of the kind for the day (its key: the date text for a
  // day row, empty otherwise) with its cells, carrying the entry, at the
  // index; answers the index. An entry row with an entry is the row of
  // that entry and type on the day (FindEntryRow). The row is complete
  // before the list shows it, so the view learns of it once. While a
  // batch is open a row for the end of the list waits for the batch's end
  // (after the rows appended before it; the index answered is the one it
  // will have), and a day row of it is found by FindDayItem only.
  int InsertCalendarRow(int row, RowKind kind, const COleDateTime& day, const QStringList& cells,
                        CTreeEntry* entry = nullptr, int type = 0);
  // Adds an entry row (cells as InsertCalendarRow) directly below the day
  // row's item, above the entry rows already there; while a batch is open
  // the row waits for the batch's end. The row of an entry and type on the
  // day is found (FindEntryItem) from the moment it is added.
  void AddEntryRow(QTreeWidgetItem* dayItem, const COleDateTime& day, const QStringList& cells,
                   CTreeEntry* entry, int type);
  QString GetRowKey(int row) const;
  // The first row whose key is the date's date text; -1 when none.
  int FindDayRow(const COleDateTime& date) const;
  // The item of the date's day row: the first one made for the day while
  // it stands (found without a search), else FindDayRow's; null when none.
  QTreeWidgetItem* FindDayItem(const COleDateTime& date) const;
  // The row of the entry with the type under the day, -1 when none (or
  // while it waits in a batch).
  int FindEntryRow(const COleDateTime& day, const CTreeEntry* entry, int type) const;
  // The item of that row, shown or waiting in a batch; null when none.
  QTreeWidgetItem* FindEntryItem(const COleDateTime& day, const CTreeEntry* entry, int type) const;

  // Opens a batch of rows for its lifetime (batches nest; the outermost
  // one puts the rows into the list).
  class CRowBatch {
   public:
    explicit CRowBatch(CTerminListctrl* list);
    ~CRowBatch();
    CRowBatch(const CRowBatch&) = delete;
    CRowBatch& operator=(const CRowBatch&) = delete;

   private:
    QPointer<CTerminListctrl> m_pList;
  };
  // Puts the rows waiting in the open batch into the list now (at the end
  // and below their day rows); the batch stays open.
  void InsertWaitingRows();

  BOOL DeleteItem(int row) override;
  BOOL DeleteAllItems() override;
  // Drops the entry's waiting rows too.
  void OnEntryDestroyed(const CTreeEntry* entry, LPARAM extra) override;
  COLORREF GetRowColor(int row, DWORD_PTR data) const override;
  // A day row: its date into the current date field, else to the selected
  // entry; then the row's entry is shown.
  void OnDoubleClick() override;

 private:
  struct EntryRowKey {
    const CTreeEntry* entry;
    int day;
    int type;
    bool operator==(const EntryRowKey& other) const = default;
  };
  struct EntryRowHash {
    size_t operator()(const EntryRowKey& key) const;
  };
  static int DayNumber(const COleDateTime& date);
  QTreeWidgetItem* MakeRowItem(RowKind kind, const COleDateTime& day, const QStringList& cells,
                               CTreeEntry* entry, int type);
  long long RowOrder(int row) const;
  // The columns whose header is not aligned left: (column, alignment).
  std::vector<std::pair<int, int>> HeaderAlignments() const;
  // Takes the row out of the tables of day and entry rows.
  void ForgetRow(QTreeWidgetItem* item);
  // Forgets and deletes the waiting rows below the day row item.
  void DropWaitingRows(QTreeWidgetItem* dayItem);

  std::unordered_map<EntryRowKey, QTreeWidgetItem*, EntryRowHash> m_entryRows;
  // The first day row made for a day number.
  std::unordered_map<int, QTreeWidgetItem*> m_dayItems;
  // The open batch's rows for the end of the list, and its entry rows by
  // their day row's item, oldest first.
  std::vector<QTreeWidgetItem*> m_appended;
  std::unordered_map<QTreeWidgetItem*, std::vector<QTreeWidgetItem*>> m_waiting;
  int m_nBatchDepth = 0;
  // The header's alignments a new row takes (read once for a batch).
  std::vector<std::pair<int, int>> m_alignments;
};

class CTerminBar : public CListPaneBar {
 public:
  explicit CTerminBar(QWidget* parent = nullptr);
  ~CTerminBar() override;
  CTerminListctrl* GetTerminList() const { return static_cast<CTerminListctrl*>(GetList()); }

 protected:
  CPaneListctrl* MakeList() override { return new CTerminListctrl; }
  std::vector<Column> Columns() const override;
  bool CreateChildren() override;
};

// The pane as the main frame holds it.
class CKalenderBar : public CTerminBar {
 public:
  using CTerminBar::CTerminBar;
};
