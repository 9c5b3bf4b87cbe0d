#include "platform/win/win_types.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(WinTypes, ColoursPackAsBgr) {
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
  constexpr COLORREF c = RGB(200, 100, 50);
  static_assert(GetRValue(c) == 200 && GetGValue(c) == 100 && GetBValue(c) == 50);
  EXPECT_EQ(RGB(255, 255, 255), 0x00FFFFFFu);
}

TEST(WinTypes, WordHelpers) {
  EXPECT_EQ(LOWORD(0x12345678u), 0x5678);
  EXPECT_EQ(HIWORD(0x12345678u), 0x1234);
  EXPECT_EQ(MAKELONG(0x5678, 0x1234), 0x12345678);
  EXPECT_EQ(MAKEWORD(0x34, 0x12), 0x1234);
  // A negative LPARAM keeps its low words.
  EXPECT_EQ(LOWORD(static_cast<uint64_t>(-2)), 0xFFFE);
}

// The headers are read and written as raw bytes of BMP files and packed
// bitmaps; the field offsets are those of the file format.
TEST(WinTypes, BitmapHeadersHaveTheFileLayout) {
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biWidth), 4u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biHeight), 8u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biPlanes), 12u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biCompression), 16u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrImportant), 36u);
  EXPECT_EQ(offsetof(BITMAPINFO, bmiColors), 40u);

  // The first 14 bytes of a BMP file of 70 bytes with the pixels at 54.
  const unsigned char bytes[14] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  BITMAPFILEHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  // Packed members are read by value (a reference to bfSize is misaligned).
  const WORD type = header.bfType;
  const DWORD size = header.bfSize;
  const DWORD offset = header.bfOffBits;
  EXPECT_EQ(type, BITMAP_FILE_TYPE);
  EXPECT_EQ(size, 70u);
  EXPECT_EQ(offset, 54u);

  // A negative height (top-down rows) survives as a signed 32-bit value.
  BITMAPINFOHEADER info{};
  info.biHeight = -5;
  unsigned char raw[40];
  std::memcpy(raw, &info, sizeof raw);
  EXPECT_EQ(raw[8], 0xFB);
  EXPECT_EQ(raw[11], 0xFF);
}
