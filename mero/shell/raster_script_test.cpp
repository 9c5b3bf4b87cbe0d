// A command script that drives the raster view control of the running
// program: run through the shell's script runner, it loads a TIFF into the
// control, turns it and stores it, and libtiff's tools read what it wrote.
#include "mero/shell/script_file_runner.h"

#include "mero/framework/job.h"
#include "mero/panes/document_view_pane.h"
#include "mero/script/command_script.h"
#include "mero/script/script_run_list.h"
#include "mero/services/file_test_support.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/mero_app.h"
#include "mero/shell/shell_test_support.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/win/process.h"

#include <QFile>
#include <QImage>

#include <memory>
#include <string>

namespace {

class RasterScriptTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_FALSE(FindProgramInPath("tiffinfo").empty()) << "libtiff-tools";
    ASSERT_FALSE(FindProgramInPath("tifftopnm").empty()) << "netpbm";
    ASSERT_TRUE(QFile::link(qEnvironmentVariable("MERO_CONTROL_LIBRARY"),
                            ProgramFolder() + QStringLiteral("ZevActiveFormProj1.so")));
    ASSERT_TRUE(QFile::link(qEnvironmentVariable("MERO_REGSVR32"),
                            ProgramFolder() + QStringLiteral("regsvr32")));
    m_savedSink = SetScriptMessageSink(
        [this](const QString& kind, const QString& text) { m_rows << kind + u'|' + text; });
  }
  void TearDown() override {
    SetScriptMessageSink(m_savedSink);
    if (m_pApp) {
      if (CMainFrame* frame = m_pApp->GetMainFrame()) frame->close();
      m_pApp->ExitInstance();
    }
    m_pApp.reset();
    CJobQueue::Instance().Clear();
    SetRegistryKey(nullptr);
    SetProfileApplication(nullptr);
    ShellTest::TearDown();
  }

  // The standard output of a public tool run on the file, its exit
  // status checked.
  static std::string Output(const char* tool, const QString& file) {
    int status = -1;
    const std::string output =
        RunTool(std::string(tool) + ' ' + Quoted(file.toStdString()), &status);
    EXPECT_EQ(status, 0) << tool;
    return output;
  }

  std::unique_ptr<CMeroApp> m_pApp;
  QStringList m_rows;

 private:
  ScriptMessageSink m_savedSink;
};

TEST_F(RasterScriptTest, AScriptLoadsTurnsAndStoresTheShownRaster) {
  // A bilevel page 300 wide and 200 high with a black block of 40 by 30 at
  // its top left, written as a PBM (a set bit is black).
  QByteArray pbmBytes("P4\n300 200\n");
  for (int y = 0; y < 200; ++y) {
    QByteArray row(38, '\0');
    if (y < 30) row.replace(0, 5, QByteArray(5, '\xff'));
    pbmBytes += row;
  }
  const QString pbm = Home() + QStringLiteral("/Seite.pbm");
  const QString source = Home() + QStringLiteral("/Seite.tif");
  const QString target = Home() + QStringLiteral("/Gedreht.tif");
  QFile pbmFile(pbm);
  ASSERT_TRUE(pbmFile.open(QIODevice::WriteOnly));
  pbmFile.write(pbmBytes);
  pbmFile.close();
  DWORD exit = 1;
  ASSERT_TRUE(RunProgramAndWait(
      {FindProgramInPath("ppm2tiff"), pbm.toStdString(), source.toStdString()}, {}, &exit));
  ASSERT_EQ(exit, 0u);

  m_pApp = std::make_unique<CMeroApp>(QStringList{}, ProgramFolder());
  ASSERT_TRUE(m_pApp->InitInstance());
  ProcessEvents();
  ASSERT_NE(GetDocumentViewPane(), nullptr);
  ASSERT_TRUE(GetDocumentViewPane()->GetControl().HasControl());

  const QString script = Home() + QStringLiteral("/Drehen.scr");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("SCRIPT(\"Drehen\")\r\n"
                            "RASTER.LOAD \"%1\";\r\n"
                            "RASTER.ROTATE90LEFT;\r\n"
                            "RASTER.SAVE \"%2\", \"g4\";\r\n"
                            "WRITE(RASTER.FORMAT, RASTER.COMPRESSION);\r\n"
                            "END\r\n")
                 .arg(source, target)
                 .toUtf8());
  file.close();
  EXPECT_TRUE(CScriptFileRunner::Get().RunScriptFile(script));
  EXPECT_TRUE(CScriptRunList::Get().IsEmpty());
  EXPECT_EQ(m_rows.size(), 1) << m_rows.join(u'\n').toStdString();
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

  // ROTATE90LEFT passes -1, and the control turns the raster clockwise:
  // 200 wide, 300 high, the block now at the top right.
  const std::string info = Output("tiffinfo", target);
  EXPECT_NE(info.find("Image Width: 200 Image Length: 300"), std::string::npos) << info;
  EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
  const std::string pnm = Output("tifftopnm", target);
  QImage result;
  ASSERT_TRUE(result.loadFromData(QByteArray::fromStdString(pnm)));
  ASSERT_EQ(result.size(), QSize(200, 300));
  EXPECT_EQ(qGray(result.pixel(185, 20)), 0);     // the block, top right
  EXPECT_EQ(qGray(result.pixel(15, 20)), 255);    // top left is white now
  EXPECT_EQ(qGray(result.pixel(185, 280)), 255);  // and so is the bottom right
}

}  // namespace
