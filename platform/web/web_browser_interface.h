// The embedded web browser as its owners hold it. The browser over Qt
// WebEngine (CWebBrowser2) lives in a module of its own beside the program
// or library that shows documents (kWebBrowserModuleFile); the document
// views hold a CDocumentBrowser, which opens that module the first time a
// document is shown. A program that shows no document therefore never
// loads the engine, and no program links it. This header names nothing of
// the engine itself: the engine's view is only declared.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <functional>

class QWidget;
class QWebEngineView;

class IWebBrowser {
 public:
  virtual ~IWebBrowser() = default;
  // The widget that shows the pages.
  virtual QWidget* GetWidget() = 0;
  // Called when the load of a file has ended (true: it is shown).
  virtual void SetLoadFinished(std::function<void(bool ok)> loadFinished) = 0;
  // Called with the file and the German reason when the browser cannot
  // show a file it took.
  virtual void SetRefused(
      std::function<void(const QString& file, const QString& reason)> refused) = 0;
  // Shows the local file; an empty name navigates to nothing. False when
  // the browser cannot run here; it then shows nothing.
  virtual bool Navigate(const QString& file) = 0;
  // Navigates to nothing and, when a file was shown, waits until the empty
  // page is there while the event loop runs on, at most the time.
  virtual void NavigateToNothing(int maxWaitMilliseconds) = 0;
  // The file shown or being loaded (empty: nothing).
  virtual QString GetLocationName() const = 0;
  // Shows a text in place of a page, or no note for an empty text.
  virtual void ShowNote(const QString& text) = 0;
  virtual QString GetNote() const = 0;
  // The engine's view (null until the first file).
  virtual QWebEngineView* GetView() const = 0;
};

// The table the module's one entry gives: the version of this table, why
// the engine cannot run in the process (German; empty when it can) and a
// new browser as a child of the parent widget.
struct TWebBrowserModule {
  int version;
  QString (*StartFailure)();
  IWebBrowser* (*Create)(QWidget* parent);
};

inline constexpr int kWebBrowserModuleVersion = 1;
// The module's file, beside the program or library that shows documents.
inline constexpr char kWebBrowserModuleFile[] = "libplatform_web_engine.so";
// The module's entry (extern "C"), returning its table.
inline constexpr char kWebBrowserModuleEntry[] = "MeroWebBrowserModule";
using TWebBrowserModuleEntry = const TWebBrowserModule* (*)();

// Why no browser can run on the calling thread: only the graphical
// program's main thread runs one (German; empty there).
inline QString WebBrowserThreadFailure() {
  const QCoreApplication* application = QCoreApplication::instance();
  if (!application || !application->inherits("QGuiApplication") ||
      QThread::currentThread() != application->thread())
    return QStringLiteral("Die eingebettete Web-Anzeige läuft nur in der grafischen Oberfläche.");
  return QString();
}
