#include "mero/services/mail_sending.h"

#include "mero/services/error_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// A mail program "xdg-email" first on PATH that writes its arguments down
// (one per NUL) and ends with the code the test leaves in "exit".
class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("xdg-email"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$here/arguments\"\n"
        "exit $(cat \"$here/exit\" 2>/dev/null || echo 0)\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit() + ":" + oldPath);
    SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
      reports << record.GetMeldung() + QStringLiteral(" | ") + record.GetBeschreibung();
      return TRUE;
    });
    attachment = dir.filePath(QStringLiteral("Bild0001.pdf"));
    QFile pdf(attachment);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
  }
  void TearDown() override {
    qputenv("PATH", oldPath);
    SetErrorWindowFunction(nullptr);
    CMapiMail::SetSendFunction(nullptr);
  }
  QStringList Arguments() const {
    QFile file(dir.filePath(QStringLiteral("arguments")));
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("(not started)")};
    QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
    arguments.removeLast();
    return arguments;
  }
  void SetExit(int code) {
    QFile file(dir.filePath(QStringLiteral("exit")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(code));
  }

  QTemporaryDir dir;
  QByteArray oldPath;
  QStringList reports;
  QString attachment;
};

// The mail program gets the subject, the text, each attachment and the
// recipients of a text split at ";" and ","; a stray CR or LF never
// reaches it.
TEST_F(MailTest, TheMailProgramGetsTheWholeMessage) {
  CMapiMail mail;
  EXPECT_TRUE(mail.AddRecipient(QStringLiteral("anna@example.org\r; bernd@example.org,\n")));
  EXPECT_TRUE(mail.AddCcRecipient(QStringLiteral("chef@example.org")));
  QString subject = QStringLiteral("Rechnung März");
  mail.SetSubject(subject);
  subject.clear();  // the message keeps its own copy
  mail.SetOriginatorName(QStringLiteral("buero@example.org"));
  mail.SetNoteText(QStringLiteral("Hallo"));
  EXPECT_TRUE(mail.AddAttachment(attachment));
  EXPECT_TRUE(mail.Send());
  EXPECT_EQ(mail.TakeError(), 0);
  EXPECT_EQ(Arguments(), (QStringList{"--utf8", "--subject", QStringLiteral("Rechnung März"),
                                      "--body", "Hallo ", "--cc", "chef@example.org", "--attach",
                                      attachment, "anna@example.org", "bernd@example.org"}));
  EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
  // Sent once only.
  EXPECT_FALSE(mail.Send());
}

// Each attachment stands at a blank after the text.
TEST_F(MailTest, AttachmentsArePlacedAfterTheText) {
  static MapiMessage seen;
  static std::vector<ULONG> positions;
  positions.clear();
  CMapiMail::SetSendFunction([](LHANDLE, ULONG_PTR, MapiMessage* message, FLAGS flags, ULONG) {
    seen = *message;
    for (ULONG i = 0; i < message->nFileCount; ++i)
      positions.push_back(message->lpFiles[i].nPosition);
    EXPECT_EQ(std::string(message->lpszNoteText), "Guten  ");
    EXPECT_EQ(std::string(message->lpOriginator->lpszName), "ich@example.org");
    EXPECT_EQ(message->lpOriginator->ulRecipClass, MAPI_ORIG);
    EXPECT_TRUE(flags & MAPI_LOGON_UI);
    return SUCCESS_SUCCESS;
  });
  CMapiMail mail;
  mail.SetNoteText(QStringLiteral("Guten"));
  mail.SetOriginatorName(QStringLiteral("ich@example.org"));
  mail.AddAttachment(attachment);
  mail.AddAttachment(attachment, QStringLiteral("Anhang.pdf"));
  EXPECT_TRUE(mail.Send());
  EXPECT_EQ(positions, (std::vector<ULONG>{5, 6}));
  EXPECT_EQ(seen.nFileCount, 2u);
}

