// The PDF rendering of the editor's content in bands, the vector file
// dialogs and the DXF import of the editor window.
#include "rasterctl/editor/editor_pdf.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/editor_painter.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/program_window.h"
#include "rasterctl/editor/raster_export.h"
#include "rasterctl/ops/raster_painting.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/dxf_reader.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

// The largest side of a drawing's raster.
constexpr int32_t kMaxDrawingSide = 100000;
// Both sides are raised to this minimum, so an empty drawing or a single flat line still gets a
// raster of 400 pixels a side.
constexpr int32_t kMinDrawingSide = 400;

// Disables a window for a scope and enables it again on every way out.
class TDisabledWindow {
 public:
  // A null window is accepted and makes the guard do nothing, so a caller can pass the result of a
  // failed cast.
  explicit TDisabledWindow(QWidget* window) : window_(window) {
    if (window_) window_->setEnabled(false);
  }
  ~TDisabledWindow() {
    if (window_) window_->setEnabled(true);
  }
  // A copy would enable the window as soon as the first of the two guards ends.
  TDisabledWindow(const TDisabledWindow&) = delete;
  TDisabledWindow& operator=(const TDisabledWindow&) = delete;

 private:
  QWidget* window_;
};

}  // namespace

double PdfRenderScale(int32_t raster_dpi, int32_t pdf_dpi) {
  if (pdf_dpi <= 0) return 1.0;
  return std::min(1.0, static_cast<double>(pdf_dpi) / std::max(raster_dpi, pdf_dpi));
}

std::string FreeFileName(const std::string& name) {
  std::error_code ec;
  // The error_code overload does not throw; a name that cannot be checked counts as free.
  if (!std::filesystem::exists(name, ec)) return name;
  const std::filesystem::path path(name);
  // The folder is kept and only the last extension is split off: "x/plan_FM.tif" becomes
  // "x/plan_FM_1.tif", then "x/plan_FM_2.tif".
  const std::string stem = (path.parent_path() / path.stem()).string();
  const std::string ext = path.extension().string();
  for (int32_t n = 1;; ++n) {
    const std::string candidate = stem + "_" + std::to_string(n) + ext;
    if (!std::filesystem::exists(candidate, ec)) return candidate;
  }
}

