/*
 * Drives a recognition library loaded at run time: a shape is drawn into a byte image, the library
 * reads it with one of two data files, and the answer is taken from two result blocks. Load comes
 * first, then PrepareImage and MarkRun (RenderToEngine does both), then a ReadWithDataFile call,
 * then the Result methods. Data files are opened at their first use and their handles kept until
 * Unload. The image stays between reads, so both data files can be tried on one drawing, but each
 * read wipes the previous result.
 */
#include "rasterctl/recognition/outside_engine.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/win/module.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/recognition/connected_components.h"

namespace {

// Bytes of each result block.
constexpr size_t kResultBlockBytes = 4096 + 10;
// The zero-filled options block of the open call.
constexpr size_t kOptionsBytes = 64;
// The spare bytes after the image.
constexpr size_t kImageSpareBytes = 128;

// Local to this file, so other code reaches the state through OutsideEngine.
struct TOutsideEngineState {
  TOutsideEngine Engine;
};

}  // namespace

TOutsideEngine::~TOutsideEngine() {
  if (Loaded()) Unload();
}

bool TOutsideEngine::Load(const std::string& ProgramFolder) {
  // A loaded library is kept even when another folder is passed.
  if (Loaded()) return true;
  // ProgramFolder is joined as it stands; no separator is put between it and the engine folder.
  folder_ = ProgramFolder + kEngineFolder + "/";
  HMODULE library = LoadLibrary(folder_ + kEngineLibrary);
  if (!library) return false;
  auto open = reinterpret_cast<MeroEngineOpenFunction>(GetProcAddress(library, MERO_ENGINE_OPEN));
  if (!open) {
    FreeLibrary(library);
    return false;
  }
  library_ = library;
  open_ = open;
  handle_a_ = handle_b_ = 0;
  image_.clear();
  image_width_ = image_height_ = 0;
  for (std::vector<uint8_t>& b : blocks_) b.assign(kResultBlockBytes, 0);
  return true;
}

int32_t TOutsideEngine::Unload() {
  if (!library_) return 0;
  image_.clear();
  for (std::vector<uint8_t>& b : blocks_) b.clear();
  int32_t result = 0;
  // The close function lives in the library, so both handles are closed before FreeLibrary. The
  // result is that of the last handle closed, or 0 if none was open.
  auto close =
      reinterpret_cast<MeroEngineCloseFunction>(GetProcAddress(library_, MERO_ENGINE_CLOSE));
  if (close) {
    for (int32_t* handle : {&handle_a_, &handle_b_}) {
      if (*handle != 0) result = close(*handle);
      *handle = 0;
    }
  }
  FreeLibrary(library_);
  library_ = nullptr;
  open_ = nullptr;
  handle_a_ = handle_b_ = 0;
  return result;
}

void TOutsideEngine::PrepareImage(int32_t Width, int32_t Height) {
  // ReadImage passes the size as int16, hence the limit of 32767.
  image_width_ = std::clamp(Width, 0, 32767);
  image_height_ = std::clamp(Height, 0, 32767);
  // The spare bytes also keep the image non-empty at size 0 x 0, so an empty image_ tells
  // ReadImage that nothing was prepared.
  image_.assign(
      static_cast<size_t>(image_width_) * static_cast<size_t>(image_height_) + kImageSpareBytes, 0);
}

