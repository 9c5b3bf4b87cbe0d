/*
 * Converts the settings to and from a binary record of fixed size, and builds their defaults. The
 * template Layout names the offset, width and range of the fields once and runs with TLayoutReader
 * or TLayoutWriter, so loading and saving share one description. The reader leaves a field as it
 * was when the stored value fails its check, so callers should pass settings that already hold
 * defaults. The version tag lies outside Layout: it is compared on loading and written on saving.
 */
#include "rasterctl/core/raster_settings.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/win/codepage.h"
#include "platform/win/shell_folders.h"
#include "platform/win/stored_path.h"

namespace {

// Stored at offset 0 as a length byte and six characters, so the layout proper begins at offset 7.
// A record with another tag is refused.
constexpr char kVersionTag[] = "080220";

std::string WithoutLastChar(const std::string& s) {
  // Cuts the last character whatever it is, so the folder passed in must end with its separator.
  return s.empty() ? s : s.substr(0, s.size() - 1);
}

void DigitizerDefaults(TRasterSettings& s) {
  s.DigitizerBlockA.fill(0);
  s.DigitizerBlockB.fill(0);
  // Eight 32-bit numbers fill the first 32 bytes of the block, low byte first: 128 becomes 128, 0,
  // 0, 0. The bytes after them stay zero.
  const int32_t a[8] = {128, 16, 3, 3, 80, 8, 3, 16};
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b)
      s.DigitizerBlockA[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(a[i]) >> (8 * b));
}

// Reads the file form into the record. Every accessor takes the field's
// offset; a value that fails its check keeps what the record held (the
// default) and counts as repaired.
class TLayoutReader {
 public:
  // Borrows data and checks no bounds: the caller must have made sure of the full record size. The
  // counter may be null.
  TLayoutReader(const uint8_t* data, int* repaired) : d_(data), repaired_(repaired) {}

  void Bytes(size_t off, uint8_t* out, size_t n) { std::memcpy(out, d_ + off, n); }
  template <size_t N>
  void Bytes(size_t off, std::array<uint8_t, N>& a) {
    Bytes(off, a.data(), N);
  }

  void Text(size_t off, size_t capacity, std::string& out) {
    // A text field is a length byte and capacity bytes, so 16 characters at offset 2120 reach up
    // to 2137, where the next field starts.
    size_t len = d_[off];
    if (len > capacity) {  // a length byte beyond the field: cut to the field
      len = capacity;
      Bad();
    }
    out = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(d_ + off + 1), len));
  }
  // A stored path: Windows forms are mapped to native paths once, here.
  void Path(size_t off, size_t capacity, std::string& out) {
    Text(off, capacity, out);
    out = MapStoredPath(out);
  }
  void Flag(size_t off, bool& out) {
    uint8_t b = d_[off];
    // A byte other than 0 or 1 is not taken as true; the flag keeps its value and counts as
    // repaired.
    if (b > 1) return Bad();
    out = b != 0;
  }
  void Int(size_t off, int32_t& out) { out = ReadInt(off); }
  void Int(size_t off, int32_t& out, int32_t lo, int32_t hi) {
    int32_t v = ReadInt(off);
    if (v < lo || v > hi) return Bad();
    out = v;
  }
  void IntOneOf(size_t off, int32_t& out, std::initializer_list<int32_t> allowed) {
    int32_t v = ReadInt(off);
    for (int32_t a : allowed)
      if (v == a) {
        out = v;
        return;
      }
    Bad();
  }
  void Real(size_t off, double& out, double lo = -1e300, double hi = 1e300, bool above_lo = false) {
    // Copied bytewise, because offsets such as 2190 are not aligned for a double.
    double v;
    std::memcpy(&v, d_ + off, 8);  // little-endian host, as the file
    // Finiteness is tested first, as a NaN would pass the range comparisons. With above_lo the
    // lower bound itself is refused, which keeps zero out of scales and heights.
    if (!std::isfinite(v) || v < lo || v > hi || (above_lo && v == lo)) return Bad();
    out = v;
  }

 private:
  int32_t ReadInt(size_t off) const {
    // Widened to unsigned before shifting, so a high byte of 128 or more does not shift into the
    // sign of an int.
    uint32_t v = uint32_t{d_[off]} | uint32_t{d_[off + 1]} << 8 | uint32_t{d_[off + 2]} << 16 |
                 uint32_t{d_[off + 3]} << 24;
    return static_cast<int32_t>(v);
  }
  void Bad() {
    if (repaired_) ++*repaired_;
  }
  const uint8_t* d_;
  int* repaired_;
};

