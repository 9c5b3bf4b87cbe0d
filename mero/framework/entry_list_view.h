// The list controls of the program: CListCtrlEx, a report list with
// alternating row colours and full-row highlight that sorts itself when a
// column header is clicked (each column with its own sort type), and
// CTreeEntryListctrl, whose rows carry tree entries and vanish when their
// entry is destroyed. CItemColorListctrl colours each row by its item data.
//
// Rows are top-level items of a QTreeWidget; a row's item data is kept in
// the item (role Qt::UserRole) as the framework keeps a 32-bit value per
// row.
#pragma once

#include "mero/framework/back_reference.h"
#include "platform/mfc/datetime.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QString>
#include <QTreeWidget>

#include <vector>

class CTreeEntry;

// Sort types of a column (one byte each).
enum : BYTE {
  LVEX_CASE = 0,       // text, case-sensitive
  LVEX_NOCASE = 1,     // text, case-insensitive
  LVEX_NUM = 2,        // leading integer
  LVEX_DATE = 3,       // date; empty dates last in both directions
  LVEX_NONE = 4,       // no ordering
  LVEX_NUM_FLOAT = 5,  // decimal number with "." or "," as separator
  LVEX_DATE_BASE = 6,  // date relative to the list's base date
  LVEX_LAST = LVEX_DATE_BASE,
};

// The comparison of two column texts by a sort type: negative, 0 or
// positive, already turned round for a descending sort. baseDate is the
// list's base date (type 6).
int CompareListTexts(BYTE sortType, const QString& first, const QString& second, bool ascending,
                     const COleDateTime& baseDate);
// The decimal text of type 5 with "." as its one decimal point:
// "1.234,5" and "1,234.5" both give "1234.5".
QString NormalizeDecimalText(const QString& text);

class CListCtrlEx : public QTreeWidget, public CObject {
  DECLARE_DYNCREATE(CListCtrlEx)

 public:
  // Column alignment (the framework's LVCFMT_ values).
  enum { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

  explicit CListCtrlEx(QWidget* parent = nullptr);
  ~CListCtrlEx() override;

  // --- The framework list's operations ---------------------------------
  int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = 80);
  int GetColumnCount() const { return columnCount(); }
  // Inserts a row at the index (clamped to the row count); answers it.
  int InsertItem(int row, const QString& text);
  BOOL SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  BOOL SetItemData(int row, DWORD_PTR data);
  DWORD_PTR GetItemData(int row) const;
  int GetItemCount() const { return topLevelItemCount(); }
  virtual BOOL DeleteItem(int row);
  virtual BOOL DeleteAllItems();
  // Check-box rows: the state image toggles on a click on it.
  void SetCheck(int row, BOOL checked);
  BOOL GetCheck(int row) const;
  void SetCheckBoxes(BOOL enable) { m_bCheckBoxes = enable; }

  // --- Own operations -----------------------------------------------------
  BOOL EnableHeaderSort(BOOL enable);
  BOOL IsHeaderSortEnabled() const { return m_bHeaderSort; }
  // Copies the table; any value above 6 empties it and answers FALSE.
  BOOL SetColumnSortTypes(const BYTE* types, int count);
  int GetSortTypeCount() const { return static_cast<int>(m_sortTypes.size()); }
  // Sorts without toggling and without touching the selection.
  BOOL SortByColumn(int column, BOOL ascending);
  // A left click on the header of the column (what the header's click
  // notification runs): toggles or starts ascending, then sorts.
  void OnHeaderClick(int column);
  int GetSortColumn() const { return m_nSortColumn; }
  BOOL IsAscending() const { return m_bAscending; }
  // Background of a row that is not selected.
  virtual COLORREF GetRowColor(int row, DWORD_PTR data) const;
  // 0 label only, 1 all columns, 2 the whole row; above 2 ignored.
  int SetHighlightMode(int mode);
  int GetHighlightMode() const { return m_nHighlightMode; }
  BOOL SetBaseDate(const QString& text);
  const COleDateTime& GetBaseDate() const { return m_baseDate; }
  // Lets the user move columns by dragging their headers.
  BOOL EnableColumnDrag(BOOL enable);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SortRows(int column, bool ascending, bool deselect);
  // Widens the last column to the client edge, so that row colours reach it.
  void FillLastColumn();

  int m_nSortColumn = -1;
  BOOL m_bAscending = 1;
  int m_nHighlightMode = 1;
  BOOL m_bHeaderSort = 0;
  std::vector<BYTE> m_sortTypes;
  COleDateTime m_baseDate;
  BOOL m_bColumnDrag = 0;
  BOOL m_bCheckBoxes = 0;
};

// Rows that carry tree entries (not owned) and drop themselves when their
// entry is destroyed. A row whose first text is "-" is a separator.
class CTreeEntryListctrl : public CListCtrlEx {
  DECLARE_DYNCREATE(CTreeEntryListctrl)

 public:
  explicit CTreeEntryListctrl(QWidget* parent = nullptr);
  ~CTreeEntryListctrl() override;

  // Binds the row to the entry (registers the list with the entry once);
  // null sets item data 0.
  void SetItemEntry(int row, CTreeEntry* entry);
  CTreeEntry* GetItemEntry(int row) const;
  // Unregisters from every entry shown, then deletes the rows.
  BOOL DeleteAllItems() override;
  COLORREF GetRowColor(int row, DWORD_PTR data) const override;
  // Deletes every row that shows the entry, the last first.
  virtual void OnEntryDestroyed(const CTreeEntry* entry, LPARAM extra);

 private:
  class Holder : public CEntryBackRefList {
   public:
    explicit Holder(CTreeEntryListctrl* owner) : m_pOwner(owner) {}
    void Unlink(const void* first, LPARAM second) override;

   private:
    CTreeEntryListctrl* m_pOwner;
  };
  Holder m_holder{this};
};

// Rows coloured by their item data (an RGB value).
class CItemColorListctrl : public CListCtrlEx {
 public:
  explicit CItemColorListctrl(QWidget* parent = nullptr) : CListCtrlEx(parent) {}
  ~CItemColorListctrl() override;
  COLORREF GetRowColor(int row, DWORD_PTR data) const override;
};
