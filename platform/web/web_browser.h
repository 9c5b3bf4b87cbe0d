// The embedded web browser CWebBrowser2 over Qt WebEngine: it shows a
// local file as the engine shows it (HTML pages, text files, pictures, PDF
// files in the engine's own PDF viewer) and navigates to nothing, which
// lets go of the file it showed. What it shows is an outside document and
// held as one: no script runs, the page reaches no other file and no
// address of the network (WebSockets included; every request but the
// shown file's and the engine's own resources is blocked), it goes to no
// other address than its file and the empty page, opens no window and
// has nothing downloaded; the browser's profile of its own keeps nothing
// on disk. The engine's processes are started the first time a file is
// shown. Where the engine cannot run (its helper program or data missing,
// no graphical session) the browser says why (StartFailure) and takes no
// file; a file that the engine offers as a download in place of its page
// (a kind it has no viewer for) or whose display process ends abnormally
// is told to the owner, who may hand it to the desktop's program. In
// place of a page the browser can show a note. It is the engine's module
// (see web_browser_interface.h): only that module and tests link it.
#pragma once

#include "platform/web/web_browser_interface.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

class CWebBrowser2 : public QWidget, public IWebBrowser {
 public:
  explicit CWebBrowser2(QWidget* parent = nullptr);
  ~CWebBrowser2() override;

  QWidget* GetWidget() override { return this; }
  void SetLoadFinished(std::function<void(bool ok)> loadFinished) override;
  void SetRefused(std::function<void(const QString& file, const QString& reason)> refused) override;

  // False when the engine cannot run here (StartFailure says why).
  bool Navigate(const QString& file) override;
  void NavigateToNothing(int maxWaitMilliseconds) override;
  QString GetLocationName() const override { return m_strLocation; }
  void ShowNote(const QString& text) override;
  QString GetNote() const override;
  QWebEngineView* GetView() const override { return m_pView; }

  // Why the engine cannot run in this process, in German; empty when it
  // can.
  static QString StartFailure();

 private:
  bool EnsureView();
  // The file the page, its requests and its navigation are held to.
  void SetShown(const QString& file);
  void Refuse(const QString& reason);

  QStackedLayout* m_pStack = nullptr;
  QLabel* m_pNote = nullptr;
  QWebEngineProfile* m_pProfile = nullptr;
  QWebEngineUrlRequestInterceptor* m_pFilter = nullptr;
  QWebEngineView* m_pView = nullptr;
  QWebEnginePage* m_pPage = nullptr;
  QString m_strLocation;
  QUrl m_shownUrl;
  // Whether the shown file's page has loaded.
  bool m_bShownLoaded = false;
  bool m_bBlankShown = true;
  std::function<void(bool)> m_loadFinished;
  std::function<void(const QString&, const QString&)> m_refused;
};
