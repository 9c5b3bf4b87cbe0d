// The deferred jobs of the shell and the quick-search index: loading the
// quick-search keys ("jbIndexDateiLaden", with its cache file
// "IndexDatei.tmp") and the search of the search pane ("jbSuchen"). The
// folder list pane's search "jbOrdnerSuchen" is the pane's own
// (mero/panes/folder_list_pane.h).
// The refresh job "jbAktualisieren" and the folder file's save job live
// with the projects (pane_services.h, ordner.h), which queue them.
#pragma once

#include "mero/framework/job.h"
#include "mero/panes/search_pane.h"

#include <QPointer>
#include <QString>
#include <QStringList>

// The quick-search keys: empty at start, filled by "jbIndexDateiLaden",
// searched by "jbSuchen"; it lives as long as the program.
QStringList& QuickSearchList();

// The cache of the quick-search keys, "IndexDatei.tmp" in the program's
// folder of the user's cache ($XDG_CACHE_HOME/mero). It holds one key per
// line of the source file (CR LF, Windows-1252) and is read instead of the
// source while it is not older than the source; deleting it only makes the
// next start build it again.
QString QuickSearchIndexPath();

// The key of one row of the quick-search source: its fields (the source is
// read as the import reads its rows: separated by ";", double quotes
// grouping a field, UTF-8 after a byte order mark, else Windows-1252)
// numbered by the three columns, each followed by "_", the last "_"
// dropped; a negative column is left out, a column beyond the row's fields
// gives an empty part.
QString QuickSearchKey(const QStringList& fields, int column1, int column2, int column3);
// The key as the cache file holds it: without ". \ ' " ? *", line ends as
// blanks.
QString QuickSearchFileKey(QString key);

// "jbIndexDateiLaden" (1000 ms): fills the quick-search list from the cache
// file when it is up to date, else from the file of the option
// "Schnellsuchedatei", writing the cache anew; nothing when the option is
// empty. A source that cannot be read is reported and leaves the list with
// what was read.
class jbIndexDateiLaden : public CJob {
 public:
  void Execute() override;
  QString GetName() const override { return QStringLiteral("jbIndexDateiLaden"); }
  DWORD GetDelay() const override { return 1000; }
};

// "jbSuchen" (2000 ms after the last search command): the search pane's
// result list is emptied and filled by the quick search, the project's
// documents or the selected entry's, as the pane's scope says. The pane
// queues it with itself; a job without a pane (or whose pane is gone)
// searches nothing.
class jbSuchen : public CJob {
 public:
  explicit jbSuchen(CSuchfensterBar* pane = nullptr);
  void Execute() override;
  QString GetName() const override { return QStringLiteral("jbSuchen"); }
  DWORD GetDelay() const override { return 2000; }

 private:
  QPointer<CSuchfensterBar> m_pPane;
};

// Run once by the main frame's creation: the quick-search keys are loaded
// one second later.
void StartShellJobs();
