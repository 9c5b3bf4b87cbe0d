// A project window over a new project that holds one indexing rule with
// one index term, for the tests of their form pages.
#pragma once

#include "mero/indexing/index_term.h"
#include "mero/indexing/indexing_rule.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/form_pages_test_support.h"

class IndexingPagesTest : public FormPagesTest {
 protected:
  void SetUp() override {
    RegisterProjectClasses();
    FormPagesTest::SetUp();
    rule = new CAutomatische_Indizierung;
    rule->SetBezeichnung(QStringLiteral("Eingang"));
    rule->AddChild(project->ListRef(CProjekt::kAutomatischeIndizierung), project, TRUE);
    ASSERT_TRUE(rule->OnCommand(CAutomatische_Indizierung::kCmdNewTerm, 0, doc.get()));
    term = static_cast<CIndizierung___Begriff*>(rule->GetTermList()->GetAt(0));
    term->SetBezeichnung(QStringLiteral("Rechnung"));
    term->NotifyChanged(nullptr);
    window->GetSplitter()->setSizes({240, 660});
    Pump();
  }
  template <class T>
  T* Control(int id) const {
    return Page()->GetDlgItemAs<T>(id);
  }
  // Commits the page as the tree does after an edit.
  void Commit() {
    Page()->PostUpdateDocument();
    Pump();
  }

  CAutomatische_Indizierung* rule = nullptr;
  CIndizierung___Begriff* term = nullptr;
};
