// Helpers of the list pane tests: a small project (a document whose root
// holds entries) with dated entries that answer the calendar request with
// their rows, documents that answer the index request with their keywords,
// folders that answer the folder search and the new-document request, a
// view that records what the document tells it, a host with that view and
// a scripted new-name dialog, and a fixed calendar clock.
#pragma once

#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/pane_requests.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/panes/list_pane_bar.h"
#include "mero/panes/list_pane_host.h"
#include "mero/panes/pane_fill.h"
#include "mero/services/date_utils.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace pane_test {

// An entry of the test project: a name, children it owns, and what it
// answers.
class Entry : public CTreeEntry {
 public:
  struct CalendarRow {
    COleDateTime date;
    QString time;
    QString kind;
    int type;
  };

  explicit Entry(QString name) : m_strName(std::move(name)) {}
  QString GetDisplayName() const override { return m_strName; }
  QString GetCaption() const override { return QStringLiteral("Caption ") + m_strName; }
  COLORREF GetColor() const override { return color; }
  void SetDate(const COleDateTime& date) override { datesSet.push_back(date); }

  Entry* Add(std::unique_ptr<Entry> child) {
    child->SetParent(this);
    child->SetDocument(GetDocument());
    m_children.push_back(std::move(child));
    return m_children.back().get();
  }
  Entry* Add(const QString& name) { return Add(std::make_unique<Entry>(name)); }
  void AttachAll(CTreeDocument* document) {
    SetDocument(document);
    for (auto& child : m_children) child->AttachAll(document);
  }
  // Destroys the child (its rows go with it).
  void RemoveChild(Entry* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
      if (it->get() == child) {
        m_children.erase(it);
        return;
      }
    }
  }

  BOOL HandleRequest(CTreeRequest* request) override {
    if (RequestAs<CKalenderRequest>(request)) {
      ++calendarRequests;
      for (const CalendarRow& row : calendar)
        AddCalendarEntry(row.date, row.time, row.kind, this, row.type);
    } else if (auto* index = RequestAs<CIndexRequest>(request)) {
      for (const QString& keyword : keywords) (*index->GetTerms())[keyword].entries.append(this);
    } else if (auto* search = RequestAs<CFolderSearchRequest>(request)) {
      if (!folderKey.isEmpty()) searchedFor << search->GetText();
      if (!folderKey.isEmpty() && m_strName.contains(search->GetText(), Qt::CaseInsensitive) &&
          folderRow)
        folderRow(folderKey, m_strName, this);
    }
    for (auto& child : m_children) child->HandleRequest(request);
    return TRUE;
  }
  BOOL HandleRequestUp(CTreeUpRequest* request) override {
    if (auto* path = RequestAs<CCalendarPathRequest>(request); path && !pathText.isEmpty()) {
      path->SetText(pathText);
      return TRUE;
    }
    if (auto* texts = RequestAs<CDocumentTextsRequest>(request); texts && isFolder) {
      newDocuments << texts->GetSourcePath() + QStringLiteral(" -> ") + texts->GetTitle();
      return TRUE;
    }
    return CTreeEntry::HandleRequestUp(request);
  }

  std::vector<CalendarRow> calendar;
  QStringList keywords;
  QString pathText;  // answers the calendar path request
  bool isFolder = false;
  QStringList newDocuments;
  QString folderKey;  // a folder of the folder search with this key letter
  std::function<void(const QString&, const QString&, CTreeEntry*)> folderRow;
  QStringList searchedFor;
  COLORREF color = 0xFFFFFF;
  int calendarRequests = 0;
  std::vector<COleDateTime> datesSet;

 private:
  QString m_strName;
  std::vector<std::unique_ptr<Entry>> m_children;
};

// A project: a tree document whose root is an Entry.
class Project : public CTreeDocument {
 public:
  explicit Project(const QString& name = QStringLiteral("Projekt"))
      : root(std::make_unique<Entry>(name)) {
    root->SetDocument(this);
  }
  ~Project() override { root.reset(); }
  CTreeEntry* GetRootEntry() override { return root.get(); }
  void SendToRoot(CTreeRequest* request) override { root->HandleRequest(request); }
  Entry* Add(const QString& name) { return root->Add(name); }

  std::unique_ptr<Entry> root;
};

// A view that records the hints it is told.
class RecordingView : public CView {
 public:
  struct Update {
    LPARAM hint;
    CTreeEntry* entry;
    CView* sender;
  };
  void OnUpdate(CView* /*sender*/, LPARAM hint, CObject* hintObject) override {
    auto* show = dynamic_cast<CHintShowEntry*>(hintObject);
    updates.push_back(
        {hint, show ? show->GetEntry() : nullptr, show ? show->GetSenderView() : nullptr});
  }
  std::vector<Update> updates;
};

// The host of a pane's list while it lives: the view it answers and the
// name the dialog gives (none: the dialog is cancelled).
class Host : public IListPaneHost {
 public:
  explicit Host(CPaneListctrl* list) : m_pList(list) { m_pList->SetHost(this); }
  ~Host() override { m_pList->SetHost(nullptr); }
  CView* ActiveView() override { return view; }
  BOOL AskNewName(QString& name) override {
    proposals << name;
    if (!answer) return FALSE;
    name = *answer;
    return TRUE;
  }
  void NoteFieldKey(const QString& key) override { keys << key; }

  CView* view = nullptr;
  std::optional<QString> answer;
  QStringList proposals;
  QStringList keys;

 private:
  CPaneListctrl* m_pList;
};

// The calendar's clock stands at the time while it lives.
class FixedClock {
 public:
  explicit FixedClock(const COleDateTime& now) {
    SetCalendarClock([now] { return now; });
  }
  ~FixedClock() { SetCalendarClock(nullptr); }
};

// The selected tree entry while it lives.
class Selected {
 public:
  explicit Selected(CTreeEntry* entry) : m_pPrevious(g_pShownEntry) { g_pShownEntry = entry; }
  ~Selected() { g_pShownEntry = m_pPrevious; }

 private:
  CTreeEntry* m_pPrevious;
};

}  // namespace pane_test
