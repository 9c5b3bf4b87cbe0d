// What the tests of the project window share: form pages for the test
// entry classes (on small templates of their own), a tree document that
// fills a tree, and a fixture with a project window over the tree
//   Root
//     T1, T2             (texts)
//     G1                 (group)
//       T3
//     G2                 (group, empty)
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/pattern_test_entries.h"
#include "mero/framework/project_tree.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <vector>

// Control ids of the text element's test page.
enum : int {
  kIdBezeichnung = 5002,
  kIdText = 5004,
  kIdX = 5006,
  kIdGroesse = 5008,
  kIdFett = 5009,
  kIdKursiv = 5011,
  kIdGroupName = 5102,
};

class CFormular_Text_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CFormular_Text_Dialog)

 public:
  CFormular_Text_Dialog() : CEntryFormPage(PageInfo()) {}
  static const CFormPageInfo& PageInfo();

  // When set, SaveToEntity writes the name first and then fails, as a page
  // of its own making might.
  static bool s_bFailAfterFirstField;
  void SaveToEntity() override;
  int afterSaveCount = 0;
  void AfterSave() override { ++afterSaveCount; }
};

class CTest_Gruppe_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CTest_Gruppe_Dialog)

 public:
  CTest_Gruppe_Dialog() : CEntryFormPage(PageInfo()) {}
  static const CFormPageInfo& PageInfo();
};

class CTreeTestDocument : public CTestDocument {
 public:
  void FillTree(IEntryTree* tree) override;
  BOOL IsDragAllowed() override { return dragAllowed; }
  BOOL dragAllowed = TRUE;
};

// Makes the page classes and templates known (once per program).
void RegisterProjectWindowTestPages();

class ProjectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CProjectTree* Tree() const { return window->GetTreeView(); }
  QTreeWidgetItem* ItemOf(const CTreeEntry* entry) const { return Tree()->FindItemByData(entry); }
  // Makes the entry's item exist and selects it.
  void Select(CTreeEntry* entry);
  void CtrlSelect(CTreeEntry* entry);
  CTreeFormView* Page() const { return Tree()->GetFormPage(); }
  // Runs what is posted (the tree's posted commands, deferred deletions).
  static void Pump();
  // The texts of the item's children.
  QStringList ChildTexts(QTreeWidgetItem* item) const;

  std::unique_ptr<ui::CScriptedPrompt> prompt;
  std::unique_ptr<CTreeTestDocument> doc;
  std::unique_ptr<CProjectWindow> window;
  CTest_Gruppe* root = nullptr;
  CFormular_Text* t1 = nullptr;
  CFormular_Text* t2 = nullptr;
  CFormular_Text* t3 = nullptr;
  CTest_Gruppe* g1 = nullptr;
  CTest_Gruppe* g2 = nullptr;
};
