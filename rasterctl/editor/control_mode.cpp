/*
 * Writes the control mode's four values straight into the engine and lets a scope object put back
 * the NoWaitCursor it read at construction, so nested scopes unwind correctly.
 */
#include "rasterctl/editor/control_mode.h"

#include "rasterctl/core/engine_context.h"

void SwitchControlModeOn(TRasterEngine& engine) {
  engine.NoWaitCursor = true;
  engine.SilentMessages = true;
  engine.RasterSettings.MaxColorMB = kControlModeMaxColorMB;
  engine.RasterSettings.Pack8BitRows = false;
}

TBusyCursorSuppression::TBusyCursorSuppression(TRasterEngine& engine, bool suppress)
    : engine_(engine), old_(engine.NoWaitCursor) {
  engine.NoWaitCursor = suppress;
}

TBusyCursorSuppression::~TBusyCursorSuppression() {
  engine_.NoWaitCursor = old_;
}