// Only a sent mail answers TRUE: a user who cancelled is told apart and
// not reported; a failed logon or a refused mail is reported.
TEST_F(MailTest, OnlySuccessCountsAsSent) {
  struct Case {
    ULONG result;
    int error;
    bool reported;
  };
  static ULONG answer = 0;
  for (const Case& c : {Case{MAPI_USER_ABORT, CMapiMail::kUserAborted, false},
                        Case{MAPI_E_LOGON_FAILURE, CMapiMail::kSendFailed, true},
                        Case{MAPI_E_FAILURE, CMapiMail::kSendFailed, true}}) {
    answer = c.result;
    CMapiMail::SetSendFunction(
        [](LHANDLE, ULONG_PTR, MapiMessage*, FLAGS, ULONG) { return answer; });
    reports.clear();
    CMapiMail mail;
    mail.AddRecipient(QStringLiteral("anna@example.org"));
    EXPECT_FALSE(mail.Send()) << c.result;
    EXPECT_EQ(mail.TakeError(), c.error) << c.result;
    EXPECT_EQ(reports.size(), c.reported ? 1 : 0) << c.result;
  }
  // The mail program's own refusal is reported with its reason.
  CMapiMail::SetSendFunction(nullptr);
  SetExit(3);
  reports.clear();
  CMapiMail mail;
  EXPECT_FALSE(mail.Send());
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Die E-Mail konnte nicht versendet werden.")));
}

// A recipient that is no plain address is refused before anything starts,
// and a recipient text cannot smuggle an option in.
TEST_F(MailTest, RecipientsAreChecked) {
  CMapiMail mail;
  for (const char* bad : {"--attach=/etc/passwd", "anna@example.org?attach=/etc/passwd",
                          "Anna Muster", "a b@example.org"}) {
    EXPECT_FALSE(mail.AddRecipient(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(mail.TakeError(), CMapiMail::kBadRecipient) << bad;
  }
  EXPECT_TRUE(mail.GetRecipients().isEmpty());
  EXPECT_EQ(CMapiMail::SplitRecipients(QStringLiteral(" a@x.de ;; b@y.de\r\n,")),
            (QStringList{"a@x.de", "b@y.de"}));
  // The platform refuses such a recipient too.
  MapiRecipDesc recipient{0, MAPI_TO, const_cast<char*>("-x@example.org"), nullptr, 0, nullptr};
  MapiMessage message{};
  message.nRecipCount = 1;
  message.lpRecips = &recipient;
  EXPECT_EQ(MAPISendMail(0, 0, &message, 0, 0), MAPI_E_UNKNOWN_RECIPIENT);
  EXPECT_EQ(Arguments(), QStringList{QStringLiteral("(not started)")});
}

// The mail support is held while any message lives: a message that goes
// does not take it from another.
TEST_F(MailTest, TheMailSupportIsHeldWhileAnyMessageLives) {
  auto first = std::make_unique<CMapiMail>();
  CMapiMail second;
  EXPECT_EQ(CMapiMail::GetLibraryReferences(), 2);
  first.reset();
  EXPECT_EQ(CMapiMail::GetLibraryReferences(), 1);
  second.AddAttachment(attachment);
  EXPECT_TRUE(second.Send());
  EXPECT_TRUE(Arguments().contains(attachment));
}

// Without a mail program the message says so when it is made and sends
// nothing.
TEST_F(MailTest, WithoutAMailProgramNothingIsSent) {
  qputenv("PATH", QByteArray("/nonexistent"));
  CMapiMail mail;
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].contains(QStringLiteral("kein E-Mail-Programm")));
  EXPECT_EQ(CMapiMail::GetLibraryReferences(), 0);
  EXPECT_FALSE(mail.Send());
  EXPECT_EQ(mail.TakeError(), CMapiMail::kNoMailLibrary);
  EXPECT_EQ(Arguments(), QStringList{QStringLiteral("(not started)")});
}

}  // namespace
