/*
 * Runs the templates pane against a temporary folder of sample files, with the two options it
 * reads pointed there and put back afterwards. The list is filled by FillTemplateList, which finds
 * the pane only after Create, so SetUp sets the options and files first and then creates the pane.
 * Double clicks go straight to the list, with a test host answering the question for the name and
 * the test project recording what is made.
 */
#include "mero/panes/templates_pane.h"

#include "mero/panes/list_pane_test_support.h"
#include "mero/services/options.h"
#include "platform/ui/application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pane_test;

namespace {

class TemplatesPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    ASSERT_TRUE(folder.isValid());
    savedFolder = g_Options.GetVorlagenVerzeichnis();
    savedExtensions = g_Options.GetErweiterungen();
    g_Options.SetVorlagenVerzeichnis(folder.path());
    g_Options.SetErweiterungen(QStringLiteral(".tif .html .pdf"));
    for (const char* name :
         {"Brief.tif", "~Brief.tif", "Notiz.TIF", "Seite.htm", "Liste.xls", "LIESMICH", ".rc"}) {
      QFile file(folder.filePath(QString::fromUtf8(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder with a listed extension: only its being a folder can keep it out.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Unterordner.tif")));
    ASSERT_TRUE(pane.Create());
  }
  void TearDown() override {
    g_Options.SetVorlagenVerzeichnis(savedFolder);
    g_Options.SetErweiterungen(savedExtensions);
  }
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < pane.GetList()->GetItemCount(); ++r)
      rows << pane.GetList()->GetItemText(r, 0);
    return rows;
  }
  void DoubleClick(const QString& name) {
    CPaneListctrl& list = *pane.GetList();
    list.clearSelection();
    for (int r = 0; r < list.GetItemCount(); ++r)
      if (list.GetItemText(r, 0) == name) list.topLevelItem(r)->setSelected(true);
    list.OnDoubleClick();
  }

  QTemporaryDir folder;
  QString savedFolder;
  QString savedExtensions;
  CVorlagenBar pane;
};

TEST_F(TemplatesPaneTest, ListsTheFilesWhoseExtensionTheOptionNames) {
  FillTemplateList();
  // "~" files, sub-folders and unlisted extensions are left out; ".htm" is
  // part of ".html", and a file without extension always passes.
  QStringList rows = Rows();
  // Sorted because the test is about which files are listed, not their order.
  rows.sort();
  EXPECT_EQ(rows, (QStringList{".rc", "Brief.tif", "LIESMICH", "Notiz.TIF", "Seite.htm"}));
  // A refill replaces the rows.
  FillTemplateList();
  // Five again, not ten.
  EXPECT_EQ(Rows().size(), 5);
}

TEST_F(TemplatesPaneTest, ADoubleClickMakesANewDocumentInTheFolderAboveTheSelectedEntry) {
  FillTemplateList();
  Project project;
  Entry* target = project.Add(QStringLiteral("Ordner"));
  target->isFolder = true;
  Entry* document = target->Add(QStringLiteral("Dokument"));
  Host host(pane.GetList());

  // Cancelled: nothing is made.
  const Selected selected(document);
  // The host has no answer yet, which counts as a cancel, though the proposal "Brief" is recorded.
  DoubleClick(QStringLiteral("Brief.tif"));
  EXPECT_EQ(host.proposals, QStringList{"Brief"});
  EXPECT_TRUE(target->newDocuments.isEmpty());

  host.answer = QStringLiteral("Brief an Meier");
  DoubleClick(QStringLiteral("Brief.tif"));
  // The request starts at the document and climbs to the folder above, which gets the template's
  // full path and the new title.
  EXPECT_EQ(target->newDocuments,
            QStringList{folder.filePath(QStringLiteral("Brief.tif")) + " -> Brief an Meier"});
}

TEST_F(TemplatesPaneTest, WithoutASelectedEntryTheNameIsAskedButNothingIsMade) {
  FillTemplateList();
  Host host(pane.GetList());
  host.answer = QStringLiteral("Neu");
  const Selected selected(nullptr);
  DoubleClick(QStringLiteral("Notiz.TIF"));
  // The question comes before the request is sent, so it is asked even though no entry can take
  // the request.
  EXPECT_EQ(host.proposals, QStringList{"Notiz"});
  // No row selected: no question.
  DoubleClick(QString());
  EXPECT_EQ(host.proposals.size(), 1);
}

}  // namespace
