// TFileView, the whole file mapped read-only as a bounded view, as the
// format scanners read headers: reads beyond its end give zeros.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/buffered_file.h"

class TFileView {
 public:
  explicit TFileView(const std::string& name) : file_(name) {}
  TFileView(const TFileView&) = delete;
  TFileView& operator=(const TFileView&) = delete;

  int64_t Size() const { return file_.Size(); }
  const uint8_t* At(int64_t pos) const { return file_.Data() + pos; }
  // Bytes available from pos on (0 outside the file).
  int64_t Left(int64_t pos) const { return pos >= 0 && pos < Size() ? Size() - pos : 0; }
  uint8_t U8(int64_t pos) const { return Left(pos) >= 1 ? file_.Data()[pos] : 0; }
  uint32_t U16(int64_t pos) const { return uint32_t{U8(pos)} | uint32_t{U8(pos + 1)} << 8; }
  uint32_t U32(int64_t pos) const { return U16(pos) | U16(pos + 2) << 16; }
  int32_t S32(int64_t pos) const { return static_cast<int32_t>(U32(pos)); }

 private:
  TMappedFile file_;
};
