#include "rasterctl/writers/pdf_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/core/work_threads.h"
#include "rasterctl/raster/file_info.h"

#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/jpeg_writer.h"
#include "rasterctl/writers/raster_rows.h"
#include "rasterctl/writers/sound_strips.h"

namespace {

// The single G4 strip of the file's described TIFF image, when it codes
// the image's rows: one strip of all rows, most significant bit first.
// BlackIs1 tells that its white runs are the page's black (white stored as
// 1). Empty otherwise, or when the strip cannot be read. Stamped, when
// asked for (WithStamp), if the file's stamp was taken before the strip was
// read and held after it.
struct TStoredG4 {
  std::vector<uint8_t> Data;
  bool BlackIs1 = false;
  bool Stamped = false;
  TStripStamp Stamp;
};

TStoredG4 StoredG4Strip(const TFileInfo& Info, bool WithStamp) {
  TStoredG4 strip;
  if (Info.Format() != kSignatureTiff) return strip;
  const TRasterInfo* image = Info.Image();
  if (!image || image->FStatus != 1 || image->FDamaged || image->FFileCompression != kCompG4 ||
      image->FFileBitsPerPixel != 1 || image->FTif.FStripCount != 1 ||
      image->FTif.FFillOrder != 1 || image->FStripOffsets.empty() ||
      image->FStripByteCounts.empty())
    return strip;
  const int64_t offset = image->FStripOffsets[0];
  const int64_t count = image->FStripByteCounts[0];
  if (offset < 0 || count <= 0 || count > Info.FSize || offset > Info.FSize - count) return strip;
  const int fd = ::open(Info.FName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return strip;
  const uint64_t at = static_cast<uint64_t>(offset), bytes = static_cast<uint64_t>(count);
  strip.Stamped =
      WithStamp && StripStampOf(fd, at, bytes, image->Width(), image->Height(), strip.Stamp);
  strip.Data.resize(static_cast<size_t>(count));
  int64_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, strip.Data.data() + got, static_cast<size_t>(count - got),
                              static_cast<off_t>(offset + got));
    if (n <= 0) break;
    got += n;
  }
  TStripStamp after;
  strip.Stamped = strip.Stamped &&
                  StripStampOf(fd, at, bytes, image->Width(), image->Height(), after) &&
                  std::memcmp(&after, &strip.Stamp, sizeof after) == 0;
  ::close(fd);
  if (got != count) strip.Data.clear();
  strip.BlackIs1 = image->FInverted;
  return strip;
}

// The stored strip of the TIFF page the raster was read from, when the
// raster is still that page: a bilevel raster of the image's size,
// unchanged since it was read. Its rows were decoded when the raster was
// read, so it needs no stamp.
TStoredG4 StoredG4Strip(TCRaster& Raster) {
  const TFileInfo* info = Raster.FInfo.get();
  if (!info || Raster.FModified || Raster.GetBitCount() != 1) return {};
  const TRasterInfo* image = info->Image();
  if (!image || image->Width() != Raster.GetWidth() || image->Height() != Raster.GetHeight())
    return {};
  return StoredG4Strip(*info, false);
}

// The rows of a page whose coded data is copied through: none are asked for.
class TNoRows : public TSaveRowSource {
 public:
  const uint8_t* Row(int32_t) override { return nullptr; }
};

}  // namespace

