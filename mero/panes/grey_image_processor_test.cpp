/*
 * Checks the grey image processing on small pages with hand-computed samples and on one large
 * synthetic scan. TGreyPage builds a packed bitmap in memory, loads it into a processor and reads
 * the samples back top row first, so the tests can compare plain vectors. The small tests pin the
 * rounding, the spread of the error, part blocks and the inputs that must stay unchanged; the last
 * one measures how black the ink and paper areas turn out and writes pictures to look at.
 */
#include "mero/panes/grey_image_processor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/win/global_memory.h"

namespace {

// An 8-bit grey processor of the samples (top row first).
struct TGreyPage {
  TGreyPage(int w, int h, const std::vector<BYTE>& samples, int bits = 8) {
    // Rows are padded to whole 32-bit words: 31 pixels of 8 bits are 248 bits, which gives 8 words
    // or 32 bytes.
    const int stride = (w * bits + 31) / 32 * 4;
    // The colour table has 2 to the power of the depth entries, and none at 24 bits.
    const int colours = bits == 24 ? 0 : 1 << bits;
    std::vector<BYTE> bytes(40 + 4 * static_cast<size_t>(colours) +
                            static_cast<size_t>(stride) * h);
    BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bits);
    std::memcpy(bytes.data(), &hd, 40);
    for (int i = 0; i < colours; ++i) {
      // Spreads the greys evenly from 0 to 255: 4 bits give steps of 17, 1 bit gives just 0 and
      // 255.
      const BYTE v = static_cast<BYTE>(i * 255 / (colours - 1));
      std::memset(&bytes[40 + 4 * static_cast<size_t>(i)], v, 3);
    }
    BYTE* rows = bytes.data() + 40 + 4 * colours;
    // A positive height means that the bottom row is stored first, so the samples go in upside
    // down.
    for (int y = 0; y < h && bits == 8; ++y)
      std::memcpy(rows + static_cast<size_t>(h - 1 - y) * stride,
                  &samples[static_cast<size_t>(y) * w], static_cast<size_t>(w));
    // Other depths ignore the samples and get a varied byte pattern, padding included, in which a
    // changed byte would show.
    for (int y = 0; y < h && bits != 8; ++y)
      for (int x = 0; x < stride; ++x)
        rows[static_cast<size_t>(y) * stride + x] = static_cast<BYTE>(x * 31 + y);
    EXPECT_TRUE(processor.LoadFromPacked(bytes.data(), bytes.size()));
  }
  std::vector<BYTE> Samples() {
    std::vector<BYTE> s;
    // At other depths a pixel is not one byte, so the whole stored row is taken.
    for (int y = 0; y < processor.Height(); ++y)
      s.insert(s.end(), processor.Row(y),
               processor.Row(y) +
                   (processor.BitCount() == 8 ? processor.Width() : processor.RowLength()));
    return s;
  }
  GreyImageProcessor processor;
};

std::vector<BYTE> Uniform(int w, int h, BYTE v) {
  return std::vector<BYTE>(static_cast<size_t>(w) * h, v);
}

TEST(GreyImageProcessorTest, StartsWithItsDefaults) {
  GreyImageProcessor p;
  EXPECT_EQ(p.m_nBlockSize, 60);
  EXPECT_EQ(p.m_nMaximum, 255);
  EXPECT_EQ(p.m_nMinimum, 0);
  EXPECT_EQ(p.m_dMean, 128.0);
  EXPECT_FALSE(p.m_bStatisticsValid);
}

TEST(GreyImageProcessorTest, AWhiteOrFlatPageStaysAsItIs) {
  for (BYTE v : {BYTE{255}, BYTE{90}}) {
    TGreyPage page(31, 17, Uniform(31, 17, v));
    // On a flat page the mean equals the minimum and the range is 0, so neither the tone maps nor
    // the stretch touch a sample.
    page.processor.NormalizeBrightness();
    EXPECT_EQ(page.Samples(), Uniform(31, 17, v)) << int{v};
    EXPECT_FALSE(page.processor.m_bStatisticsValid);
  }
}

