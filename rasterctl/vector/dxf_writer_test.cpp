/*
 * Exports small vector lists through TVecList::ExportDxf and checks the resulting DXF text group
 * by group. A fixture supplies a blank raster with its georeference; each test fills a list, sets
 * the digitizer or vectorize options it needs, exports into the temporary folder and reads the
 * bytes back. The text is split into lines and counted as pairs of code and value, and some tests
 * also hand the file to ezdxf under python3 as an independent reader. The tests of the dimension
 * and R14 forms first put a template file into the library folder, since the export picks its form
 * by that file together with the digitizer settings.
 */
#include "rasterctl/vector/dxf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/numeric_locale_test_support.h"
#include "platform/win/process.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

// Binary mode keeps the CR LF ends and the single bytes of the code page as they are on disk. A
// file that cannot be opened gives an empty string, so a caller that needs the content must check
// for that.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DxfWriterTest : public VectorTest {
 protected:
  DxfWriterTest() {
    raster = TCRaster::CreateBlank(engine, 1000, 500, 1, 254, 0);
    // At 0.1 mm per pixel the raster of 1000 by 500 pixels covers 100 by 50 mm, so pixel 125 comes
    // out as 12.5 in the plain form.
    georef.Init(raster.get(), 0, 2, 1, 1, 100, false);  // 0.1 mm per pixel
  }
  // A line, an arc, a circle and a text.
  void Drawing(TVecList& list) {
    list.AddVec(TVec::CreateLine(1, 0, 0, 100, 50, 1));
    // The arc starts out as a circle around (500, 250) with radius 100. Its two end points both
    // lie 100 pixels from that centre, as the radius demands, and UpdateBounds follows once the
    // kind and the points are final, because the bounds depend on them.
    auto arc = TVec::CreateCircle(2, 500, 250, 100, 1);
    arc->Kind = kVecArc;
    arc->X1 = 600, arc->Y1 = 250;  // 0 degrees
    arc->X2 = 500, arc->Y2 = 350;  // 90 degrees in raster coordinates
    arc->UpdateBounds();
    list.AddVec(std::move(arc));
    list.AddVec(TVec::CreateCircle(3, 200, 200, 25, 1));
    auto text = std::make_unique<TText>();
    text->X = 100, text->Y = 400;
    text->Text = "Raum 1";
    text->Height = 2.5;
    text->Angle = 90;
    text->Layer = 10;
    list.Texts.AddText(std::move(text));
  }
  // Exports the whole raster area without a progress callback and returns the status, which is 1
  // on success. The name is relative to the temporary folder, and a second export to the same name
  // replaces the first.
  int32_t Export(TVecList& list, const std::string& name, int32_t decimals = 4) {
    return list.ExportDxf(File(name), {0, 0, 1000, 500}, nullptr, 0, 0, decimals, georef);
  }

  // Declared before georef, which was initialised with a pointer to it: members are destroyed in
  // reverse order, so the raster outlives the georeference.
  std::unique_ptr<TCRaster> raster;
  TGeoRef georef{engine};
};

// The lines of the file, without their CR LF ends.
std::vector<std::string> Lines(const std::string& text) {
  // A text that ends in CR LF yields no empty last line, and a last line without an end is still
  // kept. "a\r\nb\r\n" gives "a" and "b": after "b" start is 6, the size of the text, and the loop
  // stops.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The value lines that follow the code lines with the given value.
size_t CountGroup(const std::vector<std::string>& lines, const std::string& code,
                  const std::string& value) {
  // Steps by two because code lines have even indexes and value lines odd ones; a value that
  // happens to look like a code is therefore never taken for one. The code must be given with its
  // padding, "  0" and not "0", and a single line left at the end is ignored.
  size_t n = 0;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) n += lines[i] == code && lines[i + 1] == value;
  return n;
}

// The stream is a temporary that closes at the end of the statement, so the template is complete
// on disk before the export reads it. Binary mode writes the CR LF of the given text unchanged.
void WriteTemplate(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder + "/" + name + ".txt", std::ios::binary) << text;
}

