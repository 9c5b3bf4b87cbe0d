// Files taken into a folder on temporary folders: a file dropped from the
// drive tree or the desktop's file manager, with its recognised text, under
// its own name or the folder's next number; a template copied in under a
// free name. Each with the failure that must lose nothing: a full disk on
// the way from another file system, a name that is taken.
#include "mero/framework/entry_clipboard.h"
#include "mero/projects/folder_test_support.h"
#include "platform/win/process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a folder's take-in of dropped files and its copying of templates on real directories, then
// compares four things: the bytes on disk, the folder's document list, its running number and the
// errors recorded by the prompt. Each test starts from a folder without documents and a separate
// source directory. The template tests build on the same set-up and put a logging script in place
// of the program that opens documents. Failure cases check that the source, the list and the
// number are as they were before the call.
class FolderIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
    ASSERT_TRUE(QDir().mkpath(Outside()));
    folder = f.AddFolder(QStringLiteral("Akten"));
    folder->AttachToDocument(&f.document);
    // The number is raised before it is used: starting from 6, the first numbered file becomes
    // Bild0007 and leaves the counter at 7.
    folder->SetNaechsteId(6);
  }
  // A folder outside the project, where dropped files come from.
  QString Outside(const QString& name = QString()) const {
    const QString base = f.temp.Q("draussen");
    return name.isEmpty() ? base : base + u'/' + name;
  }
  QString InFolder(const QString& name) const { return f.Path(QStringLiteral("Akten/") + name); }

  CFolderFixture f;
  RecordingPrompt prompt;
  COrdner* folder = nullptr;
};

TEST_F(FolderIntakeTest, ADroppedFileMovesInWithItsTextUnderItsOwnNameWhileFree) {
  ASSERT_TRUE(WriteFileBytes(Outside(QStringLiteral("Brief.tif")), "bild"));
  ASSERT_TRUE(WriteFileBytes(Outside(QStringLiteral("Brief.txt")), "text"));
  CFileDropRequest drop;
  drop.SetFilePath(Outside(QStringLiteral("Brief.tif")));
  // The document below the folder sends it; the folder answers.
  auto* sender = new CDokumentendatei;
  // Makes the folder the sender's parent, so that the request sent up from the sender reaches it.
  // The sender has no file name and stands first in the list, which is why the checks below look
  // at the last name only.
  sender->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  EXPECT_TRUE(sender->SendRequestUp(&drop));
  EXPECT_EQ(ReadFileBytes(InFolder(QStringLiteral("Brief.tif"))), "bild");
  EXPECT_EQ(ReadFileBytes(InFolder(QStringLiteral("Brief.txt"))), "text");
  EXPECT_FALSE(QFileInfo::exists(Outside(QStringLiteral("Brief.tif"))));
  EXPECT_FALSE(QFileInfo::exists(Outside(QStringLiteral("Brief.txt"))));
  // The file's own name was free, so no number was used up.
  EXPECT_EQ(folder->GetNaechsteId(), 6);
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()).last(), QStringLiteral("Brief.tif"));

  // A second "Brief.tif" takes the folder's next free number; the letter
  // case of the extension stays.
  ASSERT_TRUE(WriteFileBytes(Outside(QStringLiteral("Brief.tif")), "zwei"));
  folder->TakeInFile(Outside(QStringLiteral("Brief.tif")));
  EXPECT_EQ(ReadFileBytes(InFolder(QStringLiteral("Bild0007.tif"))), "zwei");
  EXPECT_EQ(folder->GetNaechsteId(), 7);
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()).last(), QStringLiteral("Bild0007.tif"));
  EXPECT_TRUE(prompt.errors.isEmpty()) << prompt.errors.join(u'|').toStdString();
}

TEST_F(FolderIntakeTest, InsertAtTopFollowsTheCaptureOptionsOfTheFolder) {
  folder->SetErfassenMit(TRUE);
  folder->SetObenEinfuegen(TRUE);
  // Only an entry, without a file on disk: the test compares nothing but the order of the list.
  auto* old = new CDokumentendatei;
  old->SetDateiname(QStringLiteral("alt.pdf"));
  old->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  ASSERT_TRUE(WriteFileBytes(Outside(QStringLiteral("Neu.pdf")), "neu"));
  folder->TakeInFile(Outside(QStringLiteral("Neu.pdf")));
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()),
            QStringList({QStringLiteral("Neu.pdf"), QStringLiteral("alt.pdf")}));
}

