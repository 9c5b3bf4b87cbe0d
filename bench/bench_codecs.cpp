// Codec benchmark: our Group 4 and LZW coders against libtiff's on the same
// generated pages (an A4 text page at 300 dpi, an A0 plan at 400 dpi).
// Prints the median time of repeated runs and the ratio ours / libtiff.
//
//   cmake --preset bench && cmake --build build/bench --target bench_codecs
//   build/bench/bin/bench_codecs [runs]
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_load.h"
#include "bench/bench_pages.h"
#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/codecs/tiff_lzw.h"
#include "rasterctl/codecs/tiff_mem_file_test_support.h"

namespace {

using bench::PlanPage;
using bench::TextPage;
using bench::TPage;

// libtiff over a memory buffer.
using test_support::MemOpen;
using test_support::TMemFile;

// Shared by both coders so that the files differ only in compression and polarity. ROWSPERSTRIP
// equal to the page height makes strip 0 the whole page, which the single-strip writes and reads
// below rely on.
void SetFields(TIFF* t, const TPage& p, int compression) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  // MINISBLACK stores 1 = white, the engine's own bits, so both coders see
  // the same bytes.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               compression == COMPRESSION_LZW ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(p.Height));
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
}

// The callable runs exactly once. steady_clock never goes backwards, so a change of the system
// time cannot spoil a measurement.
double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy because it sorts, leaving the caller's list in run order. The list must not be
// empty: 9 values give index 4, the true middle, while 4 values give index 2, the upper of the two
// middle ones.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Set by a failed coder call or a page that does not match, and never cleared, so one bad result
// on one page decides the exit code of the whole program.
bool g_failed = false;

// Times come in as seconds and are printed in milliseconds; a ratio below 1 means ours took less
// time. The byte counts are left out when both are 0, which is how the decode rows are reported.
void Report(const char* page, const char* what, double ours, double theirs, size_t oursBytes,
            size_t theirBytes) {
  std::printf("%-18s %-11s ours %9.3f ms  libtiff %9.3f ms  ratio %5.2f", page, what, ours * 1e3,
              theirs * 1e3, ours / theirs);
  if (oursBytes || theirBytes) std::printf("  bytes %zu / %zu", oursBytes, theirBytes);
  std::printf("\n");
}

// The rows written through libtiff as one strip; only the strip write is
// timed (into times), not opening and closing the file.
TMemFile LibtiffEncodeTimed(const TPage& p, int compression, const std::vector<uint8_t>& rows,
                            std::vector<double>& times) {
  TMemFile f;
  // Room for the uncompressed size is set aside before the clock starts, so growth of the buffer
  // hardly counts against libtiff.
  f.Data.reserve(rows.size());
  TIFF* t = MemOpen(f, "w");
  SetFields(t, p, compression);
  times.push_back(Seconds([&] {
    // libtiff takes a writable buffer but leaves it alone without a predictor
    TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(rows.data()),
                          static_cast<tmsize_t>(rows.size()));
  }));
  // libtiff writes the file's directory on closing, so the buffer is a complete file only after
  // this and can be reopened for decoding.
  TIFFClose(t);
  return f;
}

