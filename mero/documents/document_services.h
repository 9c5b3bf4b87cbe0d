// What the documents need of the layers above them: for the passes the
// calendar pane's rows, the raster view
// control's content score of a page and the conversion library's page
// area; for the commands the document view pane (let go of the file it
// shows, print it, clear its browser), the conversion library, the
// new-name dialog and the rescan target of the scan intake, the e-mail
// dialog and the sending of a mail, and opening a file with the desktop's
// program. One small interface (IDocumentServices) whose stand-in does
// nothing visible, except that it opens files through the one process API
// and hands mails to the desktop's mail program. The document that holds
// the entries holds their services (IDocumentServicesHolder: the project
// document, with the folders' own until its frame gives it the panes'),
// and each entry reaches them through its document (tests hand their
// documents fakes).
#pragma once

#include "platform/win/win_types.h"

#include <QString>
#include <QStringList>

class COleDateTime;
class CTreeEntry;
class IDocumentViewHost;
class ImageLibraryLoader;

// One mail: the recipient, the sender's name, subject, text and the files
// it carries.
struct CMailMessage {
  QString to;
  QString originator;
  QString subject;
  QString text;
  QStringList attachments;
};

class IDocumentServices {
 public:
  virtual ~IDocumentServices();
  // A row of the calendar pane for the day: time text, type text, the
  // entry and the row kind.
  virtual void AddCalendarEntry(const COleDateTime& /*date*/, const QString& /*time*/,
                                const QString& /*type*/, CTreeEntry* /*entry*/, int /*kind*/) {}
  // Takes the entry's calendar rows out, before a changed entry writes its
  // rows anew.
  virtual void RemoveCalendarEntries(CTreeEntry* /*entry*/) {}
  // A line of the messages pane: its kind, the message and the entry it is
  // about (may be null).
  virtual void AddMessageLine(const QString& /*kind*/, const QString& /*message*/,
                              CTreeEntry* /*entry*/) {}
  // The raster view control's content measure of a page file: the low 16
  // bits hold the score (0 to 100, low for empty pages); -1 when the file
  // cannot be read as a raster.
  virtual long ContentScore(const QString& /*path*/) { return -1; }
  // The blank-page search's rule on such a score: a page below 10 is blank
  // (a page that cannot be scored never is).
  static bool IsBlankScore(long score) { return (static_cast<unsigned>(score) & 0xFFFFu) < 10; }
  // The page area in square metres (the conversion library's
  // ZEVRasterSizeQM, asked of the loaded library); 0 when unknown or when
  // no library is loaded.
  virtual double RasterSizeQM(const QString& path, int minimum, int defaultResolution);

  // --- The document view pane --------------------------------------------------
  // The pane lets go of the document it shows (its file may change then).
  virtual void ReleaseShownDocument() {}
  // The pane's web browser shows nothing, so that it lets go of a file.
  virtual void ClearBrowser() {}
  // The raster view prints what it shows.
  virtual void PrintShownDocument() {}

  // What showing a document does in the panes and the capture state
  // (document_selection.h); null: showing one shows nothing.
  virtual IDocumentViewHost* GetViewHost() { return nullptr; }

  // --- The conversion library ---------------------------------------------------
  // The loaded library, or null while none is loaded (the stand-in: the
  // one SetDocumentImageLibrary gave).
  virtual const ImageLibraryLoader* GetImageLibrary() const;

  // --- The folders and the scan intake --------------------------------------------
  // The new-name dialog with the proposed name: TRUE on "Ok" with the name
  // typed, FALSE when it was cancelled (the stand-in has no dialog).
  virtual BOOL AskNewName(QString& /*name*/) { return FALSE; }
  // The next scanned page replaces this file.
  virtual void SetRescanTarget(const QString& /*path*/) {}

  // --- Mail -------------------------------------------------------------------------
  // The e-mail dialog on the message: TRUE when it is to be sent. The
  // stand-in asks nothing: the mail program's own window asks for the rest.
  virtual BOOL EditMail(CMailMessage& message);
  // Hands the message to the mail program and answers when its attachments
  // are no longer read; FALSE (with the reason in *error) when it cannot.
  // The stand-in starts "xdg-email" with the message and waits for it.
  virtual BOOL SendMail(const CMailMessage& message, QString* error);

  // --- Files ------------------------------------------------------------------------
  // Opens the file with the desktop's program, without waiting; FALSE when
  // no program could be started for it.
  virtual BOOL OpenFile(const QString& path);
};

// The conversion library that the main frame loaded is set with
// SetDocumentImageLibrary (document_icon.h); the page cache and the
// commands share it.

// A document that holds the services its entries reach (the project
// document).
class IDocumentServicesHolder {
 public:
  virtual ~IDocumentServicesHolder();
  virtual IDocumentServices& GetDocumentServices() const = 0;
};

// The services of the document the entry lies in; the stand-in, which
// shows nothing, for an entry outside such a document (and for null).
IDocumentServices& DocumentServicesOf(const CTreeEntry* entry);

// The argument vector of "xdg-email" for the message: subject, body, one
// "--attach" per file, then the recipients (the plain mail addresses of
// the recipient text).
QStringList MailProgramArguments(const CMailMessage& message);
