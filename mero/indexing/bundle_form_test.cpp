/*
 * Drives the bundle page and the entry page through a real project window: a test clicks a tree
 * item, takes the page the tree then shows and checks its controls, saved values or layout. The
 * fixture fills a document with one bundle and one entry before it opens the window. Both
 * remembered tabs are static, so they are reset before each test; otherwise the outcome would
 * depend on the test order.
 */
#include "mero/indexing/bundle_form.h"
#include "mero/indexing/bundle_entry_form.h"

#include "mero/framework/project_tree.h"
#include "mero/indexing/bundle.h"
#include "mero/indexing/bundle_entry.h"
#include "mero/indexing/bundle_test_support.h"
#include "mero/services/edit_fields.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>

namespace {

using B = CMappe_Dialog;
using E = CMappeneintrag_Dialog;

class BundleFormTest : public ::testing::Test {
 protected:
  // The application object comes first because Qt widgets cannot exist without it. The document is
  // filled before the window is made from it.
  void SetUp() override {
    ui::EnsureGuiApplication();
    B::ResetRememberedTab();
    E::ResetRememberedTab();
    prompt = std::make_unique<ui::CScriptedPrompt>();
    doc = std::make_unique<CBundleTestDocument>();
    bundle = doc->AddBundle(QStringLiteral("Steuer 2025"));
    bundle->SetMemo(QStringLiteral("Belege für das Finanzamt"));
    entry = doc->AddEntry(bundle, QStringLiteral("Rechnung Müller"),
                          QStringLiteral("/daten/Rechnungen/R0001.tif"),
                          QStringLiteral("bezahlt am 3. März"));
    doc->Folder()->EnsureNotesDeep();
    window = std::make_unique<CProjectWindow>(doc.get());
    window->resize(1100, 620);
    window->show();
    Pump();
  }
  // The window works on a plain pointer to the document, so it goes first. The pump in between
  // runs deferred deletions while the document still exists.
  void TearDown() override {
    window.reset();
    Pump();
    doc.reset();
    prompt.reset();
  }
  CProjectTree* Tree() const { return window->GetTreeView(); }
  CTreeFormView* Page() const { return Tree()->GetFormPage(); }
  // A failed assertion here leaves this helper, not the calling test, so the tests check the page
  // for null themselves.
  void Select(CTreeEntry* target) {
    Tree()->EnsureEntryItem(target);
    QTreeWidgetItem* item = Tree()->FindItemByData(target);
    ASSERT_NE(item, nullptr);
    // The click needs a position inside the viewport; an item scrolled out of view would be
    // missed.
    Tree()->scrollToItem(item);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Tree()->visualItemRect(item).center());
    Pump();
  }
  // Outside a running event loop processEvents leaves deferred deletions pending, so they are sent
  // by hand. Three rounds also handle events that were posted by the round before.
  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  QImage Grab(const QString& name) const { return ui::test::GrabToPng(window.get(), name); }
  // Works through the tab bar's own index, so the page learns of the change by the bar's signal.
  // Choosing the tab already shown emits none.
  static void ChooseTab(CEntryFormPage* page, int tabs, int index) {
    page->GetDlgItemAs<ui::CTabControl>(tabs)->TabBar()->setCurrentIndex(index);
    Pump();
  }

  std::unique_ptr<ui::CScriptedPrompt> prompt;
  std::unique_ptr<CBundleTestDocument> doc;
  std::unique_ptr<CProjectWindow> window;
  // Handed out by the document; the fixture does not delete them, and they must not be used after
  // doc is reset.
  CMappe* bundle = nullptr;
  CMappeneintrag* entry = nullptr;
};

TEST_F(BundleFormTest, TheBundlePageShowsItsFieldsAndSavesThem) {
  Select(bundle);
  auto* page = dynamic_cast<B*>(Page());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetMappe(), bundle);
  EXPECT_EQ(CMappe::GetLastShownBundle(), bundle);
  EXPECT_EQ(page->GetTitle(), QStringLiteral("Mappe"));
  // The cast proves that the control is the application's edit class and not a bare QLineEdit,
  // which has no field key.
  auto* name = dynamic_cast<CNotifyChangeEdit*>(page->GetDlgItemAs<QLineEdit>(B::kIdBezeichnung));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("Steuer 2025"));
  EXPECT_EQ(name->GetFieldKey(), QStringLiteral("CMappe_BEZEICHNUNG"));
  auto* memo = dynamic_cast<CMemoEdit*>(page->GetDlgItemAs<QPlainTextEdit>(B::kIdMemo));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->GetFieldKey(), QStringLiteral("CMappe_MEMO"));
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Belege für das Finanzamt"));
  // isHidden reports the control's own state, whereas isVisible would also depend on its parents.
  EXPECT_FALSE(memo->isHidden());
  QTabBar* tabs = page->GetDlgItemAs<ui::CTabControl>(B::kIdTabs)->TabBar();
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Kommentar"));

  // Existing widgets may still paint nothing, so the picture itself is checked: more than 30 ink
  // pixels in a 200 by 22 rectangle near the page's upper left corner.
  const QImage shot = Grab(QStringLiteral("bundle_page"));
  EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(page, window.get(), QRect(12, 3, 200, 22))),
            30);
  EXPECT_TRUE(ui::test::IsShownWhole(name));

  // Both controls are changed before one SaveToEntity call, so a single save has to carry both
  // values.
  name->setText(QStringLiteral("Steuer 2026"));
  memo->setPlainText(QStringLiteral("neu"));
  page->SaveToEntity();
  EXPECT_EQ(bundle->GetBezeichnung(), QStringLiteral("Steuer 2026"));
  EXPECT_EQ(bundle->GetMemo(), QStringLiteral("neu"));

  page->EnableEditing(FALSE);
  EXPECT_TRUE(name->isReadOnly());
  EXPECT_TRUE(memo->isReadOnly());
}

