#include "mero/shell/viewer_bindings.h"

#include "mero/panes/raster_view_host.h"
#include "mero/shell/shell_test_support.h"
#include "platform/com/server_registration.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace {

using ViewerBindingsTest = ShellTest;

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

// The first start with the build's control beside the program: the
// control is not registered yet, so the program folder's regsvr32
// registers it in the key store, and the pane gets the control.
TEST_F(ViewerBindingsTest, FirstStartRegistersTheControlOfTheProgramFolder) {
  const QString library = qEnvironmentVariable("MERO_CONTROL_LIBRARY");
  const QString registrar = qEnvironmentVariable("MERO_REGSVR32");
  ASSERT_TRUE(QFileInfo::exists(library)) << library.toStdString();
  ASSERT_TRUE(QFile::link(library, ProgramFolder() + QStringLiteral("ZevActiveFormProj1.so")));
  ASSERT_TRUE(QFile::link(registrar, ProgramFolder() + QStringLiteral("regsvr32")));
  EXPECT_EQ(FindInprocServer(kCLSID_ZevActiveFormX), "");
  {
    QWidget parent;
    parent.resize(300, 200);
    QWidget* control = CreateViewerControlWithRegistration(&parent, ProgramFolder());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parent(), &parent);
    EXPECT_EQ(GetRasterViewControl()->Widget(), control);
    EXPECT_TRUE(m_prompt.MessageTexts().isEmpty());
    EXPECT_EQ(QString::fromStdString(FindInprocServer(kCLSID_ZevActiveFormX)),
              ProgramFolder() + QStringLiteral("ZevActiveFormProj1.so"));
    // The control answers through its interface: before its first show
    // it has no raster.
    int32_t width = 0;
    EXPECT_EQ(GetRasterViewControl()->RasterWidth(&width), S_OK);
    EXPECT_EQ(width, -1);
  }
  EXPECT_EQ(GetRasterViewControl(), nullptr);
  // The next start finds it registered and runs no regsvr32.
  QFile::remove(ProgramFolder() + QStringLiteral("regsvr32"));
  QWidget parent;
  EXPECT_NE(CreateViewerControlWithRegistration(&parent, ProgramFolder()), nullptr);
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty());
}

}  // namespace
