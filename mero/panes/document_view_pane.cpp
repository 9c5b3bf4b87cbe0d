#include "mero/panes/document_view_pane.h"

#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "platform/ui/prompt.h"
#include "platform/win/process.h"

#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

CDokumentenansichtBar* g_pDocumentViewPane = nullptr;

IDocumentViewPaneHost& StandInHost() {
  static IDocumentViewPaneHost host;
  return host;
}

// The control's library and the registration program in the program folder.
const char kControlLibrary[] = "ZevActiveFormProj1.so";
const char kRegistrar[] = "regsvr32";

}  // namespace

// --- The program side ------------------------------------------------------------

IDocumentViewPaneHost::~IDocumentViewPaneHost() = default;

bool IDocumentViewPaneHost::OpenWithDesktop(const QString& path) {
  return ShellOpen(path.toStdString()) > 32;
}

void IDocumentViewPaneHost::Wait(DWORD milliseconds) {
  WaitPumpingMessages(milliseconds);
}

// --- The browser's place ---------------------------------------------------------------

CShowDocument::CShowDocument(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("ShowDocument"));
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

void CShowDocument::Navigate(const QString& path, bool opened) {
  m_strLocation = path;
  if (path.isEmpty()) {
    clear();
    return;
  }
  setText(opened ? QStringLiteral("%1\n\nwird mit dem Programm des Desktops angezeigt.")
                       .arg(GetFileNamePart(path))
                 : QStringLiteral("%1\n\nkann nicht angezeigt werden.").arg(GetFileNamePart(path)));
}

// --- The pane ----------------------------------------------------------------------------

CDokumentenansichtBar::CDokumentenansichtBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Dokumentenansicht"));
}

CDokumentenansichtBar::~CDokumentenansichtBar() {
  if (g_pDocumentViewPane == this) g_pDocumentViewPane = nullptr;
}

IDocumentViewPaneHost& CDokumentenansichtBar::Host() const {
  return m_pHost ? *m_pHost : StandInHost();
}

QString CDokumentenansichtBar::MissingControlMessage() {
  return QStringLiteral(
      "Unable to load Pixmiractrl. Please check file 'ZevActiveFormProj1.ocx' and restart the "
      "program.");
}

bool CDokumentenansichtBar::RegisterControlLibrary(const QString& registrar, const QString& library,
                                                   const QString& folder, DWORD wait) {
  CChildProcess process;
  ProcessOptions options;
  options.working_folder = folder.toStdString();
  if (!process.Start({registrar.toStdString(), library.toStdString()}, options)) return false;
  if (process.Wait(wait) != WAIT_OBJECT_0) {
    // A registration that hangs does not hold the program's start.
    process.Terminate();
    process.Wait(1000);
    return false;
  }
  return process.ExitCode() == 0;
}

BOOL CDokumentenansichtBar::Create(const QString& programFolder) {
  m_pBrowser = new CShowDocument(this);
  m_pBrowser->hide();
  if (!m_control.Create(this, kControlId)) {
    const QString folder = programFolder.isEmpty() ? QStringLiteral("/") : programFolder;
    const QString library = JoinPath(folder, QString::fromLatin1(kControlLibrary));
    const QString registrar = JoinPath(folder, QString::fromLatin1(kRegistrar));
    if (QFileInfo::exists(library) && QFileInfo::exists(registrar))
      RegisterControlLibrary(registrar, library, folder);
    if (!m_control.Create(this, kControlId)) {
      m_strFailure = MissingControlMessage();
      ui::MessageBox(m_strFailure, ui::MB_OK | ui::MB_ICONERROR);
      // The pane stays and says why it shows no raster.
      m_pFailure = new QLabel(m_strFailure, this);
      m_pFailure->setObjectName(QStringLiteral("ControlMissing"));
      m_pFailure->setWordWrap(true);
      m_pFailure->setAlignment(Qt::AlignCenter);
      QPalette palette = m_pFailure->palette();
      palette.setColor(QPalette::WindowText, Qt::white);
      m_pFailure->setPalette(palette);
    }
  }
  LayOut();
  return m_control.HasControl() ? TRUE : FALSE;
}

void CDokumentenansichtBar::LayOut() {
  const QRect area = rect();
  if (QWidget* control = m_control.GetWidget()) {
    control->setGeometry(area);
    control->update();
  }
  if (m_pBrowser) m_pBrowser->setGeometry(area);
  if (m_pFailure) m_pFailure->setGeometry(area.adjusted(8, 8, -8, -8));
}

void CDokumentenansichtBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void CDokumentenansichtBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
}

bool CDokumentenansichtBar::IsRasterExtension(const QString& upperExtension) {
  return upperExtension == QLatin1String(".TIF") || upperExtension == QLatin1String(".GIF") ||
         upperExtension == QLatin1String(".JPG") || upperExtension == QLatin1String(".BMP");
}

