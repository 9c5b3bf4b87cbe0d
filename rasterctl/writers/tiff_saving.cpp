#include "rasterctl/writers/tiff_saving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/win/file_copy.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/shell_files.h"
#include "rasterctl/formats/tiff_directory.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/writers/raster_rows.h"
#include "rasterctl/writers/save_outputs.h"
#include "rasterctl/writers/tiff_page_writer.h"

TTiffSaveState& TiffSaveState(TRasterEngine& engine) {
  return engine.State<TTiffSaveState>();
}

namespace {

// The directory chain of a file that a page operation changes: every
// directory (its entry count, entries and next-directory field) lies after
// the header, within the file and clear of every other, as in any sound
// TIFF. In a chain whose directories overlap, the link written for a new
// page lands in another directory or in the header, and the file would be
// lost: 1, or kRasterUnusualTiff (the file is not touched). BigTIFF, whose
// directories the writer cannot rewrite, is kRasterSaveFailed.
int32_t CheckDirectoryChain(const TFileInfo& info, const TMappedFile& file) {
  if (info.BigTiff()) return kRasterSaveFailed;
  if (!file.Data()) return kRasterSaveFailed;
  const int64_t size = file.Size();
  const int32_t count = info.GetImageCount();
  std::vector<std::pair<int64_t, int64_t>> spans;
  spans.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    const int64_t offset = info.GetIfdOffset(i);
    if (offset < 8 || offset + 2 > size) return kRasterUnusualTiff;
    uint16_t entries;
    std::memcpy(&entries, file.Data() + offset, 2);
    if (info.BigEndian()) entries = TiffSwap16(entries);
    const int64_t end = offset + 2 + 12 * int64_t{entries} + 4;
    if (end > size) return kRasterUnusualTiff;
    spans.emplace_back(offset, end);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return kRasterUnusualTiff;
  return 1;
}

// Tags whose data lies where their entries say and nowhere else: the
// baseline and extension tags of TIFF 6.0 without offsets in their values,
// the matrix tag the writer adds, the value tags of GeoTIFF, and the
// colour profile and metadata blocks scanners add (ICC, XMP, IPTC,
// Photoshop). The strips, tiles and the stream of an old-style JPEG page are
// located by their offset and byte-count tags. Anything else (SubIFDs, the
// EXIF and GPS directories, a private tag) may point at bytes of its own.
bool DataOfTagIsKnown(uint16_t tag) {
  static constexpr uint16_t kKnown[] = {
      254,   255,   256,   257,   258,   259,   262,   263,   264,   265,  266, 269, 270, 271,
      272,   273,   274,   277,   278,   279,   280,   281,   282,   283,  284, 285, 286, 287,
      290,   291,   292,   293,   296,   297,   301,   305,   306,   315,  316, 317, 318, 319,
      320,   321,   322,   323,   324,   325,   332,   333,   334,   336,  337, 338, 339, 340,
      341,   342,   347,   512,   513,   514,   515,   517,   518,   529,  530, 531, 532, 700,
      33432, 33550, 33723, 33920, 33922, 34377, 34675, 34735, 34736, 34737};
  return std::binary_search(std::begin(kKnown), std::end(kKnown), tag);
}

// The end of what the directory chain of a TIFF file refers to: the
// header, every directory, its values stored outside it, its strips or
// tiles and an old-style JPEG stream. -1 when that cannot be told: a tag
// whose data the writer does not know how to find, a field type it does
// not know, a value, strip or tile outside the file, or a last directory
// that links on to something the chain did not take in.
int64_t ReferencedEnd(const TFileInfo& info, const TMappedFile& file) {
  const uint8_t* data = file.Data();
  const int64_t size = file.Size();
  const bool mm = info.BigEndian();
  auto u16 = [&](int64_t at) {
    return mm ? uint32_t{data[at]} << 8 | data[at + 1] : uint32_t{data[at + 1]} << 8 | data[at];
  };
  auto u32 = [&](int64_t at) {
    return mm ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at);
  };
  int64_t end = 8;
  const int32_t count = info.GetImageCount();
  for (int32_t i = 0; i < count; ++i) {
    // CheckDirectoryChain has seen every directory lie within the file.
    const int64_t offset = info.GetIfdOffset(i);
    const int64_t entries = u16(offset);
    const int64_t link = offset + 2 + 12 * entries;
    end = std::max(end, link + 4);
    if (i == count - 1 && u32(link) != 0) return -1;
    // The values of one entry: where they lie and how many there are.
    struct TField {
      int64_t At = -1;
      uint32_t Count = 0;
      uint32_t Type = 0;
    };
    TField offsets[3], lengths[3];  // strips, tiles, JPEG stream
    for (int64_t e = 0; e < entries; ++e) {
      const int64_t at = offset + 2 + 12 * e;
      const uint16_t tag = static_cast<uint16_t>(u16(at));
      const uint32_t type = u16(at + 2);
      const uint32_t n = u32(at + 4);
      if (!DataOfTagIsKnown(tag) || type < 1 || type > 12) return -1;
      const int64_t bytes = int64_t{TiffTypeSize(static_cast<int>(type))} * n;
      TField field{at + 8, n, type};
      if (bytes > 4) {
        field.At = u32(at + 8);
        if (field.At + bytes > size) return -1;
        end = std::max(end, field.At + bytes);
      }
      switch (tag) {
        case 273:
          offsets[0] = field;
          break;
        case 279:
          lengths[0] = field;
          break;
        case 324:
          offsets[1] = field;
          break;
        case 325:
          lengths[1] = field;
          break;
        case 513:
          offsets[2] = field;
          break;
        case 514:
          lengths[2] = field;
          break;
        default:
          break;
      }
    }
    for (int k = 0; k < 3; ++k) {
      const TField& o = offsets[k];
      const TField& l = lengths[k];
      if (o.At < 0 && l.At < 0) continue;
      if (o.At < 0 || l.At < 0 || o.Count != l.Count) return -1;
      for (uint32_t j = 0; j < o.Count; ++j) {
        auto value = [&](const TField& f) -> int64_t {
          if (f.Type == 3) return u16(f.At + 2 * int64_t{j});
          if (f.Type == 4) return u32(f.At + 4 * int64_t{j});
          return -1;
        };
        const int64_t start = value(o), length = value(l);
        if (start < 0 || length < 0 || start + length > size) return -1;
        if (length > 0) end = std::max(end, start + length);
      }
    }
  }
  return end;
}

