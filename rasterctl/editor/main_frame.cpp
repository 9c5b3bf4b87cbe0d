/*
 * Builds and runs the main window: an MDI area of editors, the menus and a status bar that doubles
 * as progress display. Raster files from the import dialog, the recent list, drops and the browser
 * all pass through OpenRasterFile, which reads the raster, hands it to a new editor and makes that
 * editor the active one. A long task runs between BeginProgress and EndProgress, which disable and
 * enable the window and keep an event filter on the application to catch Esc. Other forms are
 * looked up in the shared form table at the time of use and are tested for null.
 */
#include "rasterctl/editor/main_frame.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/batch_commands.h"
#include "rasterctl/editor/digitiser_commands.h"
#include "rasterctl/editor/editor_menus.h"
#include "rasterctl/editor/editor_placement.h"
#include "rasterctl/editor/file_commands.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/editor/raster_dialogs.h"
#include "rasterctl/editor/vector_commands.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition_dialogs/digitiser_window.h"
#include "rasterctl/standalone/defaults_dialogs.h"
#include "rasterctl/standalone/file_browser.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/indexing_form.h"
#include "rasterctl/standalone/large_preview.h"
#include "rasterctl/standalone/table_editor.h"
#include "rasterctl/vector/georeference.h"

namespace {

// Compares the last four characters without regard to case, so "plan.PDF" passes. The length test
// comes first because size() - 4 would wrap around for a shorter name.
bool IsPdfName(const std::string& name) {
  return name.size() >= 4 && QString::fromStdString(name.substr(name.size() - 4))
                                     .compare(QStringLiteral(".pdf"), Qt::CaseInsensitive) == 0;
}

// A width of 0 leaves the panel free to stretch, as Panel1 does; any other width is fixed. The
// parent owns the label.
QLabel* Panel(QWidget* parent, const char* name, int width) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  if (width > 0) label->setFixedWidth(width);
  return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("QK Palmet"));
  resize(550, 282);
  auto* bar = new QStatusBar(this);
  bar->setSizeGripEnabled(false);
  bar->setFixedHeight(19 + 4);
  panel1_ = Panel(bar, "Panel1", 0);
  panelRight3_ = Panel(bar, "PanelRight3", 263);
  progressBar1_ = new QProgressBar(bar);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setRange(0, 100);
  // The same width as PanelRight3, whose place the bar takes during a task, so the panels beside
  // it do not move.
  progressBar1_->setFixedWidth(263);
  progressBar1_->setTextVisible(false);
  progressBar1_->hide();
  panelRight2_ = Panel(bar, "PanelRight2", 84);
  panelRight1_ = Panel(bar, "PanelRight1", 56);
  bar->addWidget(panel1_, 1);
  bar->addPermanentWidget(panelRight3_);
  bar->addPermanentWidget(progressBar1_);
  bar->addPermanentWidget(panelRight2_);
  bar->addPermanentWidget(panelRight1_);
  setStatusBar(bar);

  MakeToolBar();

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("MDIClient"));
  setCentralWidget(mdi_);
  // The activated editor window is the current editor: its status texts,
  // the overview window and the zoom buttons follow it.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    auto* editor = window ? qobject_cast<TForm2*>(window->widget()) : nullptr;
    // Qt also sends this signal with a null window when the last active one is deactivated. The
    // current editor then stays as it was, and so do its status texts.
    if (!editor) return;
    SetActiveEditor(editor);
    editor->SetPanelRight123(true);
    editor->RefreshOverview();
    SyncZoomButtons();
  });
  setAcceptDrops(true);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
  QAction* newRaster = file->addAction(QStringLiteral("&Neues Raster..."));
  newRaster->setObjectName(QStringLiteral("Neu1"));
  newRaster->setProperty("HelpContext", 1010);
  connect(newRaster, &QAction::triggered, this, [this] { Neu1Click(); });
  // Scanning is not part of this program: the item is there and does
  // nothing.
  QAction* scan = file->addAction(QStringLiteral("&Scannen..."));
  scan->setObjectName(QStringLiteral("Scannen1"));
  scan->setProperty("HelpContext", 1015);
  QAction* preview = file->addAction(QStringLiteral("&Preview..."));
  preview->setObjectName(QStringLiteral("Preview1"));
  preview->setProperty("HelpContext", 1020);
  connect(preview, &QAction::triggered, this, [this] { Preview1Click(); });
  QAction* import = file->addAction(QStringLiteral("&Import Raster..."));
  import->setObjectName(QStringLiteral("Import1"));
  import->setProperty("HelpContext", 1030);
  connect(import, &QAction::triggered, this, [this] { Import1Click(); });
  // The current editor's file commands (export, vector files, DXF,
  // printing, the indexing zoom), then the DXF import into a new window.
  const std::function<TForm2*()> current = [] { return GetActiveEditor(); };
  file->addSeparator();
  // The menu is given a function instead of an editor, because the menus are built once while the
  // active editor changes afterwards.
  AddEditorMenu(*file, TEditorMenu::File, current);
  QAction* dxf = file->addAction(QStringLiteral("DXF Import..."));
  dxf->setObjectName(QStringLiteral("DXFImport1"));
  connect(dxf, &QAction::triggered, this, [this] { ImportDxf1Click(*this); });
  file->addSeparator();
  // The batch, the indexing options and the indexing form.
  AddBatchFileCommands(*this, *file);
  QAction* defaults = file->addAction(QStringLiteral("&Vorgaben..."));
  defaults->setObjectName(QStringLiteral("Vorgaben1"));
  defaults->setProperty("HelpContext", 1070);
  connect(defaults, &QAction::triggered, this, [this] { Vorgaben1Click(); });
  recentSeparator_ = file->addSeparator();
  // Four fixed items that UpdateRecentFiles fills, shows or hides. The item's text is the file
  // path itself, and a click hands that text to OpenRasterFile, so the text must not be shortened
  // or decorated.
  for (int i = 0; i < 4; ++i) {
    recentItems_[i] = file->addAction(QString());
    recentItems_[i]->setObjectName(QStringLiteral("H%1").arg(i + 1));
    connect(recentItems_[i], &QAction::triggered, this,
            [this, i] { OpenRasterFile(recentItems_[i]->text().toStdString(), true); });
  }
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("&Beenden"));
  quit->setObjectName(QStringLiteral("Beenden1"));
  quit->setProperty("HelpContext", 1080);
  quit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  connect(quit, &QAction::triggered, this, &QWidget::close);
  // The current editor's "&Bearbeiten" menu, then the frame's table
  // editor.
  QMenu* edit = menuBar()->addMenu(QString::fromUtf8(EditorMenuCaption(TEditorMenu::Edit)));
  AddEditorMenu(*edit, TEditorMenu::Edit, current);
  edit->addSeparator();
  AddTableCommand(*this, *edit);
  // The current editor's "&Raster" menu.
  AddEditorMenu(*menuBar()->addMenu(QString::fromUtf8(EditorMenuCaption(TEditorMenu::Raster))),
                TEditorMenu::Raster, current);
  // The current editor's view commands, then the frame's document window.
  QMenu* view = menuBar()->addMenu(QString::fromUtf8(EditorMenuCaption(TEditorMenu::View)));
  AddEditorMenu(*view, TEditorMenu::View, current);
  // The tool palette and the overview window are the frame's, with or
  // without an editor.
  toolBoxItem_ = view->findChild<QAction*>(QStringLiteral("Werkzeugkasten1a"));
  overviewItem_ = view->findChild<QAction*>(QStringLiteral("Uebersichtsfenster1"));
  // Both items were looked up by object name in the menu just filled; a name that is not found
  // gives null, and the uses below test for it.
  for (QAction* item : {toolBoxItem_, overviewItem_}) {
    if (!item) continue;
    // Cuts the item's connections that have the menu as receiver, so that a click runs the frame's
    // handler connected below and not a second one as well.
    item->disconnect(view);
    item->setCheckable(true);
  }
  if (toolBoxItem_)
    connect(toolBoxItem_, &QAction::triggered, this, [this] { Werkzeugkasten1Click(); });
  if (overviewItem_)
    connect(overviewItem_, &QAction::triggered, this, [this] { Uebersichtsfenster1Click(); });
  QAction* documents = view->addAction(QStringLiteral("Dokumente"));
  documents->setObjectName(QStringLiteral("Dokumente1"));
  documents->setProperty("HelpContext", 5140);
  documents->setCheckable(true);
  connect(documents, &QAction::triggered, this, [this] { Dokumente1Click(); });
  QAction* smooth = view->addAction(QStringLiteral("Bilder glätten"));
  smooth->setObjectName(QStringLiteral("Halbtondarstellung1"));
  smooth->setProperty("HelpContext", 5150);
  smooth->setCheckable(true);
  connect(smooth, &QAction::triggered, this, [this] { Halbtondarstellung1Click(); });
  // The check marks are worked out each time the menu opens, since these windows and the setting
  // can also change by other ways than these items.
  connect(view, &QMenu::aboutToShow, this, [this, documents, smooth] {
    const TI_Explorer* window = LibraryForms().I_Explorer;
    documents->setChecked(window && window->isVisible());
    smooth->setChecked(RasterEngine().RasterSettings.SmoothDisplay);
    if (toolBoxItem_) toolBoxItem_->setChecked(ToolBoxWindow().isVisible());
    if (overviewItem_) overviewItem_->setChecked(CurrentViewForm() != nullptr);
  });
  // The current editor's vector, drawing and option commands.
  for (TEditorMenu menu : {TEditorMenu::Vector, TEditorMenu::Drawing, TEditorMenu::Options})
    AddEditorMenu(*menuBar()->addMenu(QString::fromUtf8(EditorMenuCaption(menu))), menu, current);
  QMenu* windows = menuBar()->addMenu(QStringLiteral("&Fenster"));
  QAction* cascade = windows->addAction(QStringLiteral("&Überlappend"));
  cascade->setObjectName(QStringLiteral("Cascade1"));
  cascade->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
  connect(cascade, &QAction::triggered, mdi_, &QMdiArea::cascadeSubWindows);
  QAction* tile = windows->addAction(QStringLiteral("&Nebeneinander"));
  tile->setObjectName(QStringLiteral("Tile1"));
  tile->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
  connect(tile, &QAction::triggered, mdi_, &QMdiArea::tileSubWindows);
  // The minimised editor windows in a row along the bottom of the area.
  QAction* arrange = windows->addAction(QStringLiteral("&Symbole anordnen"));
  arrange->setObjectName(QStringLiteral("ArrangeIcons1"));
  connect(arrange, &QAction::triggered, this, [this] {
    // Running x position: two minimised windows of width 160 land at 0 and 160. Windows that are
    // not minimised are passed over and take no room.
    int left = 0;
    for (QMdiSubWindow* window : mdi_->subWindowList()) {
      if (!window->isMinimized()) continue;
      const QSize size = window->size();
      window->move(left, mdi_->viewport()->height() - size.height());
      left += size.width();
    }
  });
  QAction* closeAll = windows->addAction(QStringLiteral("&Alle schließen"));
  closeAll->setObjectName(QStringLiteral("CloseAll1"));
  connect(closeAll, &QAction::triggered, mdi_, &QMdiArea::closeAllSubWindows);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
  // An entry with an empty function stays in the menu as a hidden action.
  const struct {
    const char* name;
    const char* caption;
    int context;
    std::function<void()> run;
  } help_items[] = {
      {"Inhalt1", "&Inhalt", 9010, [this] { HelpRequest(0, 0); }},
      {"HilfeVerwenden1", "&Hilfe verwenden", 9020, [this] { HelpRequest(1, 9020); }},
      {"Readme1", "&Readme...", 9030, {}},
      {"HilfeInfo1", "Inf&o...", 9040, [this] { Info1Click(); }},
  };
  for (const auto& item : help_items) {
    QAction* action = help->addAction(QString::fromUtf8(item.caption));
    action->setObjectName(QString::fromLatin1(item.name));
    action->setProperty("HelpContext", item.context);
    if (item.run) {
      // Copied for the handler, because the table is a local variable and is gone when the
      // constructor returns.
      auto run = item.run;
      connect(action, &QAction::triggered, this, [run] { run(); });
    } else {
      action->setVisible(false);
    }
  }
  help->actions().front()->setShortcut(QKeySequence(Qt::Key_F1));
  // F1 over a menu item opens the item's topic.
  for (QMenu* menu : menuBar()->findChildren<QMenu*>()) menu->installEventFilter(this);
  UpdateRecentFiles();
}

