// Small entry classes of the tests, written to the entry class pattern: a
// form-layout text element (a leaf) and a group that holds elements and
// groups (a container), and a tree document whose root is a group.
#pragma once

#include "mero/framework/document.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/request.h"
#include "mero/framework/tree_document.h"

#include <memory>
#include <string>
#include <vector>

class CFormular_Text : public CPatternEntry {
  DECLARE_SERIAL(CFormular_Text)

 public:
  enum Field {
    kBezeichnung,
    kText,
    kX,
    kY,
    kSchriftname,
    kSchriftgroesse,
    kFett,
    kKursiv,
    kAusrichtung
  };
  CFormular_Text() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetText() const { return GetTextField(kText); }
  void SetText(const QString& v) { SetTextField(kText, v); }
  double GetX() const { return GetDoubleField(kX); }
  void SetX(double v) { SetDoubleField(kX, v); }
  BOOL GetFett() const { return GetBoolField(kFett); }
  void SetFett(BOOL v) { SetBoolField(kFett, v); }

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};

// A request that a group answers (to test the routing order).
class CTestProbeRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CTestProbeRequest)

 public:
  std::vector<std::string> visits;  // "own:G", "base:G", ...
  QString stopAt;                   // the group that answers without continuing
  QString throwAt;                  // the element whose answer throws
  QString refuse;                   // AppliesTo refuses this name
  BOOL AppliesTo(CTreeEntry* entry) override;
};

class CTest_Gruppe : public CPatternEntry {
  DECLARE_SERIAL(CTest_Gruppe)

 public:
  enum Field { kBezeichnung };
  enum List { kElemente, kUntergruppen };
  CTest_Gruppe() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};

// Makes the test classes known by type word.
void RegisterTestEntryClasses();

CFormular_Text* NewText(const QString& name);
CTest_Gruppe* NewGroup(const QString& name);

class CTestDocument : public CTreeDocument {
 public:
  CTestDocument();
  ~CTestDocument() override;
  void SendToRoot(CTreeRequest* request) override;
  CTreeEntry* GetRootEntry() override { return m_pRoot.get(); }
  void OnEntryAdded(CTreeEntry* entry) override { added.push_back(entry); }
  void OnEntryDeleting(CTreeEntry* entry) override { deleting.push_back(entry); }
  CTest_Gruppe* Root() { return m_pRoot.get(); }

  std::vector<CTreeEntry*> added;
  std::vector<CTreeEntry*> deleting;

 private:
  std::unique_ptr<CTest_Gruppe> m_pRoot;
};

// A view that records the hints it gets.
class CRecordingView : public CView {
 public:
  // What the hint object said (it lives only for the broadcast).
  struct Hint {
    LPARAM code;
    CTreeEntry* entry;
    CTreeEntry* sibling;
    BOOL select;
  };
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  std::vector<Hint> hints;
  std::vector<LPARAM> Codes() const;
};

// The prompt of these tests: one answer for every question, the questions
// and the error reports recorded.
using CScriptedPrompt = CFrameworkPromptRecorder;
