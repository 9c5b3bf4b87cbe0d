// Fuzz entry of the bitmap readers: the input is taken as a BMP file and as
// a packed bitmap (the form that scanners and the clipboard hand over).
// Whatever loads must be a consistent bitmap: its packed size follows from
// its header, and it survives the trip through global memory and the
// conversions unchanged in size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mero/services/dib.h"
#include "platform/win/global_memory.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void Exercise(const CDib& dib) {
  const size_t expected = 40 + 4 * static_cast<size_t>(dib.ColourCount()) +
                          static_cast<size_t>(dib.Height()) * static_cast<size_t>(dib.RowLength());
  Check(dib.PackedSize() == expected);
  Check(dib.Width() > 0 && dib.Height() > 0);
  HGLOBAL block = dib.CopyToGlobal();
  Check(block != nullptr);
  CDib back(block);
  Check(back.PackedSize() == dib.PackedSize());
  Check(std::memcmp(back.PackedData(), dib.PackedData(), dib.PackedSize()) == 0);
  GlobalFree(block);
  // The conversions touch every pixel; keep them to small bitmaps.
  if (expected <= (1u << 20)) {
    CDib rgb;
    if (dib.ColourCount() > 0) Check(dib.ToTrueColor(rgb));
    HGLOBAL eight = dib.CopyToGlobal8(-1);
    if (eight) GlobalFree(eight);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDib file;
  if (file.LoadBmpData(data, size)) Exercise(file);
  CDib packed;
  if (packed.LoadFromPacked(data, size)) Exercise(packed);
  return 0;
}
