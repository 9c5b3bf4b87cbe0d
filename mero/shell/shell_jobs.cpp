/*
 * Fills the list of quick-search keys and runs the search pane's searches, both as queued jobs.
 * The load job reads the keys from the cache file, or builds them from the rows of the source and
 * writes the cache anew. The search job empties the pane's results, then looks through that list,
 * the selected entry's whole project or the selected entry alone. The quick search sees only what
 * the load job has put into the shared list, so it finds nothing before that job has run.
 */
#include "mero/shell/shell_jobs.h"

#include "mero/documents/document_passes.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/import/import_run.h"
#include "mero/projects/document_view_host.h"
#include "mero/services/error_window.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "platform/mfc/exception.h"
#include "platform/win/shell_folders.h"
#include "platform/win/tick_count.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

// The popups of the long steps let waiting messages through, at most every
// 100 ms so that a large file is not slowed down by it.
class CMessagePacer {
 public:
  void Pace() {
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps around to zero.
    if (now - m_nLast < 100) return;
    m_nLast = now;
    PumpWaitingMessages();
  }

 private:
  DWORD m_nLast = GetTickCount();
};

// The lines of a text file read whole (a last line feed ends the last
// line). False, with the reason reported, when it cannot be read.
bool ReadLinesReported(const QString& path, QStringList& lines) {
  QString text;
  QString failure;
  try {
    if (!ReadTextFile(path, text))
      failure = QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(path);
  } catch (const CException& e) {
    failure = e.GetErrorMessage();
  }
  if (!failure.isEmpty()) {
    ReportError(QString(), failure, TRUE);
    return false;
  }
  lines = text.split(u'\n');
  // "a\nb\n" splits into "a", "b" and an empty part, which is dropped here; an empty file ends up
  // with no lines at all.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return true;
}

// The rows of the quick-search source, read as the import run reads its
// rows. False, with the reason reported, when it cannot be read.
bool ReadSourceRowsReported(const QString& path, std::vector<QStringList>& rows) {
  CDelimitedReader reader(u';');
  QString failure;
  if (!QFileInfo(path).isFile())
    failure = QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(path);
  else if (!reader.Open(path, &failure))
    failure = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, failure);
  QStringList row;
  while (failure.isEmpty() && reader.ReadRow(row)) rows.push_back(row);
  // ReadRow returns false at the end as well as on an error, so the reader's error tells the two
  // apart.
  if (failure.isEmpty() && !reader.GetError().isEmpty())
    failure =
        QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, reader.GetError());
  if (!failure.isEmpty()) {
    ReportError(QString(), failure, TRUE);
    return false;
  }
  return true;
}

CTreeDocument* SelectedRootDocument() {
  // The project is found through the selected entry, so without a selection there is none to
  // search.
  return g_pShownEntry ? g_pShownEntry->GetRootDocument() : nullptr;
}

}  // namespace

QStringList& QuickSearchList() {
  static QStringList list;
  return list;
}

QString QuickSearchIndexPath() {
  return QString::fromStdString(GetShellFolder("Cache")) + QStringLiteral("/mero/IndexDatei.tmp");
}

QString QuickSearchKey(const QStringList& fields, int column1, int column2, int column3) {
  QString key;
  for (const int column : {column1, column2, column3}) {
    if (column < 0) continue;
    // The separator is added even when the field is missing, so the parts keep their places: the
    // row "7" with the columns 1, 2, 0 gives "__7_", and "__7" once the last "_" is dropped.
    if (column < fields.size()) key += fields[column];
    key += u'_';
  }
  if (key.endsWith(u'_')) key.chop(1);
  return key;
}

// Works on its own copy, so the caller's key keeps its characters: "Nr. 1" becomes "Nr 1" in the
// cache only.
QString QuickSearchFileKey(QString key) {
  for (const QChar c : {u'.', u'\\', u'\'', u'"', u'?', u'*'}) key.remove(c);
  // A line end of a quoted field would end the cache's line.
  key.replace(u'\r', u' ').replace(u'\n', u' ');
  return key;
}