int32_t PdfAddPage(TCRaster& Raster, bool UseJpeg, const TRasterProgress& Progress) {
  if (!RowsReady(Raster)) return kRasterSaveFailed;
  TPdfPageImage page;
  page.Width = Raster.GetWidth();
  page.Height = Raster.GetHeight();
  page.BitCount = Raster.GetBitCount();
  // A raster keeps unequal resolutions only where its pixels were not made
  // square (a PCX page, or no memory to scale): its page then has the shape
  // the file gave it, unless its resolution was set since.
  page.XDpi = page.YDpi = Raster.GetDpi();
  if (const TFileInfo* info = Raster.FInfo.get();
      info && info->FXDpi > 0 && info->FYDpi > 0 && info->FXDpi != info->FYDpi &&
      info->FDpi == std::min(info->FXDpi, info->FYDpi)) {
    page.XDpi = info->FXDpi;
    page.YDpi = info->FYDpi;
  }
  page.Grey8 = Raster.IsGrey8();
  page.Palette = Raster.GetPalette();
  const TStoredG4 stored = StoredG4Strip(Raster);
  if (!stored.Data.empty()) {
    page.StoredG4 = &stored.Data;
    page.StoredG4BlackIs1 = stored.BlackIs1;
  }
  TRasterRowSource rows(Raster, {});
  return PdfWritePage(
      Raster.FEngine, page, rows, UseJpeg,
      [&Raster](const std::string& FileName) { return WriteJpeg(Raster, FileName); }, Progress);
}

int32_t WritePdf(TCRaster& Raster, const std::string& FileName, bool JpegColor,
                 const TRasterProgress& Progress) {
  const int32_t begin = PdfBegin(Raster.FEngine, FileName);
  if (begin < 0) return begin;
  const int32_t page = PdfAddPage(Raster, JpegColor, Progress);
  if (page <= 0) {
    // A document without its page is not put in place of the old file.
    PdfAbort(Raster.FEngine);
    return page;
  }
  const int32_t end = PdfEnd(Raster.FEngine);
  return end < 0 ? end : page;
}

int32_t PdfAddStoredG4Page(TRasterEngine& Engine, const std::string& FileName) {
  if (!PdfIsOpen(Engine)) return 0;
  const std::unique_ptr<TFileInfo> info =
      TFileInfo::CreateFromFile(Engine, FileName, false, nullptr, 0);
  if (info->FInfoStatus != 1 || info->FBitCount != 1) return 0;
  const TRasterInfo* image = info->Image();
  if (!image) return 0;
  const int64_t check_began = SoundStripCheckBegins();
  const TStoredG4 stored = StoredG4Strip(*info, true);
  if (stored.Data.empty()) return 0;
  // The page is only copied through when every row of it decodes: a
  // damaged strip goes the way of a full read, which says what is wrong. A
  // strip found sound before in the unchanged file is not decoded again,
  // nor one whose bytes were found sound before in another file (a page
  // copied into a file of its own, as a mail does, again and again). A
  // large strip is checked by as many threads as the process may run on,
  // up to eight (the caller never waits for one that gets no processor).
  bool known = stored.Stamped && IsKnownSoundStrip(stored.Stamp);
  TStripStamp sum;
  const bool summed = !known && StripSumOf(stored.Data.data(), stored.Data.size(), image->Width(),
                                           image->Height(), sum);
  known = known || (summed && IsKnownSoundStrip(sum));
  if (!known) {
    TCCITTState state;
    const TCCITTStripFormat g4;
    if (CCITTCheckStrip(state, stored.Data.data(), stored.Data.size(), g4, image->Width(),
                        image->Height(), WorkThreads(8)) != image->Height())
      return 0;
    if (stored.Stamped) RememberSoundStrip(stored.Stamp, check_began);
    if (summed) RememberSoundStrip(sum, check_began);
  }
  TPdfPageImage page;
  page.Width = image->Width();
  page.Height = image->Height();
  page.BitCount = 1;
  // The strip's pixels are those of the file: a fax page of 204 x 98 dpi
  // keeps its two resolutions (one for both would make it twice as wide).
  page.XDpi = image->XDpi() > 0 ? image->XDpi() : info->FDpi;
  page.YDpi = image->YDpi() > 0 ? image->YDpi() : info->FDpi;
  page.StoredG4 = &stored.Data;
  page.StoredG4BlackIs1 = stored.BlackIs1;
  TNoRows rows;
  return PdfWritePage(Engine, page, rows, false, {});
}
