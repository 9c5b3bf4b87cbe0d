// The panes as the top of the project tree reaches them (calendar,
// templates, folder list, caption bar): a small interface whose stand-in does nothing
// visible until the panes install their own at start-up, and the refresh
// job "jbAktualisieren" that fills them again.
#pragma once

#include "mero/framework/job.h"
#include "platform/win/win_types.h"

#include <QString>

class CTreeEntry;

// The panes as the project entries and the project document reach them.
class IPaneServices {
 public:
  virtual ~IPaneServices();
  // Rebuilds the calendar pane's day rows.
  virtual void FillCalendarDays() {}
  // Asks the selected entry's project for its calendar rows again.
  virtual void RefreshCalendar() {}
  // Whether the calendar pane is shown (entries read from disk then add
  // their rows at once).
  virtual bool IsCalendarShown() const { return false; }
  // Fills the templates list again when the templates pane is shown.
  virtual void RefillTemplates() {}
  // Appends a row to the folder list pane and binds the entry to it.
  virtual void AddFolderListRow(const QString& /*first*/, const QString& /*second*/,
                                CTreeEntry* /*entry*/) {}
  // Shows the text in the main window's caption bar (the scans of the
  // disk tell there what they are doing).
  virtual void ShowCaptionText(const QString& /*text*/) {}
};

// The installed panes (not owned); null puts the stand-in back, which
// does nothing.
void SetPaneServices(IPaneServices* services);
IPaneServices& GetPaneServices();

// Shorthand for the folder list pane's row and the caption bar.
void AddFolderListRow(const QString& first, const QString& second, CTreeEntry* entry);
void ShowCaptionText(const QString& text);

// "jbAktualisieren" (0 ms, dropped on flush): queued when a project is
// created or opened; on the next timer tick it refills the calendar's day
// rows, refreshes the calendar and refills the templates list.
class jbAktualisieren : public CJob {
 public:
  void Execute() override;
  QString GetName() const override { return QStringLiteral("jbAktualisieren"); }
  DWORD GetDelay() const override { return 0; }
};
