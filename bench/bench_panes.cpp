// The list panes against a bare Qt model. The calendar: filling the
// appointments pane (its 740 days with week rows and holidays, then the
// calendar request through a project of 10,000 follow-ups, CWiedervorlage
// as the program has them, each adding its row below its day, newest
// first, with caption, type and path) against the same rows put into a
// QStandardItemModel shown by a QTreeView, inserted at the same places (day
// rows appended, each follow-up's row directly below its day row), and
// against the same rows appended to the model in their final order, the
// cheapest way a bare model holds them. The rows of the bare model are the
// ones the follow-ups answered, recorded once before the timing. The views
// are shown offscreen and painted once at the end.
// The directory tree: the directory tree pane's tree filling a folder of
// 10,000 files (read from the disk, sorted, one item each) against the
// same folder read with QDir and put into a QStandardItemModel shown by a
// QTreeView.
// Prints the medians of several runs and the ratio ours / theirs.
#include "bench/bench_load.h"
#include "mero/documents/document_services.h"
#include "mero/framework/pane_requests.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/indexing/follow_up.h"
#include "mero/panes/appointments_pane.h"
#include "mero/panes/directory_tree_pane.h"
#include "mero/panes/pane_fill.h"
#include "mero/projects/folder_document_services.h"
#include "mero/services/date_utils.h"
#include "mero/services/holidays.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kFollowUps = 10000;
constexpr int kRuns = 7;