void TForm1::Preview1Click() {
  if (TPrevForm* browser = LibraryForms().PrevForm) browser->Toggle();
}

void TForm1::Vorgaben1Click() {
  if (TDlg_Vorgaben* dialog = LibraryForms().Dlg_Vorgaben) dialog->DoModal();
}

// Switches the document window on or off. While it is embedded in another form it has to be
// undocked before it can be shown as a window of its own.
void TForm1::Dokumente1Click() {
  TI_Explorer* window = LibraryForms().I_Explorer;
  if (!window) return;
  if (window->isVisible()) {
    window->close();
  } else {
    if (window->Embedded()) window->Undock();
    window->show();
    // Called on the main window, which takes the activation back from the document window just
    // shown.
    activateWindow();
  }
}

// The reference points into the settings record, so the switch is at once the value that the
// editors paint with and that closeEvent saves for the program.
void TForm1::Halbtondarstellung1Click() {
  bool& smooth = RasterEngine().RasterSettings.SmoothDisplay;
  smooth = !smooth;
  // Every editor paints its views anew with the setting as it is now.
  for (QMdiSubWindow* window : mdi_->subWindowList()) {
    if (auto* editor = qobject_cast<TForm2*>(window->widget())) editor->RasterChanged(true);
  }
}

void TForm1::Info1Click() {
  if (TDlg_Info* dialog = LibraryForms().Dlg_Info) dialog->DoModal();
}

