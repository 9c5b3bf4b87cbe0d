// Connected components benchmark: recognition's component extraction on the
// generated A0 plan at 400 dpi (bilevel, Group 4 TIFF), with 8-connected
// pixels (gap 1) and boxes and pixel counts kept (mode 6, no run limit),
// against OpenCV's connectedComponentsWithStats (8-connected, with stats)
// and Leptonica's pixConnComp (8-connected, boxes) on the same file; and
// the content score of an A4 page at 300 dpi (a letter and a blank page,
// the blank one taking every step) against `identify -format %[fx:mean]`,
// the floor of reading the pixels once.
// Every run is a process of its own (its peak memory its own). Each side
// loads the file, then finds the components: the times compared are the
// load and the finding together (each part is printed too); the component
// counts must agree, or the benchmark fails.
//
//   tools/setup bench && build/bench/bin/bench_components [runs]
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_pages.h"
#include "bench/bench_summary.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/code_field.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"

#ifdef BENCH_HAVE_OPENCV
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef BENCH_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

using bench::ChildParts;
using bench::InChild;
using bench::SecondsSince;
using bench::Summarise;
using bench::TSummary;

// Parts: load seconds, finding seconds, components found.
bool OursOnce(const std::string& file) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  StartRecognition(engine);
  // The clock starts after the engine is set up, so only opening the file and reading its pixels
  // count as loading.
  auto t = std::chrono::steady_clock::now();
  std::unique_ptr<TCRaster> r = TCRaster::CreateFromFile(engine, file);
  if (r->FStatus != 1 || r->ReadImage() != 1) return false;
  ChildParts()[0] = SecondsSince(t);
  t = std::chrono::steady_clock::now();
  SetRunStoreLimit(engine, 2147483647);
  TTopList components(1000);
  // The corners are inclusive, hence the minus one: a page 2480 pixels wide spans columns 0 to
  // 2479.
  const TRect whole{0, 0, r->GetWidth() - 1, r->GetHeight() - 1};
  // A result other than 1 ends the run as failed before the finding time and count are stored.
  if (ExtractComponents(*r, whole, &components, nullptr, 1, 1 << 30, 6, 1, false, {}) != 1)
    return false;
  ChildParts()[1] = SecondsSince(t);
  ChildParts()[2] = components.Count();
  return true;
}

#ifdef BENCH_HAVE_OPENCV
bool OpenCvOnce(const std::string& file) {
  auto t = std::chrono::steady_clock::now();
  cv::Mat page = cv::imread(file, cv::IMREAD_GRAYSCALE);
  if (page.empty()) return false;
  cv::Mat black;
  // OpenCV labels non-zero pixels, so the page is inverted: black 0 becomes 255 and white 255
  // becomes 0. This counts as loading, since it only prepares the input.
  cv::threshold(page, black, 127, 255, cv::THRESH_BINARY_INV);
  // Frees the grey page before labelling, so it does not add to the peak memory beside the label
  // image.
  page.release();
  ChildParts()[0] = SecondsSince(t);
  t = std::chrono::steady_clock::now();
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(black, labels, stats, centroids, 8, CV_32S);
  ChildParts()[1] = SecondsSince(t);
  // The returned count includes label 0, the background: a blank page gives n = 1 and therefore 0
  // components.
  ChildParts()[2] = n - 1;  // without the background
  return n > 0;
}
#endif

#ifdef BENCH_HAVE_LEPTONICA
// No threshold is needed here, because a Group 4 file loads as a 1-bit image, which is what
// pixConnComp works on.
bool LeptonicaOnce(const std::string& file) {
  setMsgSeverity(L_SEVERITY_NONE);
  auto t = std::chrono::steady_clock::now();
  PIX* page = pixRead(file.c_str());
  if (!page) return false;
  ChildParts()[0] = SecondsSince(t);
  t = std::chrono::steady_clock::now();
  // The null second argument asks for the boxes only, without an image of each component.
  BOXA* boxes = pixConnComp(page, nullptr, 8);
  ChildParts()[1] = SecondsSince(t);
  // -1 stands for a failed search, so that the return below can tell it from a page with no
  // components, after both objects have been released.
  ChildParts()[2] = boxes ? boxaGetCount(boxes) : -1;
  boxaDestroy(&boxes);
  pixDestroy(&page);
  return ChildParts()[2] >= 0;
}
#endif

// Parts: load seconds, score seconds, the score.
bool ScoreOnce(const std::string& file) {
  // Times the same loading steps as OursOnce, then the score alone, so the caller can set their
  // sum against a tool that does both in one process.
  TRasterEngine engine;
  engine.SilentMessages = true;
  StartRecognition(engine);
  auto t = std::chrono::steady_clock::now();
  std::unique_ptr<TCRaster> r = TCRaster::CreateFromFile(engine, file);
  if (r->FStatus != 1 || r->ReadImage() != 1) return false;
  ChildParts()[0] = SecondsSince(t);
  t = std::chrono::steady_clock::now();
  const int32_t score = ContentScore(*r, 1, 300);
  ChildParts()[1] = SecondsSince(t);
  ChildParts()[2] = score;
  return true;
}

