#include "mero/panes/document_view_pane.h"

#include "mero/panes/raster_view_host.h"
#include "mero/services/error_window.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "platform/ui/prompt.h"
#include "platform/win/process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <utility>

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

namespace {

// Why the opener could not be started (ShellOpen's result).
QString StartFailure(intptr_t result) {
  switch (result) {
    case SE_ERR_FNF:
    case SE_ERR_PNF:
      return QStringLiteral("Die Datei wurde nicht gefunden.");
    case SE_ERR_ACCESSDENIED:
      return QStringLiteral("Der Zugriff auf die Datei wurde verweigert.");
    default:
      return QStringLiteral("Es ist kein Programm zum Öffnen von Dateien (xdg-open) installiert.");
  }
}

// Why the opener gave up (xdg-open's exit status).
QString OpenerFailure(DWORD status) {
  switch (status) {
    case 2:
      return QStringLiteral("Die Datei wurde nicht gefunden.");
    case 3:
      return QStringLiteral("Dem Desktop fehlt ein Werkzeug, um die Datei zu öffnen.");
    case 4:
      return QStringLiteral("Kein Programm des Desktops hat die Datei geöffnet.");
    default:
      return QStringLiteral("Das Programm zum Öffnen (xdg-open) endete mit dem Status %1.")
          .arg(status);
  }
}

// Watches a started opener until it ends (at most a minute) and tells a
// failure; it deletes itself.
class CHandOverWatch : public QObject {
 public:
  CHandOverWatch(CChildProcess process, std::function<void(const QString&)> failed)
      : QObject(QCoreApplication::instance()),
        m_process(std::move(process)),
        m_failed(std::move(failed)) {
    setObjectName(QStringLiteral("DesktopHandOver"));
    m_clock.start();
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] { Check(); });
    m_timer.start();
  }

 private:
  void Check() {
    if (m_process.HasEnded()) {
      m_timer.stop();
      if (m_process.ExitCode() != 0 && m_failed) m_failed(OpenerFailure(m_process.ExitCode()));
      deleteLater();
    } else if (m_clock.elapsed() > 60000) {
      // Still busy: the desktop took the file.
      m_timer.stop();
      m_process.Detach();
      deleteLater();
    }
  }

  CChildProcess m_process;
  std::function<void(const QString&)> m_failed;
  QTimer m_timer;
  QElapsedTimer m_clock;
};

}  // namespace

void IDocumentViewPaneHost::OpenWithDesktop(const QString& path,
                                            std::function<void(const QString&)> failed) {
  CChildProcess opener;
  const intptr_t result = ShellOpen(QFile::encodeName(path).toStdString(), &opener);
  if (result <= 32) {
    if (failed) failed(StartFailure(result));
    return;
  }
  new CHandOverWatch(std::move(opener), std::move(failed));
}

void IDocumentViewPaneHost::Wait(DWORD milliseconds) {
  WaitPumpingMessages(milliseconds);
}

// --- The browser ---------------------------------------------------------------------

CShowDocument::CShowDocument(QWidget* parent) : CDocumentBrowser(parent) {
  setObjectName(QStringLiteral("ShowDocument"));
}

bool CShowDocument::ShowFile(const QString& path) {
  m_strHandedOver.clear();
  return Navigate(path);
}

