/*
 * Turns a raster's calibration into one flat text record in which a field is known only by its
 * position. ProtocolText gathers options, raster data, georeference and used crosses through
 * TProtocolWriter, which cleans text values and ends each field with the separator; WriteProtocol
 * converts the finished UTF-8 text to Windows-1252 and writes it in one call. The choice lists
 * feed that record by index, so their item order and leading digits are part of the output format.
 * TProtocolOptions moves part of its data to and from the settings, and texts are cut only on the
 * way back.
 */
#include "rasterctl/vector_dialogs/calibration_protocol.h"

#include <sys/stat.h>

#include <cmath>

#include "platform/ui/qt_text.h"
#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/georeference.h"

const std::vector<std::string>& PlanCarrierItems() {
  static const std::vector<std::string> items = {"1 Pause", "2 Helio", "3", "4",
                                                 "5",       "6",       "7", "8"};
  return items;
}

const std::vector<std::string>& PlanKindItems() {
  static const std::vector<std::string> items = {
      "1 Werkplan", "2 Grundplan", "3 Deckpause", "4 Übersichtsplan", "5", "6", "7", "8"};
  return items;
}

const std::vector<std::string>& TransformMethodItems() {
  static const std::vector<std::string> items = {
      "1 Koordinatenkreuze", "2 ÜP2000", "3 ÜP2500", "4 ÜP5000", "5 Geometerdaten", "6", "7", "8"};
  return items;
}

// The leading digit equals the index here, while the plan and method lists count from 1: index 2
// writes "2" from this list but "3" from PlanCarrierItems.
const std::vector<std::string>& DefectCategoryItems() {
  static const std::vector<std::string> items = {"0 keine",
                                                 "1 Toleranz überschritten",
                                                 "2 schlechte Passpunktverteilung",
                                                 "3 Erkennbarkeit schlecht",
                                                 "4",
                                                 "5",
                                                 "6",
                                                 "7"};
  return items;
}

const std::vector<std::string>& CoordinateSystemItems() {
  static const std::vector<std::string> items = {
      "0 unbestimmt", "1 CH03", "2 abgeklärt und korrigiert", "3", "4", "5", "6", "7"};
  return items;
}

const std::vector<std::string>& SeparatorItems() {
  static const std::vector<std::string> items = {"Tabulator", "Semikolon", "LineFeet",
                                                 "Zeilenumbruch"};
  return items;
}

const std::vector<std::string>& CalibrationModelItems() {
  static const std::vector<std::string> items = {"Linear Isotrop [2 pkt]",
                                                 "Linear Anisotrop [3 pkt]", "Bi-linear [4 pkt]",
                                                 "Bi-quadratisch [9 pkt]", "Bi-kubisch [16 pkt]"};
  return items;
}

// An index outside 0 to 4 gives 2 terms, which matches the "Helmert" fallback of
// CalibrationModelName. The order must stay that of CalibrationModelItems.
int32_t CalibrationModelTerms(int32_t index) {
  static const int32_t terms[] = {2, 3, 4, 9, 16};
  return index >= 0 && index < 5 ? terms[index] : 2;
}

std::string CalibrationModelName(int32_t index) {
  static const char* const names[] = {"Helmert", "Affin", "Bi-linear", "Bi-quadratisch",
                                      "Bi-kubisch"};
  return index >= 0 && index < 5 ? names[index] : names[0];
}

namespace {

// The first character of a list's item; empty for an index outside it.
std::string FirstCharacter(const std::vector<std::string>& items, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return {};
  // One byte is a whole character here because the items of the lists passed in begin with an
  // ASCII digit; an item starting with an umlaut would be split in UTF-8.
  return items[static_cast<size_t>(index)].substr(0, 1);
}

// The text cut to at most `capacity` characters (not bytes, so that an
// umlaut is never split).
std::string CutText(const std::string& text, size_t capacity) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the first byte of a character
    // is counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Stops at the first byte of the character that no longer fits: "Müller" with capacity 5 is
    // cut at byte 6 and gives "Mülle".
    if (chars == capacity) return text.substr(0, i);
    ++chars;
  }
  return text;
}

