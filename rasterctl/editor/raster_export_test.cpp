// The raster and DXF export of the editor window: the type table behind the
// two filters, the preselection by the proposed name, the refusal of G4 for
// colour, saving under a new name, the copy of a marked area with its world
// file, and the DXF export of the digitised vectors (read back by ezdxf).
#include "rasterctl/editor/raster_export.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/prompt.h"
#include "platform/win/common_test_support.h"
#include "platform/win/process.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

using test_support::ReadText;
using test_support::RunPeerTool;

// Gives each test a temporary folder, a scripted prompt in place of the dialogs, and outside tools
// that read the written files back, so a result is not judged by the program's own reader alone.
class RasterExportTest : public editor_test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // The settings belong to the one engine the tests share. They are kept whole because a test
    // may switch world files or the georeference's auto save and leave them so.
    saved_ = RasterEngine().RasterSettings;
    ASSERT_TRUE(folder.IsValid());
  }
  void TearDown() override {
    // The base goes first and the settings last, so a setting changed while the editor is taken
    // down is put back too.
    EditorFixture::TearDown();
    RasterEngine().RasterSettings = saved_;
  }
  std::string File(const std::string& name) const { return folder.File(name); }
  // A bilevel page written to a TIFF file and loaded from it.
  std::unique_ptr<TCRaster> LoadedPage(const std::string& name) {
    auto page = editor_test::MakePage(300, 200);
    EXPECT_EQ(SaveAs(*page, File(name), kSignatureTiff, 4, nullptr, nullptr), 1);
    auto loaded = TCRaster::CreateFromFile(RasterEngine(), File(name));
    // An ASSERT cannot stand here, since it returns without a value and this function returns the
    // raster.
    EXPECT_EQ(loaded->ReadImage(), 1);
    return loaded;
  }
  // Returns the first whole line of tiffinfo's output that contains the tag, so a caller can ask
  // for tag and value together; empty when no line has it.
  std::string TiffTag(const std::string& file, const std::string& tag) {
    const std::string out = File("tiffinfo.txt");
    if (RunPeerTool("tiffinfo", {file}, out) != 0) return "(unreadable)";
    std::istringstream in(ReadText(out));
    for (std::string line; std::getline(in, line);)
      if (line.find(tag) != std::string::npos) return line;
    return {};
  }

  test_support::CTempFolder folder;
  ui::CScriptedPrompt prompt;
  TRasterSettings saved_;
};

TEST(RasterExportTypes, DialogEntriesGiveTheTypeOfBothFilters) {
  struct Case {
    bool multi_bit;
    int32_t entry;
    int32_t type;
  };
  // For one bit, type is entry minus 1: entry 6 gives 5, BMP. The colour filter lacks the first
  // two types, so type is entry plus 1: entry 4 gives 5. Its last entry is 7 (PDF, 8), which makes
  // entry 8 invalid; entry 0 is invalid because entries count from 1.
  for (const Case& c :
       {Case{false, 1, kSaveTiffG4}, Case{false, 4, kSaveTiffLzw}, Case{false, 6, kSaveBmp},
        Case{false, 9, kSavePdf}, Case{true, 1, kSaveTiffPackBits}, Case{true, 2, kSaveTiffLzw},
        Case{true, 4, kSaveBmp}, Case{true, 7, kSavePdf}, Case{true, 8, -1}, Case{false, 0, -1}})
    EXPECT_EQ(SaveTypeOfEntry(c.multi_bit, c.entry), c.type) << c.multi_bit << " " << c.entry;
  // The colour filter offers seven types, neither G4 nor Huffman.
  const std::string colour = ExportFilter(true);
  EXPECT_EQ(colour.find("G4"), std::string::npos);
  EXPECT_EQ(colour.find("Huffman"), std::string::npos);
  int32_t format = 0, code = 0;
  ASSERT_TRUE(SaveTypeFormat(kSavePcx, format, code));
  EXPECT_EQ(format, kSignaturePcx);
  EXPECT_EQ(code, -21);
  // 9 equals kSaveTypeCount, the first value past the table.
  EXPECT_FALSE(SaveTypeFormat(9, format, code));
}

