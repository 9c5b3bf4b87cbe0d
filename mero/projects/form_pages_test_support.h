// A project window over a new project (the project with its directory
// "Dokumente"), for the tests of the two form pages.
#pragma once

#include "mero/framework/project_tree.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projects_test_support.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "platform/ui/application.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>

class FormPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    prompt = std::make_unique<ui::CScriptedPrompt>();
    doc = std::make_unique<CMero_Dokument>();
    ASSERT_TRUE(doc->OnNewDocument());
    project = doc->GetProjekt();
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(project->GetVerzeichnis() && !project->GetVerzeichnis()->IsEmpty());
    directory = static_cast<CVerzeichnis*>(project->GetVerzeichnis()->GetAt(0));
    window = std::make_unique<CProjectWindow>(doc.get());
    window->resize(900, 520);
    window->show();
    Pump();
  }
  void TearDown() override {
    window.reset();
    Pump();
    doc.reset();
    prompt.reset();
  }

  CProjectTree* Tree() const { return window->GetTreeView(); }
  CTreeFormView* Page() const { return Tree()->GetFormPage(); }
  void Select(CTreeEntry* entry) {
    Tree()->EnsureEntryItem(entry);
    QTreeWidgetItem* item = Tree()->FindItemByData(entry);
    ASSERT_NE(item, nullptr);
    Tree()->scrollToItem(item);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Tree()->visualItemRect(item).center());
    Pump();
  }
  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // The folder for grabbed pictures: $MERO_TEST_OUTPUT_DIR or a temporary one.
  static QString OutputFolder() {
    QString folder = qEnvironmentVariable("MERO_TEST_OUTPUT_DIR");
    if (folder.isEmpty()) {
      static QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/mero-form-pages-XXXXXX"));
      temp.setAutoRemove(false);
      folder = temp.path();
    }
    QDir().mkpath(folder);
    return folder;
  }

  ProjectsTestFolder folder;
  std::unique_ptr<ui::CScriptedPrompt> prompt;
  std::unique_ptr<CMero_Dokument> doc;
  std::unique_ptr<CProjectWindow> window;
  CProjekt* project = nullptr;
  CVerzeichnis* directory = nullptr;
};