bool TForm1::HelpRequest(int32_t command, intptr_t data) {
  // The leading :: is needed: inside the class the member of the same name hides the free
  // function.
  return ::HelpRequest(this, GetLibraryFolder(RasterEngine()), command, data);
}

// Opens a raster, a georeference file with its raster, or a PDF in a new editor window. Returns a
// positive status when the editor was made, otherwise an error code; reportMissing decides whether
// a file that is not found gets a message and an update of the recent list. Exceptions derived
// from std::exception end here as kRasterIoError.
int TForm1::OpenRasterFile(const std::string& fileName, bool reportMissing) {
  TRasterEngine& engine = RasterEngine();
  std::string grf;
  std::string name;
  const bool isGrf = ResolveGrfPair(engine, fileName, grf, name);
  bool companion = false;
  if (IsPdfName(name) && PdfCompanionTifExists(name)) {
    // A PDF with a companion is read from the TIFF named after it: "plan.pdf" becomes
    // "plan.pdf.tif" until the image is read.
    name += ".tif";
    companion = true;
  }
  // With an error code the file test reports a bad or unreachable path as "not a file" instead of
  // throwing, which matters because the try block starts further down.
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
    if (reportMissing) {
      ShowRasterError(engine, name.empty() ? fileName : name, kRasterFileNotFound);
      AddRecentFile(engine, isGrf ? fileName : name, false);
      UpdateRecentFiles();
    }
    return kRasterFileNotFound;
  }
  int status = 1;
  bool asDocument = false;
  try {
    // Its scope is the try block, so it is gone before the document window is placed and before
    // the catch branch shows its error.
    TProgressGuard progress;
    // The page the file browser shows, when it shows this file.
    int32_t image = 0;
    const TPrevForm* browser = LibraryForms().PrevForm;
    if (browser && browser->isVisible() && browser->ShownFile() == name)
      image = browser->GetShownImageIndex();
    std::unique_ptr<TCRaster> raster =
        TCRaster::CreateFromFile(engine, name, false, false, 24, image);
    LastFileStatus = raster->FStatus;
    status = raster->FStatus;
    // The image is read only if opening the file succeeded; otherwise the opening status is
    // carried down to the error message.
    if (status > 0) {
      SetProgressTitle("Import Raster: " + ExtractFileName(name), true);
      status = raster->ReadImage(progress.Routine());
      LastFileStatus = status;
    }
    if (companion) {
      // Takes ".tif" off again, so the raster, the editor and the recent list carry the name of
      // the PDF.
      name.resize(name.size() - 4);
      raster->SetFileName(name);
    }
    // A PDF file is read as its first image only when the option says so;
    // otherwise it is shown as a document: a white page of its size under
    // its name. A PDF page that draws no image (text set by a program) is
    // always such a document: read as a raster it would be a white page.
    const TRasterInfo* page =
        raster->FInfo && raster->FStatus > 0 && !companion ? raster->FInfo->Image() : nullptr;
    const bool without_images = page && page->FPageWithoutImages;
    if ((!engine.RasterSettings.PdfFirstImageOnly || without_images) && IsPdfName(name)) {
      // Without an opened raster there is no page size to take, so the page becomes 400 x 400. The
      // status is then set to 1, and the PDF still opens as a document.
      const int32_t w = raster->FStatus > 0 ? raster->GetWidth() : 400;
      const int32_t h = raster->FStatus > 0 ? raster->GetHeight() : 400;
      // The assignment frees the raster read before, which is why its width and height are fetched
      // first.
      raster = TCRaster::CreateBlank(engine, w, h, 1, 0, 255);
      raster->SetFileName(name);
      status = 1;
      asDocument = true;
    }
    if (status <= 0) {
      ShowRasterError(engine, name, status);
      // No window exists yet, and the unique_ptr frees the raster on this way out.
      return status;
    }
    if (raster->GetFileName().empty()) raster->SetFileName("unbenannt");
    // release() ends the unique_ptr's ownership: from here on the raster is in the editor's hands.
    auto* editor = new TForm2(nullptr, TEditorSetting::FrameChild, grf, raster.release());
    QMdiSubWindow* window = mdi_->addSubWindow(editor);
    // Closing the window deletes it together with the editor inside, so a pointer to an editor
    // must not be kept across a close.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Set here and not left to the activation signal, so that PlaceDocumentWindow below is certain
    // to find the new editor.
    SetActiveEditor(editor);
    window->show();
    PlaceFrameChild(*editor);
    editor->RefreshOverview();
    // For a georeference pair the list gets the name that was asked for, so that choosing it again
    // goes through ResolveGrfPair and finds the pair once more.
    AddRecentFile(engine, isGrf ? fileName : name, true);
    UpdateRecentFiles();
    const std::string folder = std::filesystem::path(name).parent_path().string();
    // At most 255 characters are kept; Import1Click starts its file dialog in this folder.
    engine.RasterSettings.ImportFolder = folder.substr(0, 255);
    status = 1;
  } catch (const std::exception&) {
    ShowRasterError(engine, std::string(), kRasterIoError);
    status = kRasterIoError;
  }
  // An empty name tells the function that a raster was opened and not a document.
  if (status > 0) PlaceDocumentWindow(asDocument ? name : std::string());
  return status;
}