void BenchG4(const TPage& p, int runs) {
  // libtiff's data is 0 = white for the fax coders.
  std::vector<uint8_t> inverted(p.Bits);
  // Flipped once before the runs, outside the timing; our coder takes the page's bits as they are.
  for (auto& b : inverted) b = static_cast<uint8_t>(~b);

  std::vector<uint8_t> ours;
  ours.reserve(p.Bits.size() / 4);
  std::vector<double> tOursEnc, tTheirEnc, tOursDec, tTheirDec;
  TMemFile theirFile;
  for (int r = 0; r < runs; ++r) {
    tOursEnc.push_back(Seconds([&] {
      // clear keeps the capacity, so repeated runs reuse the same memory and each starts from an
      // empty output.
      ours.clear();
      CCITTEncodeStripG4(p.Bits.data(), p.Stride, p.Width, p.Height, ours);
    }));
    theirFile = LibtiffEncodeTimed(p, COMPRESSION_CCITTFAX4, inverted, tTheirEnc);
  }
  TIFF* t = MemOpen(theirFile, "r");
  // The compressed size of strip 0, which is the whole page here, without the header and
  // directory. That makes it comparable with ours.size().
  const size_t theirBytes = static_cast<size_t>(TIFFRawStripSize(t, 0));
  std::vector<uint8_t> rows(p.Bits.size());
  std::vector<uint8_t> theirRows(p.Bits.size());
  TCCITTState st;
  TCCITTStripFormat g4;
  for (int r = 0; r < runs; ++r) {
    tOursDec.push_back(Seconds([&] {
      // The decoder returns the number of rows it produced; a count other than the page height
      // fails the benchmark even if the timing looks fine.
      if (CCITTDecodeStrip(st, ours.data(), ours.size(), g4, p.Width, p.Height, rows.data(),
                           p.Stride) != p.Height)
        g_failed = true;
    }));
    tTheirDec.push_back(Seconds([&] {
      TIFFReadEncodedStrip(t, 0, theirRows.data(), static_cast<tmsize_t>(theirRows.size()));
    }));
  }
  TIFFClose(t);
  // libtiff's rows come back as 0 = white and are inverted before comparing. The last byte of each
  // row is skipped, as it may hold padding bits beyond the page width: with a stride of 310,
  // indices 309 and 619 are left out.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] != static_cast<uint8_t>(~theirRows[i]) && (i + 1) % p.Stride != 0) {
      g_failed = true;
      break;
    }
  if (rows != p.Bits) g_failed = true;
  Report(p.Name, "G4 encode", Median(tOursEnc), Median(tTheirEnc), ours.size(), theirBytes);
  Report(p.Name, "G4 decode", Median(tOursDec), Median(tTheirDec), 0, 0);
}

void BenchLzw(const TPage& p, int runs) {
  // Sized for the worst case before timing starts, so the encoder writes into fixed memory and
  // reports the length it used.
  std::vector<uint8_t> ours(LzwEncodeBound(p.Bits.size()));
  size_t oursSize = 0;
  std::vector<double> tOursEnc, tTheirEnc, tOursDec, tTheirDec;
  TMemFile theirFile;
  for (int r = 0; r < runs; ++r) {
    tOursEnc.push_back(Seconds([&] {
      const int64_t n = LzwEncode(ours.data(), ours.size(), p.Bits.data(), p.Bits.size());
      if (n < 0) g_failed = true;
      // A negative result means failure and would turn into a huge size_t; 0 lets the decode loop
      // run on empty input, while g_failed already records the error.
      oursSize = n > 0 ? static_cast<size_t>(n) : 0;
    }));
    theirFile = LibtiffEncodeTimed(p, COMPRESSION_LZW, p.Bits, tTheirEnc);
  }
  TIFF* t = MemOpen(theirFile, "r");
  const size_t theirBytes = static_cast<size_t>(TIFFRawStripSize(t, 0));
  std::vector<uint8_t> rows(p.Bits.size());
  std::vector<uint8_t> theirRows(p.Bits.size());
  for (int r = 0; r < runs; ++r) {
    tOursDec.push_back(Seconds([&] {
      if (LzwDecode(rows.data(), rows.size(), ours.data(), oursSize) !=
          static_cast<int64_t>(rows.size()))
        g_failed = true;
    }));
    tTheirDec.push_back(Seconds([&] {
      TIFFReadEncodedStrip(t, 0, theirRows.data(), static_cast<tmsize_t>(theirRows.size()));
    }));
  }
  TIFFClose(t);
  // Unlike the G4 check, this compares every byte, padding included: LZW codes plain bytes and
  // both coders got the same ones.
  if (rows != p.Bits || theirRows != p.Bits) g_failed = true;
  Report(p.Name, "LZW encode", Median(tOursEnc), Median(tTheirEnc), oursSize, theirBytes);
  Report(p.Name, "LZW decode", Median(tOursDec), Median(tTheirDec), 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and max lifts that to 1, so Median always has a
  // value to pick.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  TIFFSetWarningHandler(nullptr);
  const TPage pages[] = {TextPage(), PlanPage()};
  for (const TPage& p : pages) {
    // The address tells the first page, the text page, from the larger plan, which gets half the
    // runs but at least 3: 9 runs become 4, and 1 becomes 3.
    const int n = &p == &pages[0] ? runs : std::max(3, runs / 2);
    BenchG4(p, n);
    BenchLzw(p, n);
  }
  if (g_failed) {
    std::printf("MISMATCH: a decoded page differs from the original\n");
    return 1;
  }
  return 0;
}