void CShowDocument::ShowHandedOver(const QString& path, bool opened) {
  Navigate(QString());
  m_strHandedOver = path;
  ShowNote(opened
               ? QStringLiteral("%1\n\nwird mit dem Programm des Desktops angezeigt.")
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

QString CDokumentenansichtBar::ForeignControlMessage(const QString& registered,
                                                     const QString& own) {
  return QStringLiteral(
             "Die registrierte Rasteransicht %1 lässt sich in dieses Programm nicht laden (sie "
             "stammt von einer anderen Installation oder einem anderen Build). Die Rasteransicht "
             "des Programmordners %2 wurde registriert und wird verwendet.")
      .arg(registered, own);
}

BOOL CDokumentenansichtBar::Create(const QString& programFolder) {
  // The browser's engine starts with the first document it shows.
  m_pBrowser = new CShowDocument(this);
  m_pBrowser->hide();
  QPointer<CDokumentenansichtBar> self(this);
  m_pBrowser->SetRefused([self](const QString& file, const QString&) {
    // A kind of file the browser has no view for is the desktop's.
    if (self && self->m_pBrowser) self->HandToDesktop(file);
  });
  const QString folder = programFolder.isEmpty() ? QStringLiteral("/") : programFolder;
  const QString library = JoinPath(folder, QString::fromLatin1(kControlLibrary));
  const QString registrar = JoinPath(folder, QString::fromLatin1(kRegistrar));
  const bool ownControl = QFileInfo::exists(library) && QFileInfo::exists(registrar);
  // A control registered elsewhere (another installation, another build)
  // may not load into this program, and a library that fails while it is
  // loaded takes the program with it. Its registration run in a child
  // process tries it first: one that does not load there gives way to the
  // control beside the program.
  const QString registered = RegisteredControlLibrary();
  QString replaced;
  if (ownControl && !registered.isEmpty() && QFileInfo(registered).isFile() &&
      QFileInfo(registered).canonicalFilePath() != QFileInfo(library).canonicalFilePath() &&
      !RegisterControlLibrary(registrar, registered, folder)) {
    replaced = registered;
    RegisterControlLibrary(registrar, library, folder);
  }
  if (!m_control.Create(this, kControlId)) {
    if (ownControl) {
      RegisterControlLibrary(registrar, library, folder);
      // A registered control that failed to load is named.
      if (replaced.isEmpty() && !registered.isEmpty() &&
          QFileInfo(registered).canonicalFilePath() != QFileInfo(library).canonicalFilePath())
        replaced = registered;
    }
    if (!m_control.Create(this, kControlId)) {
      // Told once; the frame then ends its start (there is no document
      // view without its control).
      m_strFailure = MissingControlMessage();
      ui::MessageBox(m_strFailure, ui::MB_OK | ui::MB_ICONERROR);
    }
  }
  if (m_control.HasControl() && !replaced.isEmpty())
    ReportError(QString(), ForeignControlMessage(replaced, library), TRUE);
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
      !g_Options.GetErweiterungenSchnellansicht().toUpper().contains(extension)) {
    // Nothing of the document shown before stays in view while another
    // one is selected: a document this view does not show leaves it empty.
    ShowNothing();
    return;
  }
  IDocumentViewPaneHost& host = Host();
  host.SetCaptionText(QString());
  if (path == m_strShownFile && page == m_nShownPage) {
    // The page stays in view, and so does its name.
    host.SetCaptionText(m_strShownCaption);
    return;
  }

  const QString name = GetFileTitlePart(file);
  bool found = true;
  // The pages of a PDF file that the engine reads are rasters too.
  const bool pdfPages =
      extension == QLatin1String(".PDF") && QFileInfo(file).isFile() && LoadPdfPage(file, page);
  if (IsRasterExtension(extension) || pdfPages) {
    if (m_pBrowser) m_pBrowser->hide();
    if (QWidget* control = m_control.GetWidget()) control->show();
    QString caption = name;
    if (pdfPages) {
      m_nPageCount = host.GetImageCount(file);
    } else if (QFileInfo(path).isFile()) {
      m_nPageCount = host.GetImageCount(path);
      long loaded = 0;
      try {
        loaded = m_control.LoadRaster(path, page);
      } catch (const CException&) {
        loaded = 0;
      }
      // A file the control cannot read leaves it white: the user is told
      // that the file is damaged, not shown an empty page.
      if (loaded <= 0 && m_control.HasControl()) {
        caption = QStringLiteral("!!! ") + name + QStringLiteral(" (nicht lesbar)");
        ReportError(QStringLiteral("Die Datei %1 ist beschädigt oder kein Bild, das sich lesen "
                                   "lässt (Fehler %2 beim Lesen). Die Anzeige bleibt leer.")
                        .arg(path)
                        .arg(loaded),
                    QStringLiteral("Bild nicht lesbar"), TRUE);
      }
    } else {
      m_nPageCount = 0;
      caption = QStringLiteral("!!! ") + name;
      m_control.CloseRaster();
      ReportError(MissingFileMessage(path), QStringLiteral("Datei fehlt"), TRUE);
      // Nothing is shown: once the file is back, the next showing reads it.
      found = false;
    }
    if (m_nPageCount > 1) caption += QStringLiteral(" (%1/%2)").arg(page + 1).arg(m_nPageCount);
    host.SetCaptionText(caption);
    m_strShownCaption = caption;
  } else {
    // A PDF in the browser's viewer names its pages as a raster does; the
    // viewer starts at its first page and pages on its own.
    QString caption = name;
    if (extension == QLatin1String(".PDF") && QFileInfo(file).isFile()) {
      const int pages = host.GetImageCount(file);
      if (pages > 1) caption += QStringLiteral(" (1/%1)").arg(pages);
    }
    host.SetCaptionText(caption);
    m_strShownCaption = caption;
    if (QWidget* control = m_control.GetWidget()) control->hide();
    if (!m_pBrowser) {
      m_strShownFile = path;
      return;
    }
    m_pBrowser->setGeometry(rect());
    m_pBrowser->show();
    m_pBrowser->raise();
    if (QFileInfo(file).isFile()) {
      ShowInBrowser(file);
    } else {
      // Nothing of another document stays under this one's name.
      m_pBrowser->Navigate(QString());
      m_pBrowser->ShowNote(
          QStringLiteral("%1\n\nwurde nicht gefunden.").arg(GetFileNamePart(file)));
      ReportError(MissingFileMessage(file), QStringLiteral("Datei fehlt"), TRUE);
      found = false;
    }
  }
  m_strShownFile = found ? path : QString();
  m_nShownPage = page;
}

QString CDokumentenansichtBar::MissingFileMessage(const QString& path) {
  return QStringLiteral(
             "Die Datei %1 ist nicht da: sie wurde verschoben, umbenannt oder gelöscht, oder ihr "
             "Datenträger ist nicht eingebunden. Die Anzeige bleibt leer.")
      .arg(path);
}

bool CDokumentenansichtBar::LoadPdfPage(const QString& file, int page) {
  if (!m_control.HasControl()) return false;
  long loaded = 0;
  try {
    loaded = m_control.LoadRaster(file, page);
  } catch (const CException&) {
    loaded = 0;
  }
  // A PDF whose page is no image leaves the control with its empty raster,
  // hidden behind the browser's place.
  if (loaded <= 0) return false;
  // A first page that draws no image (text, drawings) comes as a white
  // 1-bit page at 72 dpi: nothing of the file is a raster to show.
  try {
    if (page == 0 && m_control.RasterBitCount() == 1 && m_control.RasterDPI() == 72 &&
        m_control.SemantischerWert(file) == 0)
      return false;
  } catch (const CException&) {
    return false;
  }
  return true;
}

QString CDokumentenansichtBar::HandOverFailedMessage(const QString& path) {
  return QStringLiteral(
             "Das Dokument %1 konnte nicht angezeigt werden: das Programm des "
             "Desktops hat es nicht geöffnet.")
      .arg(path);
}

QString CDokumentenansichtBar::BrowserMissingMessage() {
  return QStringLiteral(
      "Die eingebettete Web-Anzeige kann nicht starten. Dokumente, die keine Rasterbilder sind, "
      "öffnet bis zum nächsten Start das Programm des Desktops.");
}

void CDokumentenansichtBar::ShowInBrowser(const QString& file) {
  const QString failure = CDocumentBrowser::StartFailure();
  if (failure.isEmpty() && m_pBrowser->ShowFile(file)) return;
  if (!m_bBrowserFailureTold) {
    m_bBrowserFailureTold = true;
    ReportError(failure, BrowserMissingMessage(), TRUE);
  }
  HandToDesktop(file);
  Host().Wait(500);
}

void CDokumentenansichtBar::HandToDesktop(const QString& file) {
  m_pBrowser->ShowHandedOver(file, true);
  QPointer<CDokumentenansichtBar> self(this);
  Host().OpenWithDesktop(file, [self, file](const QString& why) {
    if (self && self->m_pBrowser && self->m_pBrowser->GetHandedOver() == file)
      self->m_pBrowser->ShowHandedOver(file, false);
    ReportError(why, HandOverFailedMessage(file), TRUE);
  });
}

void CDokumentenansichtBar::ReleaseDocument() {
  if (m_pBrowser) m_pBrowser->NavigateToNothing(m_strShownFile.isEmpty() ? 0 : kReleaseWait);
  m_strShownFile.clear();
}

void CDokumentenansichtBar::ClearView() {
  ReleaseDocument();
  if (m_control.HasControl()) {
    try {
      m_control.CloseRaster();
      m_control.Redraw();
    } catch (const CException&) {
    }
  }
  m_nShownPage = 0;
  m_nPageCount = 0;
  Host().SetCaptionText(QString());
}

void CDokumentenansichtBar::ShowNothing() {
  ClearView();
  if (m_pBrowser) m_pBrowser->hide();
  if (QWidget* control = m_control.GetWidget()) control->show();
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
