// The raster and DXF export of the editor window: the save type table, the
// export dialog's filters and preselection, the write itself, the world
// and drawing-parameter files and the georeference file after an export,
// and the DXF export of the editor's vectors.
#include "rasterctl/editor/raster_export.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/digitiser_file_options.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/program_window.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/raster_commands.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

// Keeps the dot, so "Plan.TIF" gives ".tif", and a name without an extension gives an empty
// string. Callers compare the result with dotted lower-case texts.
std::string LowerExtension(const std::string& name) {
  return LowerAscii(std::filesystem::path(name).extension().string());
}

// Pairs of caption and pattern. The order is that of the save types, starting at 0, because
// SaveTypeOfEntry turns an entry into a type by arithmetic.
constexpr const char* kFullFilter =
    "TIFF G4|*.tif|TIFF Huffman|*.tif|TIFF PackBit|*.tif|TIFF LZW|*.tif|TIFF "
    "unkomprimiert|*.tif|BMP|*.bmp|PCX|*.pcx|JPEG|*.jpg|PDF|*.pdf";
// The same list without its first two entries, G4 and Huffman, which SaveRaster refuses for
// multi-bit rasters.
constexpr const char* kColourFilter =
    "TIFF PackBit|*.tif|TIFF LZW|*.tif|TIFF unkomprimiert|*.tif|BMP|*.bmp|PCX|*.pcx|JPEG|*.jpg|"
    "PDF|*.pdf";

// Has to match the number of pairs in the two filter strings: seven for colour, nine for black and
// white.
int32_t EntryCount(bool multi_bit) {
  return multi_bit ? 7 : 9;
}

}  // namespace

// The type is an index into the code table, so the table follows the order of the save types.
// Types up to kSaveTiffNone are TIFF and differ only in compression. On false, both outputs are
// left as they were.
bool SaveTypeFormat(int32_t type, int32_t& format, int32_t& compression) {
  static constexpr int32_t kCodes[kSaveTypeCount] = {
      kCompG4, kCompHuffman, kCompPackBits, kCompLzw, kCompNone, 1, kCompPcx, 1, 1};
  if (type < 0 || type >= kSaveTypeCount) return false;
  compression = kCodes[type];
  format = type <= kSaveTiffNone ? kSignatureTiff
           : type == kSaveBmp    ? kSignatureBmp
           : type == kSavePcx    ? kSignaturePcx
           : type == kSaveJpeg   ? kSignatureJpeg
                                 : kSignaturePdf;
  return true;
}

// The TIFF types share the default branch. So does an invalid type such as -1, which means that a
// match on ".tif" alone does not prove a valid type.
const char* SaveTypeExtension(int32_t type) {
  switch (type) {
    case kSaveBmp:
      return ".bmp";
    case kSavePcx:
      return ".pcx";
    case kSaveJpeg:
      return ".jpg";
    case kSavePdf:
      return ".pdf";
    default:
      return ".tif";
  }
}

const char* ExportFilter(bool multi_bit) {
  return multi_bit ? kColourFilter : kFullFilter;
}

// Entries count from 1, types from 0, and the colour list begins at type 2. Entry 1 is thus type 0
// for black and white and type 2 (PackBits) for colour; an entry outside the list gives -1.
int32_t SaveTypeOfEntry(bool multi_bit, int32_t entry) {
  if (entry < 1 || entry > EntryCount(multi_bit)) return -1;
  return multi_bit ? entry + 1 : entry - 1;
}

// The returned numbers are positions in the filter strings: BMP is fourth in the colour list and
// sixth in the full one. For .gif, .jpg, .png and .pdf the proposed name itself is changed to
// .tif, so "plan.png" is offered as "plan.tif" with entry 1. Other names keep their extension and
// also get entry 1.
int32_t PreselectExportEntry(bool multi_bit, std::string& proposed_name) {
  const std::string ext = LowerExtension(proposed_name);
  if (ext == ".bmp") return multi_bit ? 4 : 6;
  if (ext == ".pcx") return multi_bit ? 5 : 7;
  if (ext == ".gif" || ext == ".jpg" || ext == ".png" || ext == ".pdf")
    proposed_name = ChangeFileExtension(proposed_name, ".tif");
  return 1;
}

// The save dialog returns only a path, so the extension has to decide the type. The preselected
// entry is tried first because five types share .tif. Otherwise the first entry with that
// extension wins: for black and white with BMP preselected, "plan.tif" becomes type 0, G4. An
// extension not in the list falls back to the preselection.
int32_t SaveTypeForName(bool multi_bit, int32_t preselected_entry, const std::string& file_name) {
  const std::string ext = LowerExtension(file_name);
  const int32_t preselected = SaveTypeOfEntry(multi_bit, preselected_entry);
  if (preselected >= 0 && ext == SaveTypeExtension(preselected)) return preselected;
  for (int32_t entry = 1; entry <= EntryCount(multi_bit); ++entry) {
    const int32_t type = SaveTypeOfEntry(multi_bit, entry);
    if (ext == SaveTypeExtension(type)) return type;
  }
  return preselected;
}