// Runs python3 with ezdxf; a missing ezdxf fails the test that asks
// (skip then names it).
bool RunPython(const std::vector<std::string>& args, std::string* skip) {
  // The import is tried on its own first, so that a missing module can be told from a script that
  // fails. Only the first case fills skip; after a failed script it stays as the caller passed it,
  // and callers rely on that to choose between skipping and failing.
  DWORD code = 1;
  if (!RunProgramAndWait({"/usr/bin/python3", "-c", "import ezdxf"}, {}, &code) || code != 0) {
    *skip = "python3-ezdxf is not installed";
    ADD_FAILURE() << *skip;
    return false;
  }
  std::vector<std::string> full{"/usr/bin/python3"};
  full.insert(full.end(), args.begin(), args.end());
  return RunProgramAndWait(full, {}, &code) && code == 0;
}

// ezdxf reads the file and its audit finds no errors.
constexpr const char* kAudit = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
if auditor.has_errors or len(msp) == 0:
    print(auditor.errors); sys.exit(1)
)";

TEST_F(DxfWriterTest, PlainFormMatchesTheGoldenFile) {
  TVecList list(engine);
  Drawing(list);
  ASSERT_EQ(Export(list, "a.dxf"), 1);
  const std::string golden =
      ReadText(std::string(std::getenv("MERO_CORPUS_DIR")) + "/dxf_reader/plain_golden.dxf");
  // ReadText returns an empty string for a missing file, so this reports an absent golden file as
  // such and not as a difference in content.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(ReadText(File("a.dxf")), golden);
  {
    // A German session (decimal comma) writes the same file.
    locale_test::CGermanNumbers german(locale_test::CGermanNumbers::kWholeSession);
    // Without this check the comparison would prove nothing on a machine where the German number
    // format could not be set.
    ASSERT_TRUE(german.Active());
    ASSERT_EQ(Export(list, "de.dxf"), 1);
  }
  EXPECT_EQ(ReadText(File("de.dxf")), golden);
  // No handles, no subclass markers, no blocks.
  const auto lines = Lines(ReadText(File("a.dxf")));
  EXPECT_EQ(CountGroup(lines, "  5", "E"), 0u);
  // Looks at the code lines only, since 100 may well appear as a value.
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_NE(lines[i], "100");
    EXPECT_NE(lines[i], "  5");
  }
  EXPECT_EQ(CountGroup(lines, "  2", "BLOCKS"), 0u);
}

TEST_F(DxfWriterTest, NumbersFollowTheDecimals) {
  struct TCase {
    int32_t Decimals;
    double Pixels;  // at 0.1 mm
    const char* X2;
  };
  // Each line starts at 0, so its end in group 11 is the pixel count times 0.1: 126 gives 12.6,
  // which rounds to 13 without decimals, and 125 gives 12.5, padded with zeros to 3 or 4 places.
  // With 13 places a single pixel must still show no binary rounding noise.
  for (const TCase& c : {TCase{0, 126, "13"}, TCase{3, 125, "12.500"}, TCase{4, 125, "12.5000"},
                         TCase{13, 1, "0.1000000000000"}}) {
    TVecList list(engine);
    list.AddVec(TVec::CreateLine(1, 0, 0, c.Pixels, 0, 1));
    ASSERT_EQ(Export(list, "d.dxf", c.Decimals), 1);
    const auto lines = Lines(ReadText(File("d.dxf")));
    EXPECT_EQ(CountGroup(lines, " 11", c.X2), 1u) << c.Decimals;
  }
}

TEST_F(DxfWriterTest, ChainsBecomeClosedPolylinesAndDimensionLinesAreNoLines) {
  State().Digitizer.Polylines = true;
  TVecList list(engine);
  // Four points, the last equal to the first, give three sides of a triangle: (0,0) to (100,0), to
  // (100,100) and back to (0,0). The polyline has three vertices and not four, because its closed
  // flag supplies the last side.
  const double xs[4] = {0, 100, 100, 0}, ys[4] = {0, 0, 100, 0};
  for (int i = 0; i < 3; ++i) {
    auto v = TVec::CreateLine(4, xs[i], ys[i], xs[i + 1], ys[i + 1], 1);
    v->Chain = 5;
    list.AddVec(std::move(v));
  }
  // This line on layer 12 must leave no entity at all, so the single LINE counted below is the one
  // on layer 1.
  list.AddVec(TVec::CreateLine(12, 0, 200, 300, 200, 1));
  list.AddVec(TVec::CreateLine(1, 0, 300, 300, 300, 1));
  ASSERT_EQ(Export(list, "c.dxf"), 1);
  const auto lines = Lines(ReadText(File("c.dxf")));
  EXPECT_EQ(CountGroup(lines, "  0", "POLYLINE"), 1u);
  // The polyline and the counts of the LTYPE and STYLE tables.
  EXPECT_EQ(CountGroup(lines, " 70", "1"), 3u);
  EXPECT_EQ(CountGroup(lines, "  0", "VERTEX"), 3u);
  EXPECT_EQ(CountGroup(lines, "  0", "LINE"), 1u);
  EXPECT_EQ(CountGroup(lines, "  8", "12"), 0u);
  EXPECT_EQ(list.Count(), 5);  // the chains are back in the list
}

