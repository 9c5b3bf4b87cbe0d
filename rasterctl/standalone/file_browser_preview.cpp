// The preview half of the file browser: the shown file, its pages, the
// view's zoom, pan and quarter turns, smoothing and inverting, and the
// digitiser's rooms drawn over a plan that has them.
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/recognition/digitiser_table.h"
#include "rasterctl/standalone/file_browser.h"
#include "rasterctl/standalone/preview_raster.h"
#include "rasterctl/standalone/view_space.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_painter.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

// Gives the extension with its dot in lower case, so "/scans/Plan.TIF" yields ".tif". A dot before
// the last slash belongs to a folder: "/a.b/plan" has its dot at 2 and its slash at 4 and yields
// an empty string.
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // bytes of a UTF-8 name can have as plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The companion of a file with another extension ("plan.tif" -> "plan.kmd").
std::string Companion(const std::string& file, const char* extension) {
  const size_t dot = file.find_last_of('.');
  const size_t slash = file.find_last_of('/');
  // Only the last extension is replaced ("plan.v2.tif" gives "plan.v2.kmd"). A name without one is
  // kept whole, and the new extension is appended.
  const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                               ? file
                               : file.substr(0, dot);
  return stem + extension;
}

}  // namespace

// Without a preview widget, a nominal 400 by 300 stands in, so that view calculations still get a
// usable size.
int32_t TPrevForm::PreviewWidth() const {
  return preview_ ? preview_->PreviewWidth() : 400;
}

int32_t TPrevForm::PreviewHeight() const {
  return preview_ ? preview_->PreviewHeight() : 300;
}

QString TPrevForm::InfoLine1() const {
  return info1_->text();
}

QString TPrevForm::InfoLine2() const {
  return info2_->text();
}

void TPrevForm::ShowPageButtons(bool visible) {
  for (const char* name :
       {"SpeedButtonStartPage", "SpeedButtonPrevPage", "SpeedButtonNextPage", "SpeedButtonEndPage"})
    if (QToolButton* b = Button(name)) b->setVisible(visible);
}

// One button answers for all four, since ShowPageButtons switches them together. isHidden reports
// the button's own state, so the answer holds even while the browser window itself is not on
// screen.
bool TPrevForm::PageButtonsVisible() const {
  const QToolButton* b = Button("SpeedButtonNextPage");
  return b && !b->isHidden();
}

// Shows the selected file either as a raster or in the document window. A selected folder, or the
// file already shown, leaves the preview as it is.
void TPrevForm::ShowSelectedFile() {
  if (filling_ || dragging_ || loading_) return;
  const int row = SelectedRow();
  if (row < 0 || Model().Entries()[static_cast<size_t>(row)].Folder) return;
  const std::string name = GetSelectedFileName();
  if (name == shown_file_) return;
  // The processEvents calls below can deliver another selection change; with this flag set, such a
  // nested call returns at once. Every path after this point must reach the reset at the end.
  loading_ = true;
  // Set before loading because LoadPreviewRaster takes the path from here.
  shown_file_ = name;
  const std::string ext = LowerExtension(name);
  // A PDF is treated as a raster only when PdfFirstImageOnly is set; otherwise it takes the
  // document branch like any non-raster file.
  if (IsBrowserRasterExtension(ext) &&
      (ext != ".pdf" || engine_.RasterSettings.PdfFirstImageOnly)) {
    if (documents_ && (documents_->isVisible() || documents_->Embedded())) documents_->Undock();
    QCoreApplication::processEvents();
    LoadPreviewRaster();
    RedrawPreview();
  } else {
    // A document window that is already visible stays where it is; only a hidden one is embedded
    // in the preview.
    if (documents_ && !documents_->isVisible()) documents_->EmbedIn(preview_);
    UpdateCaption();
    info1_->setText(QString::fromStdString(ExtractFileName(name)));
    info2_->clear();
    // space_ holds a plain pointer to the raster, so it has to let go before raster_ is destroyed.
    space_->SetRaster(nullptr);
    raster_.reset();
    ShowPageButtons(false);
    QCoreApplication::processEvents();
    if (documents_) documents_->ShowFile(name);
  }
  loading_ = false;
}

void TPrevForm::LoadPreviewRaster() {
  // The names are compared exactly: two files whose names differ only in
  // case are two files here.
  if (raster_ && raster_->GetFileName() == shown_file_) return;
  space_->SetRaster(nullptr);
  raster_.reset();
  auto raster = std::make_unique<TPreviewRaster>(engine_, shown_file_, 0);
  // A status of zero or less means failure. ClearPreview also empties shown_file_, so selecting
  // the same file again makes a new attempt instead of counting as already shown.
  if (raster->Status() <= 0) {
    ClearPreview();
    return;
  }
  raster_ = std::move(raster);
  ShowPageButtons(raster_->GetImageCount() > 1);
  UpdateCaption();
  SetupPreviewView();
}

