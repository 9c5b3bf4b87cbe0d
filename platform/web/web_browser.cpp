#include "platform/web/web_browser.h"

#include "platform/web/browser_note.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <utility>

namespace {

const char kEngineProcess[] = "QtWebEngineProcess";
const char kEngineResources[] = "qtwebengine_resources.pak";

QUrl BlankPage() {
  return QUrl(QStringLiteral("about:blank"));
}

// Where the engine looks for its helper program, in its own order: only
// QTWEBENGINEPROCESS_PATH when it is set, else beside the program, else in
// Qt's folder of helper programs. Empty when none is there (the engine
// would end the process then).
QString EngineProcessPath() {
  const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
  QStringList candidates;
  if (!fromEnvironment.isEmpty()) {
    candidates << fromEnvironment;
  } else {
    candidates << QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kEngineProcess)
               << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + u'/' +
                      QLatin1String(kEngineProcess);
  }
  for (const QString& candidate : candidates) {
    const QFileInfo info(candidate);
    if (info.isFile() && info.isExecutable()) return candidate;
  }
  return QString();
}

bool EngineResourcesPresent() {
  const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
  QStringList folders;
  if (!fromEnvironment.isEmpty()) folders << fromEnvironment;
  folders << QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources")
          << QCoreApplication::applicationDirPath();
  for (const QString& folder : folders) {
    if (QFileInfo(folder + u'/' + QLatin1String(kEngineResources)).isFile()) return true;
  }
  return false;
}

// Once, before the engine's first view: Chromium's sandbox refuses to run
// for root (the continuous integration runs everything as root), so root's
// runs go without it; every other user's run keeps it.
void PrepareEngineProcesses() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// The engine's PDF viewer is an extension of its own, served from inside
// the engine under this host of the "chrome-extension" scheme.
const char kPdfViewerHost[] = "mhjfbmdgcfjbbpaeojofohoefgiehjai";

// The address of a shown file as the engine names it.
QUrl FileUrl(const QString& file) {
  return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(file)));
}

bool IsShownFile(const QUrl& url, const QUrl& shown) {
  return !shown.isEmpty() && url.adjusted(QUrl::RemoveFragment) == shown;
}

// What the engine itself serves: the PDF viewer and the resources of its
// own pages. Nothing of it comes from a file or from the network.
bool IsEngineResource(const QUrl& url) {
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("chrome-extension"))
    return url.host() == QLatin1String(kPdfViewerHost);
  return scheme == QLatin1String("chrome") && url.host() == QLatin1String("resources");
}

// Lets through the shown file and the engine's own resources and no other
// request of what the browser shows: no other local file, no address of
// the network, no WebSocket. The engine calls it on the thread of the
// browser.
class CShownFileFilter : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void SetShown(const QUrl& shown) { m_shown = shown; }
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    const bool allowed = info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeWebSocket &&
                         (IsShownFile(url, m_shown) || IsEngineResource(url));
    if (!allowed) info.block(true);
  }

 private:
  QUrl m_shown;
};