TEST_F(DxfWriterTest, ClosedLayer7WalkEndsOnARingThatMissesItsStart) {
  engine.RasterSettings.Vectorize.ClosedPolylines = true;
  TVecList list(engine);
  // a -> b -> c -> b: the links never come back to a.
  TVec* a = list.AddVec(TVec::CreateLine(7, 0, 0, 10, 0, 1));
  TVec* b = list.AddVec(TVec::CreateLine(7, 10, 0, 10, 10, 1));
  TVec* c = list.AddVec(TVec::CreateLine(7, 10, 10, 0, 10, 1));
  // A walk that waited only for its start a would go round b and c forever. It has to stop at the
  // first line it has already visited, which leaves one vertex for each of the three lines.
  a->EndJunction = b, b->EndJunction = c, c->EndJunction = b;
  ASSERT_EQ(Export(list, "w.dxf"), 1);
  const auto lines = Lines(ReadText(File("w.dxf")));
  EXPECT_EQ(CountGroup(lines, "  0", "POLYLINE"), 1u);
  EXPECT_EQ(CountGroup(lines, "  0", "VERTEX"), 3u);
  EXPECT_EQ(CountGroup(lines, "  0", "SEQEND"), 1u);
  // The list must come out of the export as it went in, with no line left marked as deleted.
  for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.GetVec(i)->Deleted, 0);
}

TEST_F(DxfWriterTest, FailuresReturnNegativeStatusesAndKeepTheOldFile) {
  TVecList list(engine);
  EXPECT_EQ(list.ExportDxf("", {0, 0, 10, 10}, nullptr, 0, 0, 4, georef), kRasterSaveFailed);
  // The list has to be long enough for its output to pass the limit of 64 * 1024 = 65536 bytes set
  // below, so that the write fails after the export has begun and not when the file is opened.
  for (int i = 0; i < 20000; ++i) list.AddVec(TVec::CreateLine(1, i, 0, i + 1, 5, 1));
  std::ofstream(File("old.dxf"), std::ios::binary) << "old";
  std::string error;
  {
    // The limit holds only inside this block; the checks that follow run without it.
    vector_test::TFileSizeLimit limit(64 * 1024);
    EXPECT_EQ(list.ExportDxf(File("old.dxf"), {0, 0, 10, 10}, nullptr, 0, 0, 4, georef, &error),
              kRasterSaveFailed);
  }
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadText(File("old.dxf")), "old");
  size_t files = 0;
  // The one file expected is old.dxf itself; a partly written temporary file would raise the count
  // to 2.
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);  // no temporary file left behind
  // A folder that does not exist gives a different status from a write that breaks off.
  EXPECT_EQ(
      list.ExportDxf(temp.Path() + "/missing/x.dxf", {0, 0, 10, 10}, nullptr, 0, 0, 4, georef),
      kRasterWriteProtected);
}

TEST_F(DxfWriterTest, ProgressRunsFromStartToEnd) {
  TVecList list(engine);
  Drawing(list);
  std::vector<int32_t> phases;
  list.ExportDxf(
      File("p.dxf"), {0, 0, 1000, 500},
      [&](int32_t, int32_t, int32_t phase) {
        phases.push_back(phase);
        return true;
      },
      0, 0, 4, georef);
  // Guards front() and back(), which are undefined on an empty vector.
  ASSERT_GE(phases.size(), 2u);
  EXPECT_EQ(phases.front(), 0);
  EXPECT_EQ(phases.back(), 2);
}

class DxfFormsTest : public DxfWriterTest {
 protected:
  // The templates and the exported files share the temporary folder, so a test decides which
  // templates exist by writing them, and a form whose template was not written finds none.
  DxfFormsTest() { engine.LibraryFolder = temp.Path(); }
};