// Takes a copy of the four coordinates before MoveGeoRefToArea changes them; RestorePlacement puts
// them back after the export.
TGeoRefPlacement KeepPlacement(const TGeoRef& georef) {
  return TGeoRefPlacement{georef.OX, georef.OY, georef.RX, georef.RY};
}

void RestorePlacement(TGeoRef& georef, const TGeoRefPlacement& placement) {
  georef.OX = placement.OriginX;
  georef.OY = placement.OriginY;
  georef.RX = placement.RefX;
  georef.RY = placement.RefY;
}

// Makes the pixel coordinates relative to a cut-out area. With a height of 100 and an area whose
// left is 10 and bottom is 79, dy is 79 - 99 = -20, so OX 40 becomes 30 and OY 50 becomes 30. An
// area reaching the last row leaves the Y values unchanged.
void MoveGeoRefToArea(TGeoRef& georef, const TRect& area, int32_t raster_height) {
  // The pixel rows of the origin count from the bottom of the raster.
  const int32_t dy = area.bottom - (raster_height - 1);
  georef.OX -= area.left;
  georef.RX -= area.left;
  georef.OY += dy;
  georef.RY += dy;
}

// Ignores case, so "PLAN.TIF" and "plan.tif" count as one file. Folders are part of the
// comparison, and paths are not normalised.
bool SameFileName(const std::string& a, const std::string& b) {
  return LowerAscii(a) == LowerAscii(b);
}

// With just one part given, that part is returned alone; with neither, the path is empty.
QString DialogStartPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return QString::fromStdString(name);
  if (name.empty()) return QString::fromStdString(folder);
  return QString::fromStdString((std::filesystem::path(folder) / name).string());
}

// Yields null without an editor frame, and also when the frame's window does not implement
// IProgramWindow, so callers must test it.
IProgramWindow* EditorMainFrame() {
  return EditorFrame() ? dynamic_cast<IProgramWindow*>(EditorFrame()->FrameWindow()) : nullptr;
}

// Writes one raster, or the part given by rect, and shows a message for each failure. Status 1
// means success. LastStatus starts as an error and is replaced by the outcome on every return.
int32_t TForm2::SaveRaster(TCRaster& raster, const TRect* rect, int32_t type,
                           const std::string& file_name, int32_t purpose) {
  LastStatus = kRasterInternalError;
  int32_t format = 0, compression = 0;
  if (!SaveTypeFormat(type, format, compression)) {
    ShowRasterError(engine_, file_name, kRasterSaveFailed);
    return LastStatus = kRasterSaveFailed;
  }
  // G4 and Huffman code only black and white.
  if (raster.IsMultiBit() && (type == kSaveTiffG4 || type == kSaveTiffHuffman)) {
    MsgBoxError(engine_, "Fehler beim Speichern");
    return LastStatus = kRasterSaveFailed;
  }
  // The write offers no Esc abort.
  SetProgressTitle(std::string(purpose == kExportCopyTo ? "Kopieren nach" : "Export Raster") +
                       ": " + ExtractFileName(file_name),
                   false);
  TTiffSaveState& tiff = TiffSaveState(engine_);
  // The target page lives in state shared through the engine. It is set only for TIFF and put back
  // to kTiffNewFile after the write, so a later save does not inherit this page.
  if (format == kSignatureTiff) tiff.TiffTargetPage = TargetPageIndex(raster, file_name);
  const TRasterProgress none;
  const int32_t status = SaveAs(raster, file_name, format, compression, rect, GeoRef.get(),
                                type == kSaveJpeg ? none : EditorProgress());
  tiff.TiffTargetPage = kTiffNewFile;
  if (status != 1) ShowRasterError(engine_, file_name, status);
  // Only an export of the whole current raster saves its changes. A copy of an area or a part
  // raster leaves the modified mark alone.
  if (status == 1 && purpose == kExportRaster && &raster == Raster) Raster->FModified = false;
  return LastStatus = status;
}