// With a document name the document window is shown with that file. With an empty name a visible
// document window makes way for the raster: it is closed while the indexing form is in use and
// minimised otherwise.
void TForm1::PlaceDocumentWindow(const std::string& document) {
  TI_Explorer* window = LibraryForms().I_Explorer;
  if (!window) return;
  const TDlg_ComboEdit* form = LibraryForms().Dlg_ComboEdit;
  const TForm2* editor = GetActiveEditor();
  // The editor is part of the condition because its size is used for the document window below.
  const bool indexing = form && form->isVisible() && editor;
  if (!document.empty()) {
    // The document beside the indexing form, as large as the editor.
    if (indexing) {
      if (window->Embedded()) window->Undock();
      const QPoint corner = form->mapToGlobal(QPoint(0, 0));
      // One pixel to the right of the form: a form at x = 100 with a width of 300 puts the window
      // at 401.
      window->setGeometry(corner.x() + form->width() + 1, corner.y(), editor->width(),
                          editor->height());
    }
    window->showNormal();
    window->ShowFile(document);
  } else if (window->isVisible()) {
    if (indexing)
      window->close();
    else
      window->showMinimized();
  }
}

// Brings the four menu items in line with the engine's list. With two entries H1 and H2 show them,
// while H3 and H4 are hidden and emptied. The editors' captions are renewed too, so
// CreateNewRaster calls this although it adds no file to the list.
void TForm1::UpdateRecentFiles() {
  const std::vector<std::string>& list = RasterEngine().RecentFileList;
  recentSeparator_->setVisible(!list.empty());
  for (size_t i = 0; i < 4; ++i) {
    recentItems_[i]->setVisible(i < list.size());
    recentItems_[i]->setText(i < list.size() ? Q(list[i]) : QString());
  }
  for (QMdiSubWindow* window : mdi_->subWindowList()) {
    if (auto* editor = qobject_cast<TForm2*>(window->widget())) editor->SetCaption();
  }
}