TEST_F(DxfFormsTest, R12DimensionFormWritesBlocksAndDimensions) {
  // The template brings the style ARCH under group 2. The two ARCH values counted later under
  // group 3 are therefore the references of the two dimensions to that style.
  WriteTemplate(temp.Path(), "R12_DimTable", "  0\r\nDIMSTYLE\r\n  2\r\nARCH\r\n 70\r\n     0\r\n");
  State().Digitizer.Visible = true;
  State().Digitizer.Mode = 1;
  TVecList list(engine);
  // 125 and 250,5 hundredths: 1.25 and 2.505 world units.
  auto dim = TVec::CreateLine(12, 0, 100, 1000, 100, 1);
  // The text holds two measures parted by a slash, and each becomes a dimension with its own
  // block, *D1 and *D2. The decimal comma turns into a full stop, so "250,5" is written as
  // "250.5". The second starts where the first ends: 1.25 + 2.505 = 3.755.
  dim->Text = "125/250,5";
  list.AddVec(std::move(dim));
  // These lines carry no text and add no LINE entity: the count of 11 below is two blocks of 5
  // plus the line on layer 1.
  for (int i = 0; i < 3; ++i) list.AddVec(TVec::CreateLine(12, 0, 110, 1000, 110, 1));
  list.AddVec(TVec::CreateLine(1, 0, 0, 100, 0, 1));
  ASSERT_EQ(Export(list, "dim.dxf"), 1);
  const std::string text = ReadText(File("dim.dxf"));
  const auto lines = Lines(text);
  EXPECT_EQ(CountGroup(lines, "  2", "*D1"), 2u);  // block and dimension
  EXPECT_EQ(CountGroup(lines, "  2", "*D2"), 2u);
  EXPECT_EQ(CountGroup(lines, "  1", "125"), 1u);
  EXPECT_EQ(CountGroup(lines, "  1", "250.5"), 1u);
  EXPECT_EQ(CountGroup(lines, "  2", "DEFPOINTS"), 1u);
  EXPECT_EQ(CountGroup(lines, "  9", "$DIMLFAC"), 1u);
  EXPECT_EQ(CountGroup(lines, "144", "100"), 1u);
  EXPECT_EQ(CountGroup(lines, " 42", "0.0625"), 1u);
  EXPECT_EQ(CountGroup(lines, "  3", "ARCH"), 2u);
  // The dimension line of *D2 runs from 1.25 to 3.755 world units.
  // Its extension line, its definition point and the dimension entity.
  EXPECT_EQ(CountGroup(lines, " 10", "3.7550"), 3u);
  EXPECT_EQ(CountGroup(lines, "  0", "LINE"), 11u);  // 5 per block and the one line
  std::string skip;
  // A missing ezdxf leaves the test here. A failed audit leaves skip empty, falls through and is
  // reported by the second run below.
  if (!RunPython({"-c", kAudit, File("dim.dxf")}, &skip) && !skip.empty()) GTEST_SKIP() << skip;
  EXPECT_TRUE(RunPython({"-c", kAudit, File("dim.dxf")}, &skip));
}

TEST_F(DxfFormsTest, R14FormHasHandlesAndHatchesLinkedToTheirBoundaries) {
  WriteTemplate(temp.Path(), "R14_Tables",
                "  0\r\nTABLE\r\n  2\r\nLTYPE\r\n 70\r\n1\r\n  0\r\nLTYPE\r\n  2\r\nCONTINUOUS\r\n"
                " 70\r\n0\r\n  3\r\nSolid line\r\n 72\r\n65\r\n 73\r\n0\r\n 40\r\n0.0\r\n"
                "  0\r\nENDTAB\r\n");
  State().Digitizer.Visible = true;
  State().Digitizer.SolidHatch = true;
  TVecList list(engine);
  list.AddVec(TVec::CreateLine(1, 0, 0, 50, 0, 1));  // without chain: 1 handle
  // Five points with the first repeated give the four sides of a closed square.
  const double xs[5] = {0, 100, 100, 0, 0}, ys[5] = {0, 0, 100, 100, 0};
  for (int i = 0; i < 4; ++i) {
    auto v = TVec::CreateLine(4, xs[i], ys[i], xs[i + 1], ys[i + 1], 1);
    v->Chain = 3;
    v->FitPos = 2;  // usage category 2
    list.AddVec(std::move(v));
  }
  ASSERT_EQ(Export(list, "r14.dxf"), 1);
  const auto lines = Lines(ReadText(File("r14.dxf")));
  EXPECT_EQ(CountGroup(lines, "  1", "AC1014"), 1u);
  EXPECT_EQ(CountGroup(lines, "  5", "E"), 1u);
  // 1F is the start value of HandleCounter, so the records written before this layer must not draw
  // on the counter.
  EXPECT_EQ(CountGroup(lines, "  5", "1F"), 1u);  // the first layer after "0"
  EXPECT_EQ(CountGroup(lines, "  0", "HATCH"), 1u);
  EXPECT_EQ(CountGroup(lines, " 62", "151"), 1u);  // the colour of category 2
  // The hatch names the handle its boundary polyline gets.
  std::string boundary, polyline_handle;
  // Offset 3 reaches the value of the next group. After " 97" come its count, the code of the
  // handle and the handle; after "  0" come POLYLINE, "  5" and the handle. The bound i + 3 keeps
  // the last access inside the vector.
  for (size_t i = 0; i + 3 < lines.size(); i += 2) {
    if (lines[i] == " 97") boundary = lines[i + 3];
    if (lines[i] == "  0" && lines[i + 1] == "POLYLINE") polyline_handle = lines[i + 3];
  }
  EXPECT_FALSE(boundary.empty());
  EXPECT_EQ(boundary, polyline_handle);
  EXPECT_EQ(CountGroup(lines, "330", "100001"), 1u);  // the polyline's reactor: chain index 1
}