TEST_F(BundleFormTest, TheEntryPageShowsItsTwoTabsAndRemembersTheLastOne) {
  Select(entry);
  auto* page = dynamic_cast<E*>(Page());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetMappeneintrag(), entry);
  EXPECT_EQ(page->GetTitle(), QStringLiteral("Mappeneintrag"));
  QTabBar* tabs = page->GetDlgItemAs<ui::CTabControl>(E::kIdTabs)->TabBar();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Kommentar"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Eigenschaften"));
  const struct {
    int id;
    const char* key;
  } keys[] = {{E::kIdBezeichnung, "CMappeneintrag_BEZEICHNUNG"},
              {E::kIdDateiname, "CMappeneintrag_DATEINAME"}};
  // The key in the failure message tells which of the two rows failed.
  for (const auto& k : keys) {
    auto* field = dynamic_cast<CNotifyChangeEdit*>(page->GetDlgItemAs<QLineEdit>(k.id));
    ASSERT_NE(field, nullptr) << k.key;
    EXPECT_EQ(field->GetFieldKey(), QString::fromUtf8(k.key));
  }
  auto* memo = dynamic_cast<CMemoEdit*>(page->GetDlgItemAs<QPlainTextEdit>(E::kIdMemo));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->GetFieldKey(), QStringLiteral("CMappeneintrag_MEMO"));
  EXPECT_FALSE(memo->isHidden());
  // Controls of the other tab exist from the start and are merely hidden, so looking them up by id
  // works on either tab.
  EXPECT_TRUE(page->GetDlgItem(E::kIdDateiname)->isHidden());
  Grab(QStringLiteral("bundle_entry_page_kommentar"));

  // Switching the tab saves the page first.
  page->GetDlgItemAs<QLineEdit>(E::kIdBezeichnung)->setText(QStringLiteral("Rechnung Meier"));
  // There is no SaveToEntity call here; the new designation has to reach the entry through the tab
  // change.
  ChooseTab(page, E::kIdTabs, E::kTabEigenschaften);
  EXPECT_EQ(entry->GetBezeichnung(), QStringLiteral("Rechnung Meier"));
  EXPECT_TRUE(memo->isHidden());
  auto* file = page->GetDlgItemAs<QLineEdit>(E::kIdDateiname);
  EXPECT_FALSE(file->isHidden());
  EXPECT_EQ(file->text(), QStringLiteral("/daten/Rechnungen/R0001.tif"));
  EXPECT_FALSE(page->GetDlgItem(E::kIdDateinameLabel)->isHidden());
  const QImage shot = Grab(QStringLiteral("bundle_entry_page_eigenschaften"));
  EXPECT_TRUE(ui::test::IsShownWhole(file));
  EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(file, window.get())), 15);

  // Another existing entry opens on the tab last shown; a new one on the first.
  CMappeneintrag* other = doc->AddEntry(bundle, QStringLiteral("Zweite"), QStringLiteral("/b.tif"));
  // The entry was added straight to the document, so the tree is refilled before it is selected.
  // The page is fetched anew afterwards instead of reusing the old pointer.
  Tree()->RefillFromDocument();
  Pump();
  Select(other);
  auto* second = dynamic_cast<E*>(Page());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetDlgItemAs<ui::CTabControl>(E::kIdTabs)->GetCurSel(), E::kTabEigenschaften);
  // Nothing is selected by hand after this command: it has to create the entry and bring up its
  // page by itself. The tab index must drop from kTabEigenschaften to kTabKommentar.
  ASSERT_TRUE(bundle->OnCommand(CMappe::kCmdNewBundleEntry, 0, doc.get()));
  Pump();
  auto* fresh = dynamic_cast<E*>(Page());
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->GetMappeneintrag(), other);
  EXPECT_EQ(fresh->GetDlgItemAs<ui::CTabControl>(E::kIdTabs)->GetCurSel(), E::kTabKommentar);
}

// Goes through three window sizes: from 1100 to 520 the tab area gets narrower, from 520 to 400 it
// must keep both width and height.
TEST_F(BundleFormTest, ANarrowPaneKeepsTheTabAreaAndScrolls) {
  Select(entry);
  auto* page = dynamic_cast<E*>(Page());
  ASSERT_NE(page, nullptr);
  const QSize wide = page->GetDlgItem(E::kIdTabs)->size();
  window->resize(520, 360);
  Pump();
  const QSize narrow = page->GetDlgItem(E::kIdTabs)->size();
  EXPECT_LT(narrow.width(), wide.width());
  // Below its template's size the tab area shrinks no further.
  window->resize(400, 300);
  Pump();
  EXPECT_EQ(page->GetDlgItem(E::kIdTabs)->size(), narrow);
  QScrollArea* pane = page->GetPane();
  ASSERT_NE(pane, nullptr);
  // A scroll bar maximum of 0 would mean that the whole page fits into the pane.
  EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
  Grab(QStringLiteral("bundle_entry_page_narrow"));
}

}  // namespace