void jbIndexDateiLaden::Execute() {
  QStringList& list = QuickSearchList();
  // Emptied first, so that each early return below leaves no keys of an earlier load.
  list.clear();
  const QString source = g_Options.GetSchnellsuchedatei();
  if (source.isEmpty()) return;
  const QString index = QuickSearchIndexPath();
  const QFileInfo indexInfo(index);
  const QFileInfo sourceInfo(source);
  CMessagePacer pacer;

  // A cache as old as the source still counts as up to date. Keys read from it lack the characters
  // that QuickSearchFileKey removes, while a fresh build puts the full keys into the list.
  if (indexInfo.isFile() && indexInfo.lastModified() >= sourceInfo.lastModified()) {
    QStringList keys;
    if (!ReadLinesReported(index, keys)) return;
    auto popup = CreateProgressPopup(QStringLiteral("Lese Indexdatei"));
    popup->SetRange(0, static_cast<int>(keys.size()), 1);
    popup->ShowIfHidden();
    list.reserve(keys.size());
    for (const QString& key : keys) {
      list.append(key);
      popup->StepIt();
      pacer.Pace();
    }
    return;
  }

  std::vector<QStringList> rows;
  // Rows read before an error are dropped with the return: the list stays empty and the cache is
  // not written.
  if (!ReadSourceRowsReported(source, rows)) return;
  auto popup = CreateProgressPopup(QStringLiteral("Lese Indexdatei"));
  popup->SetRange(0, static_cast<int>(rows.size()), 1);
  popup->ShowIfHidden();
  const int column1 = g_Options.GetSpalte1();
  const int column2 = g_Options.GetSpalte2();
  const int column3 = g_Options.GetSpalte3();
  QStringList fileKeys;
  fileKeys.reserve(static_cast<qsizetype>(rows.size()));
  list.reserve(static_cast<qsizetype>(rows.size()));
  for (const QStringList& row : rows) {
    const QString key = QuickSearchKey(row, column1, column2, column3);
    // The list gets the full key and the cache the reduced one, in the same order, one line for
    // each row.
    list.append(key);
    fileKeys.append(QuickSearchFileKey(key));
    popup->StepIt();
    pacer.Pace();
  }
  // The cache is written whole or not at all; the list is complete either way.
  QDir().mkpath(QFileInfo(index).absolutePath());
  if (!WriteLines(index, fileKeys)) {
    ReportError(QString(), QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(index),
                TRUE);
  }
}

jbSuchen::jbSuchen(CSuchfensterBar* pane) : m_pPane(pane) {}

void jbSuchen::Execute() {
  CSuchfensterBar* pane = m_pPane;
  // The QPointer is null once the pane is deleted, so a job that outlives its pane ends before it
  // opens a popup.
  if (!pane) return;
  auto popup = CreateProgressPopup(QStringLiteral("Suche..."));
  CCountDocumentsRequest count;
  // Emptied before the scope is looked at, so old results go even when nothing is selected to
  // search.
  pane->GetResultList()->DeleteAllItems();
  const QString text = pane->GetSearchText().toUpper();
  CSearchRequest search;
  search.SetSearchText(text);
  search.SetSearchKind(pane->GetSearchType());
  // The request holds a bare pointer to the popup, which is declared earlier and so outlives it.
  search.SetPopup(popup.get());
  search.SetResults(pane);
  if (pane->GetSearchType() < 1) search.SetFirstKind(1);

  switch (pane->GetSearchKind()) {
    case 2:
      for (const QString& line : QuickSearchList()) {
        // Both sides are in upper case, so "müller" finds "MÜLLER_Ulm"; an empty text is contained
        // in every key and lists them all.
        if (line.toUpper().contains(text)) pane->AddSearchResult(line, QString(), nullptr);
      }
      break;
    case 0:
      if (CTreeDocument* root = SelectedRootDocument()) {
        // Counting goes first because the popup needs its range before the search starts: three
        // documents give 0 to 3, however many of them match.
        root->SendToRoot(&count);
        popup->SetRange(0, count.GetCount(), 1);
        root->SendToRoot(&search);
      }
      break;
    default:
      // The remaining scopes search from the selected entry and do nothing without one.
      if (g_pShownEntry) RunDocumentPass(*g_pShownEntry, search, *popup);
      break;
  }
}

void StartShellJobs() {
  CJobQueue::Instance().AddJob(new jbIndexDateiLaden);
}
