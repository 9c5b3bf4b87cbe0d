/*
 * Checks the clipboard functions against a real QClipboard, comparing raw Windows-1252 bytes with
 * the Unicode text that Qt holds. The fixture makes sure a QGuiApplication exists and empties the
 * clipboard before each test, so the test without text depends on no other. Further tests cover
 * short buffers, failing calls and format names looked up in a QMimeData object, which needs no
 * clipboard.
 */
#include "mero/services/clipboard_text.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>
#include <memory>

namespace {

// The offscreen platform keeps a clipboard inside the process.
class ClipboardTextTest : public ::testing::Test {
 protected:
  // An application of its own for each test (none is left behind for the
  // other tests of the program).
  void SetUp() override {
    if (QCoreApplication::instance() == nullptr) {
      // The platform is chosen while the application is constructed, so the variable has to be set
      // before; a value from outside is kept.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    QGuiApplication::clipboard()->clear();
  }

  // QGuiApplication keeps references to argc and argv, so they are members. They stand before
  // m_app because members are destroyed in reverse order and the application must go first.
  int m_argc = 1;
  char m_name[20] = "clipboard_text_test";
  char* m_argv[2] = {m_name, nullptr};
  std::unique_ptr<QGuiApplication> m_app;
};

}  // namespace

TEST_F(ClipboardTextTest, RoundTripOfWindows1252Text) {
  // The literal is split because the "e" would otherwise be read as a further digit of the hex
  // escape.
  ASSERT_TRUE(
      SetClipboardText("Gr\xFC\xDF"
                       "e \x80"));  // "Grüße €"
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Grüße €"));
  char buffer[32];
  ASSERT_TRUE(GetClipboardText(buffer, sizeof buffer));
  EXPECT_STREQ(buffer,
               "Gr\xFC\xDF"
               "e \x80");
  DWORD size = 0;
  ASSERT_TRUE(GetClipboardTextSize(size));
  // Seven characters of one byte each, plus the terminating 0.
  EXPECT_EQ(size, 8u);
}

TEST_F(ClipboardTextTest, ShortBufferGetsTheStartAndItsEnd) {
  ASSERT_TRUE(SetClipboardText(QStringLiteral("0123456789")));
  char buffer[5];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_TRUE(GetClipboardText(buffer, 5));
  EXPECT_STREQ(buffer, "0123");
  // A length of 1 leaves room for the terminating 0 only, which still counts as success.
  ASSERT_TRUE(GetClipboardText(buffer, 1));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(GetClipboardText(buffer, 0));
  EXPECT_FALSE(GetClipboardText(nullptr, 5));
}

TEST_F(ClipboardTextTest, NoTextAnswersFalse) {
  char buffer[8] = "keep";
  DWORD size = 77;
  EXPECT_FALSE(GetClipboardText(buffer, sizeof buffer));
  // A failing call must leave the caller's buffer and size as they were.
  EXPECT_STREQ(buffer, "keep");
  EXPECT_FALSE(GetClipboardTextSize(size));
  EXPECT_EQ(size, 77u);
  EXPECT_FALSE(SetClipboardText(static_cast<const char*>(nullptr)));
  // The clipboard is usable again afterwards.
  EXPECT_TRUE(SetClipboardText("danach"));
  EXPECT_TRUE(GetClipboardText(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "danach");
}

TEST_F(ClipboardTextTest, HasClipboardFormatByRegisteredName) {
  QMimeData data;
  data.setData(QStringLiteral("application/x-vanto-projekt"), QByteArray("x"));
  data.setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1}"));
  struct Case {
    const char* name;
    bool present;
  } cases[] = {{"VantoProjekt", true}, {"VantoVerzeichnis", false}, {"Rich Text Format", true},
               {"Text", false},        {"text/rtf", true},          {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasClipboardFormat(&data, QString::fromUtf8(c.name)), c.present);
  }
  EXPECT_FALSE(HasClipboardFormat(nullptr, QStringLiteral("VantoProjekt")));
}