TEST(RasterExportTypes, ProposedNamePreselectsItsEntry) {
  struct Case {
    bool multi_bit;
    const char* name;
    int32_t entry;
    const char* proposed;
  };
  // BMP is entry 6 for one bit but 4 for colour. A name ending in ".pdf" is turned into ".tif"
  // with entry 1 although the filter has a PDF entry, while the unknown ".xyz" also gets entry 1
  // but keeps its name.
  for (const Case& c :
       {Case{false, "plan.gif", 1, "plan.tif"}, Case{false, "plan.bmp", 6, "plan.bmp"},
        Case{true, "plan.bmp", 4, "plan.bmp"}, Case{true, "plan.pcx", 5, "plan.pcx"},
        Case{false, "plan.pdf", 1, "plan.tif"}, Case{false, "plan.xyz", 1, "plan.xyz"}}) {
    // A fresh string for each case, because the call may rewrite the name it is given.
    std::string name = c.name;
    EXPECT_EQ(PreselectExportEntry(c.multi_bit, name), c.entry) << c.name;
    EXPECT_EQ(name, c.proposed);
  }
  // A chosen name of another extension picks the first entry of it.
  EXPECT_EQ(SaveTypeForName(false, 1, "a.tif"), kSaveTiffG4);
  EXPECT_EQ(SaveTypeForName(false, 1, "a.jpg"), kSaveJpeg);
  EXPECT_EQ(SaveTypeForName(true, 4, "a.bmp"), kSaveBmp);
  // Entry 4 of the colour filter is BMP, which does not fit ".tif", so the search starts at the
  // top and finds PackBits, the first TIFF type without G4 and Huffman.
  EXPECT_EQ(SaveTypeForName(true, 4, "a.tif"), kSaveTiffPackBits);
}

TEST_F(RasterExportTest, ColourRasterIsRefusedAsG4AndNothingIsWritten) {
  TForm2& e = Open(TCRaster::CreateBlank(RasterEngine(), 40, 30, 24, 200, 128));
  // Group 4 codes bilevel pixels only. The LZW export below uses the same file name, so the check
  // that no file exists has to come before it.
  EXPECT_EQ(e.SaveRaster(*raster, nullptr, kSaveTiffG4, File("c.tif"), kExportRaster),
            kRasterSaveFailed);
  EXPECT_EQ(e.LastStatus, kRasterSaveFailed);
  EXPECT_EQ(RasterEngine().LastMessageText, "Fehler beim Speichern");
  EXPECT_FALSE(std::filesystem::exists(File("c.tif")));
  // LZW is written, as a TIFF libtiff reads.
  EXPECT_EQ(e.SaveRaster(*raster, nullptr, kSaveTiffLzw, File("c.tif"), kExportRaster), 1);
  EXPECT_NE(TiffTag(File("c.tif"), "Compression Scheme: LZW"), "");
}

TEST_F(RasterExportTest, ExportToNewTiffRenamesTheRasterButPdfDoesNot) {
  TForm2& e = Open(LoadedPage("page.tif"));
  ui::CPromptScope scope(prompt);
  // The proposed "page.tif" preselects entry 1, G4. The answer's ".pdf" does not match that entry,
  // so the type is taken from the first entry with this extension.
  prompt.AnswerFile(QString::fromStdString(File("copy.pdf")));
  e.Export1Click(false);
  ASSERT_EQ(e.LastStatus, 1) << RasterEngine().LastMessageText;
  EXPECT_EQ(raster->GetFileName(), File("page.tif"));
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", File("copy.pdf")}, File("q.txt")), 0)
      << ReadText(File("q.txt"));

  // The dialog started in the export folder with the name in lower case.
  ASSERT_FALSE(prompt.Questions().empty());
  EXPECT_TRUE(prompt.Questions().front().initialPath.endsWith("page.tif"));

  // This answer has the preselected entry's extension, so the type stays G4, which the compression
  // line read at the end confirms.
  prompt.AnswerFile(QString::fromStdString(File("renamed.tif")));
  e.Export1Click(false);
  ASSERT_EQ(e.LastStatus, 1);
  EXPECT_EQ(raster->GetFileName(), File("renamed.tif"));
  ASSERT_FALSE(RasterEngine().RecentFileList.empty());
  EXPECT_EQ(RasterEngine().RecentFileList.front(), File("renamed.tif"));
  EXPECT_NE(TiffTag(File("renamed.tif"), "CCITT Group 4"), "");
}

