// The one pattern of the list panes (appointments, messages, folder list,
// index, templates): CListPaneBar, the pane's window, holds one report
// list with single, full-row selection that fills its client area (below
// whatever the pane puts above it), paints its background black and
// creates the list's columns once from a table (title string, width; all
// sorted without regard to case on a header click). CPaneListctrl is the
// pane lists' base: its rows carry tree entries, a double click shows the
// row's entry in the project tree (ShowPaneEntry) and, when the list has a
// name, gaining the focus tells the application's key hook that name.
#pragma once

#include "mero/framework/entry_list_view.h"
#include "mero/panes/list_pane_host.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class CPaneListctrl : public CTreeEntryListctrl {
 public:
  explicit CPaneListctrl(QWidget* parent = nullptr);
  ~CPaneListctrl() override;

  QString GetName() const { return m_strName; }
  void SetName(const QString& name) { m_strName = name; }
  // The first selected row (the lowest index), -1 when none is.
  int GetFirstSelectedRow() const;
  // What a left double click does: ShowPaneEntry on this list.
  virtual void OnDoubleClick();
  // The program around the list (not owned; null: the stand-in).
  IListPaneHost& Host() const { return *m_pHost; }
  void SetHost(IListPaneHost* host) { m_pHost = host ? host : &StandInListPaneHost(); }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  QString m_strName;
  IListPaneHost* m_pHost = &StandInListPaneHost();
};

class CListPaneBar : public QWidget {
 public:
  // One column: its title's string id and its width in pixels for a font
  // whose characters are kDesignCharWidth pixels wide on average.
  struct Column {
    unsigned titleId;
    int width;
  };
  // The id of the list among the pane's children.
  enum { kListId = 100, kDesignCharWidth = 6 };

  explicit CListPaneBar(QWidget* parent = nullptr);
  ~CListPaneBar() override;

  // The window's creation: the pane's children (CreateChildren, the list
  // last), then, unless a first creation made them, the columns with
  // their sort types and sorting on a header click. Answers whether the
  // pane stands.
  bool Create();
  CPaneListctrl* GetList() const { return m_pList; }
  int GetColumnsCreated() const { return m_nColumnsCreated; }

 protected:
  // The pane's list (its class) and its columns.
  virtual CPaneListctrl* MakeList() = 0;
  virtual std::vector<Column> Columns() const = 0;
  // Children above the list; the pane's own pointers. Called on every
  // creation, before the list exists.
  virtual bool CreateChildren() { return true; }
  // Where the list stands in a client area of that size; the rest of the
  // pane's children are laid out by LayoutChildren.
  virtual QRect ListRect(QSize client) const { return QRect(QPoint(0, 0), client); }
  virtual void LayoutChildren(QSize /*client*/) {}

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CPaneListctrl* m_pList = nullptr;
  int m_nColumnsCreated = 0;
};