// Both ends are inclusive and clipped to the image, whereas At is moved to the nearest row or
// column: at width 10, a run 8..12 at row -1 marks pixels 8 and 9 of row 0.
void TOutsideEngine::MarkRun(int32_t From, int32_t To, int32_t At, bool Vertical) {
  if (image_width_ <= 0 || image_height_ <= 0) return;
  const size_t w = static_cast<size_t>(image_width_);
  if (Vertical) {
    const int32_t x = std::clamp(At, 0, image_width_ - 1);
    for (int32_t y = std::max(0, From); y <= std::min(image_height_ - 1, To); ++y)
      image_[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = 1;
  } else {
    const int32_t y = std::clamp(At, 0, image_height_ - 1);
    for (int32_t x = std::max(0, From); x <= std::min(image_width_ - 1, To); ++x)
      image_[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = 1;
  }
}

int32_t TOutsideEngine::OpenDataFile(const char* Name, int32_t& Handle) {
  if (!open_) return 0;
  const std::array<uint8_t, kOptionsBytes> options{};
  int32_t handle = 0;
  const int32_t result = open_((folder_ + Name).c_str(), options.data(),
                               static_cast<uint32_t>(options.size()), &handle);
  // A failed open leaves 0, so the next read tries the file again.
  Handle = result < 1 ? 0 : handle;
  return result;
}

int32_t TOutsideEngine::ReadWith(const char* Name, int32_t& Handle) {
  // Cleared before anything can fail, so a failed read does not show the previous answer.
  for (std::vector<uint8_t>& b : blocks_) std::fill(b.begin(), b.end(), 0);
  if (!Loaded()) return 0;
  int32_t result = 0;
  if (Handle == 0) result = OpenDataFile(Name, Handle);
  // Without a handle the caller gets the open call's own result code.
  return Handle != 0 ? ReadImage(Handle) : result;
}

int32_t TOutsideEngine::ReadWithDataFileA() {
  return ReadWith(kEngineDataFileA, handle_a_);
}

int32_t TOutsideEngine::ReadWithDataFileB() {
  return ReadWith(kEngineDataFileB, handle_b_);
}

int32_t TOutsideEngine::ReadImage(int32_t Handle) {
  if (!library_ || image_.empty()) return 0;
  auto read = reinterpret_cast<MeroEngineReadFunction>(GetProcAddress(library_, MERO_ENGINE_READ));
  if (!read) return 0;
  MeroEngineImage image{image_.data(), 0, static_cast<int16_t>(image_width_),
                        static_cast<int16_t>(image_height_)};
  MeroEngineResult result{};
  for (size_t i = 0; i < 2; ++i) {
    // The library writes straight into blocks_, so the vectors must not be resized during the
    // call.
    result.Block[i] = blocks_[i].data();
    result.BlockSize[i] = static_cast<uint32_t>(blocks_[i].size());
  }
  return read(Handle, &image, nullptr, &result);
}

uint8_t TOutsideEngine::ResultChar() const {
  return blocks_[0].empty() ? 0 : blocks_[0][0];
}

int32_t TOutsideEngine::ResultConfidence() const {
  if (blocks_[0].size() < 4) return 0;
  // Low byte first: bytes 0x2C and 0x01 give 44 + 256 = 300.
  return blocks_[0][2] | (blocks_[0][3] << 8);
}

std::string TOutsideEngine::ResultText() const {
  const std::vector<uint8_t>& b = blocks_[1];
  // Without a zero byte the text is the whole block.
  const auto end = std::find(b.begin(), b.end(), uint8_t{0});
  return std::string(b.begin(), end);
}

TOutsideEngine& OutsideEngine(TRasterEngine& Engine) {
  return Engine.State<TOutsideEngineState>().Engine;
}

bool LoadEngine(TRasterEngine& Engine) {
  return OutsideEngine(Engine).Load(Engine.LibraryFolder);
}

int32_t UnloadEngine(TRasterEngine& Engine) {
  return OutsideEngine(Engine).Unload();
}

// Draws the shape's runs with its top left corner at the image origin. LimitHeight squeezes a
// shape taller than 1.5 times its width down to that height; Transposed turns it a quarter
// clockwise, so runs become columns.
void RenderToEngine(const TTop& Top, bool Transposed, bool LimitHeight, TOutsideEngine& Engine) {
  const int64_t h = Top.Height(), w = Top.Width();
  int64_t a = h;
  const bool squeeze = LimitHeight && static_cast<double>(h) > 1.5 * static_cast<double>(w);
  if (squeeze) a = RoundHalfEven64(1.5 * static_cast<double>(w));
  if (Transposed)
    Engine.PrepareImage(static_cast<int32_t>(h), static_cast<int32_t>(w));
  else
    Engine.PrepareImage(static_cast<int32_t>(w), static_cast<int32_t>(a));
  const int32_t n = Top.RunCount();
  const int32_t* r = Top.RunData();
  for (int32_t i = 0; r && i < n; ++i) {
    // Runs are triples of first x, last x and y.
    const int32_t y = r[3 * i + 2];
    int64_t yy = y;
    if (squeeze)
      yy = std::max<int64_t>(
          Top.YMin,
          std::min<int64_t>(a + Top.YMin - 1,
                            RoundHalfEven64(static_cast<double>(y - Top.YMin) *
                                                static_cast<double>(a) / static_cast<double>(h) +
                                            Top.YMin)));
    const int32_t from = r[3 * i] - Top.XMin, to = r[3 * i + 1] - Top.XMin;
    if (Transposed)
      Engine.MarkRun(from, to, static_cast<int32_t>(a + Top.YMin - yy - 1), true);
    else
      Engine.MarkRun(from, to, static_cast<int32_t>(yy - Top.YMin), false);
  }
}