// Returns 1 on success, else the status of the last attempt. Each attempt builds the whole output
// raster at one scale and saves it; any failure, in memory or in writing, leads to another attempt
// at half the scale.
int32_t TForm2::SaveAsPDF(const std::string& file_name) {
  if (!Raster || Raster->GetWidth() <= 0 || Raster->GetHeight() <= 0) return kRasterInternalError;
  const TDigitizerFileOptions& options = DigitizerFileOptions();
  const TVectorState& state = VectorState(engine_);
  const int32_t pen = std::max(1, options.PdfPenWidth);
  DigiVectors->MarkAll(0);
  double scale = PdfRenderScale(Raster->GetDpi(), options.PdfResolution);
  int32_t status = kRasterSaveFailed;
  for (;;) {
    // The product is rounded in 64 bits and clamped before it is narrowed, so the size stays
    // between 1 and kRasterMaxDimension.
    const int64_t w64 = std::llround(Raster->GetWidth() * scale);
    const int64_t h64 = std::llround(Raster->GetHeight() * scale);
    const int32_t w = static_cast<int32_t>(std::clamp<int64_t>(w64, 1, kRasterMaxDimension));
    const int32_t h = static_cast<int32_t>(std::clamp<int64_t>(h64, 1, kRasterMaxDimension));
    // The resolution shrinks with the pixels, which keeps the page's size on paper: 600 pixels at
    // 300 dpi and 300 pixels at 150 dpi are both 2 inches.
    const int32_t dpi = static_cast<int32_t>(std::lround(Raster->GetDpi() * scale));
    {
      // The guard lives for one attempt only. If there is no main frame, or it is no QWidget, the
      // cast gives null and nothing is disabled.
      const TDisabledWindow disabled(dynamic_cast<QWidget*>(EditorMainFrame()));
      std::unique_ptr<TCRaster> out = TCRaster::CreateBlank(engine_, w, h, 24, dpi, 255);
      // A new blank raster reports 2 for success, while the rest of this method tests for 1.
      status = out->FStatus == 2 ? 1 : out->FStatus;
      if (status == 1) {
        // Each band is painted into an image of its own and its rows go
        // straight into the output raster.
        TRasterPainter painter;
        // One image serves all bands, so the memory for painting depends on the width and not on
        // the page's height.
        QImage band(w, kPdfBandRows, QImage::Format_BGR888);
        // Only the pixels are copied: QImage pads its rows to 4 bytes, so a width of 301 has 903
        // bytes of pixels in a row of 904.
        const size_t row_bytes = static_cast<size_t>(w) * 3;
        for (int32_t y0 = 0; y0 < h && status == 1; y0 += kPdfBandRows) {
          // y1 is inclusive. With 200 rows the bands are 0-63, 64-127, 128-191 and the short
          // 192-199.
          const int32_t y1 = std::min(h - 1, y0 + kPdfBandRows - 1);
          // The image still holds the previous band and must be cleared before painting.
          band.fill(Qt::white);
          QPainter p(&band);
          // The band in raster coordinates, rounded outwards so that vectors at its edge are not
          // missed. At scale 0.5 the band 64-127 covers the raster rows 128 to 254.
          const TRect visible{static_cast<int32_t>(std::floor(0 / scale)),
                              static_cast<int32_t>(std::floor(y0 / scale)),
                              static_cast<int32_t>(std::ceil((w - 1) / scale)),
                              static_cast<int32_t>(std::ceil(y1 / scale))};
          // Handed to PaintToDC, which supplies the offsets and the zoom. Later lists cover
          // earlier ones, so the digitised vectors come out on top.
          auto overlays = [&](QPainter& m, int32_t ox, int32_t oy, double zoom) {
            if (!ShowVectors) return;
            TQtVectorPainter vp(m);
            auto draw = [&](TVecList& list) {
              if (list.Count() > 0) list.Draw(vp, ox, oy, zoom, visible, false, pen);
              if (list.Texts.Count() > 0) list.Texts.Draw(vp, ox, visible, zoom, oy, state);
            };
            if (ShowLayerVectors) draw(*LayerVectors);
            draw(*AuxVectors);
            draw(*Vectors);
            draw(*DigiVectors);
          };
          if (!painter.PaintToDC(&p, *Raster, scale, 0, y0, w - 1, y1, true, false, ShowRaster,
                                 PartRasterMode, CutLine, overlays))
            status = kRasterOutOfMemory;
          // Painting must be finished before the band's rows are read below.
          p.end();
          // y counts rows of the page and y - y0 rows of the band. After a failed paint the status
          // is no longer 1, so no row is copied and the band loop ends as well.
          for (int32_t y = y0; y <= y1 && status == 1; ++y) {
            std::memcpy(out->FRowBuffer.data(), band.constScanLine(y - y0), row_bytes);
            out->StoreRow(y);
          }
        }
      }
      if (status == 1) status = SaveAs(*out, file_name, kSignaturePdf, 1, nullptr, GeoRef.get());
    }
    if (status == 1) break;
    // Starting from 0.5 the attempts run at 0.5, 0.25 and 0.125; 0.0625 is below the limit and
    // ends the loop. The first scale is tried even when it is that small.
    scale /= 2;
    if (scale <= 0.1) break;
  }
  return status;
}

