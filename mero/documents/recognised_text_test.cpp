#include "mero/documents/recognised_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "mero/services/recognised_text_encoding.h"
#include "platform/win/codepage.h"
#include "platform/win/common_test_support.h"

namespace {

class RecognisedText : public ::testing::Test {
 protected:
  QString Make(const std::string& name) {
    const std::filesystem::path path(folder_.File(name));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "text";
    return Q(name);
  }
  QString Q(const std::string& name) const { return QString::fromStdString(folder_.File(name)); }

  test_support::CTempFolder folder_{"mero-documents"};
};

// Which text file each image finds beside it: only the final extension is
// replaced, the folder keeps its case, and the text is found whatever the
// case of its name.
TEST_F(RecognisedText, FindsTheSiblingWhateverItsCase) {
  struct Case {
    const char* image;
    const char* text;  // the file on disk
  };
  const Case cases[] = {
      {"a/Bild0001.tif", "a/Bild0001.TXT"},
      {"b/Bild0001.TIF", "b/Bild0001.txt"},
      {"c/Bild0001.tif", "c/BILD0001.TXT"},
      {"d/scan.Jpg", "d/scan.Txt"},
      {"Archiv.TIF/e/Seite.gif", "Archiv.TIF/e/Seite.txt"},
      {"f/alt.tif.jpg", "f/alt.tif.txt"},
      {"g/ohne", "g/ohne.txt"},
  };
  for (const Case& c : cases) {
    const QString text = Make(c.text);
    EXPECT_EQ(RecognisedTextFile(Q(c.image)), text) << c.image;
  }
}

TEST_F(RecognisedText, EmptyWhenThereIsNone) {
  Make("a/Bild0001.tif");
  Make("a/Bild0002.TXT");
  // A folder of the text's name is no text file.
  std::filesystem::create_directories(folder_.File("a/Bild0003.txt"));
  EXPECT_TRUE(RecognisedTextFile(Q("a/Bild0001.tif")).isEmpty());
  EXPECT_TRUE(RecognisedTextFile(Q("a/Bild0003.tif")).isEmpty());
  EXPECT_TRUE(RecognisedTextFile(Q("missing/Bild0001.tif")).isEmpty());
  EXPECT_TRUE(RecognisedTextFile(QString()).isEmpty());
}

// The text searched beside an image is the file RecognisedTextFile finds;
// a folder or a pipe of that name holds nothing (and is not waited on).
TEST_F(RecognisedText, SearchedTextBesideTheImageIsTheSibling) {
  const struct {
    const char* image;
    const char* text;  // the file on disk, holding "text"; null for none
  } cases[] = {
      {"a/Bild0001.tif", "a/Bild0001.TXT"}, {"b/Bild0001.TIF", "b/Bild0001.txt"},
      {"c/Bild0001.tif", "c/BILD0001.TXT"}, {"g/ohne", "g/ohne.txt"},
      {"h/Bild0001.tif", nullptr},          {"missing/Bild0001.tif", nullptr},
  };
  for (const auto& c : cases) {
    if (c.text) Make(c.text);
    CSearchedText text = CSearchedText::BesideImage(Q(c.image));
    EXPECT_EQ(text.Contains(QStringLiteral("TEXT")), c.text != nullptr) << c.image;
    EXPECT_TRUE(text.WasRead());
  }
  std::filesystem::create_directories(folder_.File("i/Bild0001.txt"));
  EXPECT_FALSE(CSearchedText::BesideImage(Q("i/Bild0001.tif")).Contains(QString()));
  ASSERT_EQ(::mkfifo(folder_.File("i/Bild0002.txt").c_str(), 0600), 0);
  EXPECT_FALSE(CSearchedText::BesideImage(Q("i/Bild0002.tif")).Contains(QString()));
  EXPECT_FALSE(CSearchedText::BesideImage(QString()).Contains(QString()));
}

TEST(RecognisedTextTarget, FollowsTheCaseOfTheImageExtension) {
  EXPECT_EQ(RecognisedTextTarget(QStringLiteral("/d/Ab.TIF/x.TIF")),
            QStringLiteral("/d/Ab.TIF/x.TXT"));
  EXPECT_EQ(RecognisedTextTarget(QStringLiteral("/d/x.tif")), QStringLiteral("/d/x.txt"));
  EXPECT_EQ(RecognisedTextTarget(QStringLiteral("/d/x.Tif")), QStringLiteral("/d/x.txt"));
  EXPECT_EQ(RecognisedTextTarget(QStringLiteral("/d/x")), QStringLiteral("/d/x.txt"));
  EXPECT_TRUE(RecognisedTextTarget(QString()).isEmpty());
}

}  // namespace

