// The shell's deferred jobs: their names and delays, the quick-search keys
// and their cache file "IndexDatei.tmp" in the user's cache folder, the
// quick search, the document and folder searches of a project on disk and
// the show request of the document view.
#include "mero/shell/shell_jobs.h"

#include "mero/documents/document_selection.h"
#include "mero/documents/document_services.h"
#include "mero/framework/progress.h"
#include "mero/framework/progress_popup.h"
#include "mero/import/import_run.h"
#include "mero/panes/search_pane.h"
#include "mero/projects/document_view_host.h"
#include "mero/projects/folder_document_services.h"
#include "mero/projects/folder_test_support.h"
#include "mero/services/edit_fields.h"
#include "mero/services/error_window.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// The search pane the search job reads and fills: its text, its scope
// ("Gesamtsuche", "Teilsuche", "Indexdatei") and the rows of its result list
// as "text|file name", with their entries.
class JobSearchPane {
 public:
  void Set(const QString& text, int scope) {
    pane.GetSearchField()->setText(text);
    pane.GetKindBox()->setCurrentIndex(scope);
  }
  QStringList Rows() const {
    QStringList rows;
    const CSuchListctrl* list = pane.GetResultList();
    for (int row = 0; row < list->GetItemCount(); ++row)
      rows << list->GetItemText(row, 0) + u'|' + list->GetItemText(row, 1);
    return rows;
  }
  std::vector<CTreeEntry*> Entries() const {
    std::vector<CTreeEntry*> entries;
    const CSuchListctrl* list = pane.GetResultList();
    for (int row = 0; row < list->GetItemCount(); ++row) entries.push_back(list->GetItemEntry(row));
    return entries;
  }
  // A row an earlier search left.
  void AddStaleRow() { pane.AddSearchResult(QStringLiteral("alt"), QString(), nullptr); }

  CSuchfensterBar pane;
};

struct JobPopupLog {
  QStringList titles;
  int upper = -1;
  int steps = 0;
};

class JobPopup : public CSilentProgressPopup {
 public:
  explicit JobPopup(JobPopupLog* log) : m_pLog(log) {}
  ~JobPopup() override { m_pLog->upper = GetUpper(); }
  int StepIt() override {
    ++m_pLog->steps;
    return CSilentProgressPopup::StepIt();
  }

 private:
  JobPopupLog* m_pLog;
};

class ShellJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.IsValid());
    m_strOldCache = qEnvironmentVariable("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", home.Q("cache").toUtf8());
    SetProgressPopupFactory([this](const QString& title) -> std::unique_ptr<IProgressPopup> {
      popups.titles << title;
      return std::make_unique<JobPopup>(&popups);
    });
    SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
      errors << record.GetMeldung();
      return TRUE;
    });
    QuickSearchList().clear();
  }
  void TearDown() override {
    g_pShownEntry = nullptr;
    QuickSearchList().clear();
    SetErrorWindowFunction(nullptr);
    InstallProgressPopupFactory();
    CJobQueue::Instance().Clear();
    g_Options.ResetDefaults();
    qputenv("XDG_CACHE_HOME", m_strOldCache.toUtf8());
  }

  // The quick-search source with its lines (Windows-1252, CR LF).
  QString WriteSource(const QStringList& lines) {
    const QString path = home.Q("kunden.csv");
    EXPECT_TRUE(WriteLines(path, lines));
    g_Options.SetSchnellsuchedatei(path);
    return path;
  }
  static void SetColumns(int one, int two, int three) {
    g_Options.SetSpalte1(one);
    g_Options.SetSpalte2(two);
    g_Options.SetSpalte3(three);
  }
  static void SetModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
  }

  ProjectsTestFolder home;
  JobSearchPane search;
  JobPopupLog popups;
  QStringList errors;

 private:
  QString m_strOldCache;
};