void TForm2::LoadVectorsDialog(TVecList& list, bool companion) {
  const TRasterSettings& s = engine_.RasterSettings;
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Vektoren laden");
  request.filter = QStringLiteral("Vektordateien (*.kmd;*.kmb)|*.kmd;*.kmb");
  std::string proposed;
  // The vector file named after the raster is proposed only if it exists; otherwise the dialog
  // opens without a name.
  if (Raster) {
    const std::string own = ChangeFileExtension(Raster->GetFileName(), companion ? ".kmb" : ".kmd");
    std::error_code ec;
    if (std::filesystem::exists(own, ec)) proposed = ExtractFileName(own);
  }
  request.initialPath = DialogStartPath(s.ImportFolder, proposed);
  request.parent = this;
  const QStringList files = ui::Prompt().GetOpenFileNames(request);
  if (files.isEmpty()) return;
  // An empty list has nothing to lose, so the question is skipped and the file is loaded without
  // appending.
  bool append = false;
  if (list.ObjectCount() > 0) {
    // Yes keeps "Aktuelle Vektoren überschreiben", No chooses "Neue Vektoren
    // in aktuelle Vektoren einfügen".
    const int answer = ui::Prompt().MessageBox(
        QString::fromUtf8("Aktuelle Vektoren überschreiben?\n(Nein: Neue Vektoren in aktuelle "
                          "Vektoren einfügen)"),
        QStringLiteral("Vektoren laden"), ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, this);
    // Cancel must leave before the load, while the list is still unchanged.
    if (answer == ui::IDCANCEL) return;
    append = answer == ui::IDNO;
  }
  // Only the first chosen file is loaded. RasterChanged follows after a failed load too.
  if (!list.LoadVectorFile(files.front().toStdString(), append, true, 1.0))
    MsgBoxError(engine_, "Fehler beim Laden");
  RasterChanged(true);
}

void TForm2::SaveVectorsDialog(TVecList& list, bool companion) {
  TRasterSettings& s = engine_.RasterSettings;
  // Only the name is proposed, without the raster's folder; the folder comes from the settings
  // below.
  const std::string proposed = Raster ? ChangeFileExtension(ExtractFileName(Raster->GetFileName()),
                                                            companion ? ".kmb" : ".kmd")
                                      : std::string();
  // This changes the engine's settings themselves, not a copy: the export folder takes over the
  // import folder, cut to 255 characters, even if the dialog is then cancelled.
  if (s.ExportFolderIsImport) s.ExportFolder = s.ImportFolder.substr(0, 255);
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Vektoren speichern unter");
  request.filter = QStringLiteral("Vektordateien (*.kmd;*.kmb)|*.kmd;*.kmb");
  request.defaultExtension = QString::fromUtf8(companion ? "kmb" : "kmd");
  request.initialPath = DialogStartPath(s.ExportFolder, proposed);
  request.parent = this;
  const std::optional<QString> chosen = ui::Prompt().GetSaveFileName(request);
  if (!chosen) return;
  std::string error;
  if (!list.SaveVectorFile(chosen->toStdString(), &error)) MsgBoxError(engine_, error);
}

