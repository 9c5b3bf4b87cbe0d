#include "rasterctl/standalone/large_preview.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "platform/web/document_browser.h"
#include "platform/web/hostile_pages_test_support.h"
#include "platform/web/web_browser_test_support.h"
#include "rasterctl/standalone/standalone_test_support.h"

namespace document_window_test {

class DocumentWindowTest : public standalone_test::StandaloneTest {};

// Hostile documents in the document window, free and embedded in the
// large preview: each shows as a still page under its own name, nothing
// of the private files shows or gets out, nothing goes to the desktop's
// program.
TEST_F(DocumentWindowTest, HostileDocumentsAreHeldAndNothingGoesToTheDesktop) {
  QWidget preview;
  preview.resize(420, 320);
  TI_Explorer documents(engine_, [] { return QRect(0, 10, 420, 380); });
  std::vector<std::string> opened;
  documents.SetOpener([&](const std::string& file) {
    opened.push_back(file);
    return true;
  });
  const test_support::THostileWorld world(QString::fromStdString(dir));
  ASSERT_TRUE(world.network.Listening());
  int number = 0;
  for (const bool embedded : {false, true}) {
    if (embedded) {
      preview.show();
      documents.EmbedIn(&preview);
    } else {
      documents.show();
    }
    for (const test_support::THostilePage& hostile : test_support::HostilePages()) {
      const std::string document = Path("akte-" + std::to_string(++number) + ".html");
      const QStringList deeds = test_support::RunHostilePage(
          *documents.Browser(), world, hostile, QString::fromStdString(document),
          [&] { documents.ShowFile(document); }, [&] { return !opened.empty(); });
      EXPECT_TRUE(deeds.isEmpty()) << (embedded ? "embedded, " : "free, ") << hostile.name << ": "
                                   << deeds.join(QStringLiteral("; ")).toStdString();
      EXPECT_EQ(documents.windowTitle(), QStringLiteral("Dokumente: akte-%1.html").arg(number));
      EXPECT_TRUE(documents.ShowsInBrowser()) << hostile.name;
      EXPECT_EQ(documents.ShownFile(), document);
    }
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(world.network.Requests().isEmpty());
}

}  // namespace document_window_test
