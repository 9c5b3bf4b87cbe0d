// libtiff files opened quietly: libtiff writes its warnings and errors to
// stderr unless told otherwise, while the programs tell a damaged or
// unreadable file through their own results and messages. The handlers are
// the opened file's own (TIFFOpenExt), so nothing process-wide changes and
// every other user of libtiff keeps its handlers. Header only: its users
// link libtiff themselves.
#pragma once

#include <tiffio.h>

#include <cstdarg>
#include <cstdint>
#include <memory>

// The message handler that drops what libtiff says about a file.
inline int QuietTiffMessage(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// The file opened in the mode ("r", "w", ...); null when libtiff cannot
// open it. A limit above 0 bounds each single allocation of libtiff (the
// sizes a damaged tag asks for).
inline TIFF* OpenTiffQuietly(const char* path, const char* mode,
                             int64_t max_single_allocation = 0) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietTiffMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietTiffMessage, nullptr);
  if (max_single_allocation > 0)
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(max_single_allocation));
  TIFF* tif = TIFFOpenExt(path, mode, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

// An open libtiff file that closes itself.
struct TiffCloser {
  void operator()(TIFF* tif) const {
    if (tif) TIFFClose(tif);
  }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;