// Returns a null string for an index outside 0 to 3 and for a hidden item.
QString TForm1::RecentItemText(int index) const {
  if (index < 0 || index > 3 || !recentItems_[index]->isVisible()) return QString();
  return recentItems_[index]->text();
}

void TForm1::Neu1Click() {
  // Keeps a dialog made just for this call alive until the end of the function; it stays empty
  // when SetNewRasterDialog has supplied one.
  std::unique_ptr<TDlg_NeuesRaster> own;
  TDlg_NeuesRaster* dialog = newRasterDialog_;
  if (!dialog) {
    own = std::make_unique<TDlg_NeuesRaster>(RasterEngine(), this);
    dialog = own.get();
  }
  // CreateNewRaster takes size, type and resolution from the settings record, not from the dialog,
  // so it can also run without one.
  if (dialog->exec() == QDialog::Accepted) CreateNewRaster();
}

int TForm1::CreateNewRaster() {
  TRasterEngine& engine = RasterEngine();
  const TRasterSettings& s = engine.RasterSettings;
  const int type = s.NewRasterType;
  // Types 2 and 3 give 8 bits per pixel, type 4 gives 24 and every other value gives 1. Type 2
  // differs from 3 in the last argument of CreateBlank.
  const int depth = type == 2 || type == 3 ? 8 : type == 4 ? 24 : 1;
  std::unique_ptr<TCRaster> raster = TCRaster::CreateBlank(
      engine, s.NewRasterWidth, s.NewRasterHeight, depth, s.NewRasterDpi, 255, type == 2);
  const int status = raster->FStatus;
  // Exactly 2 counts as success here, unlike in OpenRasterFile, where any positive status does.
  if (status != 2) {
    ShowRasterError(engine, raster->GetFileName(), status);
    return status;
  }
  auto* editor = new TForm2(nullptr, TEditorSetting::FrameChild, std::string(), raster.release());
  QMdiSubWindow* window = mdi_->addSubWindow(editor);
  window->setAttribute(Qt::WA_DeleteOnClose);
  SetActiveEditor(editor);
  window->show();
  PlaceFrameChild(*editor);
  editor->RefreshOverview();
  UpdateRecentFiles();
  return status;
}