TEST_F(ShellJobsTest, EachJobHasItsNameAndDelayAndAFlushDropsThem) {
  const struct {
    std::unique_ptr<CJob> job;
    const char* name;
    DWORD delay;
  } cases[] = {
      {std::make_unique<jbIndexDateiLaden>(), "jbIndexDateiLaden", 1000},
      {std::make_unique<jbSuchen>(&search.pane), "jbSuchen", 2000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.job->GetName(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.job->GetDelay(), c.delay) << c.name;
    EXPECT_FALSE(c.job->RunOnFlush()) << c.name;
  }
  // Queued twice, a search runs once; a flush drops it unrun.
  search.AddStaleRow();
  CJobQueue::Instance().AddJob(new jbSuchen(&search.pane));
  CJobQueue::Instance().AddJob(new jbSuchen(&search.pane));
  CJobQueue::Instance().Flush();
  EXPECT_TRUE(CJobQueue::Instance().IsEmpty());
  EXPECT_EQ(search.Rows(), QStringList{QStringLiteral("alt|")});
}

TEST_F(ShellJobsTest, AKeyTakesTheThreeColumnsInTheirOrder) {
  const struct {
    const char* line;
    int one, two, three;
    const char* key;
  } cases[] = {
      {"A;B;C", 1, 2, 0, "B_C_A"},
      {"A;B;C", 1, -1, -1, "B"},
      {"A;B;C", -1, -1, 2, "C"},
      {"\"Müller; Sohn\";4711;Köln", 0, 1, -1, "Müller; Sohn_4711"},
      // A column beyond the line's fields gives an empty part.
      {"A;B", 5, 0, -1, "_A"},
      {"A;B", -1, -1, -1, ""},
  };
  for (const auto& c : cases) {
    // The line as a row of a source file (UTF-8 with its byte order mark).
    const QString path = home.Q("zeile.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xEF\xBB\xBF");
    file.write(c.line);
    file.close();
    CDelimitedReader reader(u';');
    ASSERT_TRUE(reader.Open(path, nullptr));
    QStringList fields;
    ASSERT_TRUE(reader.ReadRow(fields)) << c.line;
    EXPECT_EQ(QuickSearchKey(fields, c.one, c.two, c.three), QString::fromUtf8(c.key)) << c.line;
  }
  EXPECT_EQ(QuickSearchFileKey(QStringLiteral("a.b\\c'd\"e?f*g")), QStringLiteral("abcdefg"));
}

// The first start builds the keys and the cache (an empty line of the
// source is no row); a later start reads the cache (without the characters
// the cache leaves out); a source touched after the cache was written is
// read again.
TEST_F(ShellJobsTest, TheQuickSearchCacheIsBuiltReadAndRebuiltWhenTheSourceIsNewer) {
  SetColumns(1, 2, 0);
  const QString source =
      WriteSource({QStringLiteral("A;B;C"), QStringLiteral("Nr. 1;Müller*;\"x;y\""), QString(),
                   QStringLiteral("7")});
  const QString cache = home.Q("cache") + QStringLiteral("/mero/IndexDatei.tmp");
  EXPECT_EQ(QuickSearchIndexPath(), cache);

  jbIndexDateiLaden().Execute();
  const QStringList built = {QStringLiteral("B_C_A"), QStringLiteral("Müller*_x;y_Nr. 1"),
                             QStringLiteral("__7")};
  EXPECT_EQ(QuickSearchList(), built);
  EXPECT_EQ(popups.titles, QStringList{QStringLiteral("Lese Indexdatei")});
  EXPECT_EQ(popups.upper, 3);
  EXPECT_EQ(popups.steps, 3);
  EXPECT_EQ(ReadFileBytes(cache), QByteArray("B_C_A\r\nM\xFCller_x;y_Nr 1\r\n__7\r\n"));

  // Read back: the cache's keys.
  QuickSearchList() = {QStringLiteral("alt")};
  jbIndexDateiLaden().Execute();
  EXPECT_EQ(QuickSearchList(),
            QStringList({QStringLiteral("B_C_A"), QStringLiteral("Müller_x;y_Nr 1"),
                         QStringLiteral("__7")}));

  // A newer source is read again.
  WriteLines(source, {QStringLiteral("D;E;F")});
  SetModified(source, QFileInfo(cache).lastModified().addSecs(5));
  jbIndexDateiLaden().Execute();
  EXPECT_EQ(QuickSearchList(), QStringList{QStringLiteral("E_F_D")});
  EXPECT_EQ(ReadFileBytes(cache), QByteArray("E_F_D\r\n"));
  EXPECT_TRUE(errors.isEmpty());
}

// A UTF-8 source with its byte order mark is read as UTF-8, and a quoted
// field keeps its line end and its doubled quotes as one: as the import
// reads the same file.
TEST_F(ShellJobsTest, TheSourceIsReadAsTheImportReadsIt) {
  SetColumns(0, 1, -1);
  const QString source = home.Q("kunden.csv");
  QFile file(source);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "\xEF\xBB\xBFName;Gr\xC3\xB6\xC3\x9F"
      "e\r\n\"Zeile\neins\";\"12 \"\"Zoll\"\"\"\r\n");
  file.close();
  g_Options.SetSchnellsuchedatei(source);
  jbIndexDateiLaden().Execute();
  EXPECT_EQ(QuickSearchList(),
            QStringList({QStringLiteral("Name_Größe"), QStringLiteral("Zeile\neins_12 \"Zoll\"")}));
  EXPECT_EQ(ReadFileBytes(QuickSearchIndexPath()), QByteArray("Name_Gr\xF6\xDF"
                                                              "e\r\nZeile eins_12 Zoll\r\n"));
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ShellJobsTest, WithoutASourceNothingIsReadOrWritten) {
  QuickSearchList() = {QStringLiteral("alt")};
  g_Options.SetSchnellsuchedatei(QString());
  jbIndexDateiLaden().Execute();
  EXPECT_TRUE(QuickSearchList().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QuickSearchIndexPath()));
  EXPECT_TRUE(popups.titles.isEmpty());
  // A source that is not there is told; the list stays empty.
  g_Options.SetSchnellsuchedatei(home.Q("fehlt.csv"));
  jbIndexDateiLaden().Execute();
  EXPECT_TRUE(QuickSearchList().isEmpty());
  EXPECT_EQ(errors.size(), 1);
  EXPECT_FALSE(QFileInfo::exists(QuickSearchIndexPath()));
}

