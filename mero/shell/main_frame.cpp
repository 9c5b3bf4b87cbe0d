#include "mero/shell/main_frame.h"

#include "mero/documents/document_icon.h"
#include "mero/documents/document_services.h"
#include "mero/framework/document.h"
#include "mero/framework/job.h"
#include "mero/projects/document_view_host.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/pane_services.h"
#include "mero/projects/projekt.h"
#include "mero/projects/scan_state.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/date_utils.h"
#include "mero/services/disk_operation.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "mero/services/res_strings.h"
#include "mero/services/unzip_archive.h"
#include "mero/shell/about_box.h"
#include "mero/shell/list_panes.h"
#include "mero/shell/main_frame_commands.h"
#include "mero/shell/recent_files.h"
#include "mero/shell/script_file_runner.h"
#include "mero/shell/shell_jobs.h"
#include "mero/shell/shell_panes.h"
#include "mero/shell/viewer_bindings.h"
#include "mero/shell/viewer_panes.h"
#include "platform/mfc/exception.h"
#include "platform/registry/profile.h"
#include "platform/ui/prompt.h"
#include "platform/ui/resource_script.h"
#include "platform/win/module.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

CMainFrame* g_pMainFrame = nullptr;

FrameBitmapLoader& BitmapLoader() {
  static FrameBitmapLoader loader;
  return loader;
}

// A command with the framework's exception guard: one that raises a
// framework exception counts as not handled, and the exception is dropped
// (whoever raised it has told the user already).
template <typename Handler>
bool GuardedCommand(Handler&& handler) {
  try {
    return handler();
  } catch (const CUserException&) {
    return false;
  } catch (const CException&) {
    return false;
  }
}

const char kSettings[] = "Settings";
const char kProjectFilter[] = "Projekt (*.qrf)|*.qrf|Alle Dateien (*.*)|*.*||";

// An empty list with its column headers: what a pane shows until its
// subsystem fills it.
QWidget* MakeList(const QStringList& columns) {
  auto* list = new QTreeWidget;
  list->setRootIsDecorated(false);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  list->setHeaderHidden(columns.size() == 1 && columns.front().isEmpty());
  return list;
}

QWidget* MakePaneContent(int id) {
  switch (id) {
    case CMainFrame::kVerzeichnisbaum: {
      auto* tree = new QTreeWidget;
      tree->setHeaderHidden(true);
      return tree;
    }
    case CMainFrame::kPreview: {
      auto* text = new QTextEdit;
      text->setReadOnly(true);
      return text;
    }
    case CMainFrame::kSuchfenster:
      return MakeList(
          {QStringLiteral("Text"), QStringLiteral("Dateiname"), QStringLiteral("Größe")});
    default: {
      // The document view's area until its control comes: the look's
      // background of views, as the other panes' lists have.
      auto* blank = new QWidget;
      blank->setAutoFillBackground(true);
      blank->setBackgroundRole(QPalette::Base);
      return blank;
    }
  }
}

ui::Look LookOf(int look) {
  switch (look) {
    case CMainFrame::kLook2008:
      return ui::Look::Blue;
    case CMainFrame::kLookDark:
      return ui::Look::Dark;
    default:
      return ui::Look::Light;
  }
}

// A small picture for a toolbar button that has none: a standard icon
// where the style has a fitting one, else the first letters of its text.
QIcon ButtonIcon(QWidget* owner, unsigned id, const QString& text) {
  static const struct {
    unsigned id;
    QStyle::StandardPixmap icon;
  } kStandardIcons[] = {
      {ID_FILE_NEW, QStyle::SP_FileIcon},
      {ID_FILE_OPEN, QStyle::SP_DialogOpenButton},
      {ID_FILE_SAVE, QStyle::SP_DialogSaveButton},
      {ID_BEARBEITEN_AKTUALISIEREN, QStyle::SP_BrowserReload},
      {ID_DOKUMENTENANSICHT_SEITE_ZURUECK, QStyle::SP_ArrowLeft},
      {ID_DOKUMENTENANSICHT_SEITE_VOR, QStyle::SP_ArrowRight},
      {ID_HILFE_KONTEXTHILFE, QStyle::SP_DialogHelpButton},
      {ID_BEARBEITEN_ORDNER_IM_EXPLORER, QStyle::SP_DirOpenIcon},
  };
  for (const auto& standard : kStandardIcons)
    if (standard.id == id) return owner->style()->standardIcon(standard.icon);
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(81, 81, 209));
  painter.setBrush(QColor(224, 224, 240));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QFont font = owner->font();
  font.setPixelSize(8);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(30, 30, 90));
  QString letters = text;
  letters.remove(QRegularExpression(QStringLiteral("[^\\p{L}\\d]")));
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters.left(2));
  return QIcon(pixmap);
}

// A text of the program's string tables.
QString ResText(int id) {
  return LoadResString(static_cast<unsigned>(id));
}

}  // namespace

CMainFrame* GetMainFrame() {
  return g_pMainFrame;
}

// --- Pictures ---------------------------------------------------------------------------

void SetFrameBitmapLoader(FrameBitmapLoader loader) {
  BitmapLoader() = std::move(loader);
}

QImage LoadFrameBitmap(int id) {
  if (BitmapLoader()) return BitmapLoader()(id);
  return ui::LoadBitmapResource(id);
}

std::vector<QImage> SplitImageStrip(const QImage& strip, QSize cell) {
  std::vector<QImage> pictures;
  if (strip.isNull() || cell.width() <= 0 || cell.height() <= 0) return pictures;
  const int height = std::min(strip.height(), cell.height());
  if (strip.width() < cell.width()) {
    pictures.push_back(strip.copy(0, 0, strip.width(), height));
    return pictures;
  }
  for (int left = 0; left + cell.width() <= strip.width(); left += cell.width()) {
    pictures.push_back(strip.copy(left, 0, cell.width(), height));
  }
  return pictures;
}