namespace {

// The search in a text file gives what upper-casing the whole text would:
// Windows-1252 letters of either case, "ß" against "SS", line breaks.
TEST_F(RecognisedText, TextFileContainsIgnoresCase) {
  const QString path = Make("t/Seite.txt");
  std::ofstream(folder_.File("t/Seite.txt"), std::ios::binary)
      << "Rechnung an M\xfcller\r\nStra\xdf"
         "e 5, \x9a"
         "koda";
  struct Case {
    const char* text;  // upper-cased as the senders do
    bool found;
  };
  const Case cases[] = {
      {"RECHNUNG", true},     {"MÜLLER", true},  {"STRASSE 5", true},
      {"ŠKODA", true},        {"MULLER", false}, {"RECHNUNG AN M", true},
      {"MÜLLER\nSTRA", true}, {"", true},        {"FEHLT", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextFileContains(path, QString::fromUtf8(c.text)), c.found) << c.text;
  // Without "ß" in the text the bytes are compared directly.
  std::ofstream(folder_.File("t/Seite.txt"), std::ios::binary) << "gr\xfc\xdf"
                                                                  "e";
  EXPECT_TRUE(TextFileContains(path, QStringLiteral("GRÜSSE")));
  std::ofstream(folder_.File("t/Seite.txt"), std::ios::binary) << "gr\xfc\xe9";
  EXPECT_TRUE(TextFileContains(path, QStringLiteral("GRÜÉ")));
  // "µ" has a capital outside the code page.
  std::ofstream(folder_.File("t/Seite.txt"), std::ios::binary) << "5 \xb5m";
  EXPECT_TRUE(TextFileContains(path, QStringLiteral("5 µM").toUpper()));
  EXPECT_FALSE(TextFileContains(path, QStringLiteral("5 M")));
  EXPECT_FALSE(TextFileContains(Q("t/fehlt.txt"), QString()));
  EXPECT_FALSE(TextFileContains(QString(), QStringLiteral("A")));
}

// A text that the tesseract command wrote (UTF-8, with or without a byte
// order mark) is searched as UTF-8, one that Mero's program wrote as
// Windows-1252; UTF-8 with a letter the code page lacks takes Qt's upper
// case.
TEST_F(RecognisedText, UmlautsAreFoundInUtf8AndWindowsTexts) {
  const QString path = Make("u/Seite.txt");
  const char* const utf8 =
      "Gr\xc3\xbc\xc3\x9f"
      "e an M\xc3\xbcller, 12 \xe2\x82\xac";
  const char* const marked =
      "\xef\xbb\xbf"
      "Stra\xc3\x9f"
      "e in K\xc3\xb6ln";
  const char* const windows =
      "Gr\xfc\xdf"
      "e an M\xfcller, 12 \x80";
  const char* const outside = "Sz\xc5\x91ll\xc5\x91s M\xc3\xbcller";  // "ő" has no byte
  const char* const mixed = "M\xc3\xbcller \xfc";  // not UTF-8: Windows-1252 throughout
  const struct {
    const char* bytes;
    const char* text;
    bool found;
  } cases[] = {
      {utf8, "MÜLLER", true},   {utf8, "GRÜSSE", true},
      {utf8, "12 €", true},     {marked, "KÖLN", true},
      {marked, "ï»¿", false},   {windows, "MÜLLER", true},
      {windows, "12 €", true},  {outside, "SZŐLLŐS MÜLLER", true},
      {mixed, "MÃ¼LLER", true},
  };
  for (const auto& c : cases) {
    std::ofstream(folder_.File("u/Seite.txt"), std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(TextFileContains(path, QString::fromUtf8(c.text).toUpper()), c.found)
        << c.bytes << " / " << c.text;
  }
}

}  // namespace

namespace {

// The file an indexing rule searches: a page image's text beside it, any
// other document's own file.
TEST_F(RecognisedText, IndexingSearchesThePageTextOrTheFileItself) {
  Make("a/Seite.TXT");
  const QString gif = Make("a/Seite.GIF");
  const QString pdf = Make("b/Brief.pdf");
  Make("c/Bild.tif");
  std::ofstream(folder_.File("a/Seite.GIF"), std::ios::binary) << "GIF89a";
  EXPECT_TRUE(CSearchedText::ForDocument(gif).Contains(QStringLiteral("TEXT")));
  EXPECT_FALSE(CSearchedText::ForDocument(gif).Contains(QStringLiteral("GIF89A")));
  EXPECT_TRUE(CSearchedText::ForDocument(pdf).Contains(QStringLiteral("TEXT")));
  EXPECT_FALSE(CSearchedText::ForDocument(Q("c/Bild.tif")).Contains(QString()))
      << "no text beside the page";
  EXPECT_FALSE(CSearchedText::ForDocument(Q("b/Fehlt.pdf")).Contains(QString()));
  EXPECT_FALSE(CSearchedText::ForDocument(QString()).Contains(QString()));
  // Every kind of page the recognition reads has its text beside it.
  Make("d/Scan.TXT");
  for (const char* page : {"d/Scan.png", "d/Scan.JPEG", "d/Scan.tiff", "d/Scan.bmp"}) {
    const QString file = Make(page);
    std::ofstream(folder_.File(page), std::ios::binary) << "\x89PNG";
    EXPECT_TRUE(CSearchedText::ForDocument(file).Contains(QStringLiteral("TEXT"))) << page;
    EXPECT_FALSE(CSearchedText::ForDocument(file).Contains(QStringLiteral("PNG"))) << page;
  }
}

// What a searched text holds for the terms asked one after the other.
TEST_F(RecognisedText, SearchedTextIsReadOnceAndSkipsBinaryFiles) {
  struct Case {
    std::string bytes;
    const char* term;  // upper-cased, as the rules ask
    bool found;
  };
  const std::string big(static_cast<size_t>(CSearchedText::kBinaryProbe) + 10, 'x');
  const Case cases[] = {
      {"Rechnung Nr. 5", "RECHNUNG NR. 5", true},
      {"Rechnung", "RECHNUNGEN", false},
      {std::string("\x01\0 RECHNUNG", 11), "RECHNUNG", false},  // binary: holds nothing
      {big + std::string("\0RECHNUNG", 9), "RECHNUNG", false},  // a late zero ends the text
      {big + std::string("RECHNUNG\0", 9), "RECHNUNG", true},
      {"Stra\xdf"
       "e",
       "STRASSE", true},                           // "ß" as "SS"
      {"Firma M\xfcller", "M\xc3\x9cLLER", true},  // "ü" to "Ü"
      {"\xb5m und Rechnung", "RECHNUNG", true},    // a byte without a one-byte upper case
      {"", "", true},
  };
  std::filesystem::create_directories(folder_.File("t"));
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    const std::string name = "t/" + std::to_string(i++) + ".txt";
    std::ofstream(folder_.File(name), std::ios::binary) << c.bytes;
    CSearchedText text(Q(name));
    EXPECT_FALSE(text.WasRead());
    EXPECT_EQ(text.Contains(QString::fromUtf8(c.term)), c.found);
    EXPECT_TRUE(text.WasRead());
    // Once read, the file is not needed any more.
    std::filesystem::remove(folder_.File(name));
    EXPECT_EQ(text.Contains(QString::fromUtf8(c.term)), c.found);
    // The one pass for several texts answers the same.
    const std::vector<bool> each = text.ContainsEach(
        {QStringLiteral("X"), QString::fromUtf8(c.term), QStringLiteral("NR. 5")});
    EXPECT_EQ(each[1], c.found);
    EXPECT_EQ(each[0], text.Contains(QStringLiteral("X")));
    EXPECT_EQ(each[2], text.Contains(QStringLiteral("NR. 5")));
  }
  CSearchedText missing(Q("t/fehlt.txt"));
  EXPECT_FALSE(missing.Contains(QString()));
  CSearchedText none{QString()};
  EXPECT_FALSE(none.Contains(QStringLiteral("A")));
}

// Only the first kMaxBytes of a text are searched.
TEST_F(RecognisedText, SearchedTextStopsAtItsCap) {
  const std::string name = "cap.txt";
  {
    std::ofstream out(folder_.File(name), std::ios::binary);
    const std::string block(1 << 20, 'a');
    for (long long written = 0; written < CSearchedText::kMaxBytes; written += block.size())
      out << block;
    out << "RECHNUNG";
  }
  CSearchedText text(Q(name));
  EXPECT_TRUE(text.Contains(QStringLiteral("AAAA")));
  EXPECT_FALSE(text.Contains(QStringLiteral("RECHNUNG")));
}

}  // namespace

namespace {

// The one pass for several texts finds what upper-casing the whole text
// finds, for texts over a small alphabet where the search texts overlap
// and share their starts and ends: "ß" (as "SS", also across a search
// text's edge), "µ" (a capital outside the code page), umlauts of either
// case, line breaks and texts at the very start and end.
TEST_F(RecognisedText, TheOnePassFindsWhatTheWholeUpperCaseFinds) {
  const char alphabet[] = {'a', 's', 'S', '\xdf', '\xfc', '\xdc', 'e', '\xb5', ' ', '\r', '\n'};
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  const auto upperOf = [](const std::string& bytes) {
    QString text;
    for (const char ch : bytes) text += QChar(Cp1252ToUnicode(static_cast<unsigned char>(ch)));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.toUpper();
  };
  std::filesystem::create_directories(folder_.File("p"));
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    const std::uint32_t length = next(40);
    for (std::uint32_t i = 0; i < length; ++i) bytes += alphabet[next(sizeof alphabet)];
    // Read as Windows-1252 as the reference reads it: bytes that happen to
    // be UTF-8 get a byte that UTF-8 never has.
    if (IsUtf8Text(bytes)) bytes += '\xfc';
    const QString whole = upperOf(bytes);
    // Search texts: pieces of the text's upper case (so that many are
    // found), of another text's, and whole ones.
    QStringList terms;
    for (int t = 0; t < 12; ++t) {
      const QString from = t % 3 == 2 ? upperOf(std::string("sa\xdf"
                                                            "e\xfcS"))
                                      : whole;
      if (from.isEmpty()) continue;
      const qsizetype start = qsizetype(next(std::uint32_t(from.size())));
      const qsizetype size =
          1 + qsizetype(next(std::uint32_t(std::min<qsizetype>(from.size() - start, 7))));
      terms << from.mid(start, size);
    }
    terms << whole;
    const std::string name = "p/" + std::to_string(round) + ".txt";
    std::ofstream(folder_.File(name), std::ios::binary) << bytes;
    CSearchedText text(Q(name));
    const std::vector<bool> each = text.ContainsEach(terms);
    ASSERT_EQ(each.size(), size_t(terms.size()));
    for (qsizetype k = 0; k < terms.size(); ++k) {
      EXPECT_EQ(each[size_t(k)], whole.contains(terms[k])) << terms[k].toStdString();
      CSearchedText alone(Q(name));
      EXPECT_EQ(alone.Contains(terms[k]), whole.contains(terms[k])) << terms[k].toStdString();
    }
  }
}

}  // namespace
