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
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>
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
  // The grab of the project window (saved as name.png) and the place of a
  // page control in it.
  QImage Grab(const QString& name) const { return ui::test::GrabToPng(window.get(), name); }
  QRect InWindow(const QWidget* control, QRect part = {}) const {
    return ui::test::RectIn(control, window.get(), part);
  }
  // The part of a page that its header band's title stands in.
  static QRect TitleArea(const CTreeFormView* page) {
    return QRect(12, 3, std::min(page->width() - 12, 240), CTreeFormView::kBandHeight - 8);
  }

  ProjectsTestFolder folder;
  std::unique_ptr<ui::CScriptedPrompt> prompt;
  std::unique_ptr<CMero_Dokument> doc;
  std::unique_ptr<CProjectWindow> window;
  CProjekt* project = nullptr;
  CVerzeichnis* directory = nullptr;
};
