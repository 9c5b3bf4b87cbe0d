/*
 * Checks the text formatting and the ordering of file list entries on entries built in memory,
 * without a folder, a model or a view. File and Folder build the entries, SortEntries or
 * CompareEntries orders them, and Order reduces the result to names that can be compared with an
 * expected list. Times are made from local calendar dates, so the expectations do not depend on
 * the machine's time zone.
 */
#include "rasterctl/standalone/file_list_model.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace file_list_model_test {

// Size and time are set directly, while SizeText and DateText stay empty; the comparisons use only
// the numbers.
TFileEntry File(const char* caption, int64_t size, int year, int month = 1, int day = 1) {
  TFileEntry e;
  e.Name = caption;
  e.Caption = QString::fromUtf8(caption);
  e.Size = size;
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  // A negative value lets mktime find out whether summer time applies, so that noon stays noon on
  // dates in either half of the year.
  t.tm_isdst = -1;
  e.MTime = int64_t{mktime(&t)} * 1000000000;
  e.HasTime = true;
  e.TypeText = TypeOfName(e.Caption);
  return e;
}

// Size 0 and no time, as ReadFolderEntries leaves its folders.
TFileEntry Folder(const char* caption) {
  TFileEntry e;
  e.Name = caption;
  e.Caption = QString::fromUtf8(caption);
  e.Folder = true;
  e.TypeText = QStringLiteral("Dateiordner");
  return e;
}

// Reads the name as given and not the caption, so results stay recognisable after a caption is
// normalised.
std::vector<std::string> Order(const std::vector<TFileEntry>& entries) {
  std::vector<std::string> names;
  for (const TFileEntry& e : entries) names.push_back(e.Name);
  return names;
}

TEST(FileListModelTest, SizesInKilobytes) {
  // The pairs sit on both sides of a step: 1023 / 1024 is 0 and gives 1, while 1024 / 1024 is 1
  // and gives 2. The last case is 5368709120 bytes, 5242880 + 1 kilobytes; it needs the 64-bit
  // literal, as the shift would overflow an int.
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "1 KB"},           {1023, "1 KB"},        {1024, "2 KB"},
               {1048575, "1.024 KB"}, {1048576, "1.025 KB"}, {int64_t{5} << 30, "5.242.881 KB"}};
  for (const auto& c : cases) EXPECT_EQ(SizeInKilobytes(c.bytes).toStdString(), c.text);
}

TEST(FileListModelTest, NamesAndTypes) {
  const struct {
    const char* name;
    const char* caption;
    const char* type;
  } cases[] = {{"SCAN0001.TIF", "Scan0001.tif", "TIFF"},
               {"plan.PNG", "plan.PNG", "PING"},
               {"notes.txt", "notes.txt", "TXT"},
               {"WINDOWS", "Windows", ""},
               {"Brief.JPG", "Brief.JPG", "JPEG"},
               {"ÄRGER.PCX", "Ärger.pcx", "PCX"},
               {"1234", "1234", ""},
               {"a.tar.gz", "a.tar.gz", "GZ"}};
  for (const auto& c : cases) {
    // The type is taken from the normalised caption, the same order of steps as in
    // ReadFolderEntries.
    const QString caption = NormaliseNameCase(QString::fromUtf8(c.name));
    EXPECT_EQ(caption.toStdString(), c.caption);
    EXPECT_EQ(TypeOfName(caption).toStdString(), c.type) << c.name;
  }
}

TEST(FileListModelTest, DatesAreDayMonthTwoDigitYear) {
  const TFileEntry e = File("x.tif", 1, 2026, 12, 13);
  // DateText converts back through the same local zone that mktime used, so 12:00 comes out
  // everywhere.
  EXPECT_EQ(DateText(e.MTime).toStdString(), "13.12.26 12:00");
}

