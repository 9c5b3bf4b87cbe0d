#include "rasterctl/editor/editor_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "rasterctl/core/numbers.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/editor/program_window.h"
#include "rasterctl/editor/zoom_history.h"
#include "rasterctl/standalone/indexing_form.h"

void PlaceFrameChild(TForm2& editor) {
  if (editor.Setting() != TEditorSetting::FrameChild) return;
  auto* window = qobject_cast<QMdiSubWindow*>(editor.parentWidget());
  QMdiArea* area = window ? window->mdiArea() : nullptr;
  if (!area) return;
  const auto* frame = dynamic_cast<const IProgramWindow*>(EditorFrame());
  const int offset = frame ? frame->EditorWindowOffset() : 0;
  int left = offset;
  if (const TDlg_ComboEdit* form = LibraryForms().Dlg_ComboEdit; form && form->isVisible())
    left += form->width();
  const QRect client = area->viewport()->rect();
  window->setGeometry(left, offset, std::max(160, client.width() - left),
                      std::max(120, client.height() - offset));
  // The fit of attaching, now for the window's real size: a page taller
  // than the window is shown at its width.
  TCRaster* raster = editor.GetRaster();
  // The overview or magnifier shows the new editor at once, in either mode.
  editor.InvalidateOverview();
  if (!raster || editor.OverviewShowsEditor()) return;
  editor.ComputeViewBounds();
  const int32_t cw = editor.ClientWidth(), ch = editor.ClientHeight();
  const POINT extent = editor.ViewExtent;
  T_Scroller& scroller = *editor.Scroller;
  scroller.SetViewSize(cw, ch);
  scroller.SetPositions(0, 0);
  if (ch > 0 && extent.y > 0 &&
      static_cast<double>(extent.x) / extent.y >= static_cast<double>(cw) / ch) {
    scroller.SetScale(1.0);
  } else {
    // As "Zoom Breite": the page's width in the window, beside the
    // vertical bar that its height then needs.
    int32_t w = cw;
    if (!scroller.VerticalBarNeeded()) w -= T_Scroller::ScrollBarHeight();
    scroller.SetScale(static_cast<double>(w - 1) / extent.x);
  }
  const double s = scroller.Scale();
  scroller.SetRanges(RoundHalfEven((extent.x - 1) * s) + 1, RoundHalfEven((extent.y - 1) * s) + 1);
  editor.ResetPicture();
  editor.viewport()->update();
}