TEST(GreyImageProcessorTest, NormalisationSpansTheFullRange) {
  // A scan with black ink and dull paper (the tone maps subtract the
  // minimum after scaling, so a page without black saturates to one value
  // and then stays flat).
  std::vector<BYTE> s(100 * 80);
  // The fixed seed gives the same page on each run.
  std::mt19937 rng(5);
  for (BYTE& v : s) v = static_cast<BYTE>(rng() % 150);
  TGreyPage page(100, 80, s);
  page.processor.NormalizeBrightness();
  page.processor.WindowStatistics(0, 0, 100, 80);
  EXPECT_EQ(page.processor.m_nMinimum, 0);
  EXPECT_EQ(page.processor.m_nMaximum, 255);
}

TEST(GreyImageProcessorTest, ToneMapTruncatesBeforeTheOffsetAndMapsEveryValue) {
  std::vector<BYTE> s{0, 10, 11, 100, 200, 255};
  TGreyPage page(6, 1, s);
  // 11 * 1.55 = 17.05 is cut to 17 and gives 7; 0 ends at -10 and 200 at 300, which clamp to 0 and
  // 255.
  page.processor.ToneMap(1.55, -10, 0, 0, 6, 1);
  // trunc(v * 1.55) - 10, clamped: not (v - 10) * 1.55.
  const std::vector<BYTE> expected{0, 5, 7, 145, 255, 255};
  EXPECT_EQ(std::vector<BYTE>(page.processor.Row(0), page.processor.Row(0) + 6), expected);
}

TEST(GreyImageProcessorTest, UniformGreyDiffusesItsErrorToTheNeighbours) {
  TGreyPage page(100, 100, Uniform(100, 100, 128));
  // The block is two samples wide and one high, but its margins of 120 take in the whole page.
  // Minimum and mean are both 128, so the threshold is 128 and a sample of 128 counts as white.
  page.processor.DiffuseBlock(0, 0, 2, 1, 120, 120);
  // The top left sample turns white (error -127): its right neighbour gets
  // -19 and turns black, the sample below gets -14 and the one below right
  // -2 (and +0 from the second pixel's diffusion: 109 - 0 = 109, 7/45 of
  // 109 is 16).
  const GreyImageProcessor& p = page.processor;
  EXPECT_EQ(p.Row(0)[0], 255);
  EXPECT_EQ(p.Row(0)[1], 0);
  // This sample lies outside the block and still receives the error: 109 * 7 / 45 = 16.9, cut to
  // 16.
  EXPECT_EQ(p.Row(0)[2], 128 + 16);
  EXPECT_EQ(p.Row(1)[0], 128 - 14 + 7);  // and t3 of the second pixel's +109: +7
  EXPECT_FALSE(p.m_bStatisticsValid);
}

TEST(GreyImageProcessorTest, BinarisationLeavesOnlyBlackAndWhiteAlsoInThePartBlocks) {
  // With blocks of 60, a width of 100 leaves a part block of 40, while 61 and 121 leave one of a
  // single column; heights 59 and 7 stay below one block.
  for (auto [w, h] : {std::pair{100, 100}, std::pair{61, 59}, std::pair{1, 1}, std::pair{121, 7}}) {
    std::vector<BYTE> s(static_cast<size_t>(w) * h);
    // 37 is odd, so 256 samples in a row run through all 256 values.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<BYTE>((i * 37) % 256);
    TGreyPage page(w, h, s);
    page.processor.Binarize();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const BYTE v = page.processor.Row(y)[x];
        ASSERT_TRUE(v == 0 || v == 255) << w << "x" << h << " at " << x << "," << y;
      }
  }
}

// A page black through (a scanner's solid black test scan) is written
// black, not as white blocks; a white page stays white.
TEST(GreyImageProcessorTest, ABlackPageStaysBlackAndAWhitePageWhite) {
  // At 0 the threshold is raised to 1, at 255 it is 255; both pages then come out with an error of
  // 0 at each sample, so nothing spreads.
  for (BYTE v : {BYTE{0}, BYTE{255}}) {
    TGreyPage page(130, 70, Uniform(130, 70, v));
    page.processor.NormalizeBrightness();
    page.processor.Binarize();
    EXPECT_EQ(page.Samples(), Uniform(130, 70, v)) << int{v};
  }
}

TEST(GreyImageProcessorTest, OtherDepthsAreLeftUnchanged) {
  for (int bits : {1, 4, 24}) {
    // The sample vector may be empty because the constructor does not read it at these depths.
    TGreyPage page(37, 11, {}, bits);
    const std::vector<BYTE> before = page.Samples();
    page.processor.NormalizeBrightness();
    page.processor.Binarize();
    EXPECT_EQ(page.Samples(), before) << bits;
  }
  // A processor without a bitmap has to pass through both calls as well.
  GreyImageProcessor empty;
  empty.NormalizeBrightness();
  empty.Binarize();
  EXPECT_FALSE(empty.IsValid());
}