// Returns 1 on success, else the status of the step that failed. The order matters: the
// georeference is set before world units become pixels, and the vectors are moved to the origin
// before the raster is sized from their bounds.
int32_t TForm2::ImportDXF(const std::string& file_name) {
  if (!Raster || !GeoRef) return kRasterInternalError;
  // The drawing gets a raster of its own, which only an editor that owns
  // its raster can take.
  if (!OwnsRaster) return kRasterNotAvailable;
  // The file is read into a list of its own, so an unreadable file returns before the editor's
  // vectors are touched.
  auto imported = std::make_unique<TVecList>(engine_);
  const int32_t read = ImportDxf(*imported, file_name);
  if (read < 0) return read;
  LayerVectors->FreeAll();
  LayerVectors->Texts.FreeAllTexts();
  LayerVectors->MoveAllFrom(*imported, false);
  LayerVectors->Texts.TakeAll(imported->Texts);
  // Hidden while vectors, georeference and raster do not yet match; both the failing and the
  // normal path below turn them on again.
  ShowVectors = false;
  GeoRef->SetUnit(kUnitMetre);
  // A plan's scale 1 : 100 (ScaleRatio 100).
  GeoRef->SetScale(1, 100);
  // World units to raster pixels; the drawing starts at (0, 0).
  TVecList& layer = *LayerVectors;
  layer.WorldToPixelsAll(*GeoRef);
  layer.Texts.WorldToPixel(*GeoRef);
  layer.UpdateBounds();
  // The texts widen the bounds just computed, so this must follow UpdateBounds.
  layer.IncludeTextBounds(GeoRef.get());
  const bool empty = layer.ObjectCount() == 0;
  const int32_t left = empty ? 0 : layer.XMin, top = empty ? 0 : layer.YMin;
  // Vectors and texts take the same shift, which keeps labels at their places. The shift is
  // remembered in DxfOriginX and DxfOriginY.
  layer.MoveAll(-left, -top);
  layer.Texts.MoveAll(-left, -top);
  DxfOriginX = left;
  DxfOriginY = top;
  // Room outlines (layers 4 and 5) become digitised chains; chains without
  // area are dropped.
  DigiVectors->FreeAll();
  for (int32_t i = 0; i < layer.Count(); ++i) {
    TVec* v = layer.GetVec(i);
    if (v->Layer == 4 || v->Layer == 5) {
      // The pointer changes owner here, so its old slot is set to null at once; otherwise two
      // lists would own the element. The slots stay in place until PackList, which keeps the index
      // of the loop valid.
      DigiVectors->AddVec(std::unique_ptr<TVec>(v));
      layer.Items[static_cast<size_t>(i)] = nullptr;
    }
  }
  PackList(layer);
  std::unique_ptr<TPolyList> chains = TPolyList::CreateFromVecList(*DigiVectors);
  for (int32_t c = 0; c < chains->Count(); ++c) {
    TVecList& chain = *chains->GetChain(c);
    // The elements are only marked here and are purged once the chains are back in DigiVectors.
    if (chain.Count() > 0 && chain.ChainAreaAbs(0, GeoRef->UnitsPerPixel) < 1)
      for (int32_t i = 0; i < chain.Count(); ++i) chain.GetVec(i)->Deleted = 1;
  }
  chains->MoveAllTo(*DigiVectors);
  DigiVectors->PurgeDeleted();
  // The raster of the drawing.
  const int64_t bw = empty ? 0 : int64_t{layer.XMax} - layer.XMin + 1;
  const int64_t bh = empty ? 0 : int64_t{layer.YMax} - layer.YMin + 1;
  const int32_t w = static_cast<int32_t>(std::clamp<int64_t>(bw, kMinDrawingSide, kMaxDrawingSide));
  const int32_t h = static_cast<int32_t>(std::clamp<int64_t>(bh, kMinDrawingSide, kMaxDrawingSide));
  // Read now, because the old raster is replaced further down.
  const int32_t old_height = Raster->GetHeight();
  std::unique_ptr<TCRaster> drawing =
      TCRaster::CreateBlank(engine_, w, h, 1, Raster->GetDpi(), 0xFF);
  if (drawing->FStatus != 2) {
    ShowRasterError(engine_, file_name, drawing->FStatus);
    ShowVectors = true;
    return drawing->FStatus;
  }
  // Moves the origin by the change in height: from 400 to 1000 rows adds 600.
  DxfOriginY += h - old_height;
  // The drawing's raster never replaces a file that exists: it takes the
  // first free name after "<name>_FM.tif".
  const std::string tif = FreeFileName(
      file_name.substr(0, file_name.size() >= 4 ? file_name.size() - 4 : 0) + "_FM.tif");
  drawing->SetFileName(tif);
  // The unique_ptr gives up the raster here, and the editor takes it over through AttachRaster.
  TCRaster* raster = drawing.release();
  GeoRef->AttachRaster(raster);
  GeoRef->ClearModified();
  ShowVectors = true;
  AttachRaster(raster, std::string());
  // The raster is attached before it is saved, so after a failed save the editor shows the drawing
  // and its modified flag is not cleared here.
  const int32_t status = SaveAs(*raster, tif, kSignatureTiff, 4, nullptr, GeoRef.get());
  if (status != 1) {
    ShowRasterError(engine_, tif, status);
    return status;
  }
  raster->FModified = false;
  AddRecentFile(engine_, tif, true);
  if (auto* frame = EditorMainFrame()) frame->UpdateRecentFiles();
  return 1;
}
