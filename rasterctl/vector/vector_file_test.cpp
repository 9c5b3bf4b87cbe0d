/*
 * Pins the byte layout of a saved vector list and what loading and saving do to the list, the
 * target file and its backup. Golden bytes spelled out by hand are compared with a save, loaded
 * back, and patched at fixed offsets to reach single fields of a record. Other tests build lists,
 * save them in the fixture's temporary folder and check sizes, chain numbers and the names left
 * there. Loading numbers chains on from MaxChainNumber in the engine's vector state, so several
 * tests set it before they load. The last test runs the fuzz entry over a corpus.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/win/other_user_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

// The C linkage has to match the definition, since the name is resolved at link time. The Corpus
// test hands this function to RunCorpus.
extern "C" int vector_file_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using vector_test::VectorTest;

// Turns pairs of hex digits into bytes: "4B 4D" gives 75 and 77. Spaces are skipped between pairs,
// so a group needs an even number of digits. A lone digit at the very end is dropped, because the
// loop asks for two characters.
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

// ASSERT_TRUE needs a function returning void, and a failure ends this helper but not the test
// that called it.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(test_support::WriteBinaryFile(path, bytes));
}

// The file of one line (0,0)-(10,0), layer 1, width 1, chain 3, and one
// text "Ab" at (5, 6) with the defaults, byte by byte.
std::vector<uint8_t> GoldenFile() {
  // The fourth byte, 0x20, is the version; the three before it are compared as capital letters.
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
  // Doubles are stored little-endian: 000000000000F03F is 1.0, and 0000000000004041 at the end is
  // 2^21, the width that marks this record as the separator in front of the texts.
  Append(f, Hex("0000000000000000 000000000000F03F 0000000000000000 0000000000004041"));
  Append(f, Hex("00 01 00 00 0000 00000000"));
  // Text: X 5, Y 6, height 2.5, angle 0, width factor 1, slant 0 (single),
  // pixel height 0, colour 0, justify 0, layer 10, "Ab", then zeros.
  Append(f, Hex("0000000000001440 0000000000001840 0000000000000440 0000000000000000"));
  // The byte 02 at offset 50 of the text record is the length of the string, whose characters
  // start at offset 51. The layer, 0A, sits just before it at offset 49.
  Append(f, Hex("000000000000F03F 00000000 0000 0000 00 0A 02 4162"));
  // The text record is spelled out for 53 of its 306 bytes; resize fills the other 253 with zeros,
  // for a total of 490.
  f.resize(4 + 90 + 90 + 306, 0);
  return f;
}

// The engine, the temporary folder, File() and State() come from VectorTest.
class VectorFileTest : public VectorTest {
 protected:
  // Builds in memory what GoldenFile spells out in bytes. The text takes its height, layer and
  // other defaults from RasterSettings, so a change of those defaults makes the byte comparison
  // fail too.
  void AddGoldenContent(TVecList& list) {
    auto line = TVec::CreateLine(1, 0, 0, 10, 0, 1);
    line->Chain = 3;
    list.AddVec(std::move(line));
    auto text = TText::Create(5, 6, engine.RasterSettings);
    text->Text = "Ab";
    list.Texts.AddText(std::move(text));
  }
};

// Sizes are compared first, so that a missing or extra record shows up as a number before the byte
// comparison: 94 for header and element, 90 for the separator, 306 for the text.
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
  // The file is named .kmb here, so loading must go by the content and not by the extension .kmd.
  ASSERT_TRUE(list.LoadVectorFile(File("g.kmb"), false, true, 1));
  ASSERT_EQ(list.Count(), 1);
  const TVec& v = *list.GetVec(0);
  EXPECT_EQ(v.X2, 10);
  EXPECT_EQ(v.NY, 1);
  EXPECT_EQ(v.Layer, 1);
  // The stored chain 3 stays 3 because no chain number is in use yet in this fixture's state.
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
      // The separator record is written just when there are texts, hence 4 or 94 as the base. One
      // line and two texts give 94 + 90 + 612 = 796 bytes; an empty list gives the bare 4-byte
      // header.
      const size_t expected = m == 0 ? 4 + 90 * n : 94 + 90 * n + 306 * m;
      EXPECT_EQ(ReadFile(File("n.kmd")).size(), expected) << n << " " << m;
    }
}

TEST_F(VectorFileTest, HeaderIsCheckedCaseSensitivelyAndVersionIgnored) {
  std::vector<uint8_t> f = GoldenFile();
  // Byte 3 is the version. Changing it must not stop the load, while the lower-case letters
  // written below must.
  f[3] = 7;
  WriteFile(File("v.kmd"), f);
  TVecList list(engine);
  EXPECT_TRUE(list.LoadVectorFile(File("v.kmd"), false, true, 1));
  EXPECT_EQ(list.Count(), 1);
  f[0] = 'k', f[1] = 'm', f[2] = 'd';
  WriteFile(File("l.kmd"), f);
  TVecList other(engine);
  // The element added beforehand proves that a refused load, even without append, does not empty
  // the list first.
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
  // Loading adds the MaxChainNumber found at the start to the stored numbers: 7 + 1, 7 + 2 and 7 +
  // 3. The highest result, 10, becomes the new maximum, so a further load would go on from there.
  EXPECT_EQ(list.GetVec(0)->Chain, 8);
  EXPECT_EQ(list.GetVec(1)->Chain, 9);
  EXPECT_EQ(list.GetVec(2)->Chain, 10);
  EXPECT_EQ(State().MaxChainNumber, 10);
  EXPECT_EQ(State().ChainNumberBase, 0);
}

TEST_F(VectorFileTest, StoredChainWithLowBitsZeroReadsAs65536PlusBase) {
  std::vector<uint8_t> f = GoldenFile();
  // The chain is a 4-byte little-endian field at offset 86 of the element, after the 4-byte
  // header. Bytes 00 00 01 00 make 65536, whose lower 16 bits are zero although the chain is not,
  // so it must not be taken for "no chain".
  f[4 + 86] = 0, f[4 + 87] = 0, f[4 + 88] = 1;  // chain 65536
  WriteFile(File("z.kmd"), f);
  State().MaxChainNumber = 7;
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("z.kmd"), false, true, 1));
  EXPECT_EQ(list.GetVec(0)->Chain, 7 + 65536);
}

TEST_F(VectorFileTest, ChainsFarApartStayApartAfterSaveAndLoad) {
  TVecList source(engine);
  // 5, 65541 and 131077 share the lower 16 bits, value 5. Cut to 16 bits they would merge into one
  // chain, so saving has to renumber them. The checks after loading compare the numbers with one
  // another and leave the actual values open.
  for (int chain : {5, 5, 65541, 65541, 131077}) {
    auto v = TVec::CreateLine(4, 0, 0, 1, 1, 1);
    v->Chain = chain;
    source.AddVec(std::move(v));
  }
  ASSERT_TRUE(source.SaveVectorFile(File("far.kmd")));
  // The renumbering is done for the file alone; saving must not alter the elements in memory.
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
  // The arguments are append, keep chains and scale. Scale 2 turns X2 from 10 into 20 and the
  // text's X from 5 into 10, while what was in the list before stays unscaled and in front.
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
  // The 10 missing bytes are zero padding at the end of the text record. "Ab" is still complete in
  // the file, yet the record counts as torn and is dropped, while the whole element before it is
  // kept.
  const std::vector<uint8_t> f(whole.begin(), whole.end() - 10);  // the text record is cut
  WriteFile(File("p.kmd"), f);
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("p.kmd"), false, true, 1));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Texts.Count(), 0);
}

// The three lists differ in size, so the length tells which one a file holds: 94 bytes for one
// line, 184 for two, 4 for none. The backup of b.kmd is b.~km.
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
  std::set<std::string> names;
  // The folder is listed in full, so that temporary files or further backups left by saving would
  // be noticed.
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"b.kmd", "b.~km"}));  // the older backup is gone
}

TEST_F(VectorFileTest, AFailedSaveLeavesTheFileAsItWas) {
  TVecList first(engine), second(engine);
  first.AddVec(TVec::CreateLine(1, 0, 0, 1, 0, 1));
  // Twenty lines need 1804 bytes, well over the limit of 500 set below, so the save must fail.
  for (int i = 0; i < 20; ++i) second.AddVec(TVec::CreateLine(1, 0, 0, 2, i, 1));
  ASSERT_TRUE(first.SaveVectorFile(File("r.kmd")));
  const auto before = ReadFile(File("r.kmd"));
  {
    // The limit has its own block, so that it is gone before the checks and the second failing
    // save that follow.
    vector_test::TFileSizeLimit full_disk(500);
    std::string error;
    EXPECT_FALSE(second.SaveVectorFile(File("r.kmd"), &error));
    EXPECT_EQ(error, RasterErrorText(kRasterDiskFull, File("r.kmd")));
    // rfind with position 0 finds the text just at the very start, so this checks the prefix of
    // the message.
    EXPECT_EQ(error.rfind("Zu wenig Speicherplatz", 0), 0u) << error;
  }
  EXPECT_EQ(ReadFile(File("r.kmd")), before);
  EXPECT_FALSE(std::filesystem::exists(File("r.~km")));
  // Nothing of the attempt is left beside the file.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
  std::string error;
  EXPECT_FALSE(second.SaveVectorFile(File("missing-folder/r.kmd"), &error));
  EXPECT_NE(error.find(File("missing-folder/r.kmd")), std::string::npos) << error;
}

// In a sticky folder another user plants a link at the name of the drawing
// and a file at its backup's name: the drawing is not written through the
// link (the message names it, not a write protection), and a save beside
// the planted backup name keeps its backup under a free name.
TEST_F(VectorFileTest, PlantedNamesOfAnotherUserInASharedFolder) {
  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as a second user";
  // 01777 lets everybody create files in the folder, but the sticky bit keeps users from removing
  // or renaming those of others. That is why the planted backup name cannot simply be replaced.
  const std::string shared = test_support::MakeSharedFolder(temp.Path(), "tmp", 01777);
  ASSERT_FALSE(shared.empty());
  const std::string victim = File("eigen.kmd");
  TVecList first(engine), second(engine), third(engine);
  first.AddVec(TVec::CreateLine(1, 0, 0, 1, 0, 1));
  second.AddVec(TVec::CreateLine(1, 0, 0, 2, 0, 1));
  second.AddVec(TVec::CreateLine(1, 0, 0, 3, 0, 1));
  ASSERT_TRUE(first.SaveVectorFile(victim));
  const std::string link = shared + "/bericht.kmd";
  const std::string plan = shared + "/plan.kmd";
  ASSERT_TRUE(test_support::RunAsOtherUser([&] {
    return symlink(victim.c_str(), link.c_str()) == 0 &&
           test_support::WriteBinaryFile(shared + "/plan.~km", {'x'});
  }));
  std::string error;
  EXPECT_FALSE(second.SaveVectorFile(link, &error));
  EXPECT_NE(error.find(link), std::string::npos) << error;
  EXPECT_EQ(error.find("Schreibschutz"), std::string::npos) << error;
  // Still the 94 bytes of the first list; writing through the link would have made it 184.
  EXPECT_EQ(ReadFile(victim).size(), 94u);
  ASSERT_TRUE(first.SaveVectorFile(plan, &error)) << error;
  ASSERT_TRUE(second.SaveVectorFile(plan, &error)) << error;
  // plan.~km belongs to the other user, so the 94 bytes of the first save go to plan.1.~km. The
  // next save uses that name again, now for the 184 bytes of the second list, and no plan.2.~km
  // appears.
  EXPECT_EQ(ReadFile(shared + "/plan.1.~km").size(), 94u);
  ASSERT_TRUE(third.SaveVectorFile(plan, &error)) << error;
  EXPECT_EQ(ReadFile(shared + "/plan.1.~km").size(), 184u);
  EXPECT_EQ(ReadFile(shared + "/plan.~km"), (std::vector<uint8_t>{'x'}));
  EXPECT_FALSE(std::filesystem::exists(shared + "/plan.2.~km"));
}

TEST_F(VectorFileTest, TheBackupNeverFollowsAPlantedLink) {
  const std::string victim = File("privat.txt");
  WriteFile(victim, {1, 2, 3});
  TVecList first(engine), second(engine);
  first.AddVec(TVec::CreateLine(1, 0, 0, 1, 0, 1));
  second.AddVec(TVec::CreateLine(1, 0, 0, 2, 0, 1));
  ASSERT_TRUE(first.SaveVectorFile(File("l.kmd")));
  // The link sits at the very name the backup is going to take. Saving must replace the link
  // itself with a regular file and leave its target's three bytes alone.
  std::filesystem::create_symlink(victim, File("l.~km"));
  ASSERT_TRUE(second.SaveVectorFile(File("l.kmd")));
  EXPECT_EQ(ReadFile(victim), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::is_symlink(File("l.~km")));
  EXPECT_EQ(ReadFile(File("l.~km")).size(), 94u);
}

TEST_F(VectorFileTest, LayerBeyondTheTableReadsAsLayerOne) {
  std::vector<uint8_t> f = GoldenFile();
  // Offset 81 of the element record is its layer. 200 lies beyond the layer table and is read as
  // 1, whereas a text with layer 0 is read as 10.
  f[4 + 81] = 200;
  f[94 + 90 + 49] = 0;  // text layer 0
  WriteFile(File("y.kmd"), f);
  TVecList list(engine);
  ASSERT_TRUE(list.LoadVectorFile(File("y.kmd"), false, true, 1));
  EXPECT_EQ(list.GetVec(0)->Layer, 1);
  EXPECT_EQ(list.Texts.GetText(0)->Layer, 10);
}

// The records of a list, elements then texts, as they go into the file
// (the chain fields as the elements hold them).
std::vector<uint8_t> Records(const TVecList& list) {
  std::vector<uint8_t> out;
  // One buffer serves both kinds of record, so it has the size of the larger one, the text; an
  // element fills just the first kVecRecordSize bytes.
  uint8_t record[kTextRecordSize];
  for (int32_t i = 0; i < list.Count(); ++i) {
    list.GetVec(i)->WriteRecord(record);
    out.insert(out.end(), record, record + kVecRecordSize);
  }
  for (int32_t i = 0; i < list.Texts.Count(); ++i) {
    list.Texts.GetText(i)->WriteRecord(record);
    out.insert(out.end(), record, record + kTextRecordSize);
  }
  return out;
}

// Lines, arcs and circles with every field of the record in use, and
// texts; with far_chains the last element's chain does not fit the record.
void FillMixed(TVecList& list, int32_t elements, int32_t texts, bool far_chains,
               TRasterEngine& engine) {
  // The kind goes by i % 3: line, reversed arc, circle. Chains come in groups of four, as i / 4 +
  // 1 gives 1 for elements 0 to 3 and 2 for 4 to 7. Colours run from -20 to 279, so negative
  // values are stored too.
  for (int32_t i = 0; i < elements; ++i) {
    std::unique_ptr<TVec> v =
        i % 3 == 2
            ? TVec::CreateCircle(2 + i % 5, i * 0.25, 7 - i * 0.5, 3 + i % 4, 2)
            : TVec::CreateLine(1 + i % 7, i * 1.5, -i * 0.125, i + 40.75, i % 11 - 5.5, 1 + i % 3);
    if (i % 3 == 1) v->Kind = kVecReversedArc;
    v->Color = static_cast<int16_t>(i % 300 - 20);
    v->Chain = i / 4 + 1;
    v->Hint = static_cast<uint16_t>(i);
    list.AddVec(std::move(v));
  }
  // 70000 + elements is above 65535, which forces the renumbering on saving. The other chains stay
  // small.
  if (far_chains && elements > 0) list.GetVec(elements - 1)->Chain = 70000 + elements;
  for (int32_t i = 0; i < texts; ++i) {
    auto t = TText::Create(i * 3.5, 1000 - i, engine.RasterSettings);
    t->Text = "Raum " + std::to_string(i);
    list.Texts.AddText(std::move(t));
  }
}

// Files larger than one block of reading and writing, records cut by the
// block boundaries and a torn record at the end: the file holds every
// record, and reading it from the disk and from memory gives the same
// list, which is written again byte for byte.
TEST_F(VectorFileTest, LargeFilesRoundTripThroughTheBlocks) {
  struct TCase {
    int32_t Elements, Texts;
    bool FarChains;
    size_t Torn;  // bytes of a torn record appended
  };
  // 2912 elements make 262084 bytes and 2913 make 262174, one on either side of 262144 (256 KiB).
  // The torn tails of 89 and 305 bytes are one byte short of an element and of a text record.
  for (const TCase& c :
       {TCase{2912, 0, false, 0}, TCase{2913, 0, false, 89}, TCase{5900, 3, false, 0},
        TCase{30, 1700, false, 305}, TCase{6000, 2, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.Elements) + " elements, " + std::to_string(c.Texts) + " texts");
    TVecList source(engine);
    FillMixed(source, c.Elements, c.Texts, c.FarChains, engine);
    ASSERT_TRUE(source.SaveVectorFile(File("big.kmd")));
    std::vector<uint8_t> bytes = ReadFile(File("big.kmd"));
    ASSERT_EQ(bytes.size(), 4 + 90u * c.Elements + (c.Texts > 0 ? 90 + 306u * c.Texts : 0));
    bytes.resize(bytes.size() + c.Torn, 0x41);
    WriteFile(File("torn.kmd"), bytes);

    // Both loads must start from the same maximum; without the reset the second would number its
    // chains on from the first, and the records would differ.
    State().MaxChainNumber = 0;
    TVecList from_file(engine);
    ASSERT_TRUE(from_file.LoadVectorFile(File("torn.kmd"), false, true, 1));
    State().MaxChainNumber = 0;
    TVecList from_memory(engine);
    ASSERT_TRUE(from_memory.LoadVectorData(bytes.data(), bytes.size(), false, true, 1));
    ASSERT_EQ(from_file.Count(), c.Elements);
    ASSERT_EQ(from_file.Texts.Count(), c.Texts);
    EXPECT_EQ(Records(from_file), Records(from_memory));
    if (c.FarChains) {
      // Renumbered in order of appearance: every chain stays apart.
      EXPECT_EQ(from_file.GetVec(0)->Chain, 1);
      // With 6000 elements the last one holds chain 76000, and those before it end at 1500.
      // Numbered in order of appearance it becomes 5999 / 4 + 2 = 1501.
      EXPECT_EQ(from_file.GetVec(c.Elements - 1)->Chain, (c.Elements - 1) / 4 + 2);
    } else {
      EXPECT_EQ(Records(from_file), Records(source));
    }
    ASSERT_TRUE(from_file.SaveVectorFile(File("again.kmd")));
    // The torn tail is not part of the loaded list, so it is cut off again before the comparison.
    // The renumbered chains of the far case fit the record and are therefore written back
    // unchanged.
    bytes.resize(bytes.size() - c.Torn);
    EXPECT_EQ(ReadFile(File("again.kmd")), bytes);
  }
}

// A folder, a file shorter than the 4-byte header and an empty file must be refused before the
// list is touched, although append is off.
TEST_F(VectorFileTest, WhatIsNoVectorFileLeavesTheListAsItWas) {
  std::filesystem::create_directory(File("folder.kmd"));
  WriteFile(File("short.kmd"), {'K', 'M'});
  WriteFile(File("empty.kmd"), {});
  for (const char* name : {"folder.kmd", "short.kmd", "empty.kmd"}) {
    TVecList list(engine);
    list.AddVec(TVec::CreateLine(3, 0, 0, 1, 1, 1));
    EXPECT_FALSE(list.LoadVectorFile(File(name), false, true, 1)) << name;
    ASSERT_EQ(list.Count(), 1) << name;
    EXPECT_EQ(list.GetVec(0)->Layer, 3) << name;
  }
}

// The disk fills up blocks into a large file: the file and its backup
// stay as they were, and nothing else is left beside them.
TEST_F(VectorFileTest, AFailureHalfWayThroughALargeFileChangesNothing) {
  TVecList first(engine), second(engine), large(engine);
  FillMixed(first, 10, 1, false, engine);
  FillMixed(second, 20, 0, false, engine);
  FillMixed(large, 30000, 5, false, engine);
  ASSERT_TRUE(first.SaveVectorFile(File("h.kmd")));
  // The second save creates the backup, so a file and a backup with different content are there
  // before the failure.
  ASSERT_TRUE(second.SaveVectorFile(File("h.kmd")));
  const auto file = ReadFile(File("h.kmd")), backup = ReadFile(File("h.~km"));
  {
    vector_test::TFileSizeLimit full_disk(1 << 20);
    // Without the limit in force the save would succeed and the test would say nothing about
    // failures. The large list needs 2701624 bytes against 1048576 allowed, so it breaks off with
    // part of the data written.
    ASSERT_TRUE(full_disk.IsSet());
    EXPECT_FALSE(large.SaveVectorFile(File("h.kmd")));
  }
  EXPECT_EQ(ReadFile(File("h.kmd")), file);
  EXPECT_EQ(ReadFile(File("h.~km")), backup);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"h.kmd", "h.~km"}));
}

TEST(VectorFileFuzz, Corpus) {
  raster_test::RunCorpus(raster_test::CorpusFolder("vector_file", __FILE__),
                         vector_file_fuzz_FuzzOne);
}

}  // namespace
