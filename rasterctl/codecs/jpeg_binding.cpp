#include "rasterctl/codecs/jpeg_binding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
// jerror.h after jpeglib.h, which it needs
#include <jerror.h>

#include "platform/win/safe_file.h"
#include "rasterctl/core/raster_status.h"

namespace {

// libjpeg reports fatal errors through error_exit; it must not return, so
// it jumps back to the call. Nothing with a destructor lives between the
// setjmp and the jump.
struct TJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  bool data_ended = false;  // the data ended before the image did
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  longjmp(err->jump, 1);
}

void NoOutput(j_common_ptr) {}

// Warnings are counted as libjpeg does; those of data that ended early or
// that a marker cut short (libjpeg then goes on with empty data) are noted.
void NoteMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  if (level < 0) {
    ++err->mgr.num_warnings;
    if (err->mgr.msg_code == JWRN_JPEG_EOF || err->mgr.msg_code == JWRN_HIT_MARKER)
      err->data_ended = true;
  }
}

uint32_t ReadU16(const uint8_t* p, bool big_endian) {
  return big_endian ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
}
uint32_t ReadU32(const uint8_t* p, bool big_endian) {
  return big_endian ? ReadU16(p, true) << 16 | ReadU16(p + 2, true)
                    : ReadU16(p + 2, false) << 16 | ReadU16(p, false);
}

// A density from a rational, rounded; 0 when there is none or it is absurd.
int32_t RationalDensity(uint32_t numerator, uint32_t denominator) {
  if (denominator == 0) return 0;
  const uint64_t v = (uint64_t{numerator} + denominator / 2) / denominator;
  return v >= 1 && v <= 65535 ? static_cast<int32_t>(v) : 0;
}

// The resolution of an Exif block (the TIFF structure after "Exif\0\0"):
// XResolution, YResolution and ResolutionUnit of its first directory.
bool ExifDensity(const uint8_t* data, size_t size, JpegParams* params) {
  if (size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0) return false;
  const uint8_t* tiff = data + 6;
  const size_t length = size - 6;
  const bool be = tiff[0] == 'M' && tiff[1] == 'M';
  if (!be && !(tiff[0] == 'I' && tiff[1] == 'I')) return false;
  const uint32_t ifd = ReadU32(tiff + 4, be);
  if (ifd > length || length - ifd < 2) return false;
  const uint32_t entries = ReadU16(tiff + ifd, be);
  uint32_t unit = 2, x = 0, y = 0;
  int32_t x_density = 0, y_density = 0;
  for (uint32_t k = 0; k < entries; ++k) {
    const size_t at = size_t{ifd} + 2 + 12 * size_t{k};
    if (at + 12 > length) break;
    const uint32_t tag = ReadU16(tiff + at, be), type = ReadU16(tiff + at + 2, be);
    const uint32_t value = ReadU32(tiff + at + 8, be);
    if (tag == 296 && type == 3) unit = ReadU16(tiff + at + 8, be);
    if ((tag == 282 || tag == 283) && type == 5 && value <= length && length - value >= 8) {
      const int32_t d = RationalDensity(ReadU32(tiff + value, be), ReadU32(tiff + value + 4, be));
      (tag == 282 ? x_density : y_density) = d;
      (tag == 282 ? x : y) = 1;
    }
  }
  if (!x || !y || x_density == 0 || y_density == 0 || (unit != 2 && unit != 3)) return false;
  params->DensityUnit = unit == 2 ? 1 : 2;
  params->XDensity = x_density;
  params->YDensity = y_density;
  return true;
}

