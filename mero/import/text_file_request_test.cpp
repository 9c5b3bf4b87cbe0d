#include "mero/import/text_file_request.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include "mero/framework/tree_entry.h"
#include "platform/ui/application.h"

namespace {

// A definition stand-in that answers with its file and separator.
class CFileHolder : public CTreeEntry {
 public:
  CFileHolder(QString file, QChar separator) : file_(std::move(file)), separator_(separator) {}
  BOOL HandleRequestUp(CTreeUpRequest* request) override { return DispatchRequestUp(request); }

 protected:
  // Fills in only a CTextFileRequest. Any other request is left untouched but gets the same TRUE
  // result and the same bContinue.
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override {
    bContinue = TRUE;
    if (auto* text = RequestAs<CTextFileRequest>(request)) {
      text->SetFileName(file_);
      text->SetSeparator(separator_);
    }
    return TRUE;
  }

 private:
  QString file_;
  QChar separator_;
};

class TextFileRequestTest : public ::testing::Test {
 protected:
  // All calls write to the same path, so Truncate is needed to drop the previous case's bytes. The
  // file closes when it goes out of scope, which puts the bytes on disk before the caller reads
  // the path.
  QString Write(const QByteArray& bytes) {
    const QString path = dir_.filePath(QStringLiteral("daten.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(TextFileRequestTest, HeaderLinesGiveTheirColumnNames) {
  // The literals with "\xdf" or "\x9F" are split before the "e" because a hex escape takes in
  // every hex digit that follows it, and "e" is one.
  const struct {
    const char* what;
    QByteArray bytes;
    QChar separator;
    QStringList names;
  } cases[] = {
      {"quoted separator in the middle",
       "Nr;\"Name; Vorname\";Ort\r\n1;2;3\r\n",
       QChar(';'),
       {"Nr", "Name; Vorname", "Ort"}},
      {"blanks around separators stay", " Nr ;\tOrt \n", QChar(';'), {" Nr ", "\tOrt "}},
      {"tab", "A\tB\tC\rnext", QChar('\t'), {"A", "B", "C"}},
      {"no separator: the whole line is one name", "Nr;Ort;Name", QChar(0), {"Nr;Ort;Name"}},
      {"no separator: a quoted line loses its quotes", "\"Nr;Ort\"", QChar(0), {"Nr;Ort"}},
      {"Windows-1252 umlauts",
       "Stra\xdf"
       "e,Gr\xf6\xdf"
       "e",
       QChar(','),
       {QStringLiteral("Straße"), QStringLiteral("Größe")}},
      // The row the import run skips as its header: empty lines are none.
      {"empty lines before the header", "\r\n\n1;2\r\n3;4", QChar(';'), {"1", "2"}},
      {"empty file", "", QChar(';'), {}},
      // UTF-8 with its byte order mark, as the run reads the rows.
      {"UTF-8 after a byte order mark",
       "\xEF\xBB\xBFName;Gr\xC3\xB6\xC3\x9F"
       "e\r\nA;1\r\n",
       QChar(';'),
       {QStringLiteral("Name"), QStringLiteral("Größe")}},
      // The run's quoting: a doubled quote is one, a quoted line break
      // belongs to its name.
      {"doubled quote", "\"A\"\"B\";C\n", QChar(';'), {"A\"B", "C"}},
      {"line break inside quotes",
       "\"Gesamt\r\nSumme\";Ort\r\n1;2",
       QChar(';'),
       {"Gesamt\r\nSumme", "Ort"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadColumnNames(Write(c.bytes), c.separator), c.names);
  }
}

// The header is about 20,900 bytes: 12,000 for the word "Spalte", 6,890 for the digits of 0 to
// 1999 and 1,999 separators, plus the end.
TEST_F(TextFileRequestTest, ALongHeaderLineIsReadAcrossBlocks) {
  QByteArray line;
  QStringList names;
  for (int i = 0; i < 2000; ++i) {
    names << QStringLiteral("Spalte%1").arg(i);
    // The last name is followed by a line end and "rest", which must not show up among the names.
    line += names.back().toLatin1() + (i + 1 < 2000 ? ";" : "\r\nrest");
  }
  ASSERT_GT(line.size(), 8192);
  EXPECT_EQ(ReadColumnNames(Write(line), QChar(';')), names);
}

TEST_F(TextFileRequestTest, NoFileOrAMissingOneGivesNoNames) {
  EXPECT_TRUE(ReadColumnNames(QString(), QChar(';')).isEmpty());
  EXPECT_TRUE(ReadColumnNames(dir_.filePath(QStringLiteral("fehlt.csv")), QChar(';')).isEmpty());
}

TEST_F(TextFileRequestTest, FillColumnNamesAsksTheDefinitionAndAppends) {
  // A QComboBox is a widget, so an application object has to exist before one is built.
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  CFileHolder definition(Write("Nr;Name\r\n"), QChar(';'));
  CTreeEntry field;
  field.SetParent(&definition);
  QComboBox combo;
  FillColumnNames(&field, &combo);
  FillColumnNames(&field, &combo);  // twice: listed twice
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  EXPECT_EQ(items, (QStringList{"Nr", "Name", "Nr", "Name"}));

  // A request nobody answers: no file, nothing added.
  CTreeEntry lonely;
  QComboBox empty;
  FillColumnNames(&lonely, &empty);
  EXPECT_EQ(empty.count(), 0);
}

}  // namespace