void TForm1::Import1Click() {
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Import Raster");
  request.defaultExtension = QStringLiteral("tif");
  request.multiple = true;
  request.parent = this;
  request.initialPath = Q(RasterEngine().RasterSettings.ImportFolder);
  request.filter = QStringLiteral(
      "Rasterbilder (*.tif;*.bmp;*.pcx;*.gif;*.jpg;*.png)|*.tif;*.bmp;*.pcx;*.dib;*.rle;*.gif;"
      "*.jpg;*.png|GeoRef (*.grf)|*.grf|TIFF (*.tif)|*.tif|BMP (*.bmp;*.dib;*.rle)|*.bmp;*.dib;"
      "*.rle|PCX (*.pcx)|*.pcx|GIF (*.gif)|*.gif|JPEG (*.jpg)|*.jpg|PING (*.png)|*.png|"
      "PDF(*.pdf)|*.pdf|Alle Dateien|*.*||");
  const QStringList files = ui::Prompt().GetOpenFileNames(request);
  // One text file is an index file of the indexing.
  if (files.size() == 1 && files[0].endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
    ImportIndexFile(*this, files[0].toStdString());
    return;
  }
  // From last to first, so the first file of the list is opened last and its editor ends up
  // active. A cancelled file stops the rest, while any other error goes on to the next file.
  for (qsizetype i = files.size() - 1; i >= 0; --i) {
    if (OpenRasterFile(files[i].toStdString(), true) == kRasterCancelled) break;
  }
}