// The resolution of a Photoshop block ("Photoshop 3.0\0", then resources
// "8BIM", id, padded name, size, data): resource 0x03ED holds horizontal
// and vertical resolution as 16.16 fixed point with their units (1 per
// inch, 2 per centimetre).
bool PhotoshopDensity(const uint8_t* data, size_t size, JpegParams* params) {
  static const char kSignature[] = "Photoshop 3.0";
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
    return false;
  size_t at = sizeof kSignature;
  while (at + 12 <= size && std::memcmp(data + at, "8BIM", 4) == 0) {
    const uint32_t id = ReadU16(data + at + 4, true);
    const size_t name = size_t{data[at + 6]};
    size_t pos = at + 6 + ((name + 2) & ~size_t{1});  // length byte, name, padding to even
    if (pos + 4 > size) break;
    const uint32_t length = ReadU32(data + pos, true);
    pos += 4;
    if (length > size - pos) break;
    if (id == 0x03ED && length >= 16) {
      const uint8_t* r = data + pos;
      const uint32_t x = ReadU32(r, true), x_unit = ReadU16(r + 4, true);
      const uint32_t y = ReadU32(r + 8, true);
      const int32_t x_density = RationalDensity(x, 65536), y_density = RationalDensity(y, 65536);
      if (x_density == 0 || y_density == 0 || (x_unit != 1 && x_unit != 2)) return false;
      params->DensityUnit = static_cast<int32_t>(x_unit);
      params->XDensity = x_density;
      params->YDensity = y_density;
      return true;
    }
    at = pos + length + (length & 1);
  }
  return false;
}

// The density of the header: the JFIF one when it names a unit, else that
// of the Exif block, else that of the Photoshop block (the order in which
// the peers look).
void TakeDensity(const jpeg_decompress_struct& cinfo, JpegParams* params) {
  params->DensityUnit = cinfo.density_unit;
  params->XDensity = cinfo.X_density;
  params->YDensity = cinfo.Y_density;
  if (cinfo.saw_JFIF_marker && (cinfo.density_unit == 1 || cinfo.density_unit == 2)) return;
  for (int pass = 0; pass < 2; ++pass)
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
      if (pass == 0 && m->marker == JPEG_APP0 + 1 && ExifDensity(m->data, m->data_length, params))
        return;
      if (pass == 1 && m->marker == JPEG_APP0 + 13 &&
          PhotoshopDensity(m->data, m->data_length, params))
        return;
    }
}

