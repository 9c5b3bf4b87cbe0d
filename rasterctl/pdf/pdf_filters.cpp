/*
 * Turns the bytes of a PDF stream into the data they encode, one filter per call.
 * PdfApplyStreamFilter picks the decoder by exact name, writes to a separate buffer and swaps it
 * into the caller's data once decoding succeeds, so a chain of filters is a series of calls in
 * listed order. PdfIsStreamFilter must accept the same names, since callers ask it first.
 */
#include "rasterctl/pdf/pdf_filters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rasterctl/codecs/tiff_lzw.h"
#include "rasterctl/formats/zlib_inflate.h"
#include "rasterctl/pdf/pdf_lexer.h"

bool PdfHexDecode(const uint8_t* d, size_t n, std::vector<uint8_t>& out) {
  out.clear();
  // First digit of an unfinished pair, -1 when there is none; whitespace may split a pair.
  int high = -1;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = d[i];
    if (c == '>') break;
    if (PdfIsWhite(c)) continue;
    int v = 0;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) out.push_back(static_cast<uint8_t>(high * 16));
  return true;
}

bool PdfAscii85Decode(const uint8_t* d, size_t n, std::vector<uint8_t>& out) {
  out.clear();
  uint32_t group[5];
  int k = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = d[i];
    if (PdfIsWhite(c)) continue;
    if (c == '~') break;
    // Inside a group z is above u and fails the range check below.
    if (c == 'z' && k == 0) {
      out.insert(out.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') return false;
    group[k++] = c - '!';
    if (k == 5) {
      uint64_t v = 0;
      for (int j = 0; j < 5; ++j) v = v * 85 + group[j];
      // Five digits reach 85^5 - 1, more than 32 bits hold, hence the 64-bit sum.
      if (v > 0xFFFFFFFFull) return false;
      for (int j = 3; j >= 0; --j) out.push_back(static_cast<uint8_t>(v >> (8 * j)));
      k = 0;
    }
  }
  if (k >= 2) {
    // k characters give k - 1 bytes. Padding with the top digit, 84, makes up for the dropped low
    // digits, so the kept bytes come out exact. A single leftover character gives nothing.
    for (int j = k; j < 5; ++j) group[j] = 84;
    uint64_t v = 0;
    for (int j = 0; j < 5; ++j) v = v * 85 + group[j];
    if (v > 0xFFFFFFFFull) return false;
    for (int j = 0; j < k - 1; ++j) out.push_back(static_cast<uint8_t>(v >> (8 * (3 - j))));
  }
  return true;
}

bool PdfInflate(const uint8_t* d, size_t n, std::vector<uint8_t>& out, size_t max_output) {
  // A damaged stream is a failed decode; a stream cut short keeps what it
  // gave.
  const TInflated r = InflateGrowing(d, static_cast<int64_t>(n), out,
                                     static_cast<int64_t>(std::min<size_t>(max_output, INT64_MAX)));
  return r.End != TInflateEnd::Damaged && r.End != TInflateEnd::NoMemory;
}

bool PdfIsStreamFilter(const std::string& f) {
  return f.empty() || f == "ASCIIHexDecode" || f == "ASCII85Decode" || f == "FlateDecode" ||
         f == "LZWDecode";
}

bool PdfApplyStreamFilter(const std::string& f, std::vector<uint8_t>& data, int32_t early_change,
                          size_t max_output) {
  if (f.empty()) return true;
  std::vector<uint8_t> out;
  bool ok = false;
  if (f == "ASCIIHexDecode") {
    ok = PdfHexDecode(data.data(), data.size(), out);
  } else if (f == "ASCII85Decode") {
    ok = PdfAscii85Decode(data.data(), data.size(), out);
  } else if (f == "FlateDecode") {
    ok = PdfInflate(data.data(), data.size(), out, max_output);
  } else if (f == "LZWDecode") {
    TLzwDecodeOptions o;
    o.EarlyChange = early_change != 0;
    LzwDecodeGrowing(out, data.data(), data.size(), 65536, o, max_output);
    ok = true;
  }
  if (!ok) return false;
  // The ASCII decoders take no limit, so their output is cut here.
  if (out.size() > max_output) out.resize(max_output);
  data.swap(out);
  // Empty output counts as failure, also for LZW, which sets ok regardless.
  return !data.empty();
}
