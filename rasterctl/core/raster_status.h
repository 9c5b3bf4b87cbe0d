// Status codes of the raster engine and their German texts, and the one
// message sink of the raster components: every message is kept as the last
// message text and shown through the host unless SilentMessages is set.
#pragma once

#include <string>

#include "rasterctl/raster/RA_Context.h"

// Status integers: positive is success, zero or negative an error code.
enum : int {
  kRasterFileNotFound = -1,
  kRasterIoError = -2,
  kRasterUnknownFormat = -3,
  kRasterCannotLoadColour = -4,
  kRasterCompressionUnsupported = -5,
  kRasterTiledUnsupported = -6,
  kRasterWidthTooLarge = -7,
  kRasterHeightTooLarge = -8,
  kRasterRectTooSmall = -9,
  kRasterCancelled = -10,
  kRasterOutOfMemory = -13,
  kRasterUnusualTiff = -14,
  kRasterSaveFailed = -21,
  kRasterDiskFull = -22,
  kRasterWriteProtected = -23,
  kRasterPcxTooLarge = -24,
  kRasterRenameFailed = -25,
  kRasterColourTooLarge = -31,
  kRasterImageTooLarge = -32,
  kRasterInternalError = -40,
};

// The largest width and height that the file reader accepts.
constexpr int kRasterMaxDimension = 128000;

// The text of a code (file_name only for -22 and -23, which name its drive).
std::string RasterErrorText(int code, const std::string& file_name = {});
// The drive part of a file name: "D:" for "D:\x", "\\server\share" for a
// network name, empty otherwise (a native path has no drive).
std::string ExtractFileDrive(const std::string& file_name);
// Information for -10 and -32, error for every other code.
TMessageKind RasterErrorKind(int code);

void ShowRasterError(TRasterEngine& engine, const std::string& file_name, int code);
void MsgBoxError(TRasterEngine& engine, const std::string& text);
void MsgBoxInfo(TRasterEngine& engine, const std::string& text);
void MsgBoxWarning(TRasterEngine& engine, const std::string& text);

// Sets SilentMessages for a scope and restores the old value.
class TSilentMessages {
 public:
  explicit TSilentMessages(TRasterEngine& engine, bool silent = true)
      : engine_(engine), old_(engine.SilentMessages) {
    engine.SilentMessages = silent;
  }
  ~TSilentMessages() { engine_.SilentMessages = old_; }
  TSilentMessages(const TSilentMessages&) = delete;
  TSilentMessages& operator=(const TSilentMessages&) = delete;

 private:
  TRasterEngine& engine_;
  bool old_;
};
