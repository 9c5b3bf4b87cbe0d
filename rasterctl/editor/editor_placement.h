// Where a new editor window of the raster program's main window opens: in
// the main window's client area at its offset for new windows, as large as
// the area allows (right of the indexing form while that is shown), with
// its raster fitted to that size as on attaching.
#pragma once

class TForm2;

// Places the main-frame child (already added to the frame's window area)
// and fits its raster anew; nothing for an editor of another kind.
void PlaceFrameChild(TForm2& editor);
