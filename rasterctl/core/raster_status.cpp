/*
 * Turns status codes into German texts, the drive part of a file name and the kind of message box.
 * RasterErrorText takes a pattern from the table at code + 40, and its switch, not the table,
 * decides whether and with what a placeholder is filled. A new text with %d or %s therefore needs
 * a case there too, or the raw placeholder is shown. Nothing here keeps state between calls.
 */
#include "rasterctl/core/raster_status.h"

namespace {

// The texts of the codes -40 .. -1, indexed by code + 40; an empty text
// stands for a code without a text of its own.
const char* const kTexts[40] = {
    "Interner Fehler",  // -40
    "",
    "",
    "",
    "",
    "",
    "",
    "",                                                       // -39 .. -33
    "Error %d",                                               // -32
    "Error %d",                                               // -31
    "Diese Funktion ist in dieser Version nicht verfügbar.",  // -30
    "",
    "",
    "",
    "Die Datei wird gerade von einem anderen Programm geschrieben",                 // -29 .. -26
    "Fehler beim Umbenennen",                                                       // -25
    "PCX-Breite und -Höhe sind vom Typ WORD und dürfen 65535 nicht überschreiten",  // -24
    "Schreibschutz auf Datenträger %s",                                             // -23
    "Zu wenig Speicherplatz auf Datenträger %s",                                    // -22
    "Fehler beim Speichern",                                                        // -21
    "",
    "",
    "",
    "",
    "",
    "",                        // -20 .. -15
    "Unübliches TIFF-Format",  // -14
    "Zu wenig Speicherplatz",  // -13
    "",
    "",                                            // -12, -11
    "Prozeß durch Anwender abgebrochen",           // -10
    "Rechteck zu klein",                           // -9
    "Rasterhöhe zu groß (> %d)",                   // -8
    "Rasterbreite zu groß (> %d)",                 // -7
    "Kann gekacheltes Rasterbild nicht laden",     // -6
    "Kompressionsart wird nicht unterstützt",      // -5
    "Kann Farb- bzw. Graustufenbild nicht laden",  // -4
    "Unbekanntes Rasterformat",                    // -3
    "I/O Fehler",                                  // -2
    "Datei wurde nicht gefunden",                  // -1
};
static_assert(sizeof kTexts / sizeof kTexts[0] == 40);

// Puts the same value in place of the first %d and the first %s by plain text search, not printf;
// a pattern without either comes back unchanged.
std::string Fill(const char* pattern, const std::string& value) {
  std::string out = pattern;
  for (const char* ph : {"%d", "%s"}) {
    size_t at = out.find(ph);
    if (at != std::string::npos) out.replace(at, 2, value);
  }
  return out;
}

}  // namespace

std::string ExtractFileDrive(const std::string& name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return name.substr(0, 2);
  auto is_sep = [](char c) { return c == '\\' || c == '/'; };
  if (name.size() >= 2 && is_sep(name[0]) && is_sep(name[1])) {
    // \\server\share: up to the separator after the share.
    size_t i = 2;
    // Counting starts behind the two leading separators: in \\srv\share\a.tif the one after srv is
    // the first, and the one after share, at index 11, is the second and ends the loop. Without a
    // second one the whole name is the result.
    int separators = 0;
    while (i < name.size()) {
      if (is_sep(name[i]) && ++separators == 2) break;
      ++i;
    }
    return name.substr(0, i);
  }
  return {};
}

std::string RasterErrorText(int code, const std::string& file_name) {
  // Codes without a text of their own read as an internal error.
  const char* pattern =
      (code >= kRasterInternalError && code <= kRasterFileNotFound) ? kTexts[code + 40] : kTexts[0];
  // Gaps inside the range hold an empty text: -11 gives index 29, which is empty, so entry 0 is
  // used.
  if (*pattern == '\0') pattern = kTexts[0];
  switch (code) {
    case kRasterWidthTooLarge:
    case kRasterHeightTooLarge:
      return Fill(pattern, std::to_string(kRasterMaxDimension));
    case kRasterDiskFull:
    case kRasterWriteProtected:
      // For a native path the value is empty, and the text ends after "Datenträger ".
      return Fill(pattern, ExtractFileDrive(file_name));
    case kRasterColourTooLarge:
    case kRasterImageTooLarge:
      return Fill(pattern, std::to_string(code));
    default:
      return pattern;
  }
}

// A success code such as 1 also gives Error, so ask only after a failure.
TMessageKind RasterErrorKind(int code) {
  return (code == kRasterCancelled || code == kRasterImageTooLarge) ? TMessageKind::Information
                                                                    : TMessageKind::Error;
}