// Shared by a new file and a page change, so both start with a reset view. The scroll bars come
// last because they are derived from the view's state.
void TPrevForm::SetupPreviewView() {
  if (!raster_) return;
  info1_->setText(QString::fromStdString(raster_->GetFormatText(1)));
  info2_->setText(QString::fromStdString(raster_->GetSizeText(1)));
  space_->SetRaster(raster_.get());
  space_->ResetView(PreviewWidth(), PreviewHeight());
  UpdateScrollBars();
}

void TPrevForm::ClearPreview() {
  shown_file_.clear();
  UpdateCaption();
  info1_->clear();
  info2_->clear();
  space_->SetRaster(nullptr);
  raster_.reset();
  ShowPageButtons(false);
  if (preview_) preview_->update();
}

// 0 stands both for the first image and for no raster at all.
int32_t TPrevForm::GetShownImageIndex() const {
  return raster_ ? raster_->GetImageIndex() : 0;
}

void TPrevForm::RedrawPreview() {
  if (preview_) preview_->update();
}

void TPrevForm::PaintPreview(QPainter& painter) {
  if (!raster_ || space_->Count() == 0) return;
  space_->Draw(painter, smoothing_);
  DrawDigitisedOverlay(painter);
}

void TPrevForm::UpdateScrollBars() {
  if (!preview_) return;
  const bool zoomed = space_->Level > 0;
  // The program's own changes of the bars are no panning.
  QScrollBar* bars[2] = {preview_->ScrollBarH(), preview_->ScrollBarV()};
  for (int i = 0; i < 2; ++i) {
    QScrollBar* bar = bars[i];
    const QSignalBlocker block(bar);
    bar->setVisible(zoomed);
    if (!zoomed) continue;
    bar->setMinimum(0);
    // The range is set before the value, since a scroll bar clamps its value to the current range.
    bar->setMaximum(i == 0 ? space_->ScrollRangeX() : space_->ScrollRangeY());
    bar->setSingleStep(32);
    // A page step leaves 32 pixels of the previous view in sight: a width of 400 gives 368. The
    // lower bound of 1 covers very small previews.
    bar->setPageStep(std::max(1, (i == 0 ? PreviewWidth() : PreviewHeight()) - 32));
    bar->setValue(i == 0 ? space_->ScrollPosX() : space_->ScrollPosY());
  }
}

// A left click zooms in at the point, another button zooms out one step, and its double click
// zooms out until Level is 0.
void TPrevForm::PreviewMouseDown(int32_t x, int32_t y, bool left, bool double_click) {
  if (!raster_) return;
  if (double_click && !left) {
    while (space_->Level > 0) space_->ZoomOut();
  } else if (left) {
    {
      // The bars are shown before the preview size is read for ZoomIn, so any room they take is
      // already accounted for.
      const QSignalBlocker h(preview_->ScrollBarH()), v(preview_->ScrollBarV());
      preview_->ScrollBarH()->show();
      preview_->ScrollBarV()->show();
    }
    double factor = 2;
    if (space_->Level == 0) {
      // The first step depends on the sheet's longer side: 7016 pixels at 300 dpi are 594 mm, and
      // 594 / 210 = 2.83 rounds to 3. 297 mm gives 1, raised to 2; 1189 mm gives 6, cut to 4.
      // Deeper steps use 2. An unknown resolution counts as 300 dpi.
      const int32_t dpi = raster_->GetDpi() > 0 ? raster_->GetDpi() : 300;
      const double mm = std::max(raster_->GetWidth(), raster_->GetHeight()) * 25.4 / dpi;
      factor = std::clamp(RoundHalfEven(mm / 210.0), 2, 4);
    }
    space_->ZoomIn(PreviewWidth(), PreviewHeight(), 1.0 / factor, x, y);
  } else {
    space_->ZoomOut();
  }
  UpdateScrollBars();
  RedrawPreview();
}

void TPrevForm::PreviewScrolled() {
  if (!preview_) return;
  if (space_->PanTo(preview_->ScrollBarH()->value(), preview_->ScrollBarV()->value()))
    RedrawPreview();
}

void TPrevForm::PreviewResized() {
  // Done before the raster check, because raster_ is empty while a document is shown.
  if (documents_ && documents_->Embedded()) documents_->setGeometry(preview_->rect());
  if (!raster_) return;
  space_->ResetView(PreviewWidth(), PreviewHeight());
  UpdateScrollBars();
  RedrawPreview();
}

void TPrevForm::RotateView(int32_t sign) {
  if (!raster_) return;
  space_->Rotate(sign);
  space_->ResetView(PreviewWidth(), PreviewHeight());
  UpdateScrollBars();
  RedrawPreview();
}

// The setting belongs to the form and carries over to later files, whereas inverting is asked of
// the current raster only.
void TPrevForm::Bilderglaetten1Click() {
  smoothing_ = !smoothing_;
  if (raster_) raster_->FreeImageMemory();
  RedrawPreview();
}

void TPrevForm::Invertieren1Click() {
  if (raster_) raster_->InvertPreview();
  RedrawPreview();
}