// Decodes the whole image into block; false on any error.
bool DecodeInto(std::string_view data, JpegParams* params, int32_t mode, HGLOBAL* block,
                bool* data_ended, TJpegCmyk cmyk_rows) {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  err.mgr.output_message = NoOutput;
  err.mgr.emit_message = NoteMessage;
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
  if (mode == 0) {
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 13, 0xFFFF);
  }
  jpeg_read_header(&cinfo, TRUE);

  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool as_decoded = cmyk && cmyk_rows == TJpegCmyk::AsDecoded;
  params->Width = static_cast<int32_t>(cinfo.image_width);
  params->Height = static_cast<int32_t>(cinfo.image_height);
  params->Bits = grey ? 8 : as_decoded ? 32 : 24;
  TakeDensity(cinfo, params);
  params->Grey = grey ? 1 : 0;
  if (mode == 0) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  const int64_t w = cinfo.image_width, h = cinfo.image_height;
  if (w < 1 || h < 1 || w > kRasterMaxDimension || h > kRasterMaxDimension || w + h != mode) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int64_t row_bytes = w * (grey ? 1 : as_decoded ? 4 : 3);
  out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(row_bytes * h));
  if (!out) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  auto* pixels = static_cast<uint8_t*>(GlobalLock(out));
  const bool convert = cmyk && !as_decoded;
  if (convert) cmyk_row.resize(static_cast<size_t>(w) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = pixels + static_cast<int64_t>(cinfo.output_scanline) * row_bytes;
    JSAMPROW rows[1] = {convert ? cmyk_row.data() : row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    if (convert) {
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
  if (data_ended) *data_ended = err.data_ended;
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

HGLOBAL DecompressJPGMemory(const uint8_t* data, size_t size, JpegParams* params, int32_t mode,
                            bool* data_ended, TJpegCmyk cmyk) {
  if (data_ended) *data_ended = false;
  if (!data || !params || size < 4) return nullptr;
  HGLOBAL block = nullptr;
  if (!DecodeInto(std::string_view(reinterpret_cast<const char*>(data), size), params, mode, &block,
                  data_ended, cmyk))
    return nullptr;
  return block;
}

HGLOBAL DecompressJPG(const char* file_name, JpegParams* params, int32_t mode, bool* data_ended) {
  if (data_ended) *data_ended = false;
  if (!file_name || !params) return nullptr;
  std::string data;
  if (!ReadWholeFile(file_name, data) || data.size() < 4) return nullptr;
  HGLOBAL block = nullptr;
  if (!DecodeInto(data, params, mode, &block, data_ended, TJpegCmyk::AsRgb)) return nullptr;
  return block;
}

bool CompressJPG(const char* file_name, const JpegParams* params, int32_t mode, HGLOBAL pixels) {
  if (!file_name || !params || !pixels) return false;
  const JpegParams& p = *params;
  if ((p.Bits != 8 && p.Bits != 24) || p.Width < 1 || p.Height < 1 ||
      p.Width > kRasterMaxDimension || p.Height > kRasterMaxDimension || p.Width + p.Height != mode)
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

// ---------------------------------------------------------------------------
// The JPEG segments of TIFF images

namespace {

// A progressive segment of more scans than this is refused (as the TIFF
// library refuses it): a few hundred bytes of scans would otherwise keep the
// decoder busy for minutes.
constexpr int kMaxSegmentScans = 100;
// The most memory one segment may take inside the JPEG library (the
// coefficients of a progressive segment are kept whole).
constexpr long kMaxSegmentMemory = 1L << 30;

void LimitScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxSegmentScans)
    ErrorExit(cinfo);
}

// The calls into the library for one segment. Each guards itself against
// the library's jump back from an error: only the decompressor lives
// across it, and the segment is then abandoned.

bool CreateDecompressor(jpeg_decompress_struct& cinfo, TJpegError& err,
                        jpeg_progress_mgr& progress) {
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  err.mgr.output_message = NoOutput;
  err.mgr.emit_message = NoteMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = LimitScans;
  cinfo.progress = &progress;
  cinfo.mem->max_memory_to_use = kMaxSegmentMemory;
  return true;
}

bool ReadTables(jpeg_decompress_struct& cinfo, jmp_buf& jump, const uint8_t* data, size_t size) {
  if (setjmp(jump)) {
    jpeg_abort_decompress(&cinfo);
    return false;
  }
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data),
               static_cast<unsigned long>(size));
  // A stream of tables only ends at its EOI; the library then resets itself
  // for the next stream and keeps the tables.
  if (jpeg_read_header(&cinfo, FALSE) == JPEG_HEADER_TABLES_ONLY) return true;
  jpeg_abort_decompress(&cinfo);
  return false;
}

bool StartFrame(jpeg_decompress_struct& cinfo, jmp_buf& jump, const uint8_t* data, size_t size,
                uint32_t segment_width, uint32_t segment_height, TJpegSegmentColour colour) {
  if (setjmp(jump)) {
    jpeg_abort_decompress(&cinfo);
    return false;
  }
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data),
               static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // The frame must be of the TIFF's samples and lie within the segment; a
  // smaller one gives what it has.
  const int components = colour == TJpegSegmentColour::Grey ? 1 : 3;
  if (cinfo.num_components != components || cinfo.data_precision != 8 ||
      cinfo.image_width > segment_width || cinfo.image_height > segment_height) {
    jpeg_abort_decompress(&cinfo);
    return false;
  }
  // The colour space is the TIFF's, whatever markers the stream has.
  switch (colour) {
    case TJpegSegmentColour::Grey:
      cinfo.jpeg_color_space = JCS_GRAYSCALE;
      cinfo.out_color_space = JCS_GRAYSCALE;
      break;
    case TJpegSegmentColour::YCbCr:
      cinfo.jpeg_color_space = JCS_YCbCr;
      cinfo.out_color_space = JCS_EXT_BGR;
      break;
    case TJpegSegmentColour::Rgb:
      cinfo.jpeg_color_space = JCS_RGB;
      cinfo.out_color_space = JCS_EXT_BGR;
      break;
  }
  jpeg_start_decompress(&cinfo);
  return true;
}

bool ReadScanline(jpeg_decompress_struct& cinfo, jmp_buf& jump, uint8_t* row) {
  if (setjmp(jump)) {
    jpeg_abort_decompress(&cinfo);
    return false;
  }
  JSAMPROW rows[1] = {row};
  return jpeg_read_scanlines(&cinfo, rows, 1) == 1;
}

}  // namespace

