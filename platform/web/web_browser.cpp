#include "platform/web/web_browser.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QStackedLayout>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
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
  m_pStack = new QStackedLayout(this);
  m_pStack->setContentsMargins(0, 0, 0, 0);
  m_pNote = new QLabel(this);
  m_pNote->setObjectName(QStringLiteral("BrowserNote"));
  m_pNote->setAlignment(Qt::AlignCenter);
  m_pNote->setWordWrap(true);
  m_pNote->setMargin(8);
  m_pNote->setAutoFillBackground(true);
  m_pNote->setBackgroundRole(QPalette::Base);
  m_pStack->addWidget(m_pNote);
}

CWebBrowser2::~CWebBrowser2() = default;

void CWebBrowser2::SetLoadFinished(std::function<void(bool)> loadFinished) {
  m_loadFinished = std::move(loadFinished);
}

void CWebBrowser2::SetRefused(std::function<void(const QString&, const QString&)> refused) {
  m_refused = std::move(refused);
}

QString CWebBrowser2::StartFailure() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
      QThread::currentThread() != QCoreApplication::instance()->thread())
    return QStringLiteral("Die eingebettete Web-Anzeige läuft nur in der grafischen Oberfläche.");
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
  m_pView = new QWebEngineView(this);
  m_pView->setObjectName(QStringLiteral("WebView"));
  // The engine's PDF viewer is one of its plug-ins.
  QWebEngineSettings* settings = m_pView->settings();
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
  m_pStack->addWidget(m_pView);
  QWebEnginePage* page = m_pView->page();
  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    if (info.url() == BlankPage()) {
      m_bBlankShown = true;
      return;
    }
    if (!m_strLocation.isEmpty() && info.url() == QUrl::fromLocalFile(m_strLocation) &&
        m_loadFinished)
      m_loadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
  });
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            if (status != QWebEnginePage::NormalTerminationStatus)
              Refuse(TerminationText(status, exitCode));
          });
  // A file the engine has no view for comes as a download: it is not
  // stored anywhere, the owner is told.
  connect(page->profile(), &QWebEngineProfile::downloadRequested, this,
          [this, page](QWebEngineDownloadRequest* request) {
            if (request->page() != page) return;
            request->cancel();
            Refuse(
                QStringLiteral("Die eingebettete Web-Anzeige hat für Dateien dieser Art "
                               "keine Ansicht."));
          });
  return true;
}

void CWebBrowser2::Refuse(const QString& reason) {
  const QString file = m_strLocation;
  if (file.isEmpty()) return;
  m_strLocation.clear();
  if (m_refused) m_refused(file, reason);
}

bool CWebBrowser2::Navigate(const QString& file) {
  if (file.isEmpty()) {
    m_strLocation.clear();
    ShowNote(QString());
    if (m_pView && !m_bBlankShown) m_pView->setUrl(BlankPage());
    return true;
  }
  if (!EnsureView()) {
    m_strLocation.clear();
    return false;
  }
  m_strLocation = file;
  m_bBlankShown = false;
  ShowNote(QString());
  m_pView->setUrl(QUrl::fromLocalFile(file));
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