// For a copy or a part raster, the editor's own georeference is shifted to the written area, used
// for the write and its companion files, and put back at the end. Code between the shift and the
// restore must not return early, or the editor would keep the shifted coordinates.
int32_t TForm2::ExportRasterTo(const std::string& file_name, int32_t type, int32_t purpose) {
  if (!Raster || !GeoRef) return LastStatus = kRasterInternalError;
  TCRaster* source = Raster;
  TRect area = Raster->FBounds;
  const TRect* rect = nullptr;
  const TGeoRefPlacement placement = KeepPlacement(*GeoRef);
  std::unique_ptr<TCRaster> blank;
  if (purpose == kExportCopyTo) {
    // The marking can reach beyond the raster, so it is clipped. For a width of 1000, a marking
    // from -5 to 1200 becomes 0 to 999; both edges are inclusive, hence the + 1 when the size is
    // computed below.
    area = HasMarking ? Marking : Raster->FBounds;
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, Raster->GetWidth() - 1);
    area.bottom = std::min(area.bottom, Raster->GetHeight() - 1);
    rect = &area;
    MoveGeoRefToArea(*GeoRef, area, Raster->GetHeight());
    // A raster of the area's size stands for the written file while the
    // world files are computed.
    blank = TCRaster::CreateBlank(engine_, area.right - area.left + 1, area.bottom - area.top + 1,
                                  Raster->GetBitCount(), Raster->GetDpi(), 255);
    GeoRef->AttachRaster(blank.get());
  } else if (purpose == kExportPartRaster && Raster->FPartRaster) {
    source = Raster->FPartRaster.get();
    area = Raster->FPartRect;
    MoveGeoRefToArea(*GeoRef, area, Raster->GetHeight());
    GeoRef->AttachRaster(source);
  } else {
    // A request for a part raster that does not exist is handled as an export of the whole raster
    // from here on.
    purpose = kExportRaster;
  }
  // Must be taken before SetFileName below, which would make the two names equal.
  const bool same_file = SameFileName(file_name, Raster->GetFileName());
  const int32_t status = SaveRaster(*source, rect, type, file_name, purpose);
  if (status == 1) {
    const TRasterSettings& s = engine_.RasterSettings;
    // JPEG and PDF exports do not rename the open raster, which goes on under its previous file
    // name.
    if (purpose == kExportRaster && Raster->FStatus == 2 && type != kSaveJpeg && type != kSavePdf) {
      Raster->SetFileName(file_name);
      AddRecentFile(engine_, file_name, true);
      if (auto* frame = EditorMainFrame()) frame->UpdateRecentFiles();
    }
    if (s.WriteWorldFile) GeoRef->SaveTfw(file_name);
    if (s.WriteTafFile) GeoRef->SaveTaf(file_name);
    const bool stored = !GeoRef->GrfFile.empty();
    // True when the georeference was modified, or when it has a stored file and the raster went to
    // a different name. An unmodified one without a file, or one exported onto the same name, is
    // skipped.
    if (!((same_file || !stored) && !GeoRef->IsModified())) {
      std::string grf;
      // A copy or part gets a name derived from the written file. The whole raster takes its
      // current name, already changed above if it was renamed, unless it was written in place and
      // has a stored file, which is then reused.
      if (purpose != kExportRaster)
        grf = GrfFileName(file_name);
      else if (!same_file || !stored)
        grf = GrfFileName(Raster->GetFileName());
      else
        grf = GeoRef->GrfFile;
      bool save = s.GeoRefAutoSave;
      if (!save) {
        const QString question =
            QString::fromUtf8("Geo-Referenz in %1 speichern?").arg(QString::fromStdString(grf));
        save = ui::Prompt().MessageBox(question, QStringLiteral("Export Raster"),
                                       ui::MB_YESNO | ui::MB_ICONQUESTION, this) == ui::IDYES;
      }
      if (save) {
        if (purpose != kExportRaster) {
          const std::string target = file_name;
          GeoRef->SaveGrf(grf, &target);
        } else {
          GeoRef->SaveGrfAs(grf);
        }
      }
    }
  }
  SetCaption();
  // Runs after a failed write too. Attaching Raster again is vital: the georeference may still
  // point to blank, which is destroyed when this method returns.
  if (purpose != kExportRaster) {
    RestorePlacement(*GeoRef, placement);
    GeoRef->AttachRaster(Raster);
    GeoRef->ClearModified();
  }
  return status;
}

