// Requests: how entries ask each other for work. A CTreeRequest is sent
// down (an entry, then its subtree), a CTreeUpRequest up (an entry, then its
// ancestors to the root). A request lives on its sender's stack for one
// send; no answer keeps it.
//
// Every concrete request class has a type id handed out at run time by one
// counter (first id 1002); an answering entry compares the request's
// GetTypeId with the static TypeId of each class it answers. Ids depend on
// the order of first use and are never stored.
//
//   class CFooRequest : public CTreeRequest {
//     DECLARE_TREE_REQUEST(CFooRequest)
//    public:
//     ...payload...
//   };
//   IMPLEMENT_TREE_REQUEST(CFooRequest)                 // in a .cpp
//
//   if (auto* foo = RequestAs<CFooRequest>(pRequest)) { ... }
//
// The order in which an entry answers (its own answers, then each child
// list inside its own exception guard, then the base) is the entry's
// (CTreeEntry::HandleRequest); the continue flag of an answer decides
// whether the request goes on.
#pragma once

#include "mero/framework/progress.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QString>

#include <functional>
#include <utility>

class CTreeEntry;

// The process-wide id counter: its count starts at 1 and NextId answers
// the incremented count + 1000, so the first id is 1002. Not guarded: all
// requests run on the user-interface thread.
class CTreeTypeIdCounter {
 public:
  // The one counter of the process.
  static CTreeTypeIdCounter& Instance();
  CTreeTypeIdCounter() = default;
  int NextId() { return ++m_nCount + 1000; }
  int GetCount() const { return m_nCount; }

 private:
  int m_nCount = 1;
};

class CTreeRequest : public CObject {
 public:
  ~CTreeRequest() override;
  // 0 in the base; each concrete class answers its class id.
  virtual int GetTypeId() const { return 0; }
  virtual QString GetName() const { return QString(); }
  // FALSE makes the entry skip its own answers; its children and the base
  // handling still get the request.
  virtual BOOL AppliesTo(CTreeEntry* entry);

 protected:
  CTreeRequest() = default;
};

class CTreeUpRequest : public CObject {
 public:
  ~CTreeUpRequest() override;
  virtual int GetTypeId() const { return 0; }
  virtual QString GetName() const { return QString(); }

 protected:
  CTreeUpRequest() = default;
};

// Keeps a request class's id: taken from the counter when first asked.
int MeroTakeTypeId(int& slot);

#define DECLARE_TREE_REQUEST(class_name) \
 public:                                 \
  static int TypeId();                   \
  int GetTypeId() const override;        \
  ~class_name() override;                \
                                         \
 private:                                \
  static int s_nTypeId;                  \
                                         \
 public:

#define IMPLEMENT_TREE_REQUEST(class_name)        \
  int class_name::s_nTypeId = 0;                  \
  int class_name::TypeId() {                      \
    return MeroTakeTypeId(class_name::s_nTypeId); \
  }                                               \
  int class_name::GetTypeId() const {             \
    return class_name::TypeId();                  \
  }                                               \
  class_name::~class_name() = default;

// The request as class R when it is one (its type id is R's), else null.
template <class R, class Base>
R* RequestAs(Base* request) {
  return request && request->GetTypeId() == R::TypeId() ? static_cast<R*>(request) : nullptr;
}

// The base of requests that run over a subtree with a progress popup, in a
// counting pass and a work pass (RunProgressRequest).
class CProgressRequest : public CTreeRequest {
 public:
  CProgressRequest();
  ~CProgressRequest() override;

  // Counting pass: counts the entry and refuses it. Work pass: refuses
  // everything once the popup was cancelled; otherwise moves the popup to
  // the count, shows it with "prefix count" and accepts.
  BOOL AppliesTo(CTreeEntry* entry) override;

  IProgressPopup* GetPopup() const { return m_pPopup; }
  void SetPopup(IProgressPopup* popup) { m_pPopup = popup; }
  int GetCounting() const { return m_nCounting; }
  void SetCounting(int counting) { m_nCounting = counting; }
  int GetCount() const { return m_nCount; }
  void SetCount(int count) { m_nCount = count; }
  QString GetTitle() const { return m_strTitle; }
  void SetTitle(QString title) { m_strTitle = std::move(title); }
  QString GetTextPrefix() const { return m_strTextPrefix; }
  void SetTextPrefix(QString prefix) { m_strTextPrefix = std::move(prefix); }
  // Sets the prefix and shows "prefix count" in the popup at once.
  void ShowTextPrefix(QString prefix);

 private:
  IProgressPopup* m_pPopup = nullptr;
  int m_nCounting = 1;
  int m_nCount = 0;
  QString m_strTitle;
  QString m_strTextPrefix;
};

// Runs a progress request over a subtree: handle sends it into the subtree
// (the entry's HandleRequest). A popup titled with the request's title is
// made for the run (CreateProgressPopup) and dropped afterwards. The work
// pass runs only when the counting pass counted an entry. Answers FALSE
// when the popup was cancelled.
BOOL RunProgressRequest(CProgressRequest& request,
                        const std::function<BOOL(CTreeRequest&)>& handle);