TEST_F(FolderIntakeTest, AFileThatCannotBeCopiedCompletelyStaysAndAddsNothing) {
  // From another file system the move is a copy, and the disk is full
  // before the copy is complete.
  struct stat a {};
  struct stat b {};
  // Equal device numbers mean one file system, where a move can be a plain rename that writes no
  // data and so never meets the size limit.
  if (::stat("/dev/shm", &a) != 0 || ::stat(f.Root().toUtf8().constData(), &b) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system";
  const QString source = QStringLiteral("/dev/shm/mero-intake-%1.tif").arg(::getpid());
  const QByteArray big(200000, 'b');
  ASSERT_TRUE(WriteFileBytes(source, big));
  {
    // The source is written before this block because its 200000 bytes exceed the limit of 50000;
    // the copy has to break off about a quarter of the way.
    ScopedFileSizeLimit limit(50000);
    ASSERT_TRUE(limit.IsSet());
    folder->TakeInFile(source);
  }
  EXPECT_EQ(ReadFileBytes(source), big);
  // The source lies outside the temporary project, so it is removed by hand. This comes before the
  // ASSERT below, which would leave the test early.
  QFile::remove(source);
  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  // No partial copy may stay behind in the folder.
  EXPECT_EQ(QDir(f.Path(QStringLiteral("Akten"))).entryList(QDir::Files), QStringList());
  EXPECT_EQ(folder->GetNaechsteId(), 6);
  ASSERT_EQ(prompt.errors.size(), 1);
}

TEST_F(FolderIntakeTest, AMissingSourceAddsNoEntry) {
  folder->TakeInFile(Outside(QStringLiteral("fehlt.tif")));
  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  EXPECT_EQ(folder->GetNaechsteId(), 6);
  EXPECT_EQ(prompt.errors.size(), 1);
}

TEST_F(FolderIntakeTest, FilesDroppedFromTheFileManagerAreTakenIn) {
  ASSERT_TRUE(WriteFileBytes(Outside(QStringLiteral("Plan A.pdf")), "a"));
  ASSERT_TRUE(WriteFileBytes(Outside(QStringLiteral("Plan B.pdf")), "b"));
  CEntryMimeData data;
  // A list with CRLF line ends, a comment line and a web address between two local files: only the
  // local files may come in. The encoding turns the space in "Plan A.pdf" into %20, which has to
  // be decoded again.
  data.SetData(kUriListMimeType,
               QUrl::fromLocalFile(Outside(QStringLiteral("Plan A.pdf"))).toEncoded() +
                   "\r\n# comment\r\nhttp://example.org/x.pdf\r\n" +
                   QUrl::fromLocalFile(Outside(QStringLiteral("Plan B.pdf"))).toEncoded() + "\r\n");
  EXPECT_TRUE(folder->CreateFromDataObject(data, 0));
  EXPECT_TRUE(f.directory->CreateFromDataObject(data, 0));
  // This call does the taking in, despite its name. The two calls before it only answer whether
  // the data fits: had they moved the files, nothing would be left for this one.
  EXPECT_TRUE(folder->CanDrop(data, DROPEFFECT_COPY, &f.document));
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()),
            QStringList({QStringLiteral("Plan A.pdf"), QStringLiteral("Plan B.pdf")}));
  EXPECT_EQ(ReadFileBytes(InFolder(QStringLiteral("Plan B.pdf"))), "b");
  // Dropped again: the files are gone, nothing comes in, the drop fails.
  EXPECT_FALSE(folder->CanDrop(data, DROPEFFECT_COPY, &f.document));
  // One error for each of the two files that are gone.
  EXPECT_EQ(prompt.errors.size(), 2);
  // Data without files is not offered.
  CEntryMimeData text;
  text.SetData(kPlainTextMimeType, "nur Text");
  EXPECT_FALSE(folder->CreateFromDataObject(text, 0));
  EXPECT_FALSE(folder->CanDrop(text, DROPEFFECT_COPY, &f.document));
}

