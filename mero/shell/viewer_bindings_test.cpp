#include "mero/shell/viewer_bindings.h"

#include "mero/shell/shell_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace {

using ViewerBindingsTest = ShellTest;

void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

TEST_F(ViewerBindingsTest, ControlIsRegisteredOnceBeforeItsAbsenceIsTold) {
  const QString marker = Home() + QStringLiteral("/registered");
  WriteFile(ProgramFolder() + QStringLiteral("ZevActiveFormProj1.so"), "control");
  WriteFile(ProgramFolder() + QStringLiteral("regsvr32"),
            "#!/bin/sh\necho \"$1\" >> '" + marker.toUtf8() + "'\n", true);
  QWidget parent;
  EXPECT_EQ(CreateViewerControlWithRegistration(&parent, ProgramFolder()), nullptr);
  QFile log(marker);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readAll().trimmed(),
            (ProgramFolder() + QStringLiteral("ZevActiveFormProj1.so")).toUtf8());
  EXPECT_EQ(m_prompt.MessageTexts(), QStringList{ViewerControlMissingMessage()});
}

TEST_F(ViewerBindingsTest, AnInstalledControlIsTakenWithoutAMessage) {
  SetViewerControlFactory([](QWidget* parent) { return new QWidget(parent); });
  QWidget parent;
  QWidget* control = CreateViewerControlWithRegistration(&parent, ProgramFolder());
  SetViewerControlFactory(nullptr);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->parent(), &parent);
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty());
}

}  // namespace
