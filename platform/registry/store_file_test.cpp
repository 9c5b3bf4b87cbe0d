/*
 * Pins down the text form of a registry tree from both sides: the exact output of FormatStore for
 * a small tree, and the answers of ParseStore to formatted, hand-edited and damaged text. Trees
 * are built through Key and Set, and the round trip compares whole trees with ==. A refused text
 * must give a line and a reason and leave the target tree empty. The stored corpus goes through
 * the parser and then the fuzz entry.
 */
#include "platform/registry/store_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"

namespace {

// Spelling and folded form are derived from one argument, so they cannot disagree. The result
// refers into the parent's subkeys; the tests finish with it before adding another key under the
// same root, an order to keep unless the container is known to leave its elements in place.
RegKey& Key(RegKey& parent, const std::string& name) {
  return parent.AddSubKey(name, FoldName(name));
}

void Set(RegKey& key, const std::string& name, DWORD type, const std::string& data) {
  key.SetValue(name, FoldName(name), type, data);
}

// The terminator is part of the stored data, so Sz("") is one byte and differs from an empty
// string; the round trip must keep the two apart.
std::string Sz(const std::string& text) {
  return text + std::string(1, '\0');
}

TEST(StoreFileTest, WritesTheDocumentedForm) {
  RegKey root;
  RegKey& options = Key(Key(Key(Key(root, "Software"), "Mero 1.9"), "Mero"), "COptions");
  Set(options, "Sprache", REG_DWORD, std::string("\x00\x00\x00\x00", 4));
  // DWORD data is the stored bytes, lowest first: 9d ff ff ff is expected as dword:ffffff9d.
  Set(options, "Port", REG_DWORD, std::string("\x9d\xff\xff\xff", 4));
  Set(options, "Wahrung", REG_SZ, Sz("Euro"));
  Set(options, "", REG_SZ, Sz("C:\\Programme \"Mero\""));
  Set(options, "Pfad", REG_EXPAND_SZ, Sz("%PATH%\\x"));
  Set(options, "Bild", REG_BINARY, std::string("\x00\x01\xab\xff", 4));
  // The explicit length keeps the zeros inside the literal: five bytes, expected as
  // hex(7):6100620000, where 7 is the number of REG_MULTI_SZ.
  Set(options, "Liste", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
  Key(root, "Leer");
  Set(root, "Wurzel", REG_SZ, Sz("ja"));

  // Leer is expected before Software though it was added later, while values keep the order in
  // which they were set. Keys without values still get a header line, and the value with the empty
  // name is written as @.
  EXPECT_EQ(FormatStore(root),
            "MERO-REGISTRY 1\n"
            "; Schlüssel in [Klammern], Werte als \"Name\"=Typ:Daten (sz, expand_sz, dword, hex)\n"
            "\n[]\n"
            "\"Wurzel\"=sz:\"ja\"\n"
            "\n[Leer]\n"
            "\n[Software]\n"
            "\n[Software\\Mero 1.9]\n"
            "\n[Software\\Mero 1.9\\Mero]\n"
            "\n[Software\\Mero 1.9\\Mero\\COptions]\n"
            "\"Sprache\"=dword:00000000\n"
            "\"Port\"=dword:ffffff9d\n"
            "\"Wahrung\"=sz:\"Euro\"\n"
            "@=sz:\"C:\\\\Programme \\\"Mero\\\"\"\n"
            "\"Pfad\"=expand_sz:\"%PATH%\\\\x\"\n"
            "\"Bild\"=hex:0001abff\n"
            "\"Liste\"=hex(7):6100620000\n");
}

TEST(StoreFileTest, EverythingComesBackExactly) {
  RegKey root;
  RegKey& odd = Key(root, "Sonderfälle");
  const std::string all_bytes = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
  }();
  // Type and bytes must both come back unchanged, so a writer or parser that tidies data, say by
  // adding a missing terminator or filling a three-byte DWORD up to four, fails here.
  const struct {
    const char* name;
    DWORD type;
    std::string data;
  } values[] = {
      {"Text mit \"Zeichen\" \\ und\tTab\r\n", REG_SZ, Sz("Zeile 1\nZeile 2\t\"x\"\\")},
      {"Steuerzeichen \x01\x1f\x7f", REG_SZ, Sz("\x01\x02\x7f")},
      {"Nullen", REG_SZ, Sz(std::string("a\0b", 3))},
      {"kein UTF-8 \xe4\xfc", REG_SZ, Sz("\xe4\xf6\xfc \xc3")},
      {"C1 \xc2\x85 und €", REG_EXPAND_SZ, Sz("\xc2\x85 Ä € \xf0\x9f\x98\x80")},
      {"ohne Null", REG_SZ, "abc"},
      {"leer", REG_SZ, ""},
      {"nur Null", REG_SZ, Sz("")},
      {"kurzes DWORD", REG_DWORD, "\x01\x02\x03"},
      {"alle Bytes", REG_BINARY, all_bytes},
      {"leeres Binär", REG_BINARY, ""},
      {"QWORD", REG_QWORD, std::string("\x01\0\0\0\0\0\0\x80", 8)},
      {"größte Typnummer", 0xFFFFFFFFu, "x"},
      {"@", REG_NONE, ""},
  };
  for (const auto& v : values) Set(odd, v.name, v.type, v.data);
  // The empty name is written as @, so this value and the one really named "@" above must stay two
  // values.
  Set(odd, "", REG_DWORD, std::string("\x2a\0\0\0", 4));
  // Key names that cannot stand plainly between brackets.
  Key(Key(root, "\"zitiert\""), "Unter]Schlüssel");
  Key(root, "Tab\there");
  Key(root, "kaputt \xff");
  Key(Key(root, "[eckig]"), ";kein Kommentar");

  const std::string text = FormatStore(root);
  RegKey back;
  StoreParseError error;
  ASSERT_TRUE(ParseStore(text, &back, &error)) << error.line << ": " << error.reason << "\n"
                                               << text;
  EXPECT_TRUE(back == root) << text;

  // The file is valid UTF-8 text with no control characters but line ends.
  for (size_t i = 0; i < text.size();) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would fail
    // the tests below. A sequence length of 0 marks invalid UTF-8 and also would stop the loop
    // from advancing.
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      const size_t n = Utf8SequenceLength(text, i);
      ASSERT_GT(n, 0u) << "at " << i;
      i += n;
    } else {
      ASSERT_TRUE(b >= 0x20 || b == '\n') << "control byte " << int(b) << " at " << i;
      ASSERT_NE(b, 0x7F);
      ++i;
    }
  }
}