// An A4 page at 300 dpi: lines of dark strokes on paper whose brightness
// falls off towards one corner, with noise, as a cheap scanner gives it.
std::vector<BYTE> ScannedA4(int w, int h) {
  std::vector<BYTE> s(static_cast<size_t>(w) * h);
  std::mt19937 rng(11);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Falls from 200 at the top left to about 140 at the bottom right, so one fixed threshold
      // would treat the corners differently.
      const double paper = 200 - 60.0 * (x + y) / (w + h);
      // Text lines take 28 of every 90 rows; within them one of five 9-pixel columns stays blank
      // and the slanted pattern keeps 30 of 41 positions, inside a page margin.
      const bool ink = (y % 90 < 28) && ((x / 9) % 5 != 0) && ((x * 7 + y * 3) % 41 < 30) &&
                       x > 200 && x < w - 200 && y > 300 && y < h - 400;
      // Ink is 110 darker than the paper around it, and the noise runs from -10 to +10.
      const int v = static_cast<int>(ink ? paper - 110 : paper) + static_cast<int>(rng() % 21) - 10;
      s[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(std::clamp(v, 0, 255));
    }
  return s;
}

QImage PictureOf(GreyImageProcessor& p) {
  QImage image(p.Width(), p.Height(), QImage::Format_Grayscale8);
  // Copied row by row, since QImage and the bitmap may pad their rows differently and the bitmap's
  // row order is handled by Row().
  for (int y = 0; y < p.Height(); ++y)
    std::memcpy(image.scanLine(y), p.Row(y), static_cast<size_t>(p.Width()));
  return image;
}

TEST(GreyImageProcessorTest, AnA4GreyPageBecomesAReadableBlackAndWhitePage) {
  const int w = 2480, h = 3508;
  TGreyPage page(w, h, ScannedA4(w, h));
  // The environment variable chooses the folder for the pictures; the temporary directory is the
  // fallback.
  const QString out = qEnvironmentVariable(
      "MERO_TEST_OUTPUT_DIR", QDir::temp().filePath(QStringLiteral("mero-test-output")));
  QDir().mkpath(out);
  const QImage before = PictureOf(page.processor);
  // The time covers the two processing calls alone and is printed, not tested.
  const auto start = std::chrono::steady_clock::now();
  page.processor.NormalizeBrightness();
  page.processor.Binarize();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const QImage after = PictureOf(page.processor);
  const QString path_before = out + QStringLiteral("/grey_page_before.png");
  const QString path_after = out + QStringLiteral("/grey_page_after.png");
  EXPECT_TRUE(before.scaledToWidth(620, Qt::SmoothTransformation).save(path_before));
  EXPECT_TRUE(after.scaledToWidth(620, Qt::SmoothTransformation).save(path_after));
  std::printf("grey page: %s and %s (%.3f s)\n", path_before.toLocal8Bit().constData(),
              path_after.toLocal8Bit().constData(), seconds);
  // The paper is white and the strokes are black: count both in two areas
  // of differing paper brightness.
  auto share_black = [&](int x0, int y0, int x1, int y1, bool ink_rows) {
    long long black = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
      // The same remainder as in ScannedA4 tells text rows from the gaps between them.
      if ((y % 90 < 28) != ink_rows) continue;
      for (int x = x0; x < x1; ++x, ++all) black += page.processor.Row(y)[x] == 0;
    }
    return static_cast<double>(black) / static_cast<double>(all);
  };
  // The two areas lie on paper of roughly 181 to 193 and 148 to 160, so both ends of the falloff
  // are covered.
  EXPECT_LT(share_black(300, 400, 900, 1000, false), 0.02);
  EXPECT_LT(share_black(1500, 2500, 2200, 3000, false), 0.02);
  // About 4/5 * 30/41 = 0.59 of a text row is ink, so 0.3 leaves ample room for diffusion.
  EXPECT_GT(share_black(300, 400, 900, 1000, true), 0.3);
  EXPECT_GT(share_black(1500, 2500, 2200, 3000, true), 0.3);
}

}  // namespace
