// The search pane CSuchfensterBar: where to search ("Gesamtsuche",
// "Teilsuche", "Indexdatei"), what kind of search (the seven modes), a
// clear button, the search text and the result list CSuchListctrl, whose
// rows carry the entries found (the pane is the results its search fills). Typing restarts the
// deferred search job "jbSuchen" (2 s after the last change); a double click shows a found entry in
// the project tree, and Return, keypad plus and keypad minus set a found document's review marks,
// one key per row.
#pragma once

#include "mero/framework/entry_list_view.h"
#include "mero/framework/job.h"
#include "mero/framework/requests.h"
#include "mero/panes/viewer_pane_host.h"
#include "platform/ui/commands.h"

#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CControlbarEdit;
class QKeyEvent;

class CSuchListctrl : public CTreeEntryListctrl {
  DECLARE_DYNCREATE(CSuchListctrl)

 public:
  explicit CSuchListctrl(QWidget* parent = nullptr);
  ~CSuchListctrl() override;
};

// A key of the result list and the marks it sets.
struct SearchReviewKey {
  int key;
  Qt::KeyboardModifiers modifiers;
  CReviewMarks marks;
};

class CSuchfensterBar : public QWidget, public ui::CCmdTarget, public ISearchResults {
 public:
  enum : unsigned { kBoxId = 8101, kTextId = 8102, kClearId = 8104, kListId = 100 };
  // The search job's delay.
  static constexpr DWORD kSearchDelay = 2000;
  // The width of each choice box, the least a narrow pane leaves them, and
  // the width the search text keeps before the boxes give up theirs.
  static constexpr int kBoxWidth = 160;
  static constexpr int kMinBoxWidth = 90;
  static constexpr int kMinSearchTextWidth = 180;

  explicit CSuchfensterBar(QWidget* parent = nullptr);
  ~CSuchfensterBar() override;

  // The clear button and the search text; every command is consumed.
  bool HandleCommand(unsigned id) override;

  QComboBox* GetKindBox() const { return m_pKind; }
  QComboBox* GetTypeBox() const { return m_pType; }
  QPushButton* GetClearButton() const { return m_pClear; }
  CControlbarEdit* GetSearchField() const { return m_pText; }
  CSuchListctrl* GetResultList() const { return m_pList; }
  QString GetSearchText() const;
  int GetSearchKind() const { return m_pKind->currentIndex(); }
  int GetSearchType() const { return m_pType->currentIndex(); }
  QString GetLastSearchText() const { return m_strLastSearchText; }

  // A row of the result list: the entry's text, the file name and its
  // size zero-padded to 12 digits ("-" when the file is missing).
  void AddSearchResult(const QString& text, const QString& fileName, CTreeEntry* entry) override;

  // The three keys of the result list, in their order.
  static const std::vector<SearchReviewKey>& ReviewKeys();
  static const SearchReviewKey* FindReviewKey(int key, Qt::KeyboardModifiers modifiers);
  // The key on the selected row (what the list's key-down does); false
  // when it marks nothing.
  bool OnListKey(int key, Qt::KeyboardModifiers modifiers);
  // The double click on the selected row.
  void OnListDoubleClick();

  // The job the pane queues (the program's search, set at start-up); the
  // pane queues a job of that name with the delay.
  using SearchJobFactory = std::function<CJob*()>;
  void SetSearchJobFactory(SearchJobFactory factory) { m_searchJob = std::move(factory); }
  // The project side the keys and the double click reach (not owned; null:
  // the stand-in).
  void SetHost(IViewerPaneHost* host) { m_pHost = host ? host : &StandInViewerPaneHost(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A new look gives the search field its own background again.
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The search field stands out from the list below it: a frame, the
  // background of the boxes beside it and a word of what goes in.
  void StyleSearchField();
  void RestartSearch();

  QComboBox* m_pKind;
  QComboBox* m_pType;
  QPushButton* m_pClear;
  CControlbarEdit* m_pText;
  QString m_strLastSearchText;
  CSuchListctrl* m_pList;
  bool m_bColumnsMade = false;
  SearchJobFactory m_searchJob;
  IViewerPaneHost* m_pHost = &StandInViewerPaneHost();
};

// "jbSuchen": the search job's name.
inline constexpr char kSearchJobName[] = "jbSuchen";