// The callers guarantee that raster_ exists and that the index lies between 0 and the image count
// minus 1.
void TPrevForm::ChangePage(int32_t index) {
  raster_->SetImageIndex(index);
  SetupPreviewView();
  RedrawPreview();
}

// On the first image nothing happens, so the current zoom is not reset; the other page buttons
// likewise stop at their ends.
void TPrevForm::SpeedButtonStartPageClick() {
  if (raster_ && raster_->GetImageIndex() > 0) ChangePage(0);
}

void TPrevForm::SpeedButtonPrevPageClick() {
  if (raster_ && raster_->GetImageIndex() > 0) ChangePage(raster_->GetImageIndex() - 1);
}

void TPrevForm::SpeedButtonNextPageClick() {
  if (raster_ && raster_->GetImageIndex() < raster_->GetImageCount() - 1)
    ChangePage(raster_->GetImageIndex() + 1);
}

void TPrevForm::SpeedButtonEndPageClick() {
  if (raster_ && raster_->GetImageIndex() < raster_->GetImageCount() - 1)
    ChangePage(raster_->GetImageCount() - 1);
}

// Runs within each repaint: both companion files are read anew into local lists, which are
// labelled, scaled to the view, drawn and dropped.
void TPrevForm::DrawDigitisedOverlay(QPainter& qpainter) {
  if (!hooks_.MakeVectorPainter || space_->Count() == 0 || !raster_) return;
  if (LowerExtension(shown_file_) == ".pdf") return;
  const TAffine m = space_->Combined(*space_->Object(0));
  // Drawn over the upright view only: the rooms lie in the image's pixels.
  if (std::fabs(m.m[0]) < 1e-9 || QuarterTurnsOf(m) != 0) return;
  const std::string vectors_file = Companion(shown_file_, ".kmd");
  const std::string table_file = Companion(shown_file_, ".fmf");
  if (!FileExists(vectors_file) || !FileExists(table_file)) return;
  TVectorState& state = VectorState(engine_);
  const TDigitizerView& d = state.Digitizer;
  // The table only when it belongs to this state of the drawing.
  TStringGrid table(1, 1);
  // A table too large to be read gives no overlay (no message while painting).
  bool too_large = false;
  LoadProjectTable(table_file, vectors_file, table, &too_large);
  if (too_large) return;
  TVecList rooms(engine_);
  if (!rooms.LoadVectorFile(vectors_file, false, true, 1.0)) return;
  const double dpi = raster_->GetDpi() > 0 ? raster_->GetDpi() : 300;
  rooms.AssignRoomCategories(table, usage_codes_, d.ColouringColumn);
  rooms.ApplyAreaTableLabels(table, true, dpi);
  std::unique_ptr<IVectorPainter> painter = hooks_.MakeVectorPainter(qpainter);
  if (!painter) return;
  // The rooms scaled to the view and laid exactly onto the image.
  const double sx = std::fabs(m.m[0]), sy = std::fabs(m.m[3]);
  const int32_t off_x = -static_cast<int32_t>(std::lround(m.m[4]));
  const int32_t off_y = -static_cast<int32_t>(std::lround(m.m[5]));
  // The clip is the image's size on screen: 4000 pixels at a scale of 0.25 give 1000.
  const TRect clip{0, 0, static_cast<int32_t>(std::lround(raster_->GetWidth() * sx)),
                   static_cast<int32_t>(std::lround(raster_->GetHeight() * sy))};
  auto colour_texts = [&](TVecList& list) {
    for (int32_t i = 0; i < list.Texts.Count(); ++i) {
      TText* t = list.Texts.GetText(i);
      // BlackText takes precedence over the layer colours. With Mode 0, or a layer number outside
      // the table, a text keeps its own colour.
      if (d.BlackText) {
        t->Color = 7;
      } else if (d.Mode != 0 && t->Layer < state.Layers.size()) {
        const TLayer& layer = state.Layers[t->Layer];
        t->Color = static_cast<int16_t>(d.ColouringMode == 2 ? layer.FmColor : layer.ArchColor);
      }
    }
  };
  auto draw = [&](TVecList& list, int32_t pen) {
    // The list itself is scaled, so both Draw calls get a scale of 1.0. This changes the list for
    // good: call it once per list, and only on lists local to this repaint.
    list.ScaleAllXY(sx, sy);
    list.Texts.ScaleXY(sx, sy);
    if (list.Count() > 0) list.Draw(*painter, off_x, off_y, 1.0, clip, false, pen);
    colour_texts(list);
    if (list.Texts.Count() > 0) list.Texts.Draw(*painter, off_x, clip, 1.0, off_y, state);
  };
  TVecList legend(engine_);
  // The legend is placed in image pixels, so this must come before draw scales the rooms; draw
  // then scales the legend by the same factors.
  if (d.ShowLegend)
    rooms.PlaceCategoryLegend(dpi, raster_->GetWidth(), legend, "Legende:", d.TextHeight1,
                              engine_.RasterSettings.MeasureDecimals);
  draw(rooms, 2);
  if (d.ShowLegend) draw(legend, 1);
}
