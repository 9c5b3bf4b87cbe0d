/*
 * Builds a bitmap in one locked global memory block, which the object owns until Release hands it
 * over. Create must succeed before rows or colours are touched, as it sets the pointers into the
 * block; after Release they are null again and the destructor has nothing to free.
 */
#include "platform/twain/packed_dib.h"

#include <cmath>
#include <cstring>

#include "platform/win/global_memory.h"

CPackedDib::~CPackedDib() {
  if (m_handle) {
    GlobalUnlock(m_handle);
    GlobalFree(m_handle);
  }
}

bool CPackedDib::Create(int width, int height, int bitCount, double dpiX, double dpiY,
                        std::string* error) {
  if (width <= 0 || height <= 0 || (bitCount != 1 && bitCount != 8 && bitCount != 24)) {
    if (error) *error = "Die Seite hat keine gültige Größe oder Farbtiefe.";
    return false;
  }
  // Rounds up to whole 32-bit words: 10 pixels of 1 bit take 4 bytes, 3 pixels of 24 bits take 12.
  const unsigned long long rowBytes =
      ((static_cast<unsigned long long>(width) * bitCount + 31) / 32) * 4;
  const unsigned long long imageBytes = rowBytes * static_cast<unsigned long long>(height);
  if (imageBytes > kMaxImageBytes) {
    if (error) *error = "Die Seite ist zu groß.";
    return false;
  }
  const int colours = bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0;
  const size_t headerBytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
  m_handle = GlobalAlloc(GHND, headerBytes + imageBytes);
  if (!m_handle) {
    if (error) *error = "Für die Seite ist nicht genug Speicher frei.";
    return false;
  }
  m_header = static_cast<BYTE*>(GlobalLock(m_handle));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitCount);
  header.biSizeImage = static_cast<DWORD>(imageBytes);
  // An inch is 0.0254 m, so 300 dpi becomes 11811 pixels per metre.
  header.biXPelsPerMeter = static_cast<LONG>(std::lround(dpiX / 0.0254));
  header.biYPelsPerMeter = static_cast<LONG>(std::lround(dpiY / 0.0254));
  header.biClrUsed = static_cast<DWORD>(colours);
  std::memcpy(m_header, &header, sizeof(header));
  m_bits = m_header + headerBytes;
  m_rowBytes = static_cast<size_t>(rowBytes);
  m_height = height;
  if (bitCount == 1) {
    SetColour(0, 255, 255, 255);
    SetColour(1, 0, 0, 0);
  } else if (bitCount == 8) {
    for (int i = 0; i < 256; ++i) SetColour(i, BYTE(i), BYTE(i), BYTE(i));
  }
  return true;
}

// Rows are stored bottom-up: with 3 rows, y = 0 lies 2 * m_rowBytes into the data. y must be from
// 0 to m_height - 1.
BYTE* CPackedDib::Row(int y) {
  return m_bits + static_cast<size_t>(m_height - 1 - y) * m_rowBytes;
}

void CPackedDib::SetColour(int index, BYTE red, BYTE green, BYTE blue) {
  RGBQUAD quad{blue, green, red, 0};
  std::memcpy(m_header + sizeof(BITMAPINFOHEADER) + index * sizeof(RGBQUAD), &quad, sizeof(quad));
}

HGLOBAL CPackedDib::Release() {
  HGLOBAL handle = m_handle;
  if (handle) GlobalUnlock(handle);
  m_handle = nullptr;
  m_bits = m_header = nullptr;
  return handle;
}
