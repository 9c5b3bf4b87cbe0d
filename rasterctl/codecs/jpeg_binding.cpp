#include "rasterctl/codecs/jpeg_binding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "platform/win/safe_file.h"

namespace {

// libjpeg reports fatal errors through error_exit; it must not return, so
// it jumps back to the call. Nothing with a destructor lives between the
// setjmp and the jump.
struct TJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  longjmp(err->jump, 1);
}

void NoOutput(j_common_ptr) {}

// The largest image side that the engine accepts.
constexpr int64_t kMaxSide = 128000;

// Decodes the whole image into block; false on any error.
bool DecodeInto(std::string_view data, JpegParams* params, int32_t mode, HGLOBAL* block) {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  err.mgr.output_message = NoOutput;
  volatile HGLOBAL out = nullptr;
  // Declared before the jump target so that a jump back still frees it.
  std::vector<uint8_t> cmyk_row;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (out) GlobalFree(out);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);

  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  params->Width = static_cast<int32_t>(cinfo.image_width);
  params->Height = static_cast<int32_t>(cinfo.image_height);
  params->Bits = grey ? 8 : 24;
  params->DensityUnit = cinfo.density_unit;
  params->XDensity = cinfo.X_density;
  params->YDensity = cinfo.Y_density;
  params->Grey = grey ? 1 : 0;
  if (mode == 0) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  const int64_t w = cinfo.image_width, h = cinfo.image_height;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || w + h != mode) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int64_t row_bytes = w * (grey ? 1 : 3);
  out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(row_bytes * h));
  if (!out) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  auto* pixels = static_cast<uint8_t*>(GlobalLock(out));
  if (cmyk) cmyk_row.resize(static_cast<size_t>(w) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = pixels + static_cast<int64_t>(cinfo.output_scanline) * row_bytes;
    JSAMPROW rows[1] = {cmyk ? cmyk_row.data() : row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    if (cmyk) {
      // Adobe writes CMYK JPEGs inverted: the samples are 255 - ink.
      const uint8_t* s = cmyk_row.data();
      for (int64_t x = 0; x < w; ++x, s += 4) {
        row[3 * x] = static_cast<uint8_t>(s[0] * s[3] / 255);
        row[3 * x + 1] = static_cast<uint8_t>(s[1] * s[3] / 255);
        row[3 * x + 2] = static_cast<uint8_t>(s[2] * s[3] / 255);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  GlobalUnlock(out);
  *block = out;
  return true;
}

struct TJpegSink {
  jpeg_destination_mgr mgr;
  std::vector<uint8_t>* out;
  uint8_t buffer[65536];
};

void InitDest(j_compress_ptr cinfo) {
  auto* s = reinterpret_cast<TJpegSink*>(cinfo->dest);
  s->mgr.next_output_byte = s->buffer;
  s->mgr.free_in_buffer = sizeof s->buffer;
}
boolean EmptyDest(j_compress_ptr cinfo) {
  auto* s = reinterpret_cast<TJpegSink*>(cinfo->dest);
  s->out->insert(s->out->end(), s->buffer, s->buffer + sizeof s->buffer);
  s->mgr.next_output_byte = s->buffer;
  s->mgr.free_in_buffer = sizeof s->buffer;
  return TRUE;
}
void TermDest(j_compress_ptr cinfo) {
  auto* s = reinterpret_cast<TJpegSink*>(cinfo->dest);
  s->out->insert(s->out->end(), s->buffer, s->buffer + (sizeof s->buffer - s->mgr.free_in_buffer));
}

bool EncodeInto(const JpegParams& p, const uint8_t* pixels, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  err.mgr.output_message = NoOutput;
  TJpegSink sink;
  sink.out = &out;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  sink.mgr.init_destination = InitDest;
  sink.mgr.empty_output_buffer = EmptyDest;
  sink.mgr.term_destination = TermDest;
  cinfo.dest = &sink.mgr;
  const bool grey = p.Bits == 8;
  cinfo.image_width = static_cast<JDIMENSION>(p.Width);
  cinfo.image_height = static_cast<JDIMENSION>(p.Height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  int quality = p.Quality < 1 ? 1 : p.Quality > 100 ? 100 : p.Quality;
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (p.DensityUnit == 1 || p.DensityUnit == 2) {
    cinfo.density_unit = static_cast<UINT8>(p.DensityUnit);
    cinfo.X_density = static_cast<UINT16>(p.XDensity > 0 && p.XDensity < 65536 ? p.XDensity : 0);
    cinfo.Y_density = static_cast<UINT16>(p.YDensity > 0 && p.YDensity < 65536 ? p.YDensity : 0);
  }
  jpeg_start_compress(&cinfo, TRUE);
  const int64_t row_bytes = (int64_t{p.Width} * p.Bits + 7) / 8;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<uint8_t*>(pixels) + cinfo.next_scanline * row_bytes};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

HGLOBAL DecompressJPGMemory(const uint8_t* data, size_t size, JpegParams* params, int32_t mode) {
  if (!data || !params || size < 4) return nullptr;
  HGLOBAL block = nullptr;
  if (!DecodeInto(std::string_view(reinterpret_cast<const char*>(data), size), params, mode,
                  &block))
    return nullptr;
  return block;
}

HGLOBAL DecompressJPG(const char* file_name, JpegParams* params, int32_t mode) {
  if (!file_name || !params) return nullptr;
  std::string data;
  if (!ReadWholeFile(file_name, data) || data.size() < 4) return nullptr;
  HGLOBAL block = nullptr;
  if (!DecodeInto(data, params, mode, &block)) return nullptr;
  return block;
}

bool CompressJPG(const char* file_name, const JpegParams* params, int32_t mode, HGLOBAL pixels) {
  if (!file_name || !params || !pixels) return false;
  const JpegParams& p = *params;
  if ((p.Bits != 8 && p.Bits != 24) || p.Width < 1 || p.Height < 1 || p.Width > kMaxSide ||
      p.Height > kMaxSide || p.Width + p.Height != mode)
    return false;
  const int64_t needed = (int64_t{p.Width} * p.Bits + 7) / 8 * p.Height;
  if (static_cast<int64_t>(GlobalSize(pixels)) < needed) return false;
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(pixels));
  if (!bytes) return false;
  std::vector<uint8_t> out;
  bool ok = EncodeInto(p, bytes, out);
  GlobalUnlock(pixels);
  return ok &&
         WriteFileAtomically(
             file_name, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}
