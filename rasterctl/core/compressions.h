// The one table of the engine's compressions: for each its code, the value
// of the TIFF Compression tag it is stored under, its display name, the name
// callers ask the writers for it by, and who reads and who writes it in a
// TIFF file. Readers, writers, the name tables and the save dialogs look a
// compression up here instead of knowing its numbers.
#pragma once

#include <cstdint>
#include <string_view>

// Words of the writers beyond the compression codes of raster_types.h: 8-bit
// grey reduced to 16 levels (PackBits or LZW) or to 4 levels (LZW), written
// with 4 bits per sample.
enum : int32_t {
  kSavePackBits16 = -914,
  kSaveLzw16 = -916,
  kSaveLzw4 = -917,
};

// Who decodes a compression's strips in a TIFF file: nobody (no TIFF
// compression), the engine's own row decoders, or libtiff's RGBA interface,
// when the libtiff the program runs with is configured with the codec.
enum class TTiffReader : uint8_t { None, Engine, Libtiff };

struct TCompression {
  int32_t Code;          // the engine's code (kComp…, the writers' kSave… words)
  int32_t TiffTag;       // value of the TIFF Compression tag; 0 when not stored in TIFF
  const char* Name;      // display name ("G4", "LZW", …); empty when none is shown
  const char* SaveName;  // the writers' name ("g4", "packbit", …); null when none
  TTiffReader Reader;
  bool TiffWriter;  // the TIFF writer codes it
};

// The row of a code; null for a code the engine does not know.
const TCompression* FindCompression(int32_t code);
// The row of a writer's name (any case); null for an unknown name.
const TCompression* FindSaveCompression(std::string_view save_name);
// The TIFF Compression tag of a code (the writers' words give the tag they
// are stored under); 0 when the code is not stored in TIFF.
int32_t TiffTagOfCompression(int32_t code);