struct TJpegSegmentDecoder::TState {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  jpeg_progress_mgr progress;
  bool created = false;
  bool tables_refused = false;
  bool begun = false;           // Begin was called since the last End
  bool started = false;         // a frame is being read
  bool complete = true;         // every row of the segment so far came whole
  size_t pixel = 3;             // bytes of a delivered pixel (set by Begin)
  std::vector<uint8_t> bounce;  // a row wider than the caller's room

  bool Create() {
    if (!created) created = CreateDecompressor(cinfo, err, progress);
    return created;
  }
  void Stop() {
    if (started) jpeg_abort_decompress(&cinfo);
    started = false;
  }
};

TJpegSegmentDecoder::TJpegSegmentDecoder() : state_(std::make_unique<TState>()) {}

TJpegSegmentDecoder::~TJpegSegmentDecoder() {
  if (state_->created) jpeg_destroy_decompress(&state_->cinfo);
}

bool TJpegSegmentDecoder::SetTables(const uint8_t* data, size_t size) {
  TState& s = *state_;
  s.Stop();
  s.tables_refused =
      !data || size < 4 || !s.Create() || !ReadTables(s.cinfo, s.err.jump, data, size);
  return !s.tables_refused;
}

bool TJpegSegmentDecoder::Begin(const uint8_t* data, size_t size, uint32_t segment_width,
                                uint32_t segment_height, TJpegSegmentColour colour) {
  TState& s = *state_;
  s.Stop();
  s.begun = true;
  s.pixel = colour == TJpegSegmentColour::Grey ? 1 : 3;
  s.err.data_ended = false;
  s.started = !s.tables_refused && data && size >= 4 && s.Create() &&
              StartFrame(s.cinfo, s.err.jump, data, size, segment_width, segment_height, colour);
  s.complete = s.started;
  return s.started;
}

bool TJpegSegmentDecoder::ReadRow(uint8_t* target, size_t room, uint32_t columns, uint8_t fill) {
  TState& s = *state_;
  // A decoder that has not begun a segment has no pixel size to go by: it
  // reads nothing and writes nothing.
  if (!s.begun) {
    s.complete = false;
    return false;
  }
  // Nothing is ever written past the room, whatever the columns say.
  const size_t row_bytes = std::min(size_t{columns} * s.pixel, room);
  size_t delivered = 0;  // bytes
  if (s.started && s.cinfo.output_scanline < s.cinfo.output_height) {
    const size_t frame_bytes = size_t{s.cinfo.output_width} * s.pixel;
    const bool direct = target && frame_bytes <= room;
    if (!direct && s.bounce.size() < frame_bytes) s.bounce.resize(frame_bytes);
    if (ReadScanline(s.cinfo, s.err.jump, direct ? target : s.bounce.data())) {
      delivered = std::min<size_t>(columns, s.cinfo.output_width) * s.pixel;
      if (!direct && target) {
        delivered = std::min(delivered, row_bytes);
        std::memcpy(target, s.bounce.data(), delivered);
      }
    } else {
      s.Stop();  // the library gave up on the segment
    }
  }
  if (target && delivered < row_bytes) std::memset(target + delivered, fill, row_bytes - delivered);
  const bool whole = delivered == size_t{columns} * s.pixel && !s.err.data_ended;
  if (!whole) s.complete = false;
  return whole;
}

bool TJpegSegmentDecoder::End() {
  TState& s = *state_;
  s.Stop();
  const bool complete = s.begun && s.complete;
  s.begun = false;
  return complete;
}

TJpegSegmentResult TJpegSegmentDecoder::Decode(const uint8_t* data, size_t size,
                                               uint32_t segment_width, uint32_t segment_height,
                                               TJpegSegmentColour colour, uint8_t* target,
                                               size_t stride, size_t row_room, uint32_t columns,
                                               uint32_t rows, uint8_t fill) {
  const bool taken = Begin(data, size, segment_width, segment_height, colour);
  for (uint32_t y = 0; y < rows; ++y) ReadRow(target + size_t{y} * stride, row_room, columns, fill);
  const bool whole = End();
  if (!taken) return TJpegSegmentResult::Refused;
  return whole ? TJpegSegmentResult::Decoded : TJpegSegmentResult::Cut;
}
