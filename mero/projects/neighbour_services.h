// What the top of the project tree needs of subsystems that are not part
// of this folder: the panes (calendar, templates, folder list), the scan
// state of the capture commands, the reports and the refresh job of the
// shell. Each is a small interface with a stand-in that does nothing
// visible; the subsystems that own them install the real ones at start-up.
#pragma once

#include "mero/framework/job.h"
#include "mero/framework/request.h"
#include "platform/win/win_types.h"

#include <QString>

class CTreeEntry;

// --- Panes ------------------------------------------------------------------

// The panes as the project entries and the project document reach them.
class IPaneServices {
 public:
  virtual ~IPaneServices();
  // Rebuilds the calendar pane's day rows.
  virtual void FillCalendarDays() {}
  // Asks the selected entry's project for its calendar rows again.
  virtual void RefreshCalendar() {}
  // Fills the templates list again when the templates pane is shown.
  virtual void RefillTemplates() {}
  // Appends a row to the folder list pane and binds the entry to it.
  virtual void AddFolderListRow(const QString& /*first*/, const QString& /*second*/,
                                CTreeEntry* /*entry*/) {}
};

// The installed panes (not owned); null puts the stand-in back, which
// does nothing.
void SetPaneServices(IPaneServices* services);
IPaneServices& GetPaneServices();

// Shorthand for the folder list pane's row.
void AddFolderListRow(const QString& first, const QString& second, CTreeEntry* entry);

// --- Scan state of the capture commands --------------------------------------

// Set by "&Nächster Dokumentenscan"; read when a folder names a new page;
// showing a directory's or a folder's form page clears all three.
extern BOOL g_bMultiPageScan;
extern CTreeEntry* g_pMultiPageFirstDocument;
extern int g_nMultiPageCount;
void ClearMultiPageScanState();

// --- Shell job ---------------------------------------------------------------

// "jbAktualisieren" (0 ms, dropped on flush): queued when a project is
// created or opened; on the next timer tick it refills the calendar's day
// rows, refreshes the calendar and refills the templates list.
class jbAktualisieren : public CJob {
 public:
  void Execute() override;
  QString GetName() const override { return QStringLiteral("jbAktualisieren"); }
  DWORD GetDelay() const override { return 0; }
};

// --- Reports -------------------------------------------------------------------

// What the project writes into a report: bold and plain text entries with
// three layout numbers. The report classes implement it.
class IBericht {
 public:
  virtual ~IBericht();
  virtual void AddFetttext(const QString& text, int a, int b, int c) = 0;
  virtual void AddText(const QString& text, int a, int b, int c) = 0;
};

// Sent up by a report preview: the project writes its statistics into the
// target report and answers TRUE.
class CFillReportRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CFillReportRequest)

 public:
  IBericht* GetReport() const { return m_pReport; }
  void SetReport(IBericht* report) { m_pReport = report; }
  QString GetTitle() const { return m_strTitle; }
  void SetTitle(const QString& title) { m_strTitle = title; }

 private:
  IBericht* m_pReport = nullptr;
  QString m_strTitle;
};