class TProtocolWriter {
 public:
  explicit TProtocolWriter(int32_t separator) : separator_(ProtocolSeparatorText(separator)) {}
  // Cleaning keeps a tab, line break or semicolon inside a value from being read as a separator,
  // which would shift the fields after it.
  void Text(const std::string& text) { Field(CleanProtocolText(text)); }
  void Integer(int64_t value) { Field(std::to_string(value)); }
  void Number(double value, int decimals) { Field(FormatFixed(value, decimals, '.', decimals)); }
  std::string Result() const { return out_; }

 private:
  // The separator follows the field instead of standing between two, so an empty value still holds
  // its position and the last field is closed too.
  void Field(const std::string& field) {
    out_ += field;
    out_ += separator_;
  }
  std::string separator_;
  std::string out_;
};

}  // namespace

void TProtocolOptions::LoadFromSettings(const TRasterSettings& settings) {
  Branch = settings.ProtocolBranch;
  Municipality = settings.ProtocolMunicipality;
  Editor = settings.ProtocolEditor;
  TargetCount = settings.ProtocolTargetCount;
  TargetError = settings.ProtocolTargetError;
  Folder = settings.ProtocolFolder;
  Separator = settings.ProtocolSeparator;
}

void TProtocolOptions::StoreToSettings(TRasterSettings& settings) const {
  // Only the settings receive the cut texts. The options keep their full length, and ProtocolText,
  // which reads the options, writes them uncut.
  settings.ProtocolBranch = CutText(Branch, 30);
  settings.ProtocolMunicipality = CutText(Municipality, 50);
  settings.ProtocolEditor = CutText(Editor, 5);
  settings.ProtocolTargetCount = CutText(TargetCount, 30);
  settings.ProtocolTargetError = CutText(TargetError, 30);
  settings.ProtocolFolder = CutText(Folder, 255);
  settings.ProtocolSeparator = Separator;
}

void TProtocolOptions::TakeRaster(const std::string& raster_file) {
  // The whole path is compared, so a file of the same name in another folder fills PlanId again
  // and replaces a typed one.
  if (raster_file == PlanIdRaster) return;
  PlanIdRaster = raster_file;
  const std::string name = ExtractFileName(raster_file);
  PlanId = StripLast4(name);
}