qint64 JulianDay(const COleDateTime& date) {
  return QDate(date.GetYear(), date.GetMonth(), date.GetDay()).toJulianDay();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// --- The calendar ----------------------------------------------------------------

// One calendar row as a follow-up answered it.
struct FollowUpRow {
  int dayIndex;  // the day's place among the 740 days
  QString time;
  QString kind;
  QString caption;
  int type;
};

// The follow-ups: spread over the window, done on their day in the past,
// due on their day from today on, and a tenth of them overdue on today's
// row (a day with a big batch).
std::vector<std::unique_ptr<CWiedervorlage>> MakeFollowUps(const COleDateTime& now) {
  CWiedervorlage::Info();
  const COleDateTime today = TruncatedDate(now);
  std::vector<std::unique_ptr<CWiedervorlage>> followUps;
  unsigned seed = 12345;
  for (int i = 0; i < kFollowUps; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int offset = static_cast<int>((seed >> 8) % 739) - 498;
    auto followUp = std::make_unique<CWiedervorlage>();
    followUp->SetBezeichnung(QStringLiteral("Wiedervorlage %1").arg(i + 1));
    if (i % 2) followUp->SetZeit(QStringLiteral("09:30"));
    if (i % 10 == 0) {
      followUp->SetDatum(today - static_cast<double>(1 + i % 7));
    } else if (offset < 0) {
      followUp->SetDatum(today + static_cast<double>(offset - 7));
      followUp->SetErledigt(TRUE);
      followUp->SetDatumErledigt(today + static_cast<double>(offset));
    } else {
      followUp->SetDatum(today + static_cast<double>(std::max(offset, 1)));
    }
    followUps.push_back(std::move(followUp));
  }
  return followUps;
}

class Root : public CTreeEntry {
 public:
  BOOL HandleRequest(CTreeRequest* request) override {
    for (auto& child : children) child->HandleRequest(request);
    return TRUE;
  }
  std::vector<std::unique_ptr<CWiedervorlage>> children;
};

class Project : public CTreeDocument, public IDocumentServicesHolder {
 public:
  Project() { root.SetDocument(this); }
  CTreeEntry* GetRootEntry() override { return &root; }
  void SendToRoot(CTreeRequest* request) override { root.HandleRequest(request); }
  IDocumentServices& GetDocumentServices() const override {
    return services ? *services : DocumentServicesOf(nullptr);
  }
  Root root;
  IDocumentServices* services = nullptr;
};

// The rows the follow-ups answer, in the order they answer.
class RowRecorder : public IDocumentServices {
 public:
  explicit RowRecorder(const COleDateTime& now) : m_firstDay(JulianDay(now) - 499) {}
  void AddCalendarEntry(const COleDateTime& date, const QString& time, const QString& kind,
                        CTreeEntry* entry, int type) override {
    rows.push_back(
        {static_cast<int>(JulianDay(date) - m_firstDay), time, kind, entry->GetCaption(), type});
  }
  std::vector<FollowUpRow> rows;

 private:
  qint64 m_firstDay;
};

std::vector<FollowUpRow> RecordRows(Project& project, const COleDateTime& now) {
  RowRecorder recorder(now);
  project.services = &recorder;
  CKalenderRequest request;
  project.SendToRoot(&request);
  project.services = nullptr;
  return std::move(recorder.rows);
}

double OursOnce(CKalenderBar& pane, Project& project) {
  // Both start from an empty list: the rows of the run before go first.
  pane.GetTerminList()->DeleteAllItems();
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  FillCalendarDays();
  g_pShownEntry = &project.root;
  RefreshCalendar();
  g_pShownEntry = nullptr;
  QCoreApplication::processEvents();
  return timer.nsecsElapsed() / 1e9;
}

// The names of last, this and next year's holidays into the "Bezeichung"
// cells of their day rows (dayRow: the model's row of each day), a later
// holiday of a date over an earlier one.
void WriteHolidays(QStandardItemModel& model, const std::vector<int>& dayRow,
                   const COleDateTime& now) {
  for (int year = now.GetYear() - 1; year <= now.GetYear() + 1; ++year) {
    CFeiertage holidays;
    holidays.SetYear(year);
    for (const CFeiertage::Holiday& holiday : holidays.GetHolidays()) {
      const qint64 index = JulianDay(holiday.date) - JulianDay(now - 499.0);
      if (index < 0 || index >= static_cast<qint64>(dayRow.size())) continue;
      model.item(dayRow[static_cast<size_t>(index)], 3)
          ->setText(CFeiertage::GetHolidayName(holiday.nameId));
    }
  }
}

// The same rows in a bare model: day and week rows appended, each
// follow-up inserted below its day row (found through a Fenwick tree of
// the rows already below each day).
double TheirsOnce(QStandardItemModel& model, const std::vector<FollowUpRow>& rows,
                  const COleDateTime& now) {
  QElapsedTimer timer;
  timer.start();
  const int days = 740;
  std::vector<int> dayRow(days);
  COleDateTime day = now - 500.0;
  auto cell = [](const QString& text) { return new QStandardItem(text); };
  for (int i = 0; i < days; ++i) {
    day = day + 1.0;
    if (day.GetDayOfWeek() == 2) {
      model.appendRow(
          {cell(QString()), cell(QStringLiteral("KW ") + FormatZeroPadded(GetWeekOfYear(day), 2)),
           cell(QString()), cell(QString()), cell(QString()), cell(QString()), cell(QString())});
    }
    dayRow[i] = model.rowCount();
    model.appendRow({cell(GetWeekdayName(day)), cell(FormatDate(day)), cell(QString()),
                     cell(QString()), cell(QString()), cell(QString()), cell(QString())});
  }
  WriteHolidays(model, dayRow, now);
  std::vector<int> fenwick(days + 1, 0);
  auto below = [&](int i) {  // rows inserted below days before i
    int sum = 0;
    for (int k = i; k > 0; k -= k & -k) sum += fenwick[k];
    return sum;
  };
  for (const FollowUpRow& row : rows) {
    const int index = row.dayIndex;
    const int at = dayRow[index] + below(index) + 1;
    model.insertRow(at, {cell(QString()), cell(QString()), cell(row.time), cell(row.kind),
                         cell(row.caption), cell(CalendarTypeText(row.type)), cell(QString())});
    for (int k = index + 1; k <= days; k += k & -k) ++fenwick[k];
  }
  QCoreApplication::processEvents();
  return timer.nsecsElapsed() / 1e9;
}

// The cheapest way a bare model holds the same rows: all of them appended
// in their final order (each day's follow-ups newest first below it).
double TheirsAppendedOnce(QStandardItemModel& model, const std::vector<FollowUpRow>& rows,
                          const COleDateTime& now) {
  QElapsedTimer timer;
  timer.start();
  const int days = 740;
  std::vector<std::vector<int>> byDay(days);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) byDay[rows[i].dayIndex].push_back(i);
  std::vector<int> dayRow(days);
  auto cell = [](const QString& text) { return new QStandardItem(text); };
  COleDateTime day = now - 500.0;
  for (int d = 0; d < days; ++d) {
    day = day + 1.0;
    if (day.GetDayOfWeek() == 2) {
      model.appendRow(
          {cell(QString()), cell(QStringLiteral("KW ") + FormatZeroPadded(GetWeekOfYear(day), 2)),
           cell(QString()), cell(QString()), cell(QString()), cell(QString()), cell(QString())});
    }
    dayRow[d] = model.rowCount();
    model.appendRow({cell(GetWeekdayName(day)), cell(FormatDate(day)), cell(QString()),
                     cell(QString()), cell(QString()), cell(QString()), cell(QString())});
    for (auto it = byDay[d].rbegin(); it != byDay[d].rend(); ++it) {
      const FollowUpRow& row = rows[*it];
      model.appendRow({cell(QString()), cell(QString()), cell(row.time), cell(row.kind),
                       cell(row.caption), cell(CalendarTypeText(row.type)), cell(QString())});
    }
  }
  WriteHolidays(model, dayRow, now);
  QCoreApplication::processEvents();
  return timer.nsecsElapsed() / 1e9;
}

// The first row whose texts differ between the pane and the model; -1
// when they hold the same rows.
int FirstDifference(const CTerminListctrl& list, const QStandardItemModel& model) {
  const int rows = std::max(list.GetItemCount(), model.rowCount());
  for (int r = 0; r < rows; ++r) {
    if (r >= list.GetItemCount() || r >= model.rowCount()) return r;
    for (int c = 0; c < 7; ++c)
      if (list.GetItemText(r, c) != model.item(r, c)->text()) return r;
  }
  return -1;
}

