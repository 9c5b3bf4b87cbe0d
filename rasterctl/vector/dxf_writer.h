// The DXF output: the records handed to the record writers (tDXF_Layer,
// tDXF_Line, tDXF_Arc, tDXF_Circle, tDXF_Text, tDXF_Vertex) and TDxfOut,
// which writes the group lines of the ASCII DXF constructs (sections,
// tables, entities, hatches, dimension blocks) in the plain R12 form, the
// R12 form with dimensions and the R14 form with handles and subclass
// markers. Numbers are written with a full stop, never through the
// process's locale; names and texts in Windows-1252, as $DWGCODEPAGE says,
// with "\U+XXXX" for the characters it lacks (the records hold them
// encoded). TVecList::ExportDxf (dxf_writer.cpp) drives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CSafeFileWriter;

struct tDXF_Layer {
  std::string Name;
  std::string Color;  // a DXF colour index as text
  std::string LineType;
};

struct tDXF_Line {
  std::string Layer;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct tDXF_Arc {
  std::string Layer;
  double X = 0, Y = 0, Radius = 0;
  double StartAngle = 0, EndAngle = 0;  // degrees
};

struct tDXF_Circle {
  std::string Layer;
  double X = 0, Y = 0, Radius = 0;
};

struct tDXF_Text {
  std::string Layer;
  double Height = 0, WidthFactor = 1;
  std::string Justify;
  double Rotation = 0, Oblique = 0;
  std::string Text;
  double X = 0, Y = 0, AlignX = 0, AlignY = 0;
};

struct tDXF_Vertex {
  std::string Layer;
  double X = 0, Y = 0, Bulge = 0;
};

// The fixed values of the dimension style.
struct TDxfDimensionValues {
  static constexpr double Lfac = 100, Exo = 0.0625, Exe = 0.18, Tsz = 0.0625, Txt = 0.125,
                          Gap = 0.0625;
  static constexpr int Zin = 11, Dec = 1, Tdec = 1, Fit = 3;
};

class TDxfOut {
 public:
  // Writes to the file in pieces; R14 adds handles and subclass markers.
  TDxfOut(CSafeFileWriter& file, int decimals, bool r14);
  ~TDxfOut();
  TDxfOut(const TDxfOut&) = delete;
  TDxfOut& operator=(const TDxfOut&) = delete;

  // False once a write failed (nothing more is written then).
  bool Good() const { return good_; }
  // Writes what is buffered; false when the file refused it.
  bool Flush();
  bool IsR14() const { return r14_; }

  // --- Group lines ---
  void Group(int code, std::string_view value);
  void Number(int code, double value);    // fixed, with the export's decimals
  void Shortest(int code, double value);  // the shortest decimal form
  void Integer(int code, int64_t value);
  // R14 only: "  5" and the next counter handle (which then grows).
  void EntityHandle();
  // R14 only: a subclass marker.
  void Marker(std::string_view name);
  // The type line, the handle, the entity marker and the layer.
  void EntityHead(std::string_view type, std::string_view layer);
  uint32_t HandleCounter = 0x1F;
  static std::string Hex(uint32_t handle);

  // --- Constructs ---
  void SectionBegin(std::string_view name);
  void SectionEnd();
  void TableBegin(std::string_view name, int count);
  void TableEnd();
  void ViewportTable(double cx, double cy, double height);
  void LayerRecord(const tDXF_Layer& layer, bool is_layer_zero);
  void LineTypeTable();
  void StyleTable();
  // Copies the template's lines; a file that cannot be read is skipped.
  void Template(const std::string& folder, const std::string& name);
  void Line(const tDXF_Line& line);
  void Arc(const tDXF_Arc& arc);
  void Circle(const tDXF_Circle& circle);
  void Text(const tDXF_Text& text);
  // hatch_handle: empty for none.
  void Polyline(std::string_view layer, bool closed, std::string_view hatch_handle);
  void Vertex(const tDXF_Vertex& vertex);
  void SeqEnd(std::string_view layer);
  void EndOfFile();

 private:
  void CodeLine(int code);
  void ValueLine(std::string_view value);

  CSafeFileWriter& file_;
  std::string buffer_;
  int decimals_;
  bool r14_;
  bool good_ = true;
};