TEST_F(RasterExportTest, CopyOfMarkedAreaWritesTheAreaAndItsWorldFile) {
  TForm2& e = Open(LoadedPage("page.tif"));
  RasterEngine().RasterSettings.WriteWorldFile = true;
  RasterEngine().RasterSettings.GeoRefAutoSave = false;
  e.GeoRef->SetUnit(kUnitMetre);
  e.GeoRef->SetScale(100, 100);
  // Taken before any export, since the georeference is moved to the area while a copy is written
  // and has to come back to exactly these values.
  const int32_t ox = e.GeoRef->OX, oy = e.GeoRef->OY, rx = e.GeoRef->RX, ry = e.GeoRef->RY;
  ui::CPromptScope scope(prompt);
  prompt.AnswerMessage(ui::IDNO);  // the changed georeference is not stored
  // The whole page is exported first: its world file is the reference for the area's, and the
  // raster takes the name "full.tif", which the later copy must leave alone.
  ASSERT_EQ(e.ExportRasterTo(File("full.tif"), kSaveTiffG4, kExportRaster), 1);

  // Both corners belong to the area: columns 100 to 199 are 100 pixels and rows 50 to 129 are 80,
  // the size tiffinfo reports below.
  e.SetMarking(TRect{100, 50, 199, 129});
  e.HasMarking = true;
  prompt.AnswerMessage(ui::IDNO);  // no georeference file for the copy
  ASSERT_EQ(e.ExportRasterTo(File("area.tif"), kSaveTiffG4, kExportCopyTo), 1);
  // The changed georeference is offered for the copy's own file.
  ASSERT_EQ(prompt.MessageTexts().size(), 2) << prompt.MessageTexts().join("|").toStdString();
  EXPECT_EQ(prompt.MessageTexts()[0],
            QString::fromStdString("Geo-Referenz in " + File("full.grf") + " speichern?"));
  EXPECT_EQ(prompt.MessageTexts()[1],
            QString::fromStdString("Geo-Referenz in " + File("area.grf") + " speichern?"));
  EXPECT_FALSE(std::filesystem::exists(File("area.grf")));
  EXPECT_NE(TiffTag(File("area.tif"), "Image Width: 100 Image Length: 80"), "");

  // Reads the world file's numbers in order: 0 and 3 are the pixel steps in x and y, 4 and 5 the
  // position of the first pixel.
  auto numbers = [&](const std::string& tfw) {
    std::istringstream in(ReadText(tfw));
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    return v;
  };
  const std::vector<double> full = numbers(File("full.tfw"));
  const std::vector<double> area = numbers(File("area.tfw"));
  ASSERT_EQ(full.size(), 6u);
  ASSERT_EQ(area.size(), 6u);
  // The area starts 100 columns to the right and 50 rows down, so its first pixel lies 100 x steps
  // and 50 y steps from the page's. The sign of the y step is carried by the file's own value.
  EXPECT_NEAR(area[4] - full[4], 100 * full[0], 1e-9);
  EXPECT_NEAR(area[5] - full[5], 50 * full[3], 1e-9);
  // The editor's georeference is as it was.
  EXPECT_EQ(e.GeoRef->OX, ox);
  EXPECT_EQ(e.GeoRef->OY, oy);
  EXPECT_EQ(e.GeoRef->RX, rx);
  EXPECT_EQ(e.GeoRef->RY, ry);
  EXPECT_EQ(e.GeoRef->Raster, raster.get());
  // The copy is no saving under a new name.
  EXPECT_EQ(raster->GetFileName(), File("full.tif"));
}

