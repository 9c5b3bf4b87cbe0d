#include "convert/image_header_cache.h"

#include <sys/stat.h>

#include <ctime>
#include <memory>

#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/pdf/pdf_document.h"
#include "rasterctl/pixels/bitmap_header.h"

namespace {

// What tells one state of a file from another without reading it.
struct TFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};

  bool operator==(const TFileIdentity& o) const {
    return Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec &&
           Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
  }
};

// File times come from a coarse clock: two changes within one of its ticks
// may leave the same times behind. The facts of a file changed this
// recently are not kept.
constexpr int64_t kSettledNanoseconds = 100'000'000;

timespec RealTime() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return timespec{};
  return now;
}

TWallClock& WallClock() {
  static TWallClock clock = RealTime;
  return clock;
}

bool Settled(const timespec& Changed) {
  const timespec now = WallClock()();
  const int64_t age = (static_cast<int64_t>(now.tv_sec) - Changed.tv_sec) * 1'000'000'000 +
                      (now.tv_nsec - Changed.tv_nsec);
  return age >= kSettledNanoseconds;
}

struct TKeptHeader {
  bool Valid = false;
  const TRasterEngine* Engine = nullptr;
  std::string FileName;
  TFileIdentity Identity;
  TImageHeader Header;
};

// One per calling thread: the library's callers may ask from several
// threads, and each keeps its own last file without a lock.
TKeptHeader& Kept() {
  thread_local TKeptHeader kept;
  return kept;
}

int64_t& Reads() {
  thread_local int64_t reads = 0;
  return reads;
}

// The resolution of pixels per metre: the whole dpi when its pixels per
// metre are these, else the exact ratio.
double ExactDpi(int32_t pels_per_meter, int32_t dpi) {
  if (pels_per_meter <= 0) return 0;
  if (DpiToPelsPerMeter(dpi) == pels_per_meter) return dpi;
  return pels_per_meter * 0.0254;
}

// The reader's description of the first image, as the file descriptor
// takes it over (TFileInfo::Load), without the descriptor's own reading of
// the file's size and date and its header and palette blocks.
TImageHeader ReadHeader(TRasterEngine& Engine, const std::string& FileName) {
  ++Reads();
  const TRaster reader(FileName, 0, Engine, &OpenPdfDocument);
  TImageHeader h;
  h.Status = reader.Status();
  if (const TRasterInfo* image = reader.Image()) {
    h.Width = image->Width();
    h.Height = image->Height();
    h.XDpi = image->XDpi();
    h.YDpi = image->YDpi();
    h.XExactDpi = ExactDpi(image->FFileXPelsPerMeter, h.XDpi);
    h.YExactDpi = ExactDpi(image->FFileYPelsPerMeter, h.YDpi);
    h.ImageCount = reader.GetImageCount();
  }
  return h;
}

}  // namespace

void SetImageHeaderClock(TWallClock Clock) {
  WallClock() = Clock ? Clock : RealTime;
}

bool DescribeFirstImage(TRasterEngine& Engine, const std::string& FileName, TImageHeader& Header) {
  struct stat st {};
  if (FileName.empty() || stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const TFileIdentity identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  TKeptHeader& kept = Kept();
  if (kept.Valid && kept.Engine == &Engine && kept.Identity == identity &&
      kept.FileName == FileName) {
    Header = kept.Header;
    return true;
  }
  Header = ReadHeader(Engine, FileName);
  kept.Valid = Settled(identity.Changed);
  kept.Engine = &Engine;
  kept.FileName = FileName;
  kept.Identity = identity;
  kept.Header = Header;
  return true;
}

int64_t ImageHeaderReads() {
  return Reads();
}