// Asks about unsaved work before anything else: either question can still stop the close, and
// until both are answered no setting has been touched.
void TForm1::closeEvent(QCloseEvent* event) {
  // The table editor's changes first: Cancel keeps the window open.
  if (TDlg_Table* table = LibraryForms().Dlg_Table) {
    const int answer = table->AskSaveTable();
    // Yes followed by a failed save keeps the window open just like Cancel, so the table's changes
    // are not lost.
    if (answer == ui::IDCANCEL || (answer == ui::IDYES && !table->SaveTable())) {
      event->ignore();
      return;
    }
  }
  // Then the digitiser's project (Yes saves it).
  if (TDlg_Hough* digitiser = VisibleDigitiser()) {
    if (digitiser->AskSaveChanges() == ui::IDCANCEL) {
      event->ignore();
      return;
    }
  }
  TRasterSettings& settings = RasterEngine().RasterSettings;
  // Read while the tool windows are still open, since the program quits at the end of this
  // function.
  settings.ToolBoxVisible = ToolBoxWindow().isVisible();
  settings.OverviewVisible = CurrentViewForm() != nullptr;
  // The program keeps its options, tool windows and recent files for its
  // next start (the control's settings are its host's).
  if (program_) {
    std::string error;
    // A failed save gives a warning but does not hold up the close.
    if (!SaveSettings(RasterEngine(), &error))
      MsgBoxWarning(RasterEngine(), "Die Einstellungen können nicht in " +
                                        RasterEngine().ConfigFileName +
                                        " gespeichert werden: " + error);
  }
  QMainWindow::closeEvent(event);
  // The program ends with its main window, whatever tool windows are
  // still open.
  if (program_) QCoreApplication::quit();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString browser_file = QString::fromLatin1(kBrowserFileMime);
  // Tested before the URLs, so data that carries both formats is treated as a file of the browser.
  if (event->mimeData()->hasFormat(browser_file)) {
    // A file of the browser's list opens as a double-clicked one, and the
    // browser gets the focus back; nothing moves.
    DropBrowserFile(event->mimeData()->data(browser_file).toStdString());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return;
  }
  DropFiles(event->mimeData()->urls());
  event->acceptProposedAction();
}

void TForm1::DropBrowserFile(const std::string& file) {
  TPrevForm* browser = LibraryForms().PrevForm;
  if (browser) browser->ResetDragState();
  OpenRasterFile(file, true);
  // The new editor window has drawn the activation to the main window, so a visible browser is
  // brought to the front again.
  if (browser && browser->isVisible()) {
    browser->raise();
    browser->activateWindow();
  }
}

void TForm1::DropFiles(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    // Web addresses and other URLs that name no local file are passed over.
    if (url.isLocalFile()) OpenRasterFile(url.toLocalFile().toStdString(), true);
  }
}

TForm1::~TForm1() {
  // qApp is null once the application object has gone, so it is tested before the filter is taken
  // off.
  if (watchEscape_ && qApp) qApp->removeEventFilter(this);
}

void TForm1::SetResolutionText(const std::string& text) {
  panelRight1_->setText(Q(text));
}

void TForm1::SetZoomText(const std::string& text) {
  zoomText_ = text;
  panelRight2_->setText(Q(text));
}

void TForm1::SetPositionText(const std::string& text) {
  // Kept beside the panel because EndProgress writes it back; a text that arrives during a task is
  // thus seen once the panel returns.
  positionText_ = text;
  panelRight3_->setText(Q(text));
}

void TForm1::SetStatusPanels(const std::string& resolution, const std::string& zoom,
                             const std::string& measure) {
  SetResolutionText(resolution);
  SetZoomText(zoom);
  SetPositionText(measure);
}

void TForm1::SetCursorText(const std::string& text) {
  // During a task this panel holds the task's caption, and moving the mouse must not overwrite it.
  if (!inProgress_) panel1_->setText(Q(text));
}

// Any position from 0 up shows the bar, limited to 100; a negative one hides it. An installed
// progress routine takes over completely and receives the negative value too.
void TForm1::ShowEditorProgress(int position) {
  if (editorProgress_) {
    editorProgress_(position);
    return;
  }
  // The current editor's own bar, in its top left corner.
  TForm2* editor = GetActiveEditor();
  QProgressBar* bar = editor ? editor->findChild<QProgressBar*>() : nullptr;
  if (!bar) return;
  if (position < 0) {
    bar->hide();
    return;
  }
  bar->setValue(std::clamp(position, 0, 100));
  bar->move(0, 0);
  bar->show();
}

