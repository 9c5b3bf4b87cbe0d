// A project that another program has open: the lock file beside its
// ".qrf", the question naming its holder, the read-only project that is
// not saved under its own name, and the lock taken over once the holder
// closed it or was killed. The other program is a child process that waits
// for its parent's word through a pipe.
#include "mero/framework/job.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/project_lock.h"
#include "mero/projects/projekt.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/mero_app.h"
#include "mero/shell/program_test_support.h"
#include "platform/registry/profile.h"
#include "platform/win/edit_lock.h"
#include "platform/win/edit_lock_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The other program: a child holding the project's lock.
class CHoldingProgram : public test_support::CLockHoldingChild<CProjectLock> {
 public:
  explicit CHoldingProgram(const QString& project)
      : CLockHoldingChild([&project](CProjectLock& lock) {
          return lock.Take(project) == CProjectLock::Outcome::kTaken;
        }) {}
};

class LockedProjectTest : public ProgramTest {
 protected:
  // The new project of the start saved under the name and closed.
  QString SavedProject(CMainFrame* frame, const QString& name) {
    const QString path = Home() + u'/' + name;
    m_prompt.AnswerFile(path);
    CMero_Dokument* document = frame->NewProject();
    EXPECT_TRUE(frame->SaveProject(document));
    EXPECT_EQ(LockHolder(path), getpid());
    EXPECT_TRUE(frame->CloseProject(document, false));
    EXPECT_FALSE(QFileInfo::exists(LockFileOf(path)));
    return path;
  }
};

}  // namespace

// The second opener is told who has the project and opens it read-only:
// the caption says so, saving under its own name is refused and another
// name offered, and closing says why the changes cannot stay in the file.
// Once the holder closed it, the project opens with its lock, no question
// asked.
TEST_F(LockedProjectTest, ASecondOpenerIsToldAndOpensReadOnly) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  const QString path = SavedProject(frame, QStringLiteral("akten.qrf"));
  const QByteArray saved = FileBytes(path);
  CHoldingProgram other(path);
  ASSERT_EQ(other.Next(), 't');

  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDYES);
  CMero_Dokument* document = frame->OpenProject(path);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->IsReadOnly());
  ASSERT_EQ(m_prompt.MessageTexts().size(), 1);
  const CEditLockOwner self = CEditLock::ThisProcess();
  const QString question = m_prompt.MessageTexts()[0];
  EXPECT_TRUE(QRegularExpression(
                  QRegularExpression::escape(QStringLiteral("Das Projekt %1 wird gerade von %2 auf "
                                                            "%3 bearbeitet (seit ")
                                                 .arg(path, QString::fromStdString(self.user),
                                                      QString::fromStdString(self.host))) +
                  QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\)\\.\n\nMöchten Sie es "
                                 "schreibgeschützt öffnen\\?$"))
                  .match(question)
                  .hasMatch())
      << question.toStdString();
  EXPECT_EQ(frame->WindowOf(document)->windowTitle(),
            QStringLiteral("akten.qrf (schreibgeschützt)"));
  EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral("akten.qrf (schreibgeschützt)")));
  EXPECT_EQ(LockHolder(path), other.Pid());

  // Save: refused with the reason, another name offered (declined here).
  document->GetProjekt()->NewDocumentDirectory();
  ASSERT_TRUE(document->IsModified());
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDNO);
  EXPECT_FALSE(frame->SaveProject(document));
  ASSERT_EQ(m_prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(m_prompt.MessageTexts()[0].contains(QStringLiteral("schreibgeschützt geöffnet")));
  EXPECT_TRUE(m_prompt.MessageTexts()[0].endsWith(
      QStringLiteral("Möchten Sie es unter einem anderen Namen speichern?")));
  // Its own name chosen as the other name: still the holder's.
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDYES);
  m_prompt.AnswerFile(path);
  m_prompt.AnswerMessage(ui::IDOK);
  EXPECT_FALSE(frame->SaveProject(document));
  ASSERT_EQ(m_prompt.MessageTexts().size(), 2);
  EXPECT_TRUE(m_prompt.MessageTexts()[1].contains(QStringLiteral("wird gerade von")));
  EXPECT_TRUE(m_prompt.MessageTexts()[1].endsWith(QStringLiteral("nicht gespeichert.")));
  // The project's own framework save is refused as well.
  m_errors.clear();
  EXPECT_FALSE(document->DoFileSave());
  EXPECT_EQ(m_errors.size(), 1);
  EXPECT_EQ(FileBytes(path), saved);

  // Closing says why and offers another name; cancel keeps it open.
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDCANCEL);
  EXPECT_FALSE(frame->CloseProject(document));
  ASSERT_EQ(m_prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(m_prompt.MessageTexts()[0].contains(QStringLiteral("schreibgeschützt geöffnet")));
  EXPECT_TRUE(m_prompt.MessageTexts()[0].endsWith(
      QStringLiteral("Änderungen in %1 unter einem anderen Namen speichern?").arg(path)));

  // Saved under another name: that file's lock is taken, the project is
  // writable.
  const QString copy = Home() + QStringLiteral("/akten-kopie.qrf");
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDYES);
  m_prompt.AnswerFile(copy);
  EXPECT_TRUE(frame->CloseProject(document));
  EXPECT_TRUE(QFileInfo::exists(copy));
  EXPECT_FALSE(QFileInfo::exists(LockFileOf(copy)));
  EXPECT_EQ(FileBytes(path), saved);

  // The holder closes: the project opens with its lock.
  ASSERT_TRUE(other.Tell('r'));
  ASSERT_EQ(other.Next(), 'd');
  m_prompt.Clear();
  document = frame->OpenProject(path);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty());
  EXPECT_FALSE(document->IsReadOnly());
  EXPECT_EQ(frame->WindowOf(document)->windowTitle(), QStringLiteral("akten.qrf"));
  EXPECT_EQ(LockHolder(path), getpid());
  EXPECT_TRUE(frame->CloseProject(document));
  EXPECT_FALSE(QFileInfo::exists(LockFileOf(path)));
}