TEST(FileListModelTest, FilesComeBeforeFoldersInEveryOrder) {
  const std::vector<TFileEntry> entries = {Folder("b"), File("z.tif", 5, 2001), Folder("a"),
                                           File("a.tif", 9, 1999)};
  for (int column = 0; column < 4; ++column) {
    for (int direction : {1, -1}) {
      // Each round starts from a fresh copy, so no order is inherited from the round before.
      std::vector<TFileEntry> sorted = entries;
      SortEntries(sorted, column, direction);
      EXPECT_FALSE(sorted[0].Folder) << column << " " << direction;
      EXPECT_FALSE(sorted[1].Folder) << column << " " << direction;
      EXPECT_TRUE(sorted[2].Folder) << column << " " << direction;
      EXPECT_TRUE(sorted[3].Folder) << column << " " << direction;
      // A comparison is a real three-way one.
      for (const TFileEntry& a : entries)
        for (const TFileEntry& b : entries)
          EXPECT_EQ(CompareEntries(a, b, column, direction),
                    -CompareEntries(b, a, column, direction));
    }
  }
}

TEST(FileListModelTest, EqualKeysStayInTheirOrderAndSizesCountAsNumbers) {
  std::vector<TFileEntry> entries = {File("c.tif", 10, 2000), File("a.tif", 10, 2000),
                                     File("b.tif", 9, 2000), File("d.tif", 100, 2000)};
  EXPECT_EQ(CompareEntries(entries[0], entries[1], kColumnSize, 1), 0);
  EXPECT_EQ(CompareEntries(entries[0], entries[1], kColumnSize, -1), 0);
  SortEntries(entries, kColumnSize, 1);
  // As text "100" would come before "9"; as numbers the order is 9, 10, 10, 100. The two files of
  // size 10 keep c before a.
  EXPECT_EQ(Order(entries), (std::vector<std::string>{"b.tif", "c.tif", "a.tif", "d.tif"}));
  SortEntries(entries, kColumnSize, -1);
  // This sort starts from the previous result. c still comes before a, which simply reversing the
  // ascending list would not give.
  EXPECT_EQ(Order(entries), (std::vector<std::string>{"d.tif", "c.tif", "a.tif", "b.tif"}));
}

TEST(FileListModelTest, DatesCompareByTheirFullTimeAcross2000) {
  // Compared as shown text, "31.12.99" would come after "01.01.00"; the nanosecond values put 1999
  // first. The names are only labels: the time of "1970.tif" lies in 1971.
  std::vector<TFileEntry> entries = {File("1999.tif", 1, 1999, 12, 31), File("2026.tif", 1, 2026),
                                     File("2000.tif", 1, 2000, 1, 1), File("1970.tif", 1, 1971)};
  // The newest first, as the date column starts.
  SortEntries(entries, kColumnDate, -1);
  EXPECT_EQ(Order(entries),
            (std::vector<std::string>{"2026.tif", "2000.tif", "1999.tif", "1970.tif"}));
  SortEntries(entries, kColumnDate, 1);
  EXPECT_EQ(Order(entries),
            (std::vector<std::string>{"1970.tif", "1999.tif", "2000.tif", "2026.tif"}));
}

TEST(FileListModelTest, NamesCompareWithoutRegardToCase) {
  std::vector<TFileEntry> entries = {File("beta.tif", 1, 2000), File("Alpha.tif", 1, 2000),
                                     File("ALPHA2.TIF", 1, 2000), File("gamma.tif", 1, 2000)};
  // "ALPHA2.TIF" becomes "Alpha2.tif". It sorts after "Alpha.tif" because the dot comes before the
  // digit 2 in character order.
  for (TFileEntry& e : entries) e.Caption = NormaliseNameCase(e.Caption);
  SortEntries(entries, kColumnName, 1);
  EXPECT_EQ(Order(entries),
            (std::vector<std::string>{"Alpha.tif", "ALPHA2.TIF", "beta.tif", "gamma.tif"}));
}

}  // namespace file_list_model_test