// --- Project window ------------------------------------------------------------------

CDokumentFenster::CDokumentFenster(CMero_Dokument* document, CMainFrame* frame)
    : CProjectWindow(document), m_pDocument(document), m_pFrame(frame) {
  // The project is selected once the window stands: its page shows its own
  // fields from the start, not an empty greyed page.
  QTimer::singleShot(0, this, [this] {
    CProjectTree* tree = GetTreeView();
    if (tree && !tree->currentItem())
      if (QTreeWidgetItem* root = tree->topLevelItem(0)) tree->setCurrentItem(root);
  });
}

bool CDokumentFenster::HandleCommand(unsigned id) {
  return GuardedCommand([&] { return CProjectWindow::HandleCommand(id); });
}

void CDokumentFenster::closeEvent(QCloseEvent* event) {
  // Only the project's last window asks before it closes.
  if (!m_bCloseConfirmed && m_pFrame->WindowsOf(m_pDocument).size() < 2 &&
      !m_pFrame->QueryCloseProject(m_pDocument)) {
    event->ignore();
    return;
  }
  m_bCloseConfirmed = true;
  CProjectWindow::closeEvent(event);
}

// --- Main frame ------------------------------------------------------------------------

const std::vector<CMainFrame::PaneInfo>& CMainFrame::Panes() {
  static const std::vector<PaneInfo> panes = {
      {kKalender, ID_FENSTER_TERMINKALENDER, {80, 80}},
      {kMeldungen, ID_FENSTER_MELDUNGEN, {80, 80}},
      {kDokumentenansicht, ID_FENSTER_DOKUMENTENANSICHT, {100, 100}},
      {kVerzeichnisbaum, ID_FENSTER_VERZEICHNISBAUM, {100, 100}},
      {kPreview, ID_FENSTER_PREVIEW, {200, 100}},
      {kSuchfenster, ID_FENSTER_SUCHFENSTER, {200, 100}},
      {kOrdnerliste, ID_FENSTER_ORDNERLISTE, {200, 100}},
      {kIndex, ID_FENSTER_INDEX, {200, 100}},
      {kVorlagen, ID_FENSTER_VORLAGEN, {200, 100}},
  };
  return panes;
}

CMainFrame::CMainFrame(const QString& programFolder)
    : m_strProgramFolder(programFolder),
      m_pImageLibrary(std::make_unique<ImageLibraryLoader>(programFolder)),
      m_pTwain(CreateTwainSession()) {
  m_nLook = GetProfileInt(kSettings, "ApplicationLook", kLookXp);
  setObjectName(QStringLiteral("MainFrame"));
  // The documents' page counts and areas, and what showing one does.
  SetDocumentImageLibrary(m_pImageLibrary.get());
  // The viewer panes and their ties to the documents.
  m_pViewerPanes = std::make_unique<CViewerPanes>(this);
}

IShellPanes& CMainFrame::GetShellPanes() const {
  static IShellPanes standIn;
  if (m_pShellPanes) return *m_pShellPanes;
  return m_pViewerPanes ? m_pViewerPanes->GetShellPanes() : standIn;
}

IDocumentServices& CMainFrame::GetDocumentServices() const {
  return m_pViewerPanes->GetDocumentServices();
}

IPaneServices& CMainFrame::GetProjectPanes() const {
  static IPaneServices standIn;
  return m_pProjectPanes ? *m_pProjectPanes : standIn;
}

