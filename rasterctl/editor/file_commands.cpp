// The DXF import into a new editor window.
#include "rasterctl/editor/file_commands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_placement.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/vector_list.h"

int32_t ImportDxfIntoNewEditor(TForm1& frame, const std::string& dxf_file) {
  TRasterEngine& engine = RasterEngine();
  std::unique_ptr<TCRaster> blank = TCRaster::CreateBlank(engine, 400, 400, 1, 200, 255);
  // Status 2 is the success value here. On any other status the unique_ptr frees the raster, and
  // no window has been made yet.
  if (blank->FStatus != 2) {
    ShowRasterError(engine, dxf_file, blank->FStatus);
    return blank->FStatus;
  }
  auto* editor = new TForm2(nullptr, TEditorSetting::FrameChild, std::string(), blank.release());
  QMdiSubWindow* window = frame.MdiArea()->addSubWindow(editor);
  // Closing the sub-window deletes it together with the editor inside, so the editor must not be
  // used after close().
  window->setAttribute(Qt::WA_DeleteOnClose);
  SetActiveEditor(editor);
  window->show();
  PlaceFrameChild(*editor);
  const int32_t status = editor->ImportDXF(dxf_file);
  // Both conditions are needed: an import that fails after reading some objects keeps its window
  // and shows what was read. The status is still returned to the caller.
  if (status < 0 && editor->LayerVectors->ObjectCount() == 0) {
    // Nothing was read: no window for it.
    ShowRasterError(engine, dxf_file, status == -1 ? kRasterUnknownFormat : status);
    window->close();
  }
  frame.UpdateRecentFiles();
  return status;
}

void ImportDxf1Click(TForm1& frame) {
  TRasterSettings& s = RasterEngine().RasterSettings;
  ui::FileDialogRequest request;
  request.title = QStringLiteral("DXF Import");
  request.filter = QStringLiteral("DXF|*.dxf");
  request.initialPath = QString::fromStdString(s.ImportFolder);
  request.multiple = true;
  request.parent = &frame;
  const QStringList files = ui::Prompt().GetOpenFileNames(request);
  for (const QString& file : files) {
    const std::string name = file.toStdString();
    // The status is not looked at, so one unreadable file does not keep the following ones from
    // being imported.
    ImportDxfIntoNewEditor(frame, name);
    const std::string folder = std::filesystem::path(name).parent_path().string();
    // "/plans/haus.dxf" stores "/plans". A bare file name has no parent path and leaves the
    // remembered folder as it was.
    if (!folder.empty()) s.ImportFolder = folder.substr(0, 255);
  }
}