// The quick search lists every key that holds the text, whatever its case,
// as rows without a file or entry; the empty text lists them all.
TEST_F(ShellJobsTest, TheQuickSearchListsTheMatchingKeys) {
  QuickSearchList() = {QStringLiteral("Müller_Köln"), QStringLiteral("Maier_Bonn"),
                       QStringLiteral("MÜLLER_Ulm")};
  search.AddStaleRow();
  search.Set(QStringLiteral("müller"), 2);
  jbSuchen(&search.pane).Execute();
  EXPECT_EQ(search.Rows(),
            QStringList({QStringLiteral("Müller_Köln|"), QStringLiteral("MÜLLER_Ulm|")}));
  EXPECT_EQ(search.Entries(), std::vector<CTreeEntry*>(2, nullptr));
  EXPECT_EQ(popups.titles, QStringList{QStringLiteral("Suche...")});
  search.Set(QString(), 2);
  jbSuchen(&search.pane).Execute();
  EXPECT_EQ(search.Rows().size(), 3);
  // A job whose pane is gone searches nothing.
  auto pane = std::make_unique<CSuchfensterBar>();
  jbSuchen orphan(pane.get());
  pane.reset();
  orphan.Execute();
  EXPECT_EQ(popups.titles.size(), 2);
}

// The document search goes through the selected entry's project (scope 0)
// or its subtree (scope 1); the folder search through the project.
TEST_F(ShellJobsTest, TheSearchesGoThroughTheProjectOrTheSelectedEntry) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Bauakten")));
  COrdner* akten = f.AddFolder(QStringLiteral("Akten"));
  COrdner* bau = f.AddFolder(QStringLiteral("Bauakten"));
  for (const auto& [folder, title] : {std::pair{akten, "Rechnung Mai"},
                                      std::pair{bau, "Rechnung Juni"}, std::pair{bau, "Plan"}}) {
    auto* document = new CDokumentendatei;
    document->SetBezeichnung(QString::fromUtf8(title));
    document->SetDateiname(QString::fromUtf8(title) + QStringLiteral(".TIF"));
    document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
    document->AttachToDocument(&f.document);
  }

  // Nothing selected: the lists are emptied, nothing is searched.
  search.AddStaleRow();
  search.Set(QStringLiteral("rechnung"), 0);
  jbSuchen(&search.pane).Execute();
  EXPECT_TRUE(search.Rows().isEmpty());

  g_pShownEntry = bau;
  jbSuchen(&search.pane).Execute();
  EXPECT_EQ(search.Rows().size(), 2);
  EXPECT_EQ(popups.upper, 3);
  search.Set(QStringLiteral("rechnung"), 1);
  jbSuchen(&search.pane).Execute();
  ASSERT_EQ(search.Rows().size(), 1);
  EXPECT_TRUE(search.Rows()[0].endsWith(QStringLiteral("Rechnung Juni|Rechnung Juni.TIF")))
      << search.Rows()[0].toStdString();
  EXPECT_EQ(search.Entries()[0]->GetParent(), bau);
}

// The start queues the quick-search load.
TEST_F(ShellJobsTest, TheStartQueuesTheQuickSearchLoad) {
  StartShellJobs();
  EXPECT_NE(CJobQueue::Instance().FindJob(QStringLiteral("jbIndexDateiLaden")), nullptr);
  CJobQueue::Instance().Clear();
}

}  // namespace