// Mirrors the reader's methods so that Layout compiles with both. That is why it takes mutable
// references and range arguments that it ignores: values are written unchecked, and the reader
// applies the ranges on loading.
class TLayoutWriter {
 public:
  explicit TLayoutWriter(uint8_t* data) : d_(data) {}

  void Bytes(size_t off, const uint8_t* in, size_t n) { std::memcpy(d_ + off, in, n); }
  template <size_t N>
  void Bytes(size_t off, std::array<uint8_t, N>& a) {
    Bytes(off, a.data(), N);
  }
  void Text(size_t off, size_t capacity, std::string& in) {
    std::string bytes = Utf8ToCp1252(in);
    // Cut after the conversion, when a character is one byte, so no character is split and the
    // length fits its byte.
    if (bytes.size() > capacity) bytes.resize(capacity);
    d_[off] = static_cast<uint8_t>(bytes.size());
    std::memcpy(d_ + off + 1, bytes.data(), bytes.size());
  }
  // Writes the path as it stands in memory; the mapping done on loading is not reversed.
  void Path(size_t off, size_t capacity, std::string& in) { Text(off, capacity, in); }
  void Flag(size_t off, bool& in) { d_[off] = in ? 1 : 0; }
  void Int(size_t off, int32_t& in, int32_t = 0, int32_t = 0) {
    uint32_t v = static_cast<uint32_t>(in);
    for (int i = 0; i < 4; ++i) d_[off + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void IntOneOf(size_t off, int32_t& in, std::initializer_list<int32_t>) { Int(off, in); }
  void Real(size_t off, double& in, double = 0, double = 0, bool = false) {
    std::memcpy(d_ + off, &in, 8);
  }

 private:
  uint8_t* d_;
};

constexpr int32_t kMaxInt = 2147483647;
constexpr int32_t kMinInt = -2147483647 - 1;

// The one description of the file layout: offset, width and check of every
// field. The checks are those of the dialogs that edit the fields.
template <class C>
void Layout(C& c, TRasterSettings& s) {
  c.Bytes(7, s.Reserved1);
  // A path takes 256 bytes with its length byte: the four start at 23, 279, 535 and 791, and the
  // next field at 1047.
  for (size_t i = 0; i < 4; ++i) c.Path(23 + 256 * i, 255, s.RecentFiles[i]);
  c.Path(1047, 255, s.ImportFolder);
  c.Path(1303, 255, s.ExportFolder);
  c.Path(1559, 255, s.VectorFolder);
  c.Path(1815, 255, s.GeoRefFolder);
  c.Int(2071, s.OverviewWidth);
  c.Int(2075, s.OverviewHeight);
  c.Flag(2079, s.OverviewWholeImage);
  c.Flag(2080, s.OverviewVisible);
  c.Flag(2081, s.ToolBoxVisible);
  c.Flag(2082, s.SmoothDisplay);
  c.Flag(2083, s.ExportFolderIsImport);
  c.Int(2084, s.MaxColorMB);
  c.Flag(2088, s.Pack8BitRows);
  c.Int(2089, s.LzwRowsPerStrip, 1, 32);
  c.Int(2093, s.JpegQuality, 1, 100);
  c.Flag(2097, s.PdfFirstImageOnly);
  c.Flag(2098, s.PdfJpegColor);
  c.Flag(2099, s.DxfPolylines);
  c.Int(2100, s.DxfDecimals, 0, 13);
  c.Int(2104, s.NewRasterWidth, 1, 128000);
  c.Int(2108, s.NewRasterHeight, 1, 128000);
  c.Int(2112, s.NewRasterDpi, 1, kMaxInt);
  c.Int(2116, s.NewRasterType);
  c.Text(2120, 16, s.ZoomXText);
  c.Text(2137, 16, s.ZoomYText);
  c.Real(2154, s.ZoomXY, 0, 1e300, true);
  c.Int(2162, s.ErosionSteps, 1, 16);
  c.Int(2166, s.DilationSteps, 1, 16);
  c.Int(2170, s.ContourSteps, 1, 16);
  c.Int(2174, s.BlackSpeckleSize, 1, 128);
  c.Int(2178, s.WhiteSpeckleSize, 1, 128);
  c.Int(2182, s.MeasureUnit, 0, 7);
  c.Int(2186, s.MeasureDecimals, 0, 13);
  c.Real(2190, s.ScaleNumerator, 0, 1e300, true);
  c.Real(2198, s.ScaleDenominator, 0, 1e300, true);
  c.Real(2206, s.GridSpacing, 0, 1e300, true);
  c.Flag(2214, s.GeoRefAutoSave);
  c.Flag(2215, s.GridVisible);
  c.Flag(2216, s.WriteWorldFile);
  c.Flag(2217, s.WriteTafFile);
  c.Flag(2218, s.TafTopLeft);
  c.Flag(2219, s.WriteGeoTiff);
  c.Text(2220, 16, s.PrintScaleXText);
  c.Text(2237, 16, s.PrintScaleYText);
  c.Real(2254, s.PrintScale, 0, 1e300, true);
  c.Int(2262, s.PenWidth, 1, 99);
  c.IntOneOf(2266, s.EraserWidth, {8, 16, 32});
  c.Flag(2270, s.PenWidthAbsolute);
  c.Int(2271, s.CalibSnap, 0, 2);
  c.Flag(2275, s.CalibCrosshair);
  c.Text(2276, 30, s.ProtocolBranch);
  c.Text(2307, 50, s.ProtocolMunicipality);
  c.Text(2358, 5, s.ProtocolEditor);
  c.Text(2364, 30, s.ProtocolTargetCount);
  c.Text(2395, 30, s.ProtocolTargetError);
  c.Int(2426, s.ProtocolSeparator, 0, 3);
  c.Path(2430, 255, s.ProtocolFolder);
  {
    TVectorizeOptions& v = s.Vectorize;
    // Offsets in this group count from its start. Its last flag at b + 31 is byte 2717, right
    // before the next field at 2718.
    const size_t b = 2686;
    c.Flag(b + 0, v.AlignLines);
    c.Flag(b + 1, v.DistinguishWidths);
    c.Flag(b + 2, v.CloseGaps);
    c.Flag(b + 3, v.FreeForm);
    c.Int(b + 4, v.AlignMaxDegrees, 1, 15);
    c.Int(b + 8, v.WidthCount, 1, 3);
    c.Int(b + 12, v.GapSize, 1, 8);
    c.Int(b + 16, v.VectorFilter, 0, 20);
    c.Int(b + 20, v.Tolerance, 0, 100);
    c.Flag(b + 24, v.Dashed);
    c.Flag(b + 25, v.ClosedPolylines);
    c.Flag(b + 26, v.CirclesArcs);
    c.Int(b + 27, v.MinArcDiameterMM, 0, kMaxInt);
    c.Flag(b + 31, v.Intensive);
  }
  c.Flag(2718, s.OcrEnabled);
  c.Flag(2719, s.OcrRemoveLines);
  c.Real(2720, s.OcrMinHeightMM, 0, 1e300, true);
  c.Real(2728, s.OcrMaxHeightMM, 0, 1e300, true);
  c.Flag(2736, s.OcrHatched);
  c.Int(2737, s.OcrHatchDensity, 0, kMaxInt);
  // Ten flags of one byte, 2741 to 2750.
  for (size_t i = 0; i < 10; ++i) c.Flag(2741 + i, s.OcrAngles[i]);
  c.Text(2751, 255, s.TextDefault);
  c.Real(3007, s.TextHeightMM, 0, 1e300, true);
  c.Real(3015, s.TextAngle);
  c.Real(3023, s.TextWidthFactor, 0, 1e300, true);
  c.Real(3031, s.TextSlant);
  for (size_t i = 0; i < 4; ++i) c.Flag(3039 + i, s.UseFonts[i]);
  c.Flag(3043, s.DetectWalls);
  c.Int(3044, s.WallType);
  {
    TBatchJob& j = s.Batch;
    // The suffix at b + 809 takes 256 bytes, so the group ends where the field at 4113 begins.
    const size_t b = 3048;
    c.Bytes(b, j.Steps);
    c.Path(b + 32, 255, j.SourceFolder);
    c.Path(b + 288, 255, j.TargetFolder);
    c.Text(b + 544, 4, j.Filter);
    c.Int(b + 549, j.TargetFormat, 0, kMaxInt);
    c.Text(b + 553, 255, j.Prefix);
    c.Text(b + 809, 255, j.Suffix);
  }
  c.Flag(4113, s.ShrinkIgnoreSpeckles);
  c.Int(4114, s.ShrinkSpeckleSize, 1, 128);
  c.Int(4118, s.ShrinkOffset, kMinInt, kMaxInt);
  c.Int(4122, s.PaperFormat, 0, kMaxInt);
  c.Int(4126, s.PaperOrientation, 0, 2);
  c.Int(4130, s.PaperOffset, kMinInt, kMaxInt);
  c.Real(4134, s.PaperScaleX, 0, 1e300, true);
  c.Real(4142, s.PaperScaleY, 0, 1e300, true);
  c.Flag(4150, s.PaperCentred);
  c.Flag(4151, s.PaperFitNext);
  c.Int(4152, s.IndexVersion, 1, 2);
  c.Int(4156, s.IndexBatchSize, 1, kMaxInt);
  c.Int(4160, s.IndexDpi, 1, kMaxInt);
  c.Path(4164, 255, s.IndexTemplateFile);
  c.Path(4420, 255, s.IndexTargetFolder);
  c.Path(4676, 255, s.IndexMoveFolder);
  c.Flag(4932, s.IndexMoveFiles);
  c.Flag(4933, s.IndexDeletePdfTif);
  // 32 widths of 4 bytes fill 4934 to 5061.
  for (size_t i = 0; i < 32; ++i) c.Int(4934 + 4 * i, s.TableColumnWidths[i], 0, 100000);
  c.Flag(5062, s.MergeExtended);
  c.Bytes(5063, s.DigitizerBlockA);
  c.Bytes(5127, s.DigitizerBlockB);
  c.Flag(5229, s.OcrOutsideEngine);
  c.Bytes(5230, s.Reserved2);
}

// Ties the end of the last field, 300 bytes from 5230, to the declared record size. Offsets in
// between are not covered, so a changed field width means adjusting its followers by hand.
static_assert(5230 + 300 == kRasterSettingsSize);

}  // namespace

std::vector<uint8_t> SettingsToBytes(const TRasterSettings& settings) {
  // Zeroed first, so that gaps and the unused ends of text fields have a fixed content.
  std::vector<uint8_t> out(kRasterSettingsSize, 0);
  // Layout needs a mutable record because the reader shares it, hence the copy.
  TRasterSettings s = settings;
  TLayoutWriter w(out.data());
  std::string tag = kVersionTag;
  w.Text(0, 6, tag);
  Layout(w, s);
  return out;
}

bool SettingsFromBytes(const uint8_t* data, size_t size, TRasterSettings& settings, int* repaired) {
  // Reset before the checks, so a refused record reports 0 repairs.
  if (repaired) *repaired = 0;
  if (!data || size != kRasterSettingsSize) return false;
  if (data[0] != 6 || std::memcmp(data + 1, kVersionTag, 6) != 0) return false;
  // Works on a copy: a refused record leaves the caller's settings untouched, and fields that fail
  // their check keep the caller's values.
  TRasterSettings s = settings;
  TLayoutReader r(data, repaired);
  Layout(r, s);
  s.VersionTag = kVersionTag;
  settings = std::move(s);
  return true;
}

void ResetVectorizeOptions(TVectorizeOptions& options) {
  options = TVectorizeOptions{};
}

namespace {

// One of the user's own folders where it exists, else the home folder.
std::string UserFolder(std::string_view name) {
  const std::string folder = GetShellFolder(name);
  struct stat st {};
  // A folder that is configured but missing, or is a plain file, falls through to the home folder.
  if (!folder.empty() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
  return WithoutTrailingSlash(GetHomeFolder());
}

}  // namespace

void InitBatchJob(TBatchJob& job, const std::string& /*library_folder*/) {
  // Resets the whole job first, so steps, filter, prefix and suffix return to their defaults along
  // with the folders.
  job = TBatchJob{};
  // The user's scans and documents, not the program's folder or the
  // system's temporary one.
  job.SourceFolder = UserFolder("My Pictures");
  job.TargetFolder = UserFolder("Personal");
}

void SetDefaultSettings(TRasterSettings& s, const std::string& library_folder,
                        const std::string& app_data_folder) {
  // Must come first, since it overwrites the whole record, including folders set below.
  s = TRasterSettings{};
  s.ImportFolder = WithoutLastChar(app_data_folder);
  s.ExportFolder = s.VectorFolder = s.GeoRefFolder = s.ImportFolder;
  s.ProtocolFolder = s.ImportFolder;
  ResetVectorizeOptions(s.Vectorize);
  InitBatchJob(s.Batch, library_folder);
  // The definition the program brings where there is one, else the
  // user's own beside the settings; the index files go to the user's
  // documents.
  s.IndexTemplateFile = library_folder + "zevind_d.txt";
  struct stat st {};
  // The file name is appended directly, so both folders must end with a separator. The fallback
  // path is set without checking that it exists.
  if (stat(s.IndexTemplateFile.c_str(), &st) != 0)
    s.IndexTemplateFile = app_data_folder + "zevind_d.txt";
  s.IndexTargetFolder = UserFolder("Personal") + "/";
  s.IndexMoveFolder = MapStoredPath("c:\\");
  // The same width for the 32 columns, within the 0 to 100000 that the layout accepts.
  s.TableColumnWidths.fill(64);
  DigitizerDefaults(s);
}