TEST_F(RasterExportTest, DxfExportWritesDigitisedVectorsAndUsesPendingTargetOnce) {
  TForm2& e = Open(editor_test::MakePage(400, 300));
  auto line = std::make_unique<TVec>();
  line->X1 = 10, line->Y1 = 10, line->X2 = 200, line->Y2 = 10;
  // The bounds are derived from the end points, so they are updated after these are set.
  line->UpdateBounds();
  e.DigiVectors->AddVec(std::move(line));
  ASSERT_EQ(e.Vectors->ObjectCount(), 0);

  ui::CPromptScope scope(prompt);
  // A pending target takes the place of the file dialog. It is emptied by the export, so it serves
  // one command only.
  e.DxfExportTarget = File("pending.dxf");
  e.ExportDXF1Click();
  EXPECT_TRUE(prompt.Questions().empty());
  ASSERT_EQ(e.LastVectoriseStatus, 1);
  EXPECT_TRUE(e.DxfExportTarget.empty());

  // A failed assert ends Python with a non-zero code, which fails the tool call; otherwise the
  // output is just the number of lines.
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "assert not doc.audit().has_errors\n"
      "print(len(doc.modelspace().query('LINE')))\n";
  const std::string out = File("ezdxf.txt");
  ASSERT_EQ(RunPeerTool("/usr/bin/python3", {"-c", script, File("pending.dxf")}, out), 0)
      << ReadText(out);
  EXPECT_EQ(ReadText(out), "1\n");

  // The next command asks for the name again.
  prompt.AnswerFile(std::nullopt);
  e.ExportDXF1Click();
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].text, QStringLiteral("Export DXF"));
}

// The editor's own vectors, when it has any, go into the file in place of
// the digitised ones: every line on its layer, the texts with their
// umlauts, as ezdxf reads them (after its audit).
TEST_F(RasterExportTest, DxfExportKeepsTheLayersAndTextsOfTheVectors) {
  TForm2& e = Open(editor_test::MakePage(400, 300));
  TVectorState& state = VectorState(RasterEngine());
  // The layer names are engine state that TearDown does not restore, so the test keeps this one
  // itself.
  const std::string saved = state.Layers[10].Name;
  state.Layers[10].Name = "Wände";
  for (const auto& [y, layer] : {std::pair{10.0, 3}, std::pair{50.0, 10}}) {
    auto line = std::make_unique<TVec>();
    line->X1 = 10, line->Y1 = y, line->X2 = 200, line->Y2 = y;
    line->Layer = static_cast<uint8_t>(layer);
    line->UpdateBounds();
    e.Vectors->AddVec(std::move(line));
  }
  auto text = std::make_unique<TText>();
  text->X = 20, text->Y = 100;
  text->Text = "Küche Öl-Maß 12,5 m²";
  text->Layer = 10;
  e.Vectors->Texts.AddText(std::move(text));
  // A line that must not reach the file: were it exported as well, the query would list three
  // layers instead of two.
  auto digitised = std::make_unique<TVec>();
  digitised->X1 = 0, digitised->Y1 = 0, digitised->X2 = 5, digitised->Y2 = 5;
  digitised->UpdateBounds();
  e.DigiVectors->AddVec(std::move(digitised));

  e.DxfExportTarget = File("vektoren.dxf");
  e.ExportDXF1Click();
  // Put back before the first ASSERT after the export, as a failing one leaves the test at once
  // and the name would stay changed for later tests.
  state.Layers[10].Name = saved;
  ASSERT_EQ(e.LastVectoriseStatus, 1);
  EXPECT_EQ(e.Vectors->Modified, 0);
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "auditor = doc.audit()\n"
      "assert not auditor.has_errors, [str(x) for x in auditor.errors]\n"
      "msp = doc.modelspace()\n"
      "print(sorted(l.dxf.layer for l in msp.query('LINE')))\n"
      "print([(t.dxf.text, t.dxf.layer) for t in msp.query('TEXT')])\n"
      "print(doc.layers.has_entry('Wände'))\n";
  const std::string out = File("ezdxf.txt");
  ASSERT_EQ(RunPeerTool("/usr/bin/python3", {"-c", script, File("vektoren.dxf")}, out), 0)
      << ReadText(out);
  const std::string layer3 = state.Layers[3].Name;
  // Python sorts the names by code point. Comparing the UTF-8 bytes with min and max gives the
  // same order, so the expected text holds whatever layer 3 is called.
  EXPECT_EQ(ReadText(out), "['" + std::min(layer3, std::string("Wände")) + "', '" +
                               std::max(layer3, std::string("Wände")) +
                               "']\n[('Küche Öl-Maß 12,5 m²', 'Wände')]\nTrue\n");
}

}  // namespace
