// The end by SIGTERM and SIGHUP: the signal reaches the program in its
// event loop, and the program itself, sent SIGTERM with a project open,
// ends on its own with the project's lock released and the project file
// as it was.
#include "mero/shell/end_signals.h"

#include "mero/projects/mero_dokument.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/program_test_support.h"
#include "platform/ui/application.h"
#include "platform/win/edit_lock.h"
#include "platform/win/process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <signal.h>
#include <unistd.h>

namespace end_signals_test {
namespace {

TEST(EndSignalsTest, TheSignalArrivesInTheEventLoopOnce) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  for (const int number : {SIGTERM, SIGHUP}) {
    std::vector<int> received;
    ASSERT_TRUE(end_signals::Install([&received](int n) { received.push_back(n); }));
    ASSERT_EQ(raise(number), 0);
    // The handler only noted it: the callback runs from the event loop.
    EXPECT_TRUE(received.empty());
    while (received.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], number);
    end_signals::Uninstall();
  }
}

class EndSignalsProgramTest : public ProgramTest {};

TEST_F(EndSignalsProgramTest, SigtermEndsTheProgramAndReleasesTheLock) {
  const QString program = qEnvironmentVariable("MERO_PROGRAM");
  ASSERT_FALSE(program.isEmpty()) << "MERO_PROGRAM names the program";
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  const QString path = Home() + QStringLiteral("/akten.qrf");
  m_prompt.AnswerFile(path);
  ASSERT_TRUE(frame->SaveProject(frame->NewProject()));
  Stop();
  const QByteArray saved = FileBytes(path);
  ASSERT_FALSE(saved.isEmpty());

  // The program runs in the test's home, on the test's platform.
  CChildProcess mero;
  ASSERT_TRUE(mero.Start({program.toStdString(), QFile::encodeName(path).toStdString()}))
      << mero.ErrorText();
  // The program has the project once its lock names it.
  QTRY_VERIFY_WITH_TIMEOUT(LockHolder(path) == mero.Pid() || mero.HasEnded(), 120000);
  ASSERT_FALSE(mero.HasEnded()) << "ended before it opened the project: " << mero.ExitCode();
  ASSERT_EQ(LockHolder(path), mero.Pid());
  ASSERT_EQ(kill(mero.Pid(), SIGTERM), 0);
  ASSERT_EQ(mero.Wait(), WAIT_OBJECT_0);
  EXPECT_FALSE(mero.EndedBySignal()) << "it ended by the signal itself";
  EXPECT_EQ(mero.ExitCode(), 0u);
  EXPECT_FALSE(QFileInfo::exists(LockFileOf(path)));
  EXPECT_EQ(FileBytes(path), saved);
}

// A sanitized build's program leaves out the one check that Qt WebEngine's
// library trips (its own defaults say so, whatever the caller's
// environment holds), so that it can be walked with the browser in it.
TEST(SanitizedProgramTest, LeavesOutTheWebEnginesTypeMismatchCheck) {
#if defined(__SANITIZE_ADDRESS__)
  const QString program = qEnvironmentVariable("MERO_PROGRAM");
  ASSERT_FALSE(program.isEmpty()) << "MERO_PROGRAM names the program";
  QProcess mero;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Only the list of the options in force, and no other option given.
  environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("help=1:detect_leaks=0"));
  mero.setProcessEnvironment(environment);
  mero.setProcessChannelMode(QProcess::MergedChannels);
  mero.start(program, {QStringLiteral("-ohnevorgabe")});
  ASSERT_TRUE(mero.waitForStarted(-1)) << mero.errorString().toStdString();
  QByteArray output;
  const QByteArray flag = "\tnew_delete_type_mismatch\n";
  // The list is written before the program itself starts.
  while (true) {
    const qsizetype at = output.indexOf(flag);
    if (at >= 0 && output.indexOf('\n', at + flag.size()) >= 0) break;
    if (!mero.waitForReadyRead(-1)) break;
    output += mero.readAll();
  }
  mero.kill();
  mero.waitForFinished(-1);
  const qsizetype at = output.indexOf(flag);
  ASSERT_GE(at, 0) << output.left(2000).constData();
  const QByteArray line =
      output.mid(at + flag.size(), output.indexOf('\n', at + flag.size()) - at - flag.size());
  EXPECT_TRUE(line.contains("Current Value: false")) << line.constData();
#else
  GTEST_SKIP() << "the build has no AddressSanitizer";
#endif
}

}  // namespace
}  // namespace end_signals_test
