#include <gtest/gtest.h>

#include <fstream>

#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

extern "C" int vector_file_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using vector_test::VectorTest;

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  return test_support::ReadBinaryFile(path);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(test_support::WriteBinaryFile(path, bytes));
}

// The file of one line (0,0)-(10,0), layer 1, width 1, chain 3, and one
// text "Ab" at (5, 6) with the defaults, byte by byte.
std::vector<uint8_t> GoldenFile() {
  std::vector<uint8_t> f = Hex("4B 4D 44 20");  // "KMD", version 32
  // Element: box 0, 10, 0, 0.
  Append(f, Hex("00000000 0A000000 00000000 00000000"));
  // X1 0, Y1 0, X2 10, Y2 0.
  Append(f, Hex("0000000000000000 0000000000000000 0000000000002440 0000000000000000"));
  // NX 0, NY 1, D 0, width 1.
  Append(f, Hex("0000000000000000 000000000000F03F 0000000000000000 000000000000F03F"));
  // Kind 0, layer 1, reserved 0 0, colour 0, chain 3.
  Append(f, Hex("00 01 00 00 0000 03000000"));
  // Separator: box 0, 1, 0, 0; (0,0)-(1,0); normal (0,1); D 0; width 2^21;
  // kind 0, layer 1, the rest 0.
  Append(f, Hex("00000000 01000000 00000000 00000000"));
  Append(f, Hex("0000000000000000 0000000000000000 000000000000F03F 0000000000000000"));
  Append(f, Hex("0000000000000000 000000000000F03F 0000000000000000 0000000000004041"));
  Append(f, Hex("00 01 00 00 0000 00000000"));
  // Text: X 5, Y 6, height 2.5, angle 0, width factor 1, slant 0 (single),
  // pixel height 0, colour 0, justify 0, layer 10, "Ab", then zeros.
  Append(f, Hex("0000000000001440 0000000000001840 0000000000000440 0000000000000000"));
  Append(f, Hex("000000000000F03F 00000000 0000 0000 00 0A 02 4162"));
  f.resize(4 + 90 + 90 + 306, 0);
  return f;
}

class VectorFileTest : public VectorTest {
 protected:
  void AddGoldenContent(TVecList& list) {
    auto line = TVec::CreateLine(1, 0, 0, 10, 0, 1);
    line->Chain = 3;
    list.AddVec(std::move(line));
    auto text = TText::Create(5, 6, engine.RasterSettings);
    text->Text = "Ab";
    list.Texts.AddText(std::move(text));
  }
};

TEST_F(VectorFileTest, WritesTheRecordsByteForByte) {
  TVecList list(engine);
  AddGoldenContent(list);
  ASSERT_TRUE(list.SaveVectorFile(File("a.kmd")));
  const std::vector<uint8_t> golden = GoldenFile();
  ASSERT_EQ(golden.size(), 94u + 90u + 306u);
  EXPECT_EQ(ReadFile(File("a.kmd")), golden);
}

TEST_F(VectorFileTest, ReadsTheGoldenFileBack) {
  WriteFile(File("g.kmb"), GoldenFile());
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("g.kmb"), false, true, 1));
  ASSERT_EQ(list.Count(), 1);
  const TVec& v = *list.GetVec(0);
  EXPECT_EQ(v.X2, 10);
  EXPECT_EQ(v.NY, 1);
  EXPECT_EQ(v.Layer, 1);
  EXPECT_EQ(v.Chain, 3);
  EXPECT_EQ(v.XMax, 10);
  EXPECT_TRUE(list.Modified);
  ASSERT_EQ(list.Texts.Count(), 1);
  EXPECT_EQ(list.Texts.GetText(0)->Text, "Ab");
  EXPECT_EQ(list.Texts.GetText(0)->Y, 6);
  EXPECT_EQ(list.Texts.GetText(0)->Layer, 10);
  EXPECT_TRUE(list.Texts.Modified);
}