TEST(StoreFileTest, AcceptsWhatAHandEditLeaves) {
  const char* text =
      "MERO-REGISTRY 1\r\n"
      "; Kommentar\r\n"
      "   \r\n"
      "[software\\Mero]\r\n"
      "\"a\"=dword:2A\r\n"
      "[SOFTWARE]\r\n"
      "\"b\"=hex:ABcd\r\n"
      "[Software\\mero\\]\r\n"  // one trailing separator
      "\"c\"=hex(3):\r\n"
      "\"d\"=sz:\"ohne Zeilenende\"";
  RegKey root;
  StoreParseError error;
  ASSERT_TRUE(ParseStore(text, &root, &error)) << error.line << ": " << error.reason;
  // The three headers differ in case but fold to one top-level key, which [software\Mero] creates
  // on the way to its child. The third header reopens that child, so it ends up with a from the
  // first section and c and d from the last.
  ASSERT_EQ(root.subkeys.size(), 1u);
  const RegKey& software = root.subkeys[0];
  EXPECT_EQ(software.name, "software");  // the first spelling stays
  ASSERT_EQ(software.values.size(), 1u);
  EXPECT_EQ(software.values[0].data, "\xab\xcd");
  const RegKey* mero = software.FindSubKey(FoldName("MERO"));
  ASSERT_NE(mero, nullptr);
  ASSERT_EQ(mero->values.size(), 3u);
  // Two digits are enough for a dword: 2A is widened to 32 bits and stored lowest byte first.
  EXPECT_EQ(mero->values[0].data, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(mero->values[1].type, REG_BINARY);
  EXPECT_EQ(mero->values[1].data, "");
  EXPECT_EQ(mero->values[2].data, Sz("ohne Zeilenende"));
}

TEST(StoreFileTest, RefusesDamagedFilesWhole) {
  const std::string head = "MERO-REGISTRY 1\n[Software]\n\"gut\"=dword:00000001\n";
  const struct {
    std::string text;
    size_t line;
  } cases[] = {
      {"", 1},
      {"MERO-REGISTRY 2\n", 1},
      {"MERO-REGISTRY\n[a]\n", 1},
      {"MERO-REGISTRY 1x\n", 1},
      {"REGEDIT4\n", 1},
      {"MERO-REGISTRY 1\n\"vor\"=dword:1\n", 2},
      {head + "\"x\"=sz:\"a\\qb\"\n", 4},      // unknown escape
      {head + "\"x\"=sz:\"a\\x4\"\n", 4},      // short \x escape
      {head + "\"x\"=sz:\"a\\xzz\"\n", 4},     // bad \x digits
      {head + "\"x\"=sz:\"offen\n", 4},        // no closing quote
      {head + "\"x\"=sz:\"tab\there\"\n", 4},  // raw control character
      {head + "\"x\"=sz:\"\xe4\"\n", 4},       // raw byte that is not UTF-8
      {head + "\"x\"=hex:abc\n", 4},           // odd number of digits
      {head + "\"x\"=hex:zz\n", 4},            // not hex
      {head + "\"x\"=hex:ab cd\n", 4},         // no blanks between bytes
      {head + "\"x\"=dword:123456789\n", 4},   // more than 32 bits
      {head + "\"x\"=dword:\n", 4},
      {head + "\"x\"=dword:-1\n", 4},
      {head + "\"x\"=qword:1\n", 4},  // unknown type word
      {head + "\"x\"=hex(x):00\n", 4},
      {head + "\"x\"=hex(3)00\n", 4},
      {head + "\"x\"=sz:\"a\" \n", 4},  // something after the value
      {head + "\"x\"\n", 4},
      {head + "\"\"=sz:\"a\"\n", 4},           // empty name is written @
      {head + "\"GUT\"=dword:00000002\n", 4},  // same value twice
      {head + "[a\\\\b]\n", 4},                // empty key name
      {head + "[\\a]\n", 4},
      {head + "[a\n", 4},
      {head + "[a\x01]\n", 4},  // control character unquoted
      {head + "[\"a\" b]\n", 4},
      {head + " \"x\"=dword:1\n", 4},  // indented
      {head + "x=dword:1\n", 4},
      {head + "[" + std::string(256, 'k') + "]\n", 4},  // name too long
  };
  for (const auto& c : cases) {
    RegKey root;
    // The tree starts with a key of its own: a refused parse must clear it along with the lines
    // already read, so that the result equals a fresh RegKey.
    Key(root, "vorher");
    StoreParseError error;
    EXPECT_FALSE(ParseStore(c.text, &root, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.reason.empty());
    EXPECT_TRUE(root == RegKey()) << "half-read tree kept for: " << c.text;
  }
}

// The corpus of the fuzz entry: root files that the program wrote in its
// test runs, and one with every form a hand edit may use. Each parses, and
// goes through the entry, which checks that it formats and parses back.
extern "C" int store_file_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(StoreFileTest, CorpusParsesAndRunsThroughTheFuzzEntry) {
  test_support::RunCorpusFiles(
      test_support::FolderCorpus("store"),
      [](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        // Parsed directly first, so that a failure names the file, line and reason; the fuzz entry
        // returns only a number.
        RegKey root;
        StoreParseError error;
        EXPECT_TRUE(
            ParseStore(std::string_view(reinterpret_cast<const char*>(data), size), &root, &error))
            << path << ":" << error.line << " " << error.reason;
        EXPECT_EQ(store_file_fuzz_FuzzOne(data, size), 0);
      });
}

}  // namespace