CMainFrame::~CMainFrame() {
  RemoveListPaneServices(this);
  m_pProjectPanes = nullptr;
  if (GetDocumentImageLibrary() == m_pImageLibrary.get()) SetDocumentImageLibrary(nullptr);
  DestroyFrame();
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

bool CMainFrame::Create() {
  m_bCreated = false;
  SetMessagePumpThread();
  g_Options.LoadFromRegistry();
  if (g_Options.GetSprache() == 1) {
    // The English texts would come as a module of their own; none is
    // shipped, so the German ones stay.
    const QString module = JoinPath(m_strProgramFolder, QStringLiteral("language/english.so"));
    if (!QFileInfo::exists(module)) ui::MessageBox(QStringLiteral("Languagemodule not found."));
  }
  // The menu bar and the toolbar must be there; without the keyboard
  // table the program runs on without accelerators.
  if (!LoadFrame(kFrameResource, {kFrameResource})) return false;
  if (const ui::AcceleratorTable* table = ui::FindAcceleratorTable(kAcceleratorTable)) {
    ui::InstallAccelerators(*table, this, Router());
  }
  SetUpToolbarPictures();
  setDockNestingEnabled(true);

  addToolBarBreak();
  m_pCaptionBar = new QToolBar(QStringLiteral("Titelleiste"), this);
  m_pCaptionBar->setObjectName(QStringLiteral("Bar-%1").arg(kCaptionBarId));
  m_pCaptionBar->setMovable(false);
  auto* spacer = new QWidget(m_pCaptionBar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_pCaptionBar->addWidget(spacer);
  m_pCaptionLabel = new QLabel(FormatDate(GetCurrentDateTime()), m_pCaptionBar);
  m_pCaptionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_pCaptionLabel->setContentsMargins(6, 2, 6, 2);
  m_pCaptionBar->addWidget(m_pCaptionLabel);
  // The caption bar's picture stands at its right end, at its own size.
  m_captionPicture =
      WithTransparentColour(LoadFrameBitmap(kCaptionBitmap), kFrameTransparentColour);
  if (!m_captionPicture.isNull()) {
    auto* picture = new QLabel(m_pCaptionBar);
    picture->setObjectName(QStringLiteral("CaptionPicture"));
    picture->setPixmap(QPixmap::fromImage(m_captionPicture));
    picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    picture->setContentsMargins(2, 1, 4, 1);
    m_pCaptionBar->addWidget(picture);
  }
  addToolBar(Qt::TopToolBarArea, m_pCaptionBar);

  OnApplicationLook(m_nLook);
  // Without its document view (no raster view control) the frame is not
  // made, and the start ends.
  if (!CreatePanes()) return false;
  m_pProjectPanes = InstallListPaneServices(this);

  MdiArea()->viewport()->installEventFilter(this);
  g_nProjectTreeWidth = GetProfileInt("MainFrame", "ProjektTreeSizeX", 300);

  m_pTwain->Init(this);
  if (!m_pTwain->IsDriverLoaded()) ui::MessageBox(QStringLiteral("Unable to load Twain Driver."));
  m_logo = LoadFrameBitmap(kLogo);
  LinkScriptExpressions();
  LinkScriptStatements();
  RegisterRasterStatements();
  InstallScriptFileRunner();
  LoadAddOns();

  MapCommands();
  Router().UpdateToolBars();
  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(kTimerInterval);
  connect(m_pTimer, &QTimer::timeout, this, [] { CJobQueue::Instance().Step(); });
  m_pTimer->start();
  // The document view's show requests and the quick-search keys (shell_jobs.h).
  StartShellJobs();

  m_bWorkspaceRestored = RestoreWorkspaceState(QString::fromLatin1(kSettings));
  m_bCreated = true;
  g_pMainFrame = this;
  BecomeMainWindow();
  UpdateTitle();
  UpdateRecentFileMenu();
  // The post-create step once the event loop runs: the registered command,
  // sent to the frame itself.
  const unsigned postCreate = ui::RegisterWindowMessage(QStringLiteral("VantoPostCreateWindow"));
  QTimer::singleShot(0, this, [this, postCreate] { HandleCommand(postCreate); });
  return true;
}

void CMainFrame::ShowMainWindow() {
  if (!m_bWorkspaceRestored) {
    resize(1100, 760);
    // SW_SHOWMAXIMIZED
    if (GetProfileInt("MainFrame", "showCmd", 1) == 3)
      showMaximized();
    else
      show();
    // The panes get their first sizes once the window has its own.
    QTimer::singleShot(0, this, [this] { SizeFreshPanes(); });
    return;
  }
  show();
  // The panes get their stored sizes once the window has its own: sizes
  // restored into a window not yet shown are spread anew when it shows.
  QTimer::singleShot(0, this, [this] { RestoreWorkspaceState(QString::fromLatin1(kSettings)); });
}

void CMainFrame::SizeFreshPanes() {
  // The row of panes along the bottom takes two fifths of the height; in
  // it the document view gets the most room, so that a page can be read,
  // and the directory tree room for its names.
  QDockWidget* view = FindPane(kDokumentenansicht);
  if (!view) return;
  resizeDocks({view}, {height() * 2 / 5}, Qt::Vertical);
  QList<QDockWidget*> row;
  for (size_t i = 0; i < 4 && i < Panes().size(); ++i)
    if (QDockWidget* dock = FindPane(Panes()[i].id)) row << dock;
  if (row.size() != 4) return;
  const int w = width();
  resizeDocks(row, {w * 15 / 100, w * 20 / 100, w * 40 / 100, w * 25 / 100}, Qt::Horizontal);
}

bool CMainFrame::HandleCommand(unsigned id) {
  return GuardedCommand([&] { return ui::CFrameWindow::HandleCommand(id); });
}

void CMainFrame::SetUpToolbarPictures() {
  // One picture per button of strip 150, in the toolbar's order without
  // its separators; a button the strip has no picture for gets a drawn one.
  const ui::ToolbarTemplate* layout = ui::FindToolbarTemplate(kFrameResource);
  const QSize cell = layout ? QSize(layout->buttonWidth, layout->buttonHeight) : QSize(16, 15);
  const std::vector<QImage> pictures = SplitImageStrip(
      WithTransparentColour(LoadFrameBitmap(kFrameResource), kFrameTransparentColour), cell);
  for (QToolBar* bar : findChildren<QToolBar*>()) {
    if (bar == m_pCaptionBar) continue;
    bar->setObjectName(QStringLiteral("Bar-59392"));
    bar->setWindowTitle(QStringLiteral("Standard"));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    size_t position = 0;
    for (QAction* action : bar->actions()) {
      const unsigned id = ui::CommandIdOf(action);
      if (id == 0 || action->isSeparator()) continue;
      const size_t picture = position++;
      if (action->toolTip().isEmpty()) action->setToolTip(action->text());
      if (picture < pictures.size() && cell.width() == pictures[picture].width()) {
        action->setIcon(QIcon(QPixmap::fromImage(pictures[picture])));
      } else if (action->icon().isNull()) {
        action->setIcon(ButtonIcon(this, id, action->text()));
      }
    }
  }
}

void CMainFrame::LoadAddOns() {
  m_addOns = LoadReaderAddOns(g_Options.GetAddonVerzeichnis());
}

bool CMainFrame::CreatePanes() {
  const QSize cell(16, 16);
  m_paneImages = SplitImageStrip(
      WithTransparentColour(LoadFrameBitmap(kPaneImages), kFrameTransparentColour), cell);
  for (const PaneInfo& pane : Panes()) {
    // The viewer panes and the list panes are their own; the others stand
    // empty until theirs come.
    QWidget* content = m_pViewerPanes->CreatePane(pane.id, m_strProgramFolder);
    if (!content && pane.id == kDokumentenansicht) return false;
    if (!content) content = CreateListPane(pane.id);
    if (!content) content = MakePaneContent(pane.id);
    content->setMinimumSize(pane.size);
    QDockWidget* dock =
        AddDockingPane(pane.id, ResText(pane.id), content, Qt::BottomDockWidgetArea);
    // The pane's bitmap joins the collection; its newest picture is the
    // pane's small icon. Without a bitmap the pane has no icon.
    const std::vector<QImage> own = SplitImageStrip(
        WithTransparentColour(LoadFrameBitmap(pane.id), kFrameTransparentColour), cell);
    if (!own.empty()) {
      m_paneImages.insert(m_paneImages.end(), own.begin(), own.end());
      dock->setWindowIcon(QIcon(QPixmap::fromImage(m_paneImages.back())));
    }
    m_paneContents.emplace_back(pane.id, content);
  }
  // Side by side along the bottom edge, as a fresh layout stands.
  QDockWidget* first = FindPane(Panes().front().id);
  for (size_t i = 1; i < Panes().size(); ++i) {
    QDockWidget* dock = FindPane(Panes()[i].id);
    if (i < 4) {
      splitDockWidget(first, dock, Qt::Horizontal);
      first = dock;
    } else {
      tabifyDockWidget(FindPane(Panes()[3].id), dock);
    }
  }
  FindPane(kDokumentenansicht)->raise();
  FindPane(kVerzeichnisbaum)->raise();
  return true;
}

QWidget* CMainFrame::GetPaneContent(int id) const {
  for (const auto& [paneId, widget] : m_paneContents) {
    if (paneId == id) return widget;
  }
  return nullptr;
}

QString CMainFrame::GetCaptionText() const {
  if (!m_pCaptionLabel) return QString();
  return m_strCaptionText.isEmpty() ? m_pCaptionLabel->text() : m_strCaptionText;
}

void CMainFrame::SetCaptionText(const QString& text) {
  m_strCaptionText = text;
  if (!m_pCaptionLabel) return;
  // Today's date stays beside what the bar shows.
  const QString date = FormatDate(GetCurrentDateTime());
  m_pCaptionLabel->setText(text.isEmpty() ? date : text + QStringLiteral("    ") + date);
}

void CMainFrame::MapCommands() {
  // The post-create step, once the event loop runs.
  MapCommand(ui::RegisterWindowMessage(QStringLiteral("VantoPostCreateWindow")),
             [this] { SetupDataFolder(); });

  // An update handler that enables its command and checks it while on()
  // says so.
  auto checkedWhile = [](std::function<bool()> on) {
    return [on = std::move(on)](ui::CCmdUI& state) {
      state.Enable();
      state.SetCheck(on() ? 1 : 0);
    };
  };

  // "&Datei"
  MapCommand(ID_FILE_NEW, [this] { NewProject(); });
  MapCommand(ID_FILE_OPEN, [this] {
    ui::FileDialogRequest request;
    request.title = QStringLiteral("Öffnen");
    request.filter = QString::fromUtf8(kProjectFilter);
    request.defaultExtension = QStringLiteral("qrf");
    request.parent = this;
    if (const auto path = ui::GetOpenFileName(request)) OpenProject(*path);
  });
  // The document commands act on the active project and are greyed
  // without one.
  auto mapProjectCommand = [this](unsigned id, std::function<void(CMero_Dokument*)> action) {
    MapCommand(id, [this, action = std::move(action)] {
      if (CMero_Dokument* document = ActiveProject()) action(document);
    });
    MapUpdate(id, [this](ui::CCmdUI& state) { state.Enable(ActiveProject() != nullptr); });
  };
  mapProjectCommand(ID_FILE_CLOSE, [this](CMero_Dokument* d) { CloseProject(d); });
  mapProjectCommand(ID_WINDOW_NEW, [this](CMero_Dokument*) { NewWindow(); });
  mapProjectCommand(ID_FILE_SAVE, [this](CMero_Dokument* d) { SaveProject(d); });
  mapProjectCommand(ID_FILE_SAVE_AS, [this](CMero_Dokument* d) { SaveProject(d, true); });
  // The scanner: always offered; without a source the session says so.
  MapCommand(ID_DATEI_SCANNER_AUSWAEHLEN, [this] { m_pTwain->SelectSource(); });
  MapCommand(ID_DATEI_SCANNEN, [this] { m_pTwain->Acquire(-1); });
  MapCommand(ID_DATEI_MEHRERE_SEITEN_SCANNEN, [this] { m_pTwain->Acquire(-1); });
  for (unsigned id : {unsigned(ID_DATEI_SCANNER_AUSWAEHLEN), unsigned(ID_DATEI_SCANNEN),
                      unsigned(ID_DATEI_MEHRERE_SEITEN_SCANNEN)})
    MapUpdate(id, [](ui::CCmdUI& state) { state.Enable(); });
  MapCommand(ID_APP_EXIT, [this] { close(); });
  MapCommandRange(kFirstRecentFile, kLastRecentFile,
                  [this](unsigned id) { OpenRecentFile(static_cast<int>(id - kFirstRecentFile)); });
  MapUpdateRange(kFirstRecentFile, kLastRecentFile, [this](ui::CCmdUI& state) {
    const int index = static_cast<int>(state.m_nID - kFirstRecentFile);
    const int count = m_pRecentFiles ? m_pRecentFiles->GetCount() : 0;
    if (index < count) {
      state.Enable();
      state.SetText(m_pRecentFiles->GetMenuText(index));
    } else {
      state.Enable(false);
      if (index == 0) state.SetText(EmptyRecentFileText());
    }
  });

  // "&Bearbeiten"
  MapCommand(ID_BEARBEITEN_AKTUALISIEREN,
             [this] { CJobQueue::Instance().AddJob(new jbAktualisieren(GetProjectPanes())); });
  MapCommand(ID_BEARBEITEN_NUR_AKTUELLE_ORDNER, [] {
    g_Options.SetNurAktuelleOrdnerAnzeigen(g_Options.GetNurAktuelleOrdnerAnzeigen() == 0 ? 1 : 0);
  });
  MapUpdate(ID_BEARBEITEN_NUR_AKTUELLE_ORDNER,
            checkedWhile([] { return g_Options.GetNurAktuelleOrdnerAnzeigen() != 0; }));

  // "&Erfassen": the two scan modes start the collection afresh.
  for (const auto& [id, multiPage] : {std::pair{ID_ERFASSEN_NAECHSTER_DOKUMENTENSCAN, true},
                                      std::pair{ID_ERFASSEN_FORTLAUFEND_SCANNEN, false}}) {
    const bool collect = multiPage;
    MapCommand(id, [collect] {
      ClearMultiPageScanState();
      g_bMultiPageScan = collect ? TRUE : FALSE;
    });
    MapUpdate(id, checkedWhile([collect] { return (g_bMultiPageScan != FALSE) == collect; }));
  }
  MapCommand(ID_ERFASSEN_RUECKSEITEN, [this] { SetBackSideFlag(!GetBackSideFlag()); });
  MapUpdate(ID_ERFASSEN_RUECKSEITEN, checkedWhile([this] { return GetBackSideFlag(); }));

  // "&Extras" and its "&Layout"
  MapCommand(ID_EXTRAS_PARAMETER, [this] { g_Options.Edit(this); });
  for (int look : {kLookXp, kLook2008, kLookDark}) {
    MapCommand(static_cast<unsigned>(look), [this, look] { OnApplicationLook(look); });
    MapUpdate(static_cast<unsigned>(look), [this, look](ui::CCmdUI& state) {
      state.Enable();
      state.SetRadio(m_nLook == look);
    });
  }

  // "&Fenster": the pane switches
  for (const PaneInfo& pane : Panes()) {
    const int id = pane.id;
    MapCommand(pane.command, [this, id] {
      TogglePane(id);
      update();
    });
    MapUpdate(pane.command, checkedWhile([this, id] { return IsPaneVisible(id); }));
  }

  // "&Toolbar": the list of toolbars in the place of its first entry, and
  // the caption bar's own item under its control number.
  SetToolbarListCommand(ID_VIEW_TOOLBARS);
  MapBarCommand(ID_VIEW_CAPTIONBAR, m_pCaptionBar);

  // "&Hilfe"
  MapCommand(ID_HILFE_UEBER, [this] { ShowAboutBox(this); });

  // The commands on the tree, the raster view and the panes (main_frame_commands.h).
  MapMainFrameCommands(*this);

  // Commands that add-ons and scripts bring along are always offered.
  MapUpdateRange(ID_ADDON_FIRST, ID_ADDON_LAST, [](ui::CCmdUI& state) { state.Enable(); });

  // Last, so that these entries win: commands whose subsystem is not there
  // yet stand greyed rather than doing nothing.
  for (const unsigned id : CommandsAwaitingTheirSubsystem())
    MapUpdate(id, [](ui::CCmdUI& state) { state.Enable(false); });
}

const std::vector<unsigned>& CMainFrame::CommandsAwaitingTheirSubsystem() {
  // The one list of them: the issue that builds a subsystem takes its
  // commands off.
  static const std::vector<unsigned> commands = {};
  return commands;
}

// --- Look and background --------------------------------------------------------------

void CMainFrame::OnApplicationLook(int look) {
  if (look != kLookXp && look != kLook2008 && look != kLookDark) look = kLookXp;
  m_nLook = look;
  ui::ApplyLook(LookOf(look));
  MdiArea()->setTabShape(look == kLook2008 ? QTabWidget::Triangular : QTabWidget::Rounded);
  WriteProfileInt(kSettings, "ApplicationLook", look);
  update();
}

QString CMainFrame::VersionLine() {
  return ResText(1105) + QStringLiteral(" Vers. [") + QStringLiteral("1.0.28") +
         QStringLiteral("]    ") + FormatBuildDate(QStringLiteral(__DATE__));
}

void CMainFrame::childEvent(QChildEvent* event) {
  ui::CFrameWindow::childEvent(event);
  // The tabs of panes that share a place show their whole titles; where
  // they do not fit, the bar scrolls.
  if (event->type() == QEvent::ChildPolished)
    if (auto* tabs = qobject_cast<QTabBar*>(event->child())) {
      tabs->setElideMode(Qt::ElideNone);
      tabs->setUsesScrollButtons(true);
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && m_bCreated && watched == MdiArea()->viewport()) {
    PaintDocumentArea(MdiArea()->viewport());
    return true;
  }
  return ui::CFrameWindow::eventFilter(watched, event);
}

void CMainFrame::PaintDocumentArea(QWidget* viewport) {
  QPainter painter(viewport);
  const QRect area = viewport->rect();
  painter.fillRect(area, QColor(0, 32, 0));
  if (!m_logo.isNull()) {
    painter.drawImage(
        QRect(area.left() + 10, area.top() + 60, m_logo.width() - 1, m_logo.height() - 1), m_logo,
        QRect(0, 0, m_logo.width() - 1, m_logo.height() - 1));
  }
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(16);
  font.setWeight(QFont::Light);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QPoint(area.left() + 10, area.top() + 280), VersionLine());
}

// --- Data folder -------------------------------------------------------------------------

QString CMainFrame::GetDataFolder() const {
  return ResolvePath(CDiskOperation::GetPersonalFolder(), QStringLiteral("MERODATA"));
}

void CMainFrame::SetupDataFolder() {
  if (m_bDataFolderDone) return;
  m_bDataFolderDone = true;
  const QString folder = GetDataFolder();
  if (!FileExists(folder)) {
    CreateDirectoryPath(folder, true);
    const QString zip = JoinPath(m_strProgramFolder, QStringLiteral("MERODATA.zip"));
    if (FileExists(zip)) {
      // Entries that would land outside the data folder are refused; the
      // others are unpacked all the same.
      UnzipArchive archive;
      if (archive.Open(zip, folder)) archive.ExtractAll();
    }
  }
  NewProject();
}

// --- Projects -----------------------------------------------------------------------------

CMero_Dokument* CMainFrame::NewProject() {
  auto* document = new CMero_Dokument;
  document->SetPanes(&GetProjectPanes());
  document->SetDocumentServices(&GetDocumentServices());
  document->SetTitle(QStringLiteral("Projekt%1").arg(++m_nNewCount));
  if (!document->OnNewDocument()) {
    delete document;
    return nullptr;
  }
  ShowProject(document);
  return document;
}

CMero_Dokument* CMainFrame::OpenProject(const QString& path, bool remember) {
  m_bOpenDeclined = false;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  for (CMero_Dokument* open : m_projects) {
    if (QFileInfo(open->GetPathName()).absoluteFilePath() == absolute) {
      if (CDokumentFenster* window = WindowOf(open)) MdiArea()->setActiveSubWindow(window);
      if (remember) AddToRecentFiles(absolute);
      return open;
    }
  }
  auto* document = new CMero_Dokument;
  document->SetPanes(&GetProjectPanes());
  document->SetDocumentServices(&GetDocumentServices());
  // The file is locked before it is read, so that what is shown is what
  // this program alone saves. Another program's project opens read-only
  // when the user wants it; nobody to ask: it is not opened.
  if (document->GetFileLock().Take(absolute) != CProjectLock::Outcome::kTaken) {
    const QString refusal = document->GetFileLock().GetRefusal();
    if (!ui::AskYesNoCautiously(refusal +
                                QStringLiteral("\n\nMöchten Sie es schreibgeschützt öffnen?"))) {
      m_bOpenDeclined = true;
      delete document;
      return nullptr;
    }
    document->SetReadOnly(refusal);
  }
  if (!document->OnOpenDocument(absolute)) {
    delete document;
    return nullptr;
  }
  if (remember) AddToRecentFiles(absolute);
  document->SetPathName(absolute);
  document->SetTitle(QFileInfo(absolute).fileName());
  document->SetModifiedFlag(FALSE);
  ShowProject(document);
  return document;
}

QString CMainFrame::CaptionOf(const CMero_Dokument* document) {
  if (!document) return QString();
  return document->IsReadOnly() ? document->GetTitle() + QStringLiteral(" (schreibgeschützt)")
                                : document->GetTitle();
}

bool CMainFrame::SaveProject(CMero_Dokument* document, bool saveAs) {
  if (!document) return false;
  QString path = document->GetPathName();
  if (!saveAs && !path.isEmpty() && document->IsReadOnly()) {
    // Its own file belongs to another program: only another name is
    // offered.
    if (!ui::AskYesNoCautiously(document->ReadOnlySaveMessage() +
                                QStringLiteral("\n\nMöchten Sie es unter einem anderen Namen "
                                               "speichern?")))
      return false;
    saveAs = true;
  }
  if (saveAs || path.isEmpty()) {
    ui::FileDialogRequest request;
    request.title = QStringLiteral("Speichern unter");
    request.filter = QString::fromUtf8(kProjectFilter);
    request.defaultExtension = QStringLiteral("qrf");
    request.initialPath = path.isEmpty() ? document->GetTitle() : path;
    request.parent = this;
    const auto chosen = ui::Prompt().GetSaveFileName(request);
    if (!chosen || chosen->isEmpty()) return false;
    path = *chosen;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".qrf");
  }
  path = QFileInfo(path).absoluteFilePath();
  // The file written is locked first: the own lock when it is still in
  // place, else that of the file, which another program may hold.
  CProjectLock lock;
  const bool ownLock =
      document->GetFileLock().IsIntact() &&
      QFileInfo(document->GetFileLock().GetProjectPath()).absoluteFilePath() == path;
  if (!ownLock && lock.Take(path) != CProjectLock::Outcome::kTaken) {
    ui::MessageBox(lock.GetRefusal() + QStringLiteral("\n\nDas Projekt wurde nicht gespeichert."),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION, this);
    return false;
  }
  if (lock.IsHeld() && path == QFileInfo(document->GetPathName()).absoluteFilePath()) {
    // The own file, which the other program has let go meanwhile.
    document->AdoptFileLock(std::move(lock));
    document->SetReadOnly(QString());
  }
  if (!document->OnSaveDocument(path)) return false;
  if (lock.IsHeld()) document->AdoptFileLock(std::move(lock));
  document->SetReadOnly(QString());
  AddToRecentFiles(path);
  document->SetPathName(path);
  document->SetTitle(QFileInfo(path).fileName());
  document->SetModifiedFlag(FALSE);
  if (CDokumentFenster* window = WindowOf(document)) window->setWindowTitle(CaptionOf(document));
  UpdateTitle();
  return true;
}