// Called with a null ours for our own row and with our summary for each peer, which adds the
// ratios. For example, 300 + 100 ms of ours against 350 + 150 ms of theirs prints 0.80. A peer
// that failed or is missing gets a line but does not fail the benchmark.
void PrintComponents(const char* who, const TSummary& s, const TSummary* ours) {
  if (!s.Ok) {
    std::printf("  %-10s failed or not built in\n", who);
    return;
  }
  std::printf("  %-10s load %8.1f ms  components %8.1f ms  %7.0f found  peak %8ld KB", who,
              s.Parts[0] * 1e3, s.Parts[1] * 1e3, s.Parts[2], s.MaxRssKb);
  if (ours && ours->Ok) {
    std::printf("   ours / theirs: load + components %.2f, components %.2f, memory %.2f",
                (ours->Parts[0] + ours->Parts[1]) / (s.Parts[0] + s.Parts[1]),
                ours->Parts[1] / s.Parts[1], double(ours->MaxRssKb) / double(s.MaxRssKb));
    // Counts are whole numbers held as floating point, so an exact comparison works. One component
    // more or less means that the two sides did different work and the times cannot be compared.
    if (ours->Parts[2] != s.Parts[2]) {
      std::printf("\n  the component counts differ: ours %.0f, %s %.0f", ours->Parts[2], who,
                  s.Parts[2]);
      bench::SummaryFailed() = true;
    }
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string folder = bench::BenchFolder("bench-components");
  if (folder.empty()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  TIFFSetWarningHandler(nullptr);
  const std::string plan = folder + "/a0_plan.tif";
  const std::string letter = folder + "/a4_letter.tif", blank = folder + "/a4_blank.tif";
  // The pages are generated and written in a child, whose memory goes when it ends; only the files
  // and its success come back.
  const bool made =
      InChild([&] {
        return bench::WritePage(plan, bench::PlanPage(), 400) &&
               bench::WritePage(letter, bench::TextPage(), 300) &&
               bench::WritePage(blank, bench::Blank("A4 300 dpi blank", 2480, 3508), 300);
      }).Ok;
  if (!made) {
    std::fprintf(stderr, "could not write the pages to %s\n", folder.c_str());
    return 1;
  }
  std::printf(
      "%s, Group 4 TIFF in %s; median of %d runs; peak = resident set (idle child %ld KB)\n",
      bench::PlanPage().Name, folder.c_str(), runs, bench::IdleChildKb());

  std::printf("connected components, 8-connected, boxes and pixel counts:\n");
  // Ours is measured first because each peer's row is printed against it. Its failure fails the
  // benchmark, though the peers are still run.
  const TSummary ours = Summarise([&] { return InChild([&] { return OursOnce(plan); }); }, runs);
  PrintComponents("ours", ours, nullptr);
  if (!ours.Ok) bench::SummaryFailed() = true;
  // Stays not Ok until a peer succeeds; with no working peer the closing comparison is left out.
  TSummary faster;
#ifdef BENCH_HAVE_OPENCV
  const TSummary opencv =
      Summarise([&] { return InChild([&] { return OpenCvOnce(plan); }); }, runs);
  PrintComponents("OpenCV", opencv, &ours);
  if (opencv.Ok) faster = opencv;
#else
  std::printf("  OpenCV     not installed (libopencv-dev)\n");
#endif
#ifdef BENCH_HAVE_LEPTONICA
  const TSummary leptonica =
      Summarise([&] { return InChild([&] { return LeptonicaOnce(plan); }); }, runs);
  PrintComponents("Leptonica", leptonica, &ours);
  // The faster peer is chosen by the sum of both parts: 70 + 45 ms beats 80 + 40 ms, although its
  // finding step is slower. The memory ratio below then refers to that same peer, even if the
  // other one used less.
  if (leptonica.Ok &&
      (!faster.Ok || leptonica.Parts[0] + leptonica.Parts[1] < faster.Parts[0] + faster.Parts[1]))
    faster = leptonica;
#else
  std::printf("  Leptonica  not installed (libleptonica-dev)\n");
#endif
  // The goal is only printed; missing it does not change the exit code.
  if (ours.Ok && faster.Ok)
    std::printf("  against the faster peer: load + components %.2f (goal <= 1.0), memory %.2f\n",
                (ours.Parts[0] + ours.Parts[1]) / (faster.Parts[0] + faster.Parts[1]),
                double(ours.MaxRssKb) / double(faster.MaxRssKb));

  std::printf("content score of an A4 page at 300 dpi (goal <= 20 ms):\n");
  for (const auto& [name, file] : {std::pair{"letter", letter}, std::pair{"blank", blank}}) {
    // file is a structured binding, which a C++17 lambda cannot capture by name, so it is copied
    // into f. The inner lambda runs within the outer call and can refer to that copy.
    const TSummary score =
        Summarise([&, f = file] { return InChild([&] { return ScoreOnce(f); }); }, runs);
    // Timed as a whole process, including its start, which is why it is set against our load and
    // score together rather than the score alone.
    const TSummary identify = Summarise(
        [&, f = file] {
          return bench::RunTool({"/usr/bin/identify-im6.q16", "-format", "%[fx:mean]", f});
        },
        runs);
    // Our own failure counts and skips the rest of the row; a failed or missing identify only
    // drops the comparison.
    if (!score.Ok) {
      std::printf("  %-7s ours failed\n", name);
      bench::SummaryFailed() = true;
      continue;
    }
    std::printf("  %-7s load %6.1f ms  score %6.1f ms (score %.0f)", name, score.Parts[0] * 1e3,
                score.Parts[1] * 1e3, score.Parts[2]);
    if (identify.Ok)
      std::printf("   identify %6.1f ms; ours (load + score) / identify %.2f",
                  identify.Seconds * 1e3, (score.Parts[0] + score.Parts[1]) / identify.Seconds);
    std::printf("\n");
  }
  // Differing component counts and failures of our own runs have been gathered in this flag along
  // the way, so every section is printed before the exit code reports them.
  return bench::SummaryFailed() ? 1 : 0;
}
