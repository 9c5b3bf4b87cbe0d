// libtiff over a memory buffer, for the tests and benchmarks that compare
// the raster engine's coders with libtiff's without touching the disk.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace test_support {

// The bytes of one in-memory TIFF file and the position libtiff is at.
struct TMemFile {
  std::vector<uint8_t> Data;
  toff_t Pos = 0;
};

namespace tiff_mem_detail {

inline tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* f = static_cast<TMemFile*>(h);
  const toff_t avail = f->Pos < f->Data.size() ? f->Data.size() - f->Pos : 0;
  const size_t k = std::min<size_t>(static_cast<size_t>(n), avail);
  if (k > 0) std::memcpy(buf, f->Data.data() + f->Pos, k);
  f->Pos += k;
  return static_cast<tsize_t>(k);
}
inline tsize_t MemWrite(thandle_t h, tdata_t buf, tsize_t n) {
  auto* f = static_cast<TMemFile*>(h);
  // vector grows by doubling, so many small writes stay linear
  if (f->Pos + n > f->Data.size()) f->Data.resize(f->Pos + n);
  std::memcpy(f->Data.data() + f->Pos, buf, static_cast<size_t>(n));
  f->Pos += n;
  return n;
}
inline toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<TMemFile*>(h);
  if (whence == SEEK_SET)
    f->Pos = off;
  else if (whence == SEEK_CUR)
    f->Pos += off;
  else
    f->Pos = f->Data.size() + off;
  return f->Pos;
}
inline int MemClose(thandle_t) {
  return 0;
}
inline toff_t MemSize(thandle_t h) {
  return static_cast<TMemFile*>(h)->Data.size();
}
inline int MemMap(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
inline void MemUnmap(thandle_t, tdata_t, toff_t) {}

}  // namespace tiff_mem_detail

// Opens the memory file from its start ("r" or "w" as for TIFFOpen).
inline TIFF* MemOpen(TMemFile& f, const char* mode) {
  using namespace tiff_mem_detail;
  f.Pos = 0;
  return TIFFClientOpen("mem", mode, &f, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap,
                        MemUnmap);
}

// The raw (still coded) bytes of the first strip of the TIFF file written
// into f; empty when libtiff cannot read it.
inline std::vector<uint8_t> FirstRawStrip(TMemFile& f) {
  TIFF* t = MemOpen(f, "r");
  if (!t) return {};
  std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(t, 0)));
  const tmsize_t n = TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  raw.resize(n > 0 ? static_cast<size_t>(n) : 0);
  TIFFClose(t);
  return raw;
}

}  // namespace test_support
