// The document views' web browser CDocumentBrowser. It is a plain widget
// until the first document is shown: then it opens the engine's module
// (kWebBrowserModuleFile, beside the program or library that holds this
// code, else beside the program; never from another folder) and shows the
// document in the module's browser, which takes its place. Until then,
// and where the module cannot be loaded or the engine cannot run
// (StartFailure says why), it shows its notes itself and nothing else.
// The module is opened once per process, with every symbol bound at once
// and kept to itself, and stays loaded until the process ends. The engine
// needs Qt's shared OpenGL contexts (Qt::AA_ShareOpenGLContexts) asked for
// before the application object: a program linking this library asks for
// them before its main function; where they were not (a library holding a
// view loaded into a program that did not), no document is shown and
// StartFailure says so.
#pragma once

#include "platform/web/web_browser_interface.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QStackedLayout;

// The engine's module as it was opened: its table, or why it could not be
// (German).
struct TWebBrowserModuleLoad {
  const TWebBrowserModule* module = nullptr;
  QString failure;
};

// Opens the module from the first of the folders that holds its file.
TWebBrowserModuleLoad LoadWebBrowserModule(const std::vector<std::string>& folders);

class CDocumentBrowser : public QWidget, public IWebBrowser {
 public:
  explicit CDocumentBrowser(QWidget* parent = nullptr);
  ~CDocumentBrowser() override;

  QWidget* GetWidget() override { return this; }
  void SetLoadFinished(std::function<void(bool ok)> loadFinished) override;
  void SetRefused(std::function<void(const QString& file, const QString& reason)> refused) override;
  // False when the module cannot be loaded or the engine cannot run here
  // (StartFailure says why); nothing is shown then.
  bool Navigate(const QString& file) override;
  void NavigateToNothing(int maxWaitMilliseconds) override;
  QString GetLocationName() const override;
  void ShowNote(const QString& text) override;
  QString GetNote() const override;
  QWebEngineView* GetView() const override;
  // The module's browser (null until the first document).
  IWebBrowser* GetEngineBrowser() const { return m_pEngine; }

  // Why no document can be shown in this process, in German: not the
  // graphical program's main thread, no shared OpenGL contexts, the module
  // missing or not loadable, or the engine unable to run; empty when documents can be shown. The
  // first call on the main thread opens the module.
  static QString StartFailure();

 private:
  bool EnsureEngine();

  QStackedLayout* m_pStack = nullptr;
  QLabel* m_pNote = nullptr;
  IWebBrowser* m_pEngine = nullptr;
  std::function<void(bool)> m_loadFinished;
  std::function<void(const QString&, const QString&)> m_refused;
};
