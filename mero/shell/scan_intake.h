// The intake of scanned pages and the main frame's scanner session.
//
// CScanIntake takes each page the scanner hands over (a packed DIB in
// global memory, which stays the session's): it shows it in the raster
// view, names its file (the rescan target, or the folder that takes new
// scans), drops empty pages when asked (on the grey path as on the direct
// one, by the one rule of page_content.h), processes grey pages (brightness,
// black and white) and writes the file through the conversion library,
// with the compression that suits the file's extension. A page is written
// to a temporary file beside its target and renamed over it once complete;
// only then does the folder file its document. A failure is reported and
// leaves no document behind.
//
// CScanSession is the main frame's scanner session (ITwainSession of
// viewer_bindings.h) over CTwainSession: the capture commands choose a
// source by name, scan and rescan through it, and each page goes to the
// intake. CreateTwainSession (viewer_bindings.h) makes it for the frame.
//
// IScanViewer is what the intake needs of the raster view control and the
// document-view pane; the stand-in forwards to the control of
// GetRasterViewControl() and keeps the pane's file names itself. The
// running program's session shows the pages in the document-view pane
// through its control wrapper (CZevActiveFormX), and the pane keeps the
// shown file.
#pragma once

#include "mero/services/twain_session.h"
#include "mero/shell/viewer_bindings.h"
#include "platform/win/win_types.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CTreeEntry;
class GreyImageProcessor;
class ImageLibraryLoader;

class IScanViewer {
 public:
  virtual ~IScanViewer();
  // The control's members (the access string is passed where needed).
  virtual void LoadHDIB(HGLOBAL dib);
  virtual void LoadRaster(const QString& file, int image);
  virtual void ZoomTotal();
  virtual void Redraw();
  virtual QString GetHDIBString(HGLOBAL dib);
  // The content measure of a page file; -1 when it cannot be had.
  virtual long SemantischerWert(const QString& file);
  // The document-view pane's shown and pending file names.
  virtual QString GetShownFile() const { return m_shownFile; }
  virtual void SetShownFile(const QString& path) { m_shownFile = path; }
  virtual void SetPendingFile(const QString& path) { m_pendingFile = path; }
  QString GetPendingFile() const { return m_pendingFile; }

 private:
  QString m_shownFile;
  QString m_pendingFile;
};

// The file extension's save format: 0 JPEG, 1 TIFF, 2 PDF, -1 any other.
int GetSaveFormatOfFile(const QString& path);
// The compression text for a page of that bit depth written to the file:
// the save options of the page's kind (1 or 2 bits, 8 bits, colour) for
// the format the file's extension names.
QString GetCompressionForFile(const QString& path, int bitDepth);
// What the folder a page goes to tells about it (ProbePageFolder): its
// free space, whether its file system is mounted read-only and whether
// this user may create files in it.
struct CPageFolderState {
  bool known = false;  // false: the folder could not be asked
  qint64 freeBytes = 0;
  bool readOnly = false;
  bool writable = true;
};
CPageFolderState ProbePageFolder(const QString& folder);
// Why a page of about pageBytes could not be written into the folder, in
// German: the disk is full, it is mounted read-only, the folder is not
// writable, or (when the folder tells nothing) the conversion library's
// code. libraryResult is the library's status (0: nothing was written).
QString PageWriteFailureCause(const QString& folder, int libraryResult, qint64 pageBytes,
                              const CPageFolderState& state);

// The code text of a page as the folders take it: "1FB" and "IFB" become
// "Faltblatt "; a text with neither "Faltblatt" nor "MAGE" is empty.
QString CleanPageCodeText(const QString& text);

// One grey page on its way to its file: a private copy of the page and the
// target name.
class CScanPage {
 public:
  CScanPage();
  ~CScanPage();
  GreyImageProcessor& GetImage() { return *m_image; }
  QString GetFileName() const { return m_fileName; }
  void SetFileName(const QString& name) { m_fileName = name; }

 private:
  std::unique_ptr<GreyImageProcessor> m_image;
  QString m_fileName;
};

