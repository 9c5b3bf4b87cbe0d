// The calibration protocol ".rep": TProtocolOptions, the header data,
// folder and separator of the protocol as the calibration options dialog
// edits them (the settings-backed fields come from the settings record from
// the start), and the writing of the protocol from the raster, its
// georeference and the used calibration crosses.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class TCrossList;
class TGeoRef;
struct TRasterSettings;

// The choice lists of the options dialog; the protocol takes the first
// character of the chosen item.
const std::vector<std::string>& PlanCarrierItems();
const std::vector<std::string>& PlanKindItems();
const std::vector<std::string>& TransformMethodItems();
const std::vector<std::string>& DefectCategoryItems();
const std::vector<std::string>& CoordinateSystemItems();
const std::vector<std::string>& SeparatorItems();
// The calibration models: "Linear Isotrop [2 pkt]" ... and their terms
// (2, 3, 4, 9, 16) and protocol names ("Helmert" ...).
const std::vector<std::string>& CalibrationModelItems();
int32_t CalibrationModelTerms(int32_t index);
std::string CalibrationModelName(int32_t index);

// Separators by the settings' index; any other value writes none.
enum TProtocolSeparator : int32_t {
  kSepTab = 0,
  kSepSemicolon = 1,
  kSepLineFeed = 2,
  kSepCrLf = 3
};

struct TProtocolOptions {
  std::string PlanId = "eingeben";
  std::string Branch;        // "Niederlassung", settings, 30 characters
  std::string Municipality;  // "Gemeinde", settings, 50
  std::string PlanNumber = "eingeben";
  int32_t PlanCarrier = 0;
  int32_t PlanKind = 0;
  std::string Editor;  // "Bearbeiter Transformation", settings, 5
  int32_t Method = 0;
  std::string TargetCount;  // "Anzahl Passpunkte", settings, 30
  std::string TargetError;  // "Mittlerer Fehler", settings, 30
  std::string Remarks;
  int32_t DefectCategory = 0;
  std::string Proposal;
  std::string Folder;  // settings, 255
  int32_t Separator = kSepTab;
  int32_t CoordinateSystem = 1;
  // The raster the "PlanID" was last filled for.
  std::string PlanIdRaster;

  void LoadFromSettings(const TRasterSettings& settings);
  // Texts cut to the lengths of the record.
  void StoreToSettings(TRasterSettings& settings) const;
  // The "PlanID" of a raster shown for the first time: its file name
  // without folder and without the last four characters; kept while the
  // same raster is shown again.
  void TakeRaster(const std::string& raster_file);
};

// Text field cleaning: TAB and LF become a blank, CR is dropped, ";"
// becomes ",", trailing blanks go.
std::string CleanProtocolText(const std::string& text);
// The separator written after every field.
std::string ProtocolSeparatorText(int32_t separator);
// folder + "/" + the raster's file name without folder, extension ".rep";
// empty for an empty or relative folder (no protocol is written there).
std::string ProtocolFileName(const std::string& folder, const std::string& raster_file);

// What the protocol reads besides the options. The georeference is bound
// to the protocolled raster (the part raster, moved into its coordinates,
// for a calibrated part); its size is width x height.
struct TProtocolInput {
  const TProtocolOptions* Options = nullptr;
  const TGeoRef* GeoRef = nullptr;
  const TCrossList* Crosses = nullptr;
  std::string RasterFile;
  int32_t Dpi = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::time_t FileTime = 0;  // of the raster file
  int32_t Model = 0;         // index of the calibration model
};

// The protocol's text (UTF-8).
std::string ProtocolText(const TProtocolInput& input);
// Writes the protocol (Windows-1252) to file_name, replacing an old one;
// false when it cannot be written or the name is empty.
bool WriteProtocol(const std::string& file_name, const TProtocolInput& input);
// The modification time of a file; 0 when it has none.
std::time_t FileModificationTime(const std::string& file_name);