// Texts and layer names are written in Windows-1252, as the header says,
// with escapes for the rest, in both forms; ezdxf reads them back.
constexpr const char* kTextsOfEzdxf = R"(
import re, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
unescaped = lambda t: re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda m: chr(int(m.group(1), 16)), t)
texts = [unescaped(t.dxf.text) for t in doc.modelspace().query('TEXT')]
layers = [unescaped(t.dxf.layer) for t in doc.modelspace().query('TEXT')]
want = ['Küche', 'Łódź', 'x\u0081y']
if texts != want or layers[0] != 'Wände' or doc.header['$DWGCODEPAGE'] != 'ANSI_1252':
    print(texts, layers, doc.header.get('$DWGCODEPAGE')); sys.exit(1)
)";

TEST_F(DxfFormsTest, TextsAreWrittenInTheCodePage) {
  WriteTemplate(temp.Path(), "R14_Tables", "");
  State().Layers[10].Name = "Wände";
  for (const bool r14 : {false, true}) {
    SCOPED_TRACE(r14 ? "R14" : "R12");
    State().Digitizer.Visible = r14;
    State().Digitizer.SolidHatch = r14;
    TVecList list(engine);
    // The three texts cover the three cases of the encoding: a letter Windows-1252 has, a mix of
    // letters it has and lacks, and U+0081, which has no character there and so must be escaped.
    for (const char* text : {"Küche", "Łódź", "x\xC2\x81y"}) {
      auto t = std::make_unique<TText>();
      t->Text = text;
      t->Layer = 10;
      list.Texts.AddText(std::move(t));
    }
    ASSERT_EQ(Export(list, "t.dxf"), 1);
    const std::string bytes = ReadText(File("t.dxf"));
    const auto lines = Lines(bytes);
    EXPECT_EQ(CountGroup(lines, "  9", "$DWGCODEPAGE"), 1u);
    EXPECT_EQ(CountGroup(lines, "  3", "ANSI_1252"), 1u);
    // The literal is split because a hex escape takes in every hex digit that follows: the c of
    // "che" would otherwise become part of \xFC. The d after \xF3 below needs the same split.
    EXPECT_EQ(CountGroup(lines, "  1",
                         "K\xFC"
                         "che"),
              1u);
    EXPECT_EQ(CountGroup(lines, "  1",
                         "\\U+0141\xF3"
                         "d\\U+017A"),
              1u);
    EXPECT_EQ(CountGroup(lines, "  1", "x\\U+0081y"), 1u);
    // One layer group for each of the three texts; the name appears once more under group 2, in
    // the layer table.
    EXPECT_EQ(CountGroup(lines, "  8",
                         "W\xE4"
                         "nde"),
              3u);
    EXPECT_EQ(CountGroup(lines, "  2",
                         "W\xE4"
                         "nde"),
              1u);
    // 0xC3 is the first UTF-8 byte of ä, ü and ó, and none of the texts contains the character it
    // stands for in Windows-1252.
    EXPECT_EQ(bytes.find("\xC3"), std::string::npos);  // no UTF-8 left
    std::string skip;
    EXPECT_TRUE(RunPython({"-c", kTextsOfEzdxf, File("t.dxf")}, &skip));
  }
}