bool CMainFrame::QueryCloseProject(CMero_Dokument* document) {
  if (!document || !document->IsModified()) return true;
  const QString name =
      document->GetPathName().isEmpty() ? document->GetTitle() : document->GetPathName();
  if (document->IsReadOnly()) {
    // As office programs do: the changes can be kept under another name,
    // and the question says why not under this one.
    const int answer = ui::MessageBox(
        document->ReadOnlySaveMessage() +
            QStringLiteral("\n\nÄnderungen in %1 unter einem anderen Namen speichern?").arg(name),
        ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, this);
    if (answer == ui::IDYES) return SaveProject(document, true);
    return answer == ui::IDNO;
  }
  const int answer = ui::MessageBox(QStringLiteral("Änderungen in %1 speichern?").arg(name),
                                    ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, this);
  if (answer == ui::IDYES) return SaveProject(document);
  return answer == ui::IDNO;
}

bool CMainFrame::CloseProject(CMero_Dokument* document, bool ask) {
  const std::vector<CDokumentFenster*> windows = WindowsOf(document);
  if (windows.empty()) return false;
  if (ask && !QueryCloseProject(document)) return false;
  // A page of the project stays no longer in the document view.
  if (CDokumentenansichtBar* view = m_pViewerPanes ? m_pViewerPanes->GetDocumentView() : nullptr)
    if (ProjectHoldsFile(document, view->GetShownFile())) view->ClearView();
  for (CDokumentFenster* window : windows) {
    window->SetCloseConfirmed();
    window->close();
    // The window goes at once, so its tree lets go of the entries before
    // the project's contents are deleted (with its last window).
    delete window;
  }
  return true;
}