TEST_F(VectorFileTest, LengthFollowsTheFormula) {
  for (int n : {0, 1, 3})
    for (int m : {0, 2}) {
      TVecList list(engine);
      for (int i = 0; i < n; ++i) list.AddVec(TVec::CreateLine(1, i, 0, i + 5, 1, 1));
      for (int i = 0; i < m; ++i) list.Texts.AddText(TText::Create(i, i, engine.RasterSettings));
      ASSERT_TRUE(list.SaveVectorFile(File("n.kmd")));
      const size_t expected = m == 0 ? 4 + 90 * n : 94 + 90 * n + 306 * m;
      EXPECT_EQ(ReadFile(File("n.kmd")).size(), expected) << n << " " << m;
    }
}

TEST_F(VectorFileTest, HeaderIsCheckedCaseSensitivelyAndVersionIgnored) {
  std::vector<uint8_t> f = GoldenFile();
  f[3] = 7;
  WriteFile(File("v.kmd"), f);
  TVecList list(engine);
  EXPECT_TRUE(list.LoadVectorFile(File("v.kmd"), false, true, 1));
  EXPECT_EQ(list.Count(), 1);
  f[0] = 'k', f[1] = 'm', f[2] = 'd';
  WriteFile(File("l.kmd"), f);
  TVecList other(engine);
  other.AddVec(TVec::CreateLine(1, 0, 0, 1, 1, 1));
  EXPECT_FALSE(other.LoadVectorFile(File("l.kmd"), false, true, 1));
  EXPECT_EQ(other.Count(), 1);  // unchanged
  EXPECT_FALSE(other.LoadVectorFile(File("missing.kmd"), false, true, 1));
  EXPECT_EQ(other.Count(), 1);
}

TEST_F(VectorFileTest, ChainsContinueAfterThoseInUse) {
  TVecList source(engine);
  for (int chain : {1, 2, 65536}) {
    auto v = TVec::CreateLine(1, 0, 0, 1, 1, 1);
    v->Chain = chain;
    source.AddVec(std::move(v));
  }
  ASSERT_TRUE(source.SaveVectorFile(File("c.kmd")));
  // 65536 does not fit 16 bits: the chains were written renumbered 1, 2, 3.
  State().MaxChainNumber = 7;
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("c.kmd"), false, true, 1));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetVec(0)->Chain, 8);
  EXPECT_EQ(list.GetVec(1)->Chain, 9);
  EXPECT_EQ(list.GetVec(2)->Chain, 10);
  EXPECT_EQ(State().MaxChainNumber, 10);
  EXPECT_EQ(State().ChainNumberBase, 0);
}

TEST_F(VectorFileTest, StoredChainWithLowBitsZeroReadsAs65536PlusBase) {
  std::vector<uint8_t> f = GoldenFile();
  f[4 + 86] = 0, f[4 + 87] = 0, f[4 + 88] = 1;  // chain 65536
  WriteFile(File("z.kmd"), f);
  State().MaxChainNumber = 7;
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("z.kmd"), false, true, 1));
  EXPECT_EQ(list.GetVec(0)->Chain, 7 + 65536);
}

TEST_F(VectorFileTest, ChainsFarApartStayApartAfterSaveAndLoad) {
  TVecList source(engine);
  for (int chain : {5, 5, 65541, 65541, 131077}) {
    auto v = TVec::CreateLine(4, 0, 0, 1, 1, 1);
    v->Chain = chain;
    source.AddVec(std::move(v));
  }
  ASSERT_TRUE(source.SaveVectorFile(File("far.kmd")));
  EXPECT_EQ(source.GetVec(2)->Chain, 65541);  // the list itself keeps its numbers
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("far.kmd"), false, true, 1));
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.GetVec(0)->Chain, list.GetVec(1)->Chain);
  EXPECT_EQ(list.GetVec(2)->Chain, list.GetVec(3)->Chain);
  EXPECT_NE(list.GetVec(1)->Chain, list.GetVec(2)->Chain);
  EXPECT_NE(list.GetVec(3)->Chain, list.GetVec(4)->Chain);
  EXPECT_NE(list.GetVec(0)->Chain, list.GetVec(4)->Chain);
}

