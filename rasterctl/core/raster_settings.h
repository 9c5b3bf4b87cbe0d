// TRasterSettings, the options record of the raster components, with its
// parts TVectorizeOptions and TBatchJob, its defaults and its file form
// "zev.cfg". The start-up that finds the folders and loads the file is in
// configuration.h.
//
// "zev.cfg" is a fixed 5530-byte layout (little-endian integers and doubles,
// one-byte flags, short texts as a length byte plus Windows-1252 bytes). It
// is read and written field by field at explicit offsets; in memory the
// record is an ordinary struct with UTF-8 texts. A loaded file is checked
// value by value: a text longer than its capacity is cut, a value outside
// the range that the dialogs accept falls back to its default.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TVectorizeOptions {
  bool AlignLines = true;
  bool DistinguishWidths = false;
  bool CloseGaps = false;
  bool FreeForm = false;
  int32_t AlignMaxDegrees = 2;  // 1..15
  int32_t WidthCount = 1;       // 1..3
  int32_t GapSize = 2;          // 1..8
  int32_t VectorFilter = 10;    // 0..20
  int32_t Tolerance = 50;       // 0..100
  bool Dashed = false;
  bool ClosedPolylines = false;
  bool CirclesArcs = true;
  int32_t MinArcDiameterMM = 0;
  bool Intensive = true;
};

struct TBatchJob {
  std::array<uint8_t, 32> Steps{};  // function list position + 1; 0 = unused
  std::string SourceFolder;         // capacity 255
  std::string TargetFolder;         // capacity 255
  std::string Filter = "tif";       // capacity 4
  int32_t TargetFormat = 0;
  std::string Prefix;  // capacity 255
  std::string Suffix;  // capacity 255
};

constexpr size_t kDigitizerBlockASize = 64;
constexpr size_t kDigitizerBlockBSize = 102;

struct TRasterSettings {
  std::string VersionTag = "080220";
  std::array<uint8_t, 16> Reserved1{};
  std::array<std::string, 4> RecentFiles;
  std::string ImportFolder, ExportFolder, VectorFolder, GeoRefFolder;
  int32_t OverviewWidth = -1;
  int32_t OverviewHeight = -1;
  bool OverviewWholeImage = false;
  bool OverviewVisible = true;
  bool ToolBoxVisible = false;
  bool SmoothDisplay = true;
  bool ExportFolderIsImport = true;
  int32_t MaxColorMB = -1;
  bool Pack8BitRows = false;
  int32_t LzwRowsPerStrip = 16;  // 1..32
  int32_t JpegQuality = 75;      // 1..100
  bool PdfFirstImageOnly = true;
  bool PdfJpegColor = true;
  bool DxfPolylines = false;
  int32_t DxfDecimals = 4;  // 0..13
  int32_t NewRasterWidth = 640;
  int32_t NewRasterHeight = 480;
  int32_t NewRasterDpi = 400;
  int32_t NewRasterType = 1;
  std::string ZoomXText = "1";
  std::string ZoomYText = "1";
  double ZoomXY = 1.0;
  int32_t ErosionSteps = 1;      // 1..16
  int32_t DilationSteps = 1;     // 1..16
  int32_t ContourSteps = 1;      // 1..16
  int32_t BlackSpeckleSize = 1;  // 1..128
  int32_t WhiteSpeckleSize = 1;  // 1..128
  int32_t MeasureUnit = 1;       // 0..7
  int32_t MeasureDecimals = 2;
  double ScaleNumerator = 1.0;
  double ScaleDenominator = 1.0;
  double GridSpacing = 100.0;
  bool GeoRefAutoSave = false;
  bool GridVisible = false;
  bool WriteWorldFile = false;
  bool WriteTafFile = false;
  bool TafTopLeft = false;
  bool WriteGeoTiff = false;
  std::string PrintScaleXText = "1";
  std::string PrintScaleYText = "1";
  double PrintScale = 1.0;
  int32_t PenWidth = 3;      // 1..99
  int32_t EraserWidth = 16;  // 8, 16 or 32
  bool PenWidthAbsolute = true;
  int32_t CalibSnap = 1;  // 0..2
  bool CalibCrosshair = false;
  std::string ProtocolBranch = "eingeben";        // capacity 30
  std::string ProtocolMunicipality = "eingeben";  // capacity 50
  std::string ProtocolEditor = "eing.";           // capacity 5
  std::string ProtocolTargetCount = "eingeben";   // capacity 30
  std::string ProtocolTargetError = "eingeben";   // capacity 30
  int32_t ProtocolSeparator = 0;                  // 0..3
  std::string ProtocolFolder;
  TVectorizeOptions Vectorize;
  bool OcrEnabled = false;
  bool OcrRemoveLines = false;
  double OcrMinHeightMM = 1.0;
  double OcrMaxHeightMM = 7.0;
  bool OcrHatched = false;
  int32_t OcrHatchDensity = 2;
  std::array<bool, 10> OcrAngles{true, false, false, false, true, true, false, false, false, false};
  std::string TextDefault = "Text";
  double TextHeightMM = 2.5;
  double TextAngle = 0.0;
  double TextWidthFactor = 1.0;
  double TextSlant = 0.0;
  std::array<bool, 4> UseFonts{true, true, true, true};
  bool DetectWalls = false;
  int32_t WallType = 1;
  TBatchJob Batch;
  bool ShrinkIgnoreSpeckles = false;
  int32_t ShrinkSpeckleSize = 1;  // 1..128
  int32_t ShrinkOffset = 0;
  int32_t PaperFormat = 0;
  int32_t PaperOrientation = 0;  // 0..2
  int32_t PaperOffset = 0;
  double PaperScaleX = 1.0;
  double PaperScaleY = 1.0;
  bool PaperCentred = true;
  bool PaperFitNext = true;
  int32_t IndexVersion = 2;  // 1 or 2
  int32_t IndexBatchSize = 40;
  int32_t IndexDpi = 300;
  std::string IndexTemplateFile;
  std::string IndexTargetFolder;
  std::string IndexMoveFolder;
  bool IndexMoveFiles = false;
  bool IndexDeletePdfTif = false;
  std::array<int32_t, 32> TableColumnWidths{};
  bool MergeExtended = false;
  std::array<uint8_t, kDigitizerBlockASize> DigitizerBlockA{};
  std::array<uint8_t, kDigitizerBlockBSize> DigitizerBlockB{};
  // The outside recognition engine reads single characters of the text
  // recognition (loaded only while this is set; off by default).
  bool OcrOutsideEngine = false;
  std::array<uint8_t, 300> Reserved2{};
};

// Size of "zev.cfg" and the tag its first 7 bytes must hold.
constexpr size_t kRasterSettingsSize = 5530;

// The record in its file form, and back. SettingsFromBytes needs exactly
// kRasterSettingsSize bytes with the right tag (else false, the record
// untouched); every bad value is replaced by the value already in the
// record, which the caller has set to the defaults. The count of replaced
// values is stored in *repaired when given.
std::vector<uint8_t> SettingsToBytes(const TRasterSettings& settings);
bool SettingsFromBytes(const uint8_t* data, size_t size, TRasterSettings& settings,
                       int* repaired = nullptr);

// The defaults; the folders (the engine's LibraryFolder and AppDataFolder,
// each ending with "/") give the default folders and files.
void SetDefaultSettings(TRasterSettings& settings, const std::string& library_folder,
                        const std::string& app_data_folder);
void ResetVectorizeOptions(TVectorizeOptions& options);
void InitBatchJob(TBatchJob& job, const std::string& library_folder);