// Turns the status bar into the task's display, locks the window and starts the watch for Esc.
// EndProgress undoes these steps, so it has to follow even when the task fails.
void TForm1::BeginProgress(const std::string& caption, bool showPercent, bool escapeAllowed) {
  inProgress_ = true;
  progressBar1_->setValue(0);
  panelRight3_->hide();
  progressBar1_->show();
  ShowEditorProgress(2);
  if (showPercent) panelRight2_->setText(QStringLiteral("0%"));
  QString text = Q(caption);
  if (escapeAllowed) text += QStringLiteral("   [Esc = Abbrechen]");
  panel1_->setText(text);
  // The task lets events run through ProcessMessages; with the window disabled, no menu command or
  // editor click can start a second action in the middle of it.
  setEnabled(false);
  const TLibraryForms& forms = LibraryForms();
  if (forms.PrevForm) forms.PrevForm->setEnabled(false);
  // The abort window holds the abort request; its cancel button, which the
  // Esc key presses, is there only while the task may be stopped (a file
  // that is written offers none).
  if (forms.Dlg_Abort) {
    forms.Dlg_Abort->Start(caption);
    forms.Dlg_Abort->SetCancelEnabled(escapeAllowed);
  }
  ShowWaitCursor(RasterEngine());
  // The abort watch: Esc anywhere in the program asks the task to stop,
  // as the off-screen abort window that held the focus did.
  abortRequested_ = false;
  // watchEscape_ records that the filter is installed, so it is added once and EndProgress and the
  // destructor know whether to remove it.
  if (!watchEscape_ && qApp) {
    qApp->installEventFilter(this);
    watchEscape_ = true;
  }
}

void TForm1::StepProgress(int32_t percent, bool showPercent) {
  progressBar1_->setValue(std::clamp(percent, 0, 100));
  ShowEditorProgress(percent);
  if (showPercent) panelRight2_->setText(QStringLiteral("%1%").arg(percent));
}

void TForm1::EndProgress() {
  progressBar1_->hide();
  ShowEditorProgress(-1);
  if (ProgressState().ShowPercent) panelRight2_->setText(QString());
  panel1_->setText(QString());
  panelRight3_->show();
  // Writes the last text given to SetPositionText, which may have changed since the task began.
  panelRight3_->setText(Q(positionText_));
  if (watchEscape_ && qApp) qApp->removeEventFilter(this);
  watchEscape_ = false;
  setEnabled(true);
  const TLibraryForms& forms = LibraryForms();
  if (forms.PrevForm) forms.PrevForm->setEnabled(true);
  // BeginProgress may have switched the button off for a task that cannot be stopped, so it is
  // switched on again here.
  if (forms.Dlg_Abort) forms.Dlg_Abort->SetCancelEnabled(true);
  RestoreCursor(RasterEngine());
  inProgress_ = false;
}

void TForm1::SetStatusCaption(const std::string& caption) {
  // Unlike SetCursorText this is not held back during a task, so a running task can change its
  // caption.
  panel1_->setText(Q(caption));
}

// When the abort window exists the request lives there, otherwise in this object's flag.
// eventFilter makes the same choice when Esc is pressed, and the two must agree or a request would
// go unseen.
bool TForm1::AbortRequested() {
  if (const TDlg_Abort* abort = LibraryForms().Dlg_Abort) return abort->AbortRequested();
  return abortRequested_;
}

void TForm1::ProcessMessages() {
  // Called from inside a task, this is what lets the Esc key reach eventFilter at all.
  QCoreApplication::processEvents();
}

// Serves several watched objects: the "X:Y" button, the menus and, during a task, the whole
// application. Returning true swallows the event; what is not handled here goes on to the base
// class.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // A right-button press on "X:Y" opens its dialog at the mouse.
  if (event->type() == QEvent::MouseButtonPress &&
      watched == static_cast<QObject*>(SpeedButton("SB_ZoomXY1"))) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      ZoomXYDialogAt(mouse->globalPosition().toPoint());
      return true;
    }
  }
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (watchEscape_ && key == Qt::Key_Escape) {
    if (TDlg_Abort* abort = LibraryForms().Dlg_Abort)
      abort->CancelButtonClick();
    else
      abortRequested_ = true;
    // Swallowed, so Esc does not also close a dialog or menu that happens to have the focus.
    return true;
  }
  if (key == Qt::Key_F1) {
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
      const QAction* item = menu->activeAction();
      // An item without the property gives 0, and F1 then goes on to the base class. "Neues
      // Raster..." gives 1010 and opens that topic.
      const int context = item ? item->property("HelpContext").toInt() : 0;
      if (context > 0) {
        // An open menu holds the mouse and keyboard, so it is closed before the help is shown.
        menu->close();
        HelpRequest(1, context);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
