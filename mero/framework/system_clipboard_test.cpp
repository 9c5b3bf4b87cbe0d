// The entry clipboard over the desktop's clipboard on the offscreen
// platform: what Mero copies reaches other programs in every format, and
// what another program put there is what a paste reads.
#include "mero/framework/system_clipboard.h"

#include "platform/ui/application.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

TEST(SystemEntryClipboard, ACopyReachesTheDesktopInEveryFormatAndAPasteReadsIt) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  CSystemEntryClipboard clipboard;
  auto data = std::make_unique<CEntryMimeData>();
  const QByteArray record("\x01\x00\x02record", 9);
  const QByteArray rtf("{\\rtf1\\ansi Rechnung Nr. 4711 \\'fcber 12,50 Euro}");
  data->SetData(QStringLiteral("application/x-vanto-dokumentendatei"), record);
  data->SetData(kRtfMimeType, rtf);
  data->SetData(kPlainTextMimeType, QStringLiteral("Rechnung Nr. 4711 über 12,50 Euro").toUtf8());
  clipboard.SetData(std::move(data));

  // What any other program sees.
  const QMimeData* desktop = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->text(), QStringLiteral("Rechnung Nr. 4711 über 12,50 Euro"));
  EXPECT_EQ(desktop->data(kRtfMimeType), rtf);
  EXPECT_EQ(desktop->data(QStringLiteral("application/x-vanto-dokumentendatei")), record);

  // Mero's paste reads the entry's record back.
  std::shared_ptr<const CEntryMimeData> back = clipboard.GetData();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetData(QStringLiteral("application/x-vanto-dokumentendatei")), record);
  EXPECT_EQ(back->GetData(kRtfMimeType), rtf);

  // A text another program copied.
  QGuiApplication::clipboard()->setText(QStringLiteral("Grüße aus dem Editor"));
  back = clipboard.GetData();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(QString::fromUtf8(back->GetData(kPlainTextMimeType)),
            QStringLiteral("Grüße aus dem Editor"));
  EXPECT_FALSE(back->HasFormat(QStringLiteral("application/x-vanto-dokumentendatei")));

  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(clipboard.GetData(), nullptr);
}