// A page append killed after it wrote its page and before it linked it in
// leaves the page at the end of the file, where nothing refers to it, for
// good. The file is cut back to what its chain refers to, when that is
// known; a single byte after an odd end is the padding a writer leaves to
// start its next piece on a word, and stays.
void CutUnreferencedTail(const std::string& file_name, int64_t end) {
  if (end < 8) return;
  const int fd = open(file_name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size - end > (end & 1)) {
    if (ftruncate(fd, end) == 0) fsync(fd);
  }
  close(fd);
}

}  // namespace

void TiffGeoMatrix(const IPixelToWorld& GeoRef, double (&Matrix)[17]) {
  const double s = 1000 * GeoRef.PixelToWorldLength(1.0);
  const double x0 = 1000 * GeoRef.PixelToWorldX(0.0);
  const double y0 = 1000 * GeoRef.PixelToWorldY(0.0);
  const double values[17] = {s, 0, 0, x0, 0, s, 0, y0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  std::copy(std::begin(values), std::end(values), std::begin(Matrix));
}

int32_t WriteTiff(TCRaster& Raster, const std::string& FileName, int32_t Compression,
                  const IPixelToWorld* GeoRef, const TRasterProgress& Progress) {
  TTiffSaveState& state = TiffSaveState(Raster.FEngine);
  const int64_t patch_link = state.TiffPendingLink;
  state.TiffPendingLink = 0;
  const int32_t bits = Raster.GetBitCount();
  if (!KnownBitCount(bits) || !RowsReady(Raster) || FileName.empty()) return kRasterSaveFailed;
  TTiffPageFormat format;
  format.Width = Raster.GetWidth();
  format.Height = Raster.GetHeight();
  format.BitCount = bits;
  format.Compression = Compression;
  format.Dpi = Raster.GetDpi();
  format.Grey8 = Raster.IsGrey8();
  format.Palette = Raster.GetPalette();
  format.LzwRowsPerStrip = Raster.FEngine.RasterSettings.LzwRowsPerStrip;
  format.StripMemoryLimit = state.StripMemoryLimit;
  double matrix[17];
  if (Raster.FEngine.RasterSettings.WriteGeoTiff && GeoRef) {
    TiffGeoMatrix(*GeoRef, matrix);
    format.GeoMatrix = matrix;
  }
  if (TiffSaveCompression(Compression, bits, format.Grey8) == 0) return kRasterSaveFailed;

  TRasterRowSource rows(Raster, Progress);
  int64_t link = 0;
  int result;
  if (!state.TiffAppend) {
    const int check = CheckTargetFile(FileName, 1024);
    if (check < 0) return check;
    CSafeFileWriter file;
    if (!file.Open(FileName)) return kRasterWriteProtected;
    TSafeFileOutput out(file, FileName);
    uint8_t header[8];
    TiffHeaderBytes(header, state.TiffBigEndian);
    if (Progress) Progress(0, format.Height, 0);
    result = out.Write(header, 8) ? WriteTiffPage(format, rows, out, 8, state.TiffBigEndian, &link)
                                  : kRasterDiskFull;
    if (Progress) Progress(format.Height, format.Height, 2);
    if (result == 1 && (!out.Flush() || !file.Commit())) result = kRasterDiskFull;
    // Without the commit the old file stays as it was.
  } else {
    // The page goes to the end of the existing file; the link to it is
    // written only when the page is complete, and a failure cuts the file
    // back to its old length, so the pages before stay readable.
    const int fd = open(FileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return kRasterSaveFailed;
    const off_t old_size = lseek(fd, 0, SEEK_END);
    // The link to patch must lie inside the file as it is.
    if (old_size < 8 || patch_link + 4 > old_size) {
      close(fd);
      return kRasterSaveFailed;
    }
    TFileEndOutput out(fd);
    if (Progress) Progress(0, format.Height, 0);
    result = WriteTiffPage(format, rows, out, old_size, state.TiffBigEndian, &link);
    if (result == 1 && (!out.Flush() || fsync(fd) != 0)) result = kRasterDiskFull;
    // The last step is reported when the page is on the disk and before it
    // is linked in.
    if (Progress) Progress(format.Height, format.Height, 2);
    if (result == 1 && patch_link > 0 &&
        (!WriteU32At(fd, patch_link, static_cast<uint32_t>(old_size), state.TiffBigEndian) ||
         fsync(fd) != 0))
      result = kRasterDiskFull;
    if (result != 1) {
      if (ftruncate(fd, old_size) == 0 && patch_link > 0)
        WriteU32At(fd, patch_link, 0, state.TiffBigEndian);  // the page is gone again
    }
    close(fd);
  }
  if (result == 1) state.TiffLinkPos = link;
  return result;
}

namespace {

// The whole content of a file into an open file (the one copy: checked
// complete and synced); false when a read or a write fails.
bool CopyContentInto(const std::string& source, int target) {
  return CopyFileSafelyInto(source, target) == 0;
}

// The page copy beside the file, made new (never through a link or over a
// file of another); it stays locked while the descriptor is open.
class TPageCopy {
 public:
  explicit TPageCopy(const std::string& file_name) : wanted_(TiffBackupName(file_name)) {
    fd_ = CreateFileBeside(wanted_, &name_);
  }
  ~TPageCopy() { Close(); }
  TPageCopy(const TPageCopy&) = delete;
  TPageCopy& operator=(const TPageCopy&) = delete;
  bool Made() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Name() const { return name_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Removes the copy, and the copies beside it that killed writers left
  // under the numbered names.
  void Remove() {
    if (fd_ >= 0) unlink(name_.c_str());
    Close();
    RemoveStaleFilesBeside(wanted_);
  }

 private:
  int fd_ = -1;
  std::string wanted_;
  std::string name_;
};

}  // namespace

int32_t AppendTiffPage(TCRaster& Raster, const std::string& FileName, int32_t Compression,
                       const IPixelToWorld* GeoRef, bool KeepBackup,
                       const TRasterProgress& Progress) {
  if (!FileExists(FileName)) return kRasterSaveFailed;
  // Another writer of the file finishes first; its pages are read below.
  CFileWriteLock lock;
  if (!lock.Lock(FileName)) return kRasterFileInUse;
  TTiffSaveState& state = TiffSaveState(Raster.FEngine);
  if (state.TiffTargetPage >= 0) {
    std::unique_ptr<TFileInfo> info =
        TFileInfo::CreateFromFile(Raster.FEngine, FileName, false, nullptr, 0);
    if (info->Format() != kSignatureTiff || info->GetImageCount() < 1) return kRasterSaveFailed;
    int64_t referenced_end = -1;
    {
      const TMappedFile file(FileName);
      const int32_t chain = CheckDirectoryChain(*info, file);
      if (chain != 1) return chain;
      referenced_end = ReferencedEnd(*info, file);
    }
    // Under the lock no other writer is in the middle of an append: bytes
    // beyond what the chain refers to are left by one that was killed.
    if (referenced_end > 0) CutUnreferencedTail(FileName, referenced_end);
    state.TiffLinkPos = info->GetNextIfdLinkPos(info->GetImageCount() - 1);
    state.TiffBigEndian = info->BigEndian();
  }
  int32_t result = kRasterSaveFailed;
  std::optional<TPageCopy> backup;
  if (KeepBackup && state.TiffLinkPos > 0) backup.emplace(FileName);
  if (state.TiffLinkPos <= 0) {
    result = kRasterSaveFailed;
  } else if (backup && (!backup->Made() || !CopyContentInto(FileName, backup->Fd()))) {
    if (backup->Made()) backup->Remove();
    result = kRasterDiskFull;
  } else {
    state.TiffPendingLink = state.TiffLinkPos;
    state.TiffAppend = true;
    result = WriteTiff(Raster, FileName, Compression, GeoRef, Progress);
    if (backup) {
      // A failed append cuts the file back to what it was: the copy is
      // then no longer needed. Only a file that did not get back to its
      // old length is put back from the copy, which stays when even that
      // fails.
      if (result == 1 || FileSizeOf(FileName) == FileSizeOf(backup->Name()) ||
          CopyFileStream(backup->Name(), FileName))
        backup->Remove();
    }
  }
  state.TiffPendingLink = 0;
  state.TiffBigEndian = false;
  state.TiffAppend = false;
  return result;
}

int32_t ReplaceTiffPage(TCRaster& Raster, const std::string& FileName, int32_t Compression,
                        const IPixelToWorld* GeoRef, const TRasterProgress& Progress) {
  if (!FileExists(FileName)) return kRasterSaveFailed;
  // The other pages are taken from the file as another writer left it.
  CFileWriteLock lock;
  if (!lock.Lock(FileName)) return kRasterFileInUse;
  std::unique_ptr<TFileInfo> info =
      TFileInfo::CreateFromFile(Raster.FEngine, FileName, false, nullptr, 0);
  if (info->Format() != kSignatureTiff) return kRasterSaveFailed;
  const int32_t count = info->GetImageCount();
  const int32_t own = Raster.FInfo->FImageNumber;
  // A page the file does not have would be dropped, not replaced.
  if (own < 0 || own >= count) return kRasterSaveFailed;
  {
    const TMappedFile file(FileName);
    const int32_t chain = CheckDirectoryChain(*info, file);
    if (chain != 1) return chain;
  }
  const bool big_endian = info->BigEndian();

  TPageCopy page_copy(FileName);
  if (!page_copy.Made()) return kRasterSaveFailed;
  const std::string copy = page_copy.Name();
  {
    uint8_t header[8];
    TiffHeaderBytes(header, false);
    if (!WriteAllToFile(page_copy.Fd(), header, 8)) {
      page_copy.Remove();
      return kRasterDiskFull;
    }
  }
  TTiffSaveState& state = TiffSaveState(Raster.FEngine);
  state.TiffBigEndian = false;  // the copy is always in Intel order
  int32_t result = 1;
  for (int32_t i = 0; i < count && result == 1; ++i) {
    if (i == own) {
      state.TiffAppend = true;
      result = WriteTiff(Raster, copy, Compression, GeoRef, Progress);
      state.TiffAppend = false;
      continue;
    }
    if (i == own + 1) {
      // Link the new page to the page that follows it.
      const int fd = open(copy.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      const off_t end = fd >= 0 ? lseek(fd, 0, SEEK_END) : -1;
      const bool ok =
          end > 0 && WriteU32At(fd, state.TiffLinkPos, static_cast<uint32_t>(end), false);
      if (fd >= 0) close(fd);
      if (!ok) {
        result = kRasterDiskFull;
        break;
      }
    }
    TTags tags;
    result = ReadTiffDirectory(FileName, info->GetIfdOffset(i), big_endian, tags);
    if (result == 1) result = CopyTiffDirectory(FileName, copy, 0, big_endian, tags, i < count - 1);
  }
  state.TiffAppend = false;
  state.TiffBigEndian = false;
  // The file is replaced in one step: when that fails it is as it was,
  // and the copy goes as well.
  if (result == 1 && !CopyFileStream(copy, FileName)) result = kRasterDiskFull;
  page_copy.Remove();
  return result;
}

int32_t TargetPageIndex(TCRaster& Raster, const std::string& FileName) {
  if (!FileExists(FileName)) return kTiffNewFile;
  const int32_t count = TiffImageCount(Raster.FEngine, FileName);
  if (count <= 1) return kTiffNewFile;
  if (LowerAscii(FileName) == LowerAscii(Raster.GetFileName()) && Raster.FInfo->FImageNumber >= 0 &&
      Raster.FInfo->FImageNumber < count)
    return Raster.FInfo->FImageNumber;
  return kTiffAppendPage;
}