TEST_F(VectorFileTest, AppendKeepChainsAndScale) {
  WriteFile(File("g.kmd"), GoldenFile());
  TVecList list(engine);
  list.AddVec(TVec::CreateLine(2, 0, 0, 3, 4, 1));
  list.Texts.AddText(TText::Create(1, 1, engine.RasterSettings));
  ASSERT_TRUE(list.LoadVectorFile(File("g.kmd"), true, false, 2));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetVec(0)->Layer, 2);
  EXPECT_EQ(list.GetVec(1)->X2, 20);
  EXPECT_EQ(list.GetVec(1)->Chain, 0);  // chains dropped
  ASSERT_EQ(list.Texts.Count(), 2);
  EXPECT_EQ(list.Texts.GetText(1)->X, 10);
  // Without append the former content goes.
  ASSERT_TRUE(list.LoadVectorFile(File("g.kmd"), false, true, 1));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Texts.Count(), 1);
}

TEST_F(VectorFileTest, PartialRecordsEndTheirKind) {
  const std::vector<uint8_t> whole = GoldenFile();
  const std::vector<uint8_t> f(whole.begin(), whole.end() - 10);  // the text record is cut
  WriteFile(File("p.kmd"), f);
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("p.kmd"), false, true, 1));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Texts.Count(), 0);
}

TEST_F(VectorFileTest, SavingOverAFileKeepsTheFormerContentAsBackup) {
  TVecList first(engine), second(engine), third(engine);
  first.AddVec(TVec::CreateLine(1, 0, 0, 1, 0, 1));
  second.AddVec(TVec::CreateLine(1, 0, 0, 2, 0, 1));
  second.AddVec(TVec::CreateLine(1, 0, 0, 3, 0, 1));
  ASSERT_TRUE(first.SaveVectorFile(File("b.kmd")));
  EXPECT_FALSE(std::filesystem::exists(File("b.~km")));
  ASSERT_TRUE(second.SaveVectorFile(File("b.kmd")));
  EXPECT_EQ(ReadFile(File("b.~km")).size(), 94u);
  ASSERT_TRUE(third.SaveVectorFile(File("b.kmd")));
  EXPECT_EQ(ReadFile(File("b.~km")).size(), 184u);  // only the latest former content
  EXPECT_EQ(ReadFile(File("b.kmd")).size(), 4u);
}

TEST_F(VectorFileTest, AFailedSaveLeavesTheFileAsItWas) {
  TVecList first(engine), second(engine);
  first.AddVec(TVec::CreateLine(1, 0, 0, 1, 0, 1));
  for (int i = 0; i < 20; ++i) second.AddVec(TVec::CreateLine(1, 0, 0, 2, i, 1));
  ASSERT_TRUE(first.SaveVectorFile(File("r.kmd")));
  const auto before = ReadFile(File("r.kmd"));
  {
    vector_test::TFileSizeLimit full_disk(500);
    EXPECT_FALSE(second.SaveVectorFile(File("r.kmd")));
  }
  EXPECT_EQ(ReadFile(File("r.kmd")), before);
  EXPECT_FALSE(std::filesystem::exists(File("r.~km")));
  // Nothing of the attempt is left beside the file.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
  EXPECT_FALSE(second.SaveVectorFile(File("missing-folder/r.kmd")));
}

TEST_F(VectorFileTest, LayerBeyondTheTableReadsAsLayerOne) {
  std::vector<uint8_t> f = GoldenFile();
  f[4 + 81] = 200;
  f[94 + 90 + 49] = 0;  // text layer 0
  WriteFile(File("y.kmd"), f);
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("y.kmd"), false, true, 1));
  EXPECT_EQ(list.GetVec(0)->Layer, 1);
  EXPECT_EQ(list.Texts.GetText(0)->Layer, 10);
}

TEST(VectorFileFuzz, Corpus) {
  raster_test::RunCorpus(raster_test::CorpusFolder("vector_file", __FILE__),
                         vector_file_fuzz_FuzzOne);
}

}  // namespace
