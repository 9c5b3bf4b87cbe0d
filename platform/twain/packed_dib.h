// The packed device-independent bitmap a source hands over: the 40-byte
// header, the colour table (2 or 256 entries for 1 and 8 bits, none for 24)
// and the rows bottom-up, each padded to a multiple of 4 bytes, in one
// moveable global memory block. Sizes are computed in 64 bits and checked
// before the block is allocated.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/win_types.h"

class CPackedDib {
 public:
  CPackedDib() = default;
  ~CPackedDib();
  CPackedDib(const CPackedDib&) = delete;
  CPackedDib& operator=(const CPackedDib&) = delete;

  // A new bitmap of 1, 8 or 24 bits per pixel (1 bit: white and black, 8
  // bits: the grey ramp), its rows zero. False with the reason when the
  // size is out of range or the block cannot be had.
  bool Create(int width, int height, int bitCount, double dpiX, double dpiY, std::string* error);
  // Row y, counted from the top.
  BYTE* Row(int y);
  size_t RowBytes() const { return m_rowBytes; }
  int Height() const { return m_height; }
  // Sets entry index of the colour table.
  void SetColour(int index, BYTE red, BYTE green, BYTE blue);
  // Hands the block over (the caller frees it); null when none was made.
  HGLOBAL Release();

  // The largest bitmap data accepted (1 GiB).
  static constexpr unsigned long long kMaxImageBytes = 1ull << 30;

 private:
  HGLOBAL m_handle = nullptr;
  BYTE* m_bits = nullptr;
  BYTE* m_header = nullptr;
  size_t m_rowBytes = 0;
  int m_height = 0;
};