bool CMainFrame::ProjectHoldsFile(CMero_Dokument* document, const QString& path) {
  CProjekt* project = document ? document->GetProjekt() : nullptr;
  CObArray* directories = project ? project->GetVerzeichnis() : nullptr;
  if (path.isEmpty() || !directories) return false;
  const QString file = QFileInfo(path).absoluteFilePath();
  for (CObject* object : *directories) {
    auto* directory = dynamic_cast<CVerzeichnis*>(object);
    if (!directory || directory->GetVerzeichnis().isEmpty()) continue;
    QString folder = QFileInfo(directory->GetFolderPath()).absoluteFilePath();
    if (!folder.endsWith(u'/')) folder += u'/';
    if (file.startsWith(folder)) return true;
  }
  return false;
}

void CMainFrame::ShowProject(CMero_Dokument* document) {
  m_projects.push_back(document);
  AddProjectWindow(document, CaptionOf(document));
}

CDokumentFenster* CMainFrame::AddProjectWindow(CMero_Dokument* document, const QString& title) {
  auto* window = new CDokumentFenster(document, this);
  ++m_windowCounts[document];
  connect(window, &QObject::destroyed, this, [this, document] { OnProjectWindowGone(document); });
  AddDocumentWindow(window, title);
  window->setWindowTitle(title);
  UpdateTitle();
  return window;
}