class TemplateTest : public FolderIntakeTest {
 protected:
  void SetUp() override {
    // Has to come first: it makes the directory that Muster.doc is written to below.
    FolderIntakeTest::SetUp();
    log = f.temp.Q("opener.log");
    const QString script = f.temp.Q("opener.sh");
    // The script appends its first argument as a line to the log. Only %1 is replaced by arg();
    // the shell's $1 and the %s of printf stay as they are.
    ASSERT_TRUE(WriteFileBytes(
        script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(log).toUtf8()));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetShellOpenProgram(script.toStdString());
    ASSERT_TRUE(WriteFileBytes(Outside(QStringLiteral("Muster.doc")), "muster"));
  }
  // The program is set through a free function and would outlive the test object. TearDown also
  // runs after a failed ASSERT in the test body.
  void TearDown() override { SetShellOpenProgram(std::string()); }
  // Reads the log every 20 ms, for 5 seconds at most, since the script may write its line only
  // after the call that started it has returned. On a timeout the lines found so far come back,
  // and the caller's comparison fails.
  QStringList Opened(int count) const {
    QElapsedTimer clock;
    clock.start();
    QStringList lines;
    while (clock.elapsed() < 5000) {
      lines = QString::fromUtf8(ReadFileBytes(log)).split(u'\n', Qt::SkipEmptyParts);
      if (lines.size() >= count) break;
      QThread::msleep(20);
    }
    return lines;
  }
  QString log;
};

TEST_F(TemplateTest, ATemplateIsCopiedUnderAFreeValidNameAndOpened) {
  // The file of another document of that name is never overwritten.
  ASSERT_TRUE(WriteFileBytes(InFolder(QStringLiteral("Angebot_3_1.doc")), "anderes"));
  CDocumentTextsRequest request;
  request.SetSourcePath(Outside(QStringLiteral("Muster.doc")));
  // The blank and the dot become underscores and the template's extension is added, giving
  // Angebot_3_1.doc. That name is taken above, so the copy gets the suffix _2, while the
  // document's title keeps the text as given.
  request.SetTitle(QStringLiteral("Angebot 3.1"));
  EXPECT_TRUE(folder->HandleRequestUp(&request));
  ASSERT_NE(folder->GetDokumentendatei(), nullptr);
  auto* document = static_cast<CDokumentendatei*>(folder->GetDokumentendatei()->GetAt(0));
  EXPECT_EQ(document->GetBezeichnung(), QStringLiteral("Angebot 3.1"));
  EXPECT_EQ(document->GetDateiname(), QStringLiteral("Angebot_3_1_2.doc"));
  EXPECT_EQ(ReadFileBytes(InFolder(QStringLiteral("Angebot_3_1.doc"))), "anderes");
  EXPECT_EQ(ReadFileBytes(InFolder(QStringLiteral("Angebot_3_1_2.doc"))), "muster");
  EXPECT_EQ(ReadFileBytes(Outside(QStringLiteral("Muster.doc"))), "muster");
  // The map's keys are upper-cased file names; the document must be entered under its final name,
  // suffix included.
  EXPECT_TRUE(folder->GetFileNameMap().contains(QStringLiteral("ANGEBOT_3_1_2.DOC")));
  EXPECT_EQ(Opened(1), QStringList{InFolder(QStringLiteral("Angebot_3_1_2.doc"))});
}

TEST_F(TemplateTest, ANameWithSlashesAndColonsStaysInsideTheFolder) {
  // Used as a path, this title would lead two levels up from the folder.
  folder->NewDocumentFromTemplate(Outside(QStringLiteral("Muster.doc")),
                                  QStringLiteral("../../x:y/z"));
  const QStringList names = FileNames(folder->GetDokumentendatei());
  ASSERT_EQ(names.size(), 1);
  EXPECT_FALSE(names[0].contains(u'/'));
  EXPECT_FALSE(names[0].contains(u':'));
  EXPECT_EQ(ReadFileBytes(InFolder(names[0])), "muster");
  // The project's root, one level above the folder, has received no file.
  EXPECT_EQ(QDir(f.Root()).entryList(QDir::Files), QStringList());
}

TEST_F(TemplateTest, ATemplateThatCannotBeCopiedAddsNoDocument) {
  {
    // The template has 6 bytes, so its copy breaks off after 3.
    ScopedFileSizeLimit limit(3);
    ASSERT_TRUE(limit.IsSet());
    folder->NewDocumentFromTemplate(Outside(QStringLiteral("Muster.doc")),
                                    QStringLiteral("Angebot"));
  }
  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  EXPECT_EQ(QDir(f.Path(QStringLiteral("Akten"))).entryList(QDir::Files), QStringList());
  EXPECT_EQ(prompt.errors.size(), 1);
  // The limit has ended with the block, so this call fails only because its template is missing.
  // The error count below includes the one from the first call.
  folder->NewDocumentFromTemplate(Outside(QStringLiteral("fehlt.doc")), QStringLiteral("X"));
  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  EXPECT_EQ(prompt.errors.size(), 2);
}

}  // namespace