void CDokumentenansichtBar::OpenFile(const QString& requested, int page) {
  QString path = requested;
  // A document of a moved document folder is looked for in its new place.
  const QString alternative = g_Options.GetAlternativesDokumentverzeichnis();
  const QString documents = g_Options.GetDokumentenverzeichnis();
  if (!QFileInfo::exists(path) && !alternative.isEmpty() && !documents.isEmpty())
    path.replace(documents, alternative);

  // An anchor after "#" belongs to the address, not to the file's name.
  const qsizetype anchor = path.indexOf(QLatin1Char('#'));
  const QString file = anchor < 0 ? path : path.left(anchor);
  const QString extension = GetExtensionUpper(file);
  if (extension.isEmpty() ||
      !g_Options.GetErweiterungenSchnellansicht().toUpper().contains(extension))
    return;
  IDocumentViewPaneHost& host = Host();
  host.SetCaptionText(QString());
  if (path == m_strShownFile && page == m_nShownPage) return;

  const QString name = GetFileTitlePart(file);
  if (IsRasterExtension(extension)) {
    if (m_pBrowser) m_pBrowser->hide();
    if (QWidget* control = m_control.GetWidget()) control->show();
    QString caption = name;
    if (QFileInfo(path).isFile()) {
      m_nPageCount = host.GetImageCount(path);
      m_control.LoadRaster(path, page);
    } else {
      m_nPageCount = 0;
      caption = QStringLiteral("!!! ") + name;
      m_control.CloseRaster();
    }
    if (m_nPageCount > 1) caption += QStringLiteral(" (%1/%2)").arg(page + 1).arg(m_nPageCount);
    host.SetCaptionText(caption);
  } else {
    host.SetCaptionText(name);
    if (QWidget* control = m_control.GetWidget()) control->hide();
    if (!m_pBrowser) {
      m_strShownFile = path;
      return;
    }
    m_pBrowser->setGeometry(rect());
    m_pBrowser->show();
    m_pBrowser->raise();
    if (QFileInfo(file).isFile()) {
      m_pBrowser->Navigate(file, host.OpenWithDesktop(file));
      host.Wait(500);
    }
  }
  m_strShownFile = path;
  m_nShownPage = page;
}

void CDokumentenansichtBar::ReleaseDocument() {
  if (m_pBrowser) m_pBrowser->Navigate(QString(), false);
  if (!m_strShownFile.isEmpty()) Host().Wait(800);
  m_strShownFile.clear();
}

void CDokumentenansichtBar::RunRasterScript() {
  const QString script =
      ResolvePath(g_Options.GetScriptverzeichnis(), QStringLiteral("OnRaster.scr"));
  if (QFileInfo(script).isFile()) Host().RunScriptFile(script);
}

bool CDokumentenansichtBar::OnCommand(unsigned id) {
  if (id == kShowPendingFile && !m_strPendingFile.isEmpty()) {
    const QString path = m_strPendingFile;
    OpenFile(path, 0);
    m_strPendingFile.clear();
    RunRasterScript();
  }
  return true;
}

bool CDokumentenansichtBar::CanShowPreviousPage() const {
  return !m_strShownFile.isEmpty() && QFileInfo::exists(m_strShownFile) && m_nShownPage > 0;
}

bool CDokumentenansichtBar::CanShowNextPage() const {
  return !m_strShownFile.isEmpty() && QFileInfo::exists(m_strShownFile) &&
         m_nShownPage + 1 < m_nPageCount;
}

void CDokumentenansichtBar::ShowPreviousPage() {
  OpenFile(m_strShownFile, m_nShownPage - 1);
  RunRasterScript();
}

void CDokumentenansichtBar::ShowNextPage() {
  // Past the last page there is nothing to show.
  if (m_nShownPage + 1 >= m_nPageCount) return;
  OpenFile(m_strShownFile, m_nShownPage + 1);
  RunRasterScript();
}

// --- The job and the program's pane ---------------------------------------------------

jbNeueZeichnungAnzeigen::jbNeueZeichnungAnzeigen(CDokumentenansichtBar* pane) : m_pPane(pane) {}

void jbNeueZeichnungAnzeigen::Execute() {
  if (m_pPane) m_pPane->OnCommand(CDokumentenansichtBar::kShowPendingFile);
}

CDokumentenansichtBar* GetDocumentViewPane() {
  return g_pDocumentViewPane;
}

void SetDocumentViewPane(CDokumentenansichtBar* pane) {
  g_pDocumentViewPane = pane;
}

void ShowInDocumentView(const QString& path) {
  CDokumentenansichtBar* pane = GetDocumentViewPane();
  if (!pane) return;
  pane->SetPendingFile(path);
  CJobQueue::Instance().AddJob(new jbNeueZeichnungAnzeigen(pane));
}