std::string CleanProtocolText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t' || c == '\n') {
      out += ' ';
    } else if (c == ';') {
      out += ',';
    } else if (c != '\r') {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string ProtocolSeparatorText(int32_t separator) {
  switch (separator) {
    case kSepTab:
      return "\t";
    case kSepSemicolon:
      return ";";
    case kSepLineFeed:
      return "\n";
    case kSepCrLf:
      return "\r\n";
    default:
      return {};
  }
}

std::string ProtocolFileName(const std::string& folder, const std::string& raster_file) {
  // A folder that is not absolute would depend on the current folder.
  if (folder.empty() || folder.front() != '/') return {};
  // Avoids a double slash: "/prot" and "/prot/" both lead to "/prot/plan.rep". The empty test
  // above must stay first, since front() and back() need a non-empty string.
  if (folder.back() == '/')
    return folder + ChangeFileExtension(ExtractFileName(raster_file), ".rep");
  return folder + "/" + ChangeFileExtension(ExtractFileName(raster_file), ".rep");
}

std::time_t FileModificationTime(const std::string& file_name) {
  struct stat st {};
  if (::stat(file_name.c_str(), &st) != 0) return 0;
  return st.st_mtime;
}

// Options, GeoRef and Crosses are dereferenced without a check and must be set. Adding or moving a
// field shifts the position of the later ones.
std::string ProtocolText(const TProtocolInput& in) {
  const TProtocolOptions& o = *in.Options;
  const TGeoRef& g = *in.GeoRef;
  const TCrossList& crosses = *in.Crosses;
  const double f = UnitMetres(g.Unit);
  TProtocolWriter w(o.Separator);
  w.Text(o.PlanId);
  w.Text(o.Branch);
  w.Text(o.Municipality);
  w.Text(o.PlanNumber);
  w.Integer(RoundHalfEven64(g.ScaleRatio));
  w.Text(FirstCharacter(PlanCarrierItems(), o.PlanCarrier));
  w.Text(FirstCharacter(PlanKindItems(), o.PlanKind));
  w.Text(ExtractFileName(in.RasterFile));
  w.Integer(in.Dpi);
  char date[16] = "";
  std::tm tm{};
  // If the time cannot be converted, date stays empty but its field is still written. The day is
  // that of the local time zone.
  if (localtime_r(&in.FileTime, &tm) != nullptr) std::strftime(date, sizeof date, "%d.%m.%y", &tm);
  w.Text(date);
  w.Text(o.Editor);
  w.Text(FirstCharacter(TransformMethodItems(), o.Method));
  w.Integer(crosses.CountUsed());
  // The factor f takes the residuals from the georeference's unit to metres: 45 mm becomes 0.045.
  const double rms = crosses.RmsResidual() * f;
  const double max = crosses.MaxResidual() * f;
  w.Number(rms, 3);
  w.Number(max, 3);
  // Percentages of 0.09 m for the mean and 0.27 m for the largest residual, taken from the
  // unrounded values: an rms of 0.045 m writes 50.0.
  w.Number(rms * 100 / 0.09, 1);
  w.Number(max * 100 / 0.27, 1);
  w.Text(o.TargetCount);
  w.Text(o.TargetError);
  w.Text(o.Remarks);
  w.Text(FirstCharacter(DefectCategoryItems(), o.DefectCategory));
  w.Text(o.Proposal);
  w.Text(FirstCharacter(CoordinateSystemItems(), o.CoordinateSystem));
  w.Number(g.UnitsPerPixel, 14);
  w.Number(-g.UnitsPerPixel, 14);
  // Two opposite corner pixels: first column with last row, then last column with row 0. The last
  // indices are one below the size, 399 and 299 for a raster of 400 x 300.
  w.Number(g.PixelToWorldX(0), 14);
  w.Number(g.PixelToWorldY(in.Height - 1), 14);
  w.Number(g.PixelToWorldX(in.Width - 1), 14);
  w.Number(g.PixelToWorldY(0), 14);
  w.Integer(in.Width);
  w.Integer(in.Height);
  w.Text(UnitName(g.Unit));
  w.Integer(g.OX);
  w.Integer(g.OY);
  w.Number(g.x_O, g.Dec);
  w.Number(g.y_O, g.Dec);
  w.Text(CalibrationModelName(in.Model));
  // Collected once so that the three blocks below list the same crosses in the same order; the
  // n-th pair of each block belongs to one cross.
  std::vector<const TCross*> used;
  for (int32_t i = 0; i < crosses.Count(); ++i)
    if (crosses.Items(i)->Used) used.push_back(crosses.Items(i));
  for (const TCross* c : used) {
    w.Number(c->IstWorldX(&g), g.Dec);
    w.Number(c->IstWorldY(&g), g.Dec);
  }
  for (const TCross* c : used) {
    w.Number(c->SollX, g.Dec);
    w.Number(c->SollY, g.Dec);
  }
  // The fitted positions are read as stored in the crosses. Nothing is fitted here, so the
  // calibration has to run before.
  for (const TCross* c : used) {
    w.Number(c->TrafoX, g.Dec);
    w.Number(c->TrafoY, g.Dec);
  }
  return w.Result();
}

bool WriteProtocol(const std::string& file_name, const TProtocolInput& input) {
  // ProtocolFileName returns an empty name for a folder it refuses, so its result can be passed on
  // directly.
  if (file_name.empty()) return false;
  return WriteFileAtomically(file_name, Utf8ToCp1252(ProtocolText(input)));
}
