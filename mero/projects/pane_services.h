// The panes as the top of the project tree reaches them (calendar,
// templates, folder list, caption bar): a small interface whose stand-in does nothing
// visible; the shell hands each project document its frame's panes, and the
// entries reach them through their document. The refresh job
// "jbAktualisieren" fills them again.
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

// A document that holds the panes of the frame showing it (the project
// document); its entries reach them through it.
class IPanesHolder {
 public:
  virtual ~IPanesHolder();
  virtual IPaneServices& GetPanes() const = 0;
};

// The panes of the document the entry lies in; the stand-in, which does
// nothing, for an entry outside such a document or one without panes.
IPaneServices& PaneServicesOf(const CTreeEntry* entry);

// "jbAktualisieren" (0 ms, dropped on flush): queued when a project is
// created or opened; on the next timer tick it refills the calendar's day
// rows, refreshes the calendar and refills the templates list of the panes
// it was queued for (not owned; they outlive the queue's jobs).
class jbAktualisieren : public CJob {
 public:
  explicit jbAktualisieren(IPaneServices& panes) : m_panes(panes) {}
  void Execute() override;
  QString GetName() const override { return QStringLiteral("jbAktualisieren"); }
  DWORD GetDelay() const override { return 0; }

 private:
  IPaneServices& m_panes;
};