// A holder killed with SIGKILL leaves its lock file: it is taken over
// without a word.
TEST_F(LockedProjectTest, TheLockOfAKilledProgramIsTakenOverSilently) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  const QString path = SavedProject(frame, QStringLiteral("akten.qrf"));
  CHoldingProgram other(path);
  ASSERT_EQ(other.Next(), 't');
  other.Kill();
  ASSERT_TRUE(QFileInfo::exists(LockFileOf(path)));
  m_prompt.Clear();
  CMero_Dokument* document = frame->OpenProject(path);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty());
  EXPECT_FALSE(document->IsReadOnly());
  EXPECT_EQ(LockHolder(path), getpid());
  // Its save keeps the lock and the file's bytes are a project file's.
  document->GetProjekt()->NewDocumentDirectory();
  EXPECT_TRUE(frame->SaveProject(document));
  EXPECT_EQ(LockHolder(path), getpid());
  EXPECT_EQ(FileBytes(path).left(4), QByteArray("\x01\x00\x00\x00", 4));
}

// The start that opens the last session's projects again asks about the
// one another program has (No leaves it closed) and opens the others;
// with nobody to ask it is not opened at all.
TEST_F(LockedProjectTest, AProjectHeldElsewhereIsNotOpenedWithoutAYes) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  const QString held = Home() + QStringLiteral("/akten.qrf");
  const QString free = Home() + QStringLiteral("/plaene.qrf");
  for (const QString& path : {held, free}) {
    m_prompt.AnswerFile(path);
    ASSERT_TRUE(frame->SaveProject(frame->NewProject()));
  }
  Stop();
  CHoldingProgram other(held);
  ASSERT_EQ(other.Next(), 't');

  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDNO);
  frame = Start();
  ASSERT_NE(frame, nullptr);
  QStringList open;
  for (CMero_Dokument* document : frame->Projects()) open << document->GetPathName();
  EXPECT_TRUE(open.contains(free));
  EXPECT_FALSE(open.contains(held));
  // (The start may say more, about the raster view control of the test.)
  EXPECT_EQ(m_prompt.MessageTexts().filter(QStringLiteral("wird gerade von")).size(), 1);

  ui::SetPrompt(nullptr);
  EXPECT_EQ(frame->OpenProject(held), nullptr);
  ui::SetPrompt(&m_prompt);
  EXPECT_EQ(LockHolder(held), other.Pid());
}
