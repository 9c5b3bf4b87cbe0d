// TImageHeader, the facts of a raster file's first image that the area and
// image count exports answer from, and DescribeFirstImage, which reads them
// through the raster reader once per file: the facts of the last file
// described (by the calling thread) are kept and given again while the
// file's identity (its path, device, inode, size, modification and change
// time) stays the same, so that asking a file for its area and then for its
// image count reads its headers once.
#pragma once

#include <time.h>

#include <cstdint>
#include <string>

class TRasterEngine;

// The size and resolutions hold only when Status is 1.
struct TImageHeader {
  int32_t Status = 0;  // the reader's file status, 1 when the image was described
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t XDpi = 0;
  int32_t YDpi = 0;
  // The resolutions as exact as the file gives them: a whole dpi when the
  // pixels per metre are those of one, else their exact ratio (40 pixels
  // per centimetre are 101.6 dpi, not 102).
  double XExactDpi = 0;
  double YExactDpi = 0;
  int32_t ImageCount = 1;
};

// False when FileName names no plain file (missing, a folder, empty name);
// otherwise Header holds what TFileInfo::CreateFromFile describes of the
// file's first image.
bool DescribeFirstImage(TRasterEngine& Engine, const std::string& FileName, TImageHeader& Header);

// How many times DescribeFirstImage has read a file's headers on this
// thread (answers from the kept facts do not count).
int64_t ImageHeaderReads();

// The wall clock that tells how long ago a file changed (CLOCK_REALTIME);
// tests put a clock of their own. Null puts the real one back.
using TWallClock = timespec (*)();
void SetImageHeaderClock(TWallClock Clock);