CDokumentFenster* CMainFrame::NewWindow() {
  CMero_Dokument* document = ActiveProject();
  if (!document) return nullptr;
  // Another window on the same project: its own tree and page, the same
  // entries; the windows are numbered after the project's name.
  const std::vector<CDokumentFenster*> windows = WindowsOf(document);
  if (windows.size() == 1)
    windows.front()->setWindowTitle(CaptionOf(document) + QStringLiteral(":1"));
  return AddProjectWindow(document,
                          CaptionOf(document) + QStringLiteral(":%1").arg(windows.size() + 1));
}

std::vector<CDokumentFenster*> CMainFrame::WindowsOf(const CMero_Dokument* document) const {
  std::vector<CDokumentFenster*> windows;
  for (QMdiSubWindow* sub : MdiArea()->subWindowList()) {
    auto* window = dynamic_cast<CDokumentFenster*>(sub);
    if (window && window->GetProject() == document) windows.push_back(window);
  }
  return windows;
}

void CMainFrame::OnProjectWindowGone(CMero_Dokument* document) {
  auto it = std::find(m_projects.begin(), m_projects.end(), document);
  if (it == m_projects.end()) return;
  // The project stays while another of its windows is open.
  if (--m_windowCounts[document] > 0) {
    UpdateTitle();
    return;
  }
  m_windowCounts.erase(document);
  m_projects.erase(it);
  document->OnCloseDocument();
  delete document;
  UpdateTitle();
}

