// The status codes of the raster engine and their German texts.
//
// Every operation of the engine reports its outcome as a status integer:
// positive is success (often a count), zero or negative an error code.
// Callers name the codes by the enum below, never by their numbers; codes
// outside the table are legal results too and read as an internal error.
// The messages that show these texts are in raster_messages.h.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_host.h"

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
  // Recognition found no two matching point pairs between a raster and its
  // part raster (the editor shows its own message).
  kRasterRegistrationFailed = -11,
  kRasterOutOfMemory = -13,
  kRasterUnusualTiff = -14,
  kRasterSaveFailed = -21,
  kRasterDiskFull = -22,
  kRasterWriteProtected = -23,
  kRasterPcxTooLarge = -24,
  kRasterRenameFailed = -25,
  kRasterFileInUse = -26,  // another writer kept the file locked
  // A function of the engine that this version does not have yet answers
  // this code and changes nothing.
  kRasterNotAvailable = -30,
  kRasterColourTooLarge = -31,
  kRasterImageTooLarge = -32,
  kRasterInternalError = -40,
  // Image statuses of the file reader without a text of their own (they
  // read as an internal error): a file shorter than its format's fixed
  // header, and a PCX palette image of a version other than 2 and 5.
  kRasterFileTooShort = -41,
  kRasterPcxPaletteVersion = -42,
};

// Result of a row decoder whose input was damaged or cut short: the status
// "Unübliches TIFF-Format".
constexpr int32_t kRowDataError = kRasterUnusualTiff;

// The largest width and height that the file reader accepts.
constexpr int kRasterMaxDimension = 128000;

// The text of a code (file_name only for kRasterDiskFull and
// kRasterWriteProtected, which name its drive).
std::string RasterErrorText(int code, const std::string& file_name = {});
// The drive part of a file name: "D:" for "D:\x", "\\server\share" for a
// network name, empty otherwise (a native path has no drive).
std::string ExtractFileDrive(const std::string& file_name);
// Information for kRasterCancelled and kRasterImageTooLarge, error for every
// other code.
TMessageKind RasterErrorKind(int code);