// The page of the shown file: it goes to that file (and its anchors) and
// to the empty page, nowhere else, and opens no window.
class CShownFilePage : public QWebEnginePage {
 public:
  CShownFilePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
  void SetShown(const QUrl& shown) { m_shown = shown; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override {
    if (url == BlankPage()) return !is_main_frame || m_shown.isEmpty();
    if (!IsShownFile(url, m_shown)) return false;
    // A page that sends its window to itself again (a refresh) is held.
    return !is_main_frame || type != NavigationTypeRedirect;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  QUrl m_shown;
};

// What is shown is an outside document: nothing of it runs, reaches the
// network or other files, keeps anything on disk or starts a program. The
// engine's PDF viewer stays, the only plug-in there is.
void MakeSafe(QWebEngineSettings* settings) {
  using Settings = QWebEngineSettings;
  const Settings::WebAttribute off[] = {
      Settings::JavascriptEnabled,
      Settings::JavascriptCanOpenWindows,
      Settings::JavascriptCanAccessClipboard,
      Settings::JavascriptCanPaste,
      Settings::LocalStorageEnabled,
      Settings::LocalContentCanAccessRemoteUrls,
      Settings::LocalContentCanAccessFileUrls,
      Settings::HyperlinkAuditingEnabled,
      Settings::AutoLoadIconsForPage,
      Settings::TouchIconsEnabled,
      Settings::FullScreenSupportEnabled,
      Settings::ScreenCaptureEnabled,
      Settings::WebGLEnabled,
      Settings::AllowRunningInsecureContent,
      Settings::AllowGeolocationOnInsecureOrigins,
      Settings::AllowWindowActivationFromJavaScript,
      Settings::DnsPrefetchEnabled,
      Settings::NavigateOnDropEnabled,
  };
  for (const Settings::WebAttribute attribute : off) settings->setAttribute(attribute, false);
  settings->setAttribute(Settings::WebRTCPublicInterfacesOnly, true);
  settings->setAttribute(Settings::PluginsEnabled, true);
  settings->setAttribute(Settings::PdfViewerEnabled, true);
  // A link of another scheme (mail, other programs) hands nothing to the
  // desktop.
  settings->setUnknownUrlSchemePolicy(Settings::DisallowUnknownUrlSchemes);
}

QString TerminationText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
  switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
      return QStringLiteral("Das Anzeigeprogramm %1 ist abgestürzt.")
          .arg(QLatin1String(kEngineProcess));
    case QWebEnginePage::KilledTerminationStatus:
      return QStringLiteral("Das Anzeigeprogramm %1 wurde beendet.")
          .arg(QLatin1String(kEngineProcess));
    default:
      return QStringLiteral("Das Anzeigeprogramm %1 endete mit dem Status %2.")
          .arg(QLatin1String(kEngineProcess))
          .arg(exitCode);
  }
}

}  // namespace

CWebBrowser2::CWebBrowser2(QWidget* parent) : QWidget(parent) {
  m_pNote = AddBrowserNote(this, m_pStack);
}

CWebBrowser2::~CWebBrowser2() {
  // The page goes before its profile.
  delete m_pView;
  m_pView = nullptr;
}

void CWebBrowser2::SetLoadFinished(std::function<void(bool)> loadFinished) {
  m_loadFinished = std::move(loadFinished);
}

void CWebBrowser2::SetRefused(std::function<void(const QString&, const QString&)> refused) {
  m_refused = std::move(refused);
}

QString CWebBrowser2::StartFailure() {
  const QString thread = WebBrowserThreadFailure();
  if (!thread.isEmpty()) return thread;
  if (EngineProcessPath().isEmpty())
    return QStringLiteral(
               "Das Anzeigeprogramm %1 der eingebetteten Web-Anzeige fehlt (Paket "
               "libqt6webenginecore6-bin).")
        .arg(QLatin1String(kEngineProcess));
  if (!EngineResourcesPresent())
    return QStringLiteral(
               "Die Daten der eingebetteten Web-Anzeige (%1, Paket libqt6webengine6-data) fehlen.")
        .arg(QLatin1String(kEngineResources));
  return QString();
}