bool CMainFrame::SaveAllModified() {
  for (CMero_Dokument* document : std::vector<CMero_Dokument*>(m_projects)) {
    if (!QueryCloseProject(document)) return false;
  }
  return true;
}

namespace {

const char kOpenProjectCount[] = "OpenProjectCount";
const char kShownProject[] = "ShownProject";

std::string OpenProjectEntry(int index) {
  return "OpenProject" + std::to_string(index + 1);
}

}  // namespace

void CMainFrame::SaveOpenProjects() const {
  QStringList paths;
  int shown = -1;
  const CMero_Dokument* active = ActiveProject();
  for (QMdiSubWindow* sub : MdiArea()->subWindowList()) {
    auto* window = dynamic_cast<CDokumentFenster*>(sub);
    const CMero_Dokument* document = window ? window->GetProject() : nullptr;
    // A project never saved has no file to open again.
    if (!document || document->GetPathName().isEmpty()) continue;
    if (document == active) shown = static_cast<int>(paths.size());
    paths << document->GetPathName();
  }
  const int before = GetProfileInt(kSettings, kOpenProjectCount, 0);
  for (int i = static_cast<int>(paths.size()); i < before; ++i)
    DeleteProfileEntry(kSettings, OpenProjectEntry(i).c_str());
  for (int i = 0; i < paths.size(); ++i)
    WriteProfileString(kSettings, OpenProjectEntry(i).c_str(), paths[i].toUtf8().constData());
  WriteProfileInt(kSettings, kOpenProjectCount, static_cast<int>(paths.size()));
  WriteProfileInt(kSettings, kShownProject, shown);
}

std::vector<CMero_Dokument*> CMainFrame::UntouchedNewProjects() const {
  std::vector<CMero_Dokument*> untouched;
  for (CMero_Dokument* open : m_projects)
    if (open->GetPathName().isEmpty() && !open->IsModified()) untouched.push_back(open);
  return untouched;
}

void CMainFrame::CloseUntouchedProjects(const std::vector<CMero_Dokument*>& untouched) {
  for (CMero_Dokument* fresh : untouched)
    if (std::find(m_projects.begin(), m_projects.end(), fresh) != m_projects.end() &&
        fresh->GetPathName().isEmpty() && !fresh->IsModified())
      CloseProject(fresh, false);
}