bool BenchCalendar() {
  const COleDateTime now = GetCurrentDateTime();
  Project project;
  project.root.children = MakeFollowUps(now);
  for (auto& followUp : project.root.children) followUp->SetDocument(&project);
  const std::vector<FollowUpRow> rows = RecordRows(project, now);
  // The follow-ups answer the pane's request through the folders' document
  // services, which a project holds.
  CFolderDocumentServices folderServices;
  project.services = &folderServices;

  CKalenderBar pane;
  pane.Create();
  pane.resize(900, 600);
  pane.show();
  QTreeView view;
  view.setRootIsDecorated(false);
  view.setUniformRowHeights(true);
  view.resize(900, 600);
  // Each run of theirs fills a new model; the old one goes outside the
  // timing (a bare model takes long to empty under its view).
  std::unique_ptr<QStandardItemModel> model;
  auto freshModel = [&]() -> QStandardItemModel& {
    auto next = std::make_unique<QStandardItemModel>(0, 7);
    view.setModel(next.get());
    model = std::move(next);
    QCoreApplication::processEvents();
    return *model;
  };
  freshModel();
  view.show();
  QCoreApplication::processEvents();

  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> appended;
  int oursRows = 0;
  for (int run = 0; run < kRuns; ++run) {
    ours.push_back(OursOnce(pane, project));
    oursRows = pane.GetTerminList()->GetItemCount();
    theirs.push_back(TheirsOnce(freshModel(), rows, now));
    appended.push_back(TheirsAppendedOnce(freshModel(), rows, now));
  }
  if (const int row = FirstDifference(*pane.GetTerminList(), *model); row >= 0) {
    std::printf("calendar: the rows differ from row %d (ours %d rows, model %d)\n", row, oursRows,
                model->rowCount());
    for (int c = 0; c < 7; ++c)
      std::printf("  column %d: ours \"%s\", model \"%s\"\n", c,
                  qPrintable(pane.GetTerminList()->GetItemText(row, c)),
                  row < model->rowCount() ? qPrintable(model->item(row, c)->text()) : "");
    return false;
  }
  const double o = Median(ours);
  const double t = Median(theirs);
  std::printf(
      "calendar, %d follow-ups (%d rows): ours %.1f ms, QStandardItemModel %.1f ms, "
      "ratio %.2f (goal <= 1.5)\n",
      kFollowUps, oursRows, o * 1e3, t * 1e3, o / t);
  const double a = Median(appended);
  std::printf(
      "calendar, the same rows appended in their final order: QStandardItemModel %.1f "
      "ms, ratio %.2f\n",
      a * 1e3, o / a);
  pane.GetTerminList()->DeleteAllItems();
  return true;
}

constexpr int kTreeFiles = 10000;

double TreeOursOnce(const QString& folder, int& items) {
  DriveFolderTree tree;
  tree.resize(400, 600);
  tree.show();
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  if (!tree.DisplayTree(folder, true)) return -1;
  tree.WaitForListings(60000);
  QCoreApplication::processEvents();
  const double seconds = timer.nsecsElapsed() / 1e9;
  items = tree.topLevelItemCount() ? tree.topLevelItem(0)->childCount() : 0;
  return seconds;
}

double TreeTheirsOnce(const QString& folder, int& items) {
  QTreeView view;
  QStandardItemModel model;
  view.setModel(&model);
  view.resize(400, 600);
  view.show();
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  auto* top = new QStandardItem(QFileInfo(folder).fileName());
  model.appendRow(top);
  const QStringList names =
      QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) top->appendRow(new QStandardItem(name));
  view.expand(model.index(0, 0));
  QCoreApplication::processEvents();
  const double seconds = timer.nsecsElapsed() / 1e9;
  items = top->rowCount();
  return seconds;
}

bool BenchDirectoryTree() {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Scans"));
  QDir().mkpath(folder);
  for (int i = 0; i < kTreeFiles; ++i) {
    QFile file(folder + QStringLiteral("/Seite%1.TIF").arg(i, 5, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::WriteOnly)) {
      std::printf("directory tree: cannot write the folder\n");
      return false;
    }
  }
  std::vector<double> ours;
  std::vector<double> theirs;
  int oursItems = 0;
  int theirItems = 0;
  for (int run = 0; run < kRuns; ++run) {
    ours.push_back(TreeOursOnce(folder, oursItems));
    theirs.push_back(TreeTheirsOnce(folder, theirItems));
  }
  if (oursItems != theirItems) {
    std::printf("directory tree: item counts differ (ours %d, model %d)\n", oursItems, theirItems);
    return false;
  }
  const double o = Median(ours);
  const double t = Median(theirs);
  std::printf(
      "directory tree, a folder of %d files: ours %.1f ms, QStandardItemModel %.1f ms, "
      "ratio %.2f (goal <= 1.5)\n",
      kTreeFiles, o * 1e3, t * 1e3, o / t);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool calendar = BenchCalendar();
  const bool tree = BenchDirectoryTree();
  return calendar && tree ? 0 : 1;
}
