// The document-view pane CDokumentenansichtBar: it shows the document at
// hand, a raster page in the raster view control (CPixmiractrl), the pages
// of a PDF file that the raster engine reads (image-only PDF) as rasters
// too, and any other document in its embedded web browser CShowDocument
// (HTML, text, PDF in the browser's PDF viewer, pictures). A document the
// browser has no view for, and every document while the browser cannot
// start here (the reason is reported once), goes to the desktop's program;
// a hand-over that fails is reported and shown so. Its name and page
// position go to the main frame's caption bar. The pane keeps the shown
// file and page, the page count and the pending file that the deferred job
// "jbNeueZeichnungAnzeigen" has it open (command 1025). Releasing the
// document navigates the browser to nothing, so that the file can be
// renamed, moved or deleted at once. What it needs of the program above
// (caption bar, page counts, scripts, the desktop's program) comes through
// IDocumentViewPaneHost.
#pragma once

#include "mero/framework/job.h"
#include "mero/panes/raster_view_control.h"
#include "platform/web/document_browser.h"
#include "platform/win/win_types.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The program's side of the pane; the stand-in does nothing visible, counts
// one page per file and opens files with the desktop's program.
class IDocumentViewPaneHost {
 public:
  virtual ~IDocumentViewPaneHost();
  // The caption bar's text, redrawn at once.
  virtual void SetCaptionText(const QString& /*text*/) {}
  // The number of images of a raster file (the conversion library's).
  virtual int GetImageCount(const QString& /*path*/) { return 1; }
  // Runs a command script file.
  virtual void RunScriptFile(const QString& /*path*/) {}
  // Opens the file with the desktop's program, without waiting. When the
  // hand-over fails, failed is called with the German reason: at once when
  // no opener can be started, later when the opener ends with an error
  // (the stand-in watches xdg-open's end); never when it succeeds.
  virtual void OpenWithDesktop(const QString& path, std::function<void(const QString&)> failed);
  // Waits the time while the event loop runs on.
  virtual void Wait(DWORD milliseconds);
};

// The pane's web browser; where it cannot show a document, its note names
// the document and what became of it.
class CShowDocument : public CDocumentBrowser {
 public:
  explicit CShowDocument(QWidget* parent = nullptr);
  // Shows the file in the browser; false when the browser cannot start.
  bool ShowFile(const QString& path);
  // The note of a document handed to the desktop's program (opened) or
  // one that cannot be shown; the browser shows nothing then.
  void ShowHandedOver(const QString& path, bool opened);
  // The document the note is about (empty: none).
  QString GetHandedOver() const { return m_strHandedOver; }

 private:
  QString m_strHandedOver;
};

class CDokumentenansichtBar : public QWidget {
 public:
  // The pane's command that opens the pending file.
  static constexpr unsigned kShowPendingFile = 1025;
  static constexpr int kControlId = 100;
  // How long the registration of the control file may take before the
  // pane gives up on it.
  static constexpr DWORD kRegistrationWait = 20000;
  // How long a release waits at most for the browser to show nothing.
  static constexpr int kReleaseWait = 800;

  explicit CDokumentenansichtBar(QWidget* parent = nullptr);
  ~CDokumentenansichtBar() override;

  // Creates the control; when that fails and the control's library lies
  // in the program folder, registers it with the folder's "regsvr32" and
  // tries once more. A second failure is told with the message box and
  // answers FALSE: the pane is not to be shown then. A control registered from another folder is
  // first tried by its registration run in a child process; when it does not load there (or here),
  // the program folder's control is registered and used, and the error report says why.
  BOOL Create(const QString& programFolder);
  // The report of a registered control that gave way to the program
  // folder's.
  static QString ForeignControlMessage(const QString& registered, const QString& own);
  // The pane's program side (not owned; null: the stand-in).
  void SetHost(IDocumentViewPaneHost* host) { m_pHost = host; }
  IDocumentViewPaneHost& Host() const;