// Asks for part and file name, then leaves the work to ExportRasterTo. Answer 0 to the part
// question ends the command, 2 selects the part raster, and anything else the whole one.
void TForm2::Export1Click(bool copy_to) {
  PopupOpen = 0;
  if (!Raster) return;
  int32_t purpose = copy_to ? kExportCopyTo : kExportRaster;
  // With a part raster the export options choose which raster is written.
  if (!copy_to && Raster->FPartRaster) {
    const int32_t part = EditorCommandDialogs().ChooseRasterPart("Export Raster");
    if (part == 0) return;
    if (part == 2) purpose = kExportPartRaster;
  }
  TRasterSettings& s = engine_.RasterSettings;
  std::string proposed = ExtractFileName(Raster->GetFileName());
  const std::string ext = std::filesystem::path(proposed).extension().string();
  // Lowers only the extension, so "Plan.TIF" is proposed as "Plan.tif".
  if (!ext.empty()) proposed = ChangeFileExtension(proposed, LowerAscii(ext));
  // With this option on, a folder chosen in an earlier export is replaced by the import folder
  // each time.
  if (s.ExportFolderIsImport) s.ExportFolder = s.ImportFolder;
  const bool multi_bit = Raster->IsMultiBit();
  const int32_t entry = PreselectExportEntry(multi_bit, proposed);
  ui::FileDialogRequest request;
  request.title = QString::fromUtf8(copy_to ? "Kopieren nach" : "Export Raster");
  request.filter = QString::fromUtf8(ExportFilter(multi_bit));
  request.defaultExtension = QStringLiteral("tif");
  request.initialPath = DialogStartPath(s.ExportFolder, proposed);
  request.parent = this;
  const std::optional<QString> chosen = ui::Prompt().GetSaveFileName(request);
  if (!chosen) {
    SetCaption();
    return;
  }
  const std::string file_name = chosen->toStdString();
  const std::string folder = std::filesystem::path(file_name).parent_path().string();
  // Remembered for the next export, cut to 255 bytes. A bare file name leaves the old folder in
  // place.
  if (!folder.empty()) s.ExportFolder = folder.substr(0, 255);
  ExportRasterTo(file_name, SaveTypeForName(multi_bit, entry, file_name), purpose);
}

// Gathers the editor's lists in one temporary list and writes that. The status goes to LastStatus
// and LastVectoriseStatus, but without a raster or georeference it returns before
// LastVectoriseStatus is touched.
int32_t TForm2::ExportDXFTo(const std::string& file_name) {
  LastStatus = kRasterInternalError;
  if (!Raster || !GeoRef) return LastStatus;
  SetProgressTitle("Export DXF: " + ExtractFileName(file_name), false);
  // A list that borrows the elements and texts it writes.
  TVecList all(engine_);
  all.Borrowing = true;
  auto borrow = [&](TVecList& list) {
    for (int32_t i = 0; i < list.Count(); ++i) all.BorrowVec(list.GetVec(i));
    for (int32_t i = 0; i < list.Texts.Count(); ++i) all.Texts.Add(list.Texts.GetText(i));
  };
  // The digitised vectors are written only when the list in Vectors holds no objects, so the two
  // are not mixed. The auxiliary vectors are added in either case.
  borrow(Vectors->ObjectCount() > 0 ? *Vectors : *DigiVectors);
  if (DigitizerFileOptions().ImportedVectors) borrow(*LayerVectors);
  borrow(*AuxVectors);
  std::string error;
  const int32_t status = all.ExportDxf(
      file_name, Raster->FBounds, EditorProgress(), static_cast<int32_t>(DxfOriginX),
      static_cast<int32_t>(DxfOriginY), engine_.RasterSettings.DxfDecimals, *GeoRef, &error);
  // The elements and texts still belong to the editor's lists, so the temporary list has to let go
  // of them before it is destroyed.
  all.ReleaseAll();
  all.Texts.Items.clear();
  LastVectoriseStatus = status;
  // The preset target serves one export, successful or not; the next click opens the file dialog
  // again.
  DxfExportTarget.clear();
  if (status == 1) {
    Vectors->Modified = 0;
    Vectors->Texts.Modified = 0;
  } else {
    ShowRasterError(engine_, file_name, status);
  }
  return LastStatus = status;
}

// A preset DxfExportTarget skips the dialog. Otherwise "plan.tif" is proposed as "plan.dxf", in a
// vector folder kept apart from that of the raster export.
void TForm2::ExportDXF1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  if (!DxfExportTarget.empty()) {
    ExportDXFTo(DxfExportTarget);
    return;
  }
  TRasterSettings& s = engine_.RasterSettings;
  if (s.ExportFolderIsImport) s.VectorFolder = s.ImportFolder;
  const std::string proposed = ChangeFileExtension(ExtractFileName(Raster->GetFileName()), ".dxf");
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Export DXF");
  request.filter = QStringLiteral("DXF|*.dxf");
  request.defaultExtension = QStringLiteral("dxf");
  request.initialPath = DialogStartPath(s.VectorFolder, proposed);
  request.parent = this;
  const std::optional<QString> chosen = ui::Prompt().GetSaveFileName(request);
  // Cancelling writes nothing and does not take over a new folder.
  if (!chosen) return;
  const std::string file_name = chosen->toStdString();
  const std::string folder = std::filesystem::path(file_name).parent_path().string();
  if (!folder.empty()) s.VectorFolder = folder.substr(0, 255);
  ExportDXFTo(file_name);
}