CMero_Dokument* CMainFrame::OpenStartProject(const QString& path) {
  // The project named takes the place of the start's new one: an empty
  // "Projekt1" beside it would only be in the way.
  const std::vector<CMero_Dokument*> untouched = UntouchedNewProjects();
  CMero_Dokument* document = OpenProject(path);
  if (!document) return nullptr;
  CloseUntouchedProjects(untouched);
  if (CDokumentFenster* window = WindowOf(document)) MdiArea()->setActiveSubWindow(window);
  return document;
}

void CMainFrame::ReopenProjects() {
  const int count = GetProfileInt(kSettings, kOpenProjectCount, 0);
  const int shown = GetProfileInt(kSettings, kShownProject, -1);
  // The start's new project, while nothing was done with it.
  const std::vector<CMero_Dokument*> untouched = UntouchedNewProjects();
  CMero_Dokument* show = nullptr;
  for (int i = 0; i < count; ++i) {
    const QString path =
        QString::fromStdString(GetProfileString(kSettings, OpenProjectEntry(i).c_str(), ""));
    if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
    CMero_Dokument* document = OpenProject(path, false);
    if (document && (i == shown || !show)) show = document;
  }
  if (!show) return;
  // The projects of the last session take the new project's place: an
  // empty "Projekt1" beside them would only be in the way.
  CloseUntouchedProjects(untouched);
  if (CDokumentFenster* window = WindowOf(show)) MdiArea()->setActiveSubWindow(window);
}

CDokumentFenster* CMainFrame::WindowOf(const CMero_Dokument* document) const {
  for (QMdiSubWindow* sub : MdiArea()->subWindowList()) {
    auto* window = dynamic_cast<CDokumentFenster*>(sub);
    if (window && window->GetProject() == document) return window;
  }
  return nullptr;
}

CMero_Dokument* CMainFrame::ActiveProject() const {
  auto* window = dynamic_cast<CDokumentFenster*>(ActiveDocumentWindow());
  if (window) return window->GetProject();
  return m_projects.empty() ? nullptr : m_projects.back();
}

void CMainFrame::OnActiveDocumentChanged(QMdiSubWindow* window) {
  auto* project = dynamic_cast<CDokumentFenster*>(window);
  Router().SetActiveView(project);
  UpdateTitle();
}

void CMainFrame::UpdateTitle() {
  QString title = ResText(kFrameResource);
  if (CMero_Dokument* document = ActiveProject())
    title += QStringLiteral(" - ") + CaptionOf(document);
  setWindowTitle(title);
}

// --- Shut-down ---------------------------------------------------------------------------

bool CMainFrame::CanCloseFrame() {
  if (!SaveAllModified()) return false;
  SaveWorkspaceState(QString::fromLatin1(kSettings));
  SaveOpenProjects();
  DestroyFrame();
  return true;
}

void CMainFrame::DestroyFrame() {
  if (m_bDestroyed || !m_bCreated) return;
  m_bDestroyed = true;
  WriteProfileInt("MainFrame", "ProjektTreeSizeX", g_nProjectTreeWidth);
  if (m_pTimer) m_pTimer->stop();
  g_Options.SaveToRegistry();
  m_addOns.clear();
  if (m_pTwain) m_pTwain->Release();
  // The projects were offered for saving; their windows go now.
  for (CMero_Dokument* document : std::vector<CMero_Dokument*>(m_projects)) {
    CloseProject(document, false);
  }
  Router().SetActiveView(nullptr);
}

// --- Recent files -----------------------------------------------------------------------

QString CMainFrame::EmptyRecentFileText() {
  return QStringLiteral("Zuletzt verwendete Datei");
}

void CMainFrame::SetRecentFileList(CRecentFileList* list) {
  m_pRecentFiles = list;
  UpdateRecentFileMenu();
}

void CMainFrame::AddToRecentFiles(const QString& path) {
  if (!m_pRecentFiles) return;
  m_pRecentFiles->Add(path);
  UpdateRecentFileMenu();
}

void CMainFrame::UpdateRecentFileMenu() {
  const int count = m_pRecentFiles ? m_pRecentFiles->GetCount() : 0;
  for (QAction* action : menuBar()->findChildren<QAction*>()) {
    const unsigned id = ui::CommandIdOf(action);
    if (id < kFirstRecentFile || id > kLastRecentFile) continue;
    const int index = static_cast<int>(id - kFirstRecentFile);
    if (index < count) {
      action->setText(m_pRecentFiles->GetMenuText(index));
      action->setEnabled(true);
      action->setVisible(true);
    } else if (index == 0) {
      action->setText(EmptyRecentFileText());
      action->setEnabled(false);
      action->setVisible(true);
    } else {
      action->setVisible(false);
    }
  }
}

CMero_Dokument* CMainFrame::OpenRecentFile(int index) {
  if (!m_pRecentFiles || index < 0 || index >= m_pRecentFiles->GetCount()) return nullptr;
  const QString path = m_pRecentFiles->GetAt(index);
  if (!QFileInfo(path).isFile()) {
    ui::MessageBox(QStringLiteral("Die Datei %1 wurde nicht gefunden. Sie wird aus der Liste der "
                                  "zuletzt verwendeten Dateien entfernt.")
                       .arg(path),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION, this);
    m_pRecentFiles->Remove(index);
    UpdateRecentFileMenu();
    return nullptr;
  }
  CMero_Dokument* document = OpenProject(path);
  if (!document && !m_bOpenDeclined) {
    // The open told the user why; an entry that does not open goes (one
    // that another program has open stays).
    m_pRecentFiles->Remove(path);
    UpdateRecentFileMenu();
  }
  return document;
}