  // Shows the file at the image index (0-based). A file whose extension
  // the quick-view list does not name is not shown, and nothing else is
  // shown in its place: the view is cleared.
  void OpenFile(const QString& path, int page);
  // "Das Dokument ... konnte nicht angezeigt werden." (the report of a
  // failed hand-over to the desktop).
  static QString HandOverFailedMessage(const QString& path);
  // "Die Datei ... ist nicht da: ..." (the report of a document whose file
  // is missing; the view stays empty and the file counts as not shown).
  static QString MissingFileMessage(const QString& path);
  // "Die eingebettete Web-Anzeige kann nicht starten ..." (the report of a
  // browser that cannot start, given once).
  static QString BrowserMissingMessage();
  // Lets go of the file the browser shows (it navigates to nothing and the
  // pane waits until it shows nothing, at most kReleaseWait) and forgets
  // the shown file.
  void ReleaseDocument();
  // Shows nothing any more: the file is let go, the control shows its
  // empty page, the browser nothing and the caption bar no name.
  void ClearView();
  // Command 1025 and every other command: all are consumed.
  bool OnCommand(unsigned id);
  // The page commands: the shown file at the shown page minus or plus one,
  // then "OnRaster.scr" of the script folder when it exists. There is no
  // page after the last one.
  void ShowPreviousPage();
  void ShowNextPage();
  bool CanShowPreviousPage() const;
  bool CanShowNextPage() const;

  CPixmiractrl& GetControl() { return m_control; }
  CShowDocument* GetBrowser() const { return m_pBrowser; }
  QString GetShownFile() const { return m_strShownFile; }
  int GetShownPage() const { return m_nShownPage; }
  int GetPageCount() const { return m_nPageCount; }
  QString GetPendingFile() const { return m_strPendingFile; }
  void SetPendingFile(const QString& path) { m_strPendingFile = path; }
  // Why the control is missing (empty while it is there).
  QString GetFailureText() const { return m_strFailure; }

  // "Unable to load Pixmiractrl. ..." (the message of a control that
  // cannot be loaded).
  static QString MissingControlMessage();
  // Whether a file's upper-case extension is one the raster view shows.
  static bool IsRasterExtension(const QString& upperExtension);
  // Runs the program folder's "regsvr32" on the library (an argument
  // vector, no shell), waiting at most the time; true when it ended with 0.
  static bool RegisterControlLibrary(const QString& registrar, const QString& library,
                                     const QString& folder, DWORD wait = kRegistrationWait);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RunRasterScript();
  void LayOut();
  // ClearView, with the control's empty page in front.
  void ShowNothing();
  // The page of a PDF file into the control; true when the engine read it
  // as an image (a first page that draws no image is no raster to show).
  bool LoadPdfPage(const QString& file, int page);
  // The document in the browser, or with the desktop's program when the
  // browser cannot start.
  void ShowInBrowser(const QString& file);
  void HandToDesktop(const QString& file);

  CPixmiractrl m_control;
  CShowDocument* m_pBrowser = nullptr;
  IDocumentViewPaneHost* m_pHost = nullptr;
  QString m_strShownFile;
  // The caption bar's text of the shown page.
  QString m_strShownCaption;
  int m_nShownPage = 0;
  QString m_strPendingFile;
  int m_nPageCount = 0;
  QString m_strFailure;
  bool m_bBrowserFailureTold = false;
};

// "jbNeueZeichnungAnzeigen" (0 ms, dropped on flush): has the pane open its
// pending file.
class jbNeueZeichnungAnzeigen : public CJob {
 public:
  explicit jbNeueZeichnungAnzeigen(CDokumentenansichtBar* pane);
  void Execute() override;
  QString GetName() const override { return QStringLiteral("jbNeueZeichnungAnzeigen"); }
  DWORD GetDelay() const override { return 0; }

 private:
  QPointer<CDokumentenansichtBar> m_pPane;
};

// The program's document-view pane (null while there is none).
CDokumentenansichtBar* GetDocumentViewPane();
void SetDocumentViewPane(CDokumentenansichtBar* pane);
// Writes the pending file of the program's pane and queues the job that
// shows it.
void ShowInDocumentView(const QString& path);