TEST_F(DxfWriterTest, EzdxfReadsWhatWeWrite) {
  TVecList list(engine);
  Drawing(list);
  ASSERT_EQ(Export(list, "e.dxf"), 1);
  std::string skip;
  const bool ok = RunPython({"-c", kAudit, File("e.dxf")}, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_TRUE(ok);
  State().Digitizer.Polylines = true;
  // The list counts only the line, the arc and the circle; Drawing puts its text into list.Texts,
  // so the text gets no chain.
  for (int32_t i = 0; i < list.Count(); ++i) list.GetVec(i)->Chain = 2;
  // Index 1 is the arc of Drawing. As a line it joins the arc's end points, (600, 250) and (500,
  // 350).
  list.GetVec(1)->Kind = kVecLine;  // a chain of straight sides
  ASSERT_EQ(Export(list, "chains.dxf"), 1);
  EXPECT_TRUE(RunPython({"-c", kAudit, File("chains.dxf")}, &skip));
}

}  // namespace

namespace {

// ezdxf reads the R14 form without errors and without repairs; every hatch
// names as its boundary a closed polyline that names the hatch back.
constexpr const char* kAuditR14 = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors or auditor.has_fixes:
    print(auditor.errors, [f.message for f in auditor.fixes]); sys.exit(1)
msp = doc.modelspace()
hatches = msp.query('HATCH')
if len(hatches) != int(sys.argv[2]): sys.exit(2)
for h in hatches:
    if not h.dxf.solid_fill or len(h.paths) != 1: sys.exit(3)
    source = h.paths[0].source_boundary_objects
    if len(source) != 1: sys.exit(4)
    boundary = doc.entitydb.get(source[0])
    if boundary is None or boundary.dxftype() != 'POLYLINE' or not boundary.is_closed: sys.exit(5)
    if h.dxf.handle not in boundary.reactors.get(): sys.exit(6)
    if len(h.paths[0].edges) != len(boundary.vertices): sys.exit(7)
)";

TEST_F(DxfFormsTest, EzdxfReadsTheR14FormWithHatches) {
  // The least template: an empty table file chooses the form; the tables,
  // blocks and objects ezdxf misses it makes itself.
  WriteTemplate(temp.Path(), "R14_Tables", "");
  State().Digitizer.Visible = true;
  State().Digitizer.SolidHatch = true;
  TVecList list(engine);
  Drawing(list);
  list.AddVec(TVec::CreateLine(1, 0, 450, 50, 450, 1));  // without chain
  // Two rooms of different categories, the second with five corners.
  const std::vector<std::vector<double>> rooms = {
      {100, 100, 300, 100, 300, 300, 100, 300}, {400, 100, 600, 100, 600, 300, 500, 350, 400, 300}};
  for (size_t room = 0; room < rooms.size(); ++room) {
    const std::vector<double>& c = rooms[room];
    // Each room is a flat row of x, y pairs, so 8 numbers make 4 corners and 10 make 5. The
    // remainder leads the last side back to the first corner: for i = 3 and n = 4 the next index
    // is 0.
    const size_t n = c.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      auto v = TVec::CreateLine(4, c[2 * i], c[2 * i + 1], c[2 * ((i + 1) % n)],
                                c[2 * ((i + 1) % n) + 1], 1);
      // The rooms get chains 3 and 4 and categories 1 and 2. Separate chains keep them apart as
      // two boundaries, each with a hatch of its own.
      v->Chain = 3 + static_cast<int32_t>(room);
      v->FitPos = 1 + static_cast<int32_t>(room);
      v->Text = "Raum";
      list.AddVec(std::move(v));
    }
  }
  ASSERT_EQ(Export(list, "r14.dxf"), 1);
  const auto lines = Lines(ReadText(File("r14.dxf")));
  EXPECT_EQ(CountGroup(lines, "  0", "HATCH"), 2u);
  std::string skip;
  // The "2" is the number of hatches the script expects. For every hatch it also compares the
  // edges with the vertices of the boundary, here 4 and 5, and it accepts no repairs by the audit,
  // which the plain script would let pass.
  const bool ok = RunPython({"-c", kAuditR14, File("r14.dxf"), "2"}, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_TRUE(ok);
}

}  // namespace
