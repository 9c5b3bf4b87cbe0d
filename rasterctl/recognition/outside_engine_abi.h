/* The calls between the text recognition and an outside recognition
 * engine library (a shared library in the engine folder beside the control
 * server, loaded at run time): plain C, so that the library may be built
 * with any compiler and hidden symbols on both sides do not matter.
 *
 * open (data file, options, options size, out handle): opens a language
 *   data file; a result below 1 is a failure (the handle is then 0).
 * read (handle, image, reserved, result): recognises the one character of
 *   the image. Image bytes: Width x Height, row by row, 1 black, 0 white
 *   (plus 128 spare bytes). The result's first block receives the
 *   character (byte 0, Windows-1252, 0 = none) and its confidence
 *   (unsigned 16 bit little-endian at byte 2, 700 meaning confident); the
 *   second block the engine's text as UTF-8, zero-terminated. The engine
 *   writes no more than each block's size and cuts what does not fit.
 * close (handle). */
#ifndef RASTERCTL_RECOGNITION_OUTSIDE_ENGINE_ABI_H
#define RASTERCTL_RECOGNITION_OUTSIDE_ENGINE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MeroEngineImage {
  const uint8_t* Bits;
  int16_t Zero;
  int16_t Width;
  int16_t Height;
} MeroEngineImage;

typedef struct MeroEngineResult {
  uint8_t* Block[2];
  uint32_t BlockSize[2];
} MeroEngineResult;

typedef int32_t (*MeroEngineOpenFunction)(const char* DataFile, const void* Options,
                                          uint32_t OptionsSize, int32_t* Handle);
typedef int32_t (*MeroEngineReadFunction)(int32_t Handle, const MeroEngineImage* Image,
                                          const void* Reserved, MeroEngineResult* Result);
typedef int32_t (*MeroEngineCloseFunction)(int32_t Handle);

#define MERO_ENGINE_OPEN "MeroEngineOpen"
#define MERO_ENGINE_READ "MeroEngineRead"
#define MERO_ENGINE_CLOSE "MeroEngineClose"

#ifdef __cplusplus
}
#endif

#endif