class CScanIntake {
 public:
  // Neither is owned; a null viewer is the stand-in, a null library
  // writes nothing (each page is then reported).
  CScanIntake(const ImageLibraryLoader* library, IScanViewer* viewer = nullptr);
  ~CScanIntake();
  CScanIntake(const CScanIntake&) = delete;
  CScanIntake& operator=(const CScanIntake&) = delete;
  void SetLibrary(const ImageLibraryLoader* library) { m_pLibrary = library; }
  void SetViewer(IScanViewer* viewer) { m_pViewer = viewer ? viewer : &m_standIn; }

  void ProcessScannedImage(HGLOBAL dib);
  // A scan begins: its pages are counted from 1 (the messages name a
  // dropped page by its number).
  void BeginScan() { m_nPage = 0; }

  // The entry new scans are named from: the entry whose form page is
  // shown, unless one is set (null returns to it).
  void SetStartEntry(CTreeEntry* entry) { m_pStartEntry = entry; }
  // The next page replaces the file instead of being named as a new
  // document (empty: none does); the page taken clears it.
  void SetRescanTarget(const QString& path) { m_strRescanTarget = path; }
  const QString& GetRescanTarget() const { return m_strRescanTarget; }
  IScanViewer& Viewer() { return *m_pViewer; }

  // Writes the page to the file through a temporary file beside it; a
  // multi-page TIFF target keeps its pages and gets the page added. FALSE
  // (reported) when it cannot be written.
  BOOL WritePageFile(const QString& path, const QString& compression, HGLOBAL dib);

 private:
  void GreyPath(HGLOBAL dib);
  void DirectPath(HGLOBAL dib, int bitDepth);
  BOOL WriteGreyPage(CScanPage& page, const QString& path);
  // The page's content score (CPageContent, page_content.h).
  long ScorePage(HGLOBAL dib);
  // With "Leere Seiten nicht speichern" on, an empty page of a new
  // document is dropped: the previous file is shown again and the
  // messages pane says so. True when the page was dropped.
  bool DropEmptyPage(HGLOBAL dib, const QString& previous);
  CTreeEntry* StartEntry() const;
  // Names the file through the folders; the writer runs before the
  // document is filed. The path, or empty (reported) when none.
  QString NameAndWrite(int bitDepth, const QString& pageText,
                       std::function<BOOL(const QString&)> writer);

  const ImageLibraryLoader* m_pLibrary;
  IScanViewer m_standIn;
  IScanViewer* m_pViewer;
  CTreeEntry* m_pStartEntry = nullptr;
  QString m_strRescanTarget;
  int m_nPage = 0;
};

// The main frame's scanner session.
class CScanSession : public ITwainSession {
 public:
  CScanSession();
  ~CScanSession() override;

  // --- ITwainSession ---
  void Init(QWidget* frame) override;
  bool IsDriverLoaded() const override;
  // Lists the sources (the folder source and the SANE devices) for the
  // user to choose one; false when cancelled or there is none ("Es ist
  // kein Scanner angeschlossen.").
  bool SelectSource() override;
  // Scans count pages (-1: all the source has) into the intake; a source
  // that cannot be opened is told ("Es ist kein Scanner angeschlossen."
  // when there is none).
  bool Acquire(int count) override;
  void Release() override;

  // --- The capture menu ---
  // The sources by product name: the folder source first, then the SANE
  // devices (asking for them probes the machine).
  QStringList GetSourceNames();
  // A source chosen is kept in the key store ("Settings", "Scanner") and
  // chosen again for the first scan of a later run.
  bool SelectSourceByName(const QString& name);
  QString GetSourceName() const;
  static QString StoredSourceName();
  // The next page replaces the file (the intake's rescan target).
  void SetRescanTarget(const QString& path) override;

  CTwainSession& Twain();
  CScanIntake& Intake();
  // Replaces the intake's library (the frame's by default) and viewer.
  void SetIntake(const ImageLibraryLoader* library, IScanViewer* viewer);

 private:
  class CSession;
  std::unique_ptr<CSession> m_pSession;
  QPointer<QWidget> m_pWindow;
};