bool CWebBrowser2::EnsureView() {
  if (m_pView) return true;
  if (!StartFailure().isEmpty()) return false;
  PrepareEngineProcesses();
  // The browser's own profile keeps nothing on disk (off the record): no
  // cache, no cookies, no storage.
  m_pProfile = new QWebEngineProfile(this);
  m_pProfile->setHttpCacheType(QWebEngineProfile::NoCache);
  m_pProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  m_pProfile->setSpellCheckEnabled(false);
  // Cookies and storage only for the PDF viewer, which keeps its state
  // there (in memory).
  m_pProfile->cookieStore()->setCookieFilter(
      [](const QWebEngineCookieStore::FilterRequest& request) {
        return IsEngineResource(request.origin);
      });
  auto* filter = new CShownFileFilter(m_pProfile);
  m_pFilter = filter;
  m_pProfile->setUrlRequestInterceptor(filter);
  MakeSafe(m_pProfile->settings());
  m_pView = new QWebEngineView(this);
  m_pView->setObjectName(QStringLiteral("WebView"));
  auto* page = new CShownFilePage(m_pProfile, m_pView);
  m_pPage = page;
  MakeSafe(page->settings());
  m_pView->setPage(page);
  m_pStack->addWidget(m_pView);
  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    if (info.url() == BlankPage()) {
      m_bBlankShown = true;
      return;
    }
    if (m_strLocation.isEmpty() || info.url() != m_shownUrl) return;
    const bool shown = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    if (shown) m_bShownLoaded = true;
    if (m_loadFinished) m_loadFinished(shown);
  });
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            if (status != QWebEnginePage::NormalTerminationStatus)
              Refuse(TerminationText(status, exitCode));
          });
  // No download is stored anywhere. The shown file itself comes as one
  // in place of its page when the engine has no view for its kind: the
  // owner is told. Any other (a link of the page, the PDF viewer's button)
  // is refused and nothing more.
  connect(m_pProfile, &QWebEngineProfile::downloadRequested, this,
          [this](QWebEngineDownloadRequest* request) {
            request->cancel();
            if (request->page() != m_pPage || request->isSavePageDownload() || m_bShownLoaded ||
                !IsShownFile(request->url(), m_shownUrl))
              return;
            Refuse(
                QStringLiteral("Die eingebettete Web-Anzeige hat für Dateien dieser Art "
                               "keine Ansicht."));
          });
  return true;
}

void CWebBrowser2::SetShown(const QString& file) {
  m_strLocation = file;
  m_shownUrl = file.isEmpty() ? QUrl() : FileUrl(file);
  m_bShownLoaded = false;
  if (m_pPage) static_cast<CShownFilePage*>(m_pPage)->SetShown(m_shownUrl);
  if (m_pFilter) static_cast<CShownFileFilter*>(m_pFilter)->SetShown(m_shownUrl);
}

void CWebBrowser2::Refuse(const QString& reason) {
  const QString file = m_strLocation;
  if (file.isEmpty()) return;
  SetShown(QString());
  if (m_refused) m_refused(file, reason);
}

bool CWebBrowser2::Navigate(const QString& file) {
  if (file.isEmpty()) {
    SetShown(QString());
    ShowNote(QString());
    if (m_pView && !m_bBlankShown) m_pView->setUrl(BlankPage());
    return true;
  }
  if (!EnsureView()) {
    SetShown(QString());
    return false;
  }
  SetShown(file);
  m_bBlankShown = false;
  ShowNote(QString());
  m_pView->setUrl(m_shownUrl);
  return true;
}

void CWebBrowser2::NavigateToNothing(int maxWaitMilliseconds) {
  Navigate(QString());
  if (!m_pView || m_bBlankShown || maxWaitMilliseconds <= 0) return;
  QEventLoop loop;
  QTimer bound;
  bound.setSingleShot(true);
  connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(m_pView->page(), &QWebEnginePage::loadingChanged, &loop,
          [this, &loop](const QWebEngineLoadingInfo&) {
            if (m_bBlankShown) loop.quit();
          });
  bound.start(maxWaitMilliseconds);
  loop.exec();
}

void CWebBrowser2::ShowNote(const QString& text) {
  m_pNote->setText(text);
  m_pStack->setCurrentWidget(text.isEmpty() && m_pView ? static_cast<QWidget*>(m_pView)
                                                       : static_cast<QWidget*>(m_pNote));
}

QString CWebBrowser2::GetNote() const {
  return m_pNote->text();
}
