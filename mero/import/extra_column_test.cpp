/*
 * Exercises the extra column from its smallest part outwards: the text for one row, access by
 * field name and the rendered forms, XML and archive records, and finally drop and paste inside a
 * test document. The first three tests use entries standing alone; the last needs a document and
 * an import field, because a dropped column is put into the field's list and not into the column
 * it was dropped on.
 */
#include "mero/import/extra_column.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

#include "mero/framework/data_note.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/import/import_test_support.h"
#include "mero/import/search_text_rule.h"

namespace {

TEST(ExtraColumn, ThePrefixDirectlyFollowedByTheColumnsText) {
  // Each case names a column, a prefix and the text expected from the same row, so the limits of
  // the column number can be seen side by side.
  const struct {
    int column;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {2, "Tel. ", "Tel. 0815"}, {3, "", " a b "},  // nothing trimmed
      {3, "Fax:", "Fax: a b "},  {4, "", ""},       // empty prefix, empty field: adds nothing
      {4, "Tel. ", "Tel. "},                        // an empty field still gives the prefix
      {0, "Tel. ", ""},                             // no column: nothing, whatever the prefix
      {-1, "Tel. ", ""},         {5, "Tel. ", ""},  // a column the row does not have adds nothing
      {1000000, "Tel. ", ""},
  };
  // Four fields, the last one empty: column 4 exists and yields the bare prefix, while column 5 is
  // the first one past the end.
  const QStringList row{QStringLiteral("Meier"), QStringLiteral("0815"), QStringLiteral(" a b "),
                        QString()};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    CZusatzspalte extra;
    extra.SetSpalte(c.column);
    extra.SetPrefix(QString::fromUtf8(c.prefix));
    EXPECT_EQ(extra.Evaluate(row), QString::fromUtf8(c.expected)) << c.prefix;
  }
  CZusatzspalte extra;
  extra.SetSpalte(1);
  // With no fields at all even column 1 is out of range.
  EXPECT_EQ(extra.Evaluate({}), QString());
}

TEST(ExtraColumn, FieldsByNameTextFormsAndItsFixedLabel) {
  CZusatzspalte extra;
  EXPECT_EQ(extra.GetDisplayName(), QStringLiteral("Zusatzspalte"));
  EXPECT_EQ(extra.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  // The number is taken from the front of the text: the leading blank is skipped and the "x"
  // ignored, so -7 is stored. A negative column is kept as it is; it is Evaluate that treats it as
  // no column.
  EXPECT_TRUE(extra.SetFieldValue(QStringLiteral("Spalte in Textdatei"), QStringLiteral(" -7x")));
  EXPECT_TRUE(extra.SetFieldValue(QStringLiteral("Prefix"), QStringLiteral("Tel. ")));
  EXPECT_TRUE(
      extra.SetFieldValue(QStringLiteral("Spaltenname in Textdatei"), QStringLiteral("Telefon")));
  // The "Key" form of a field can be read, as shown below, but not set. "Bezeichnung" is no field
  // of this class and is refused as well.
  EXPECT_FALSE(extra.SetFieldValue(QStringLiteral("Key Prefix"), QStringLiteral("x")));
  EXPECT_FALSE(extra.SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("x")));
  EXPECT_EQ(extra.GetSpalte(), -7);
  EXPECT_EQ(extra.GetFieldValue(QStringLiteral("Spalte in Textdatei")), QStringLiteral("-7"));
  EXPECT_EQ(extra.GetFieldValue(QStringLiteral("Key Prefix")), QStringLiteral("Tel. "));
  EXPECT_EQ(extra.GetFieldValue(QStringLiteral("Key Spaltenname in Textdatei")),
            QStringLiteral("Telefon"));
  // The column number was declared without kFieldKey, so its key form answers an empty string
  // although the field holds -7.
  EXPECT_EQ(extra.GetFieldValue(QStringLiteral("Key Spalte in Textdatei")), QString());
  EXPECT_EQ(extra.GetDisplayName(), QStringLiteral("Zusatzspalte")) << "whatever it holds";
  // A field name in square brackets is replaced by the field's value, and the column number takes
  // part here even though it is not rendered.
  QString text = QStringLiteral("[Prefix]|[Spalte in Textdatei]|[Spaltenname in Textdatei]");
  extra.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Tel. |-7|Telefon"));

  // The column number is missing because its field lacks kFieldRendered; the blank that ends the
  // prefix is kept before the line end.
  EXPECT_EQ(extra.GetPlainText(),
            QStringLiteral("Spaltenname in Textdatei:\tTelefon\r\nPrefix:\tTel. \r\n"));
  // The RTF form puts the class label in bold as a heading, followed by the same two fields as the
  // plain text.
  const QString rtf = extra.GetRtfText();
  EXPECT_TRUE(
      rtf.contains(QStringLiteral("\\b\\f0\\fs28 Zusatzspalte\\b0\\fs20\\par "
                                  "{\\b Spaltenname in Textdatei}:\\tab Telefon\\par "
                                  "{\\b Prefix}:\\tab Tel. \\par \\par}")))
      << rtf.toStdString();
}

TEST(ExtraColumn, XmlAndStoredRecord) {
  CZusatzspalte extra;
  TiXmlDocument xml;
  // An untouched entry writes its type and nothing else, as fields at their default are left out.
  ASSERT_TRUE(extra.WriteXml(&xml, QStringLiteral("Zusatzspalte")));
  const TiXmlElement* element = xml.FirstChildElement("Zusatzspalte");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Zusatzspalte");
  EXPECT_EQ(element->FirstAttribute()->Next(), nullptr) << "defaults: only TypeOf";
  EXPECT_EQ(element->FirstChildElement(), nullptr);

  auto* note = new CDataNote;
  note->SetId(9);
  extra.SetDataNote(note);
  extra.SetSpalte(3);
  extra.SetPrefix(QStringLiteral("<Tel> & "));
  TiXmlDocument changed;
  extra.WriteXml(&changed, QStringLiteral("Zusatzspalte"));
  const TiXmlElement* e = changed.FirstChildElement("Zusatzspalte");
  EXPECT_STREQ(e->Attribute("iID"), "9");
  // The number is written as an attribute and the prefix as a child element; the column name is
  // still empty and is therefore absent.
  EXPECT_STREQ(e->Attribute("Spalte_in_Textdatei"), "3");
  EXPECT_NE(e->FirstChildElement("Prefix"), nullptr);
  EXPECT_EQ(e->FirstChildElement("Spaltenname_in_Textdatei"), nullptr);
  CZusatzspalte read;
  ASSERT_TRUE(read.ReadXml(e));
  // The angle brackets, the ampersand and the trailing blank come back unchanged.
  EXPECT_EQ(read.GetPrefix(), QStringLiteral("<Tel> & "));
  EXPECT_EQ(read.GetSpalte(), 3);
  EXPECT_EQ(read.GetDataNote()->GetId(), 9);
  // Reading into an entry that already holds values must not leave old ones behind: what the
  // element lacks goes back to its default, here an empty prefix and column 0.
  ASSERT_TRUE(read.ReadXml(element));
  EXPECT_EQ(read.GetPrefix(), QString());
  EXPECT_EQ(read.GetSpalte(), 0);
  EXPECT_FALSE(read.ReadXml(nullptr));

  extra.SetSpaltenname(QStringLiteral("Telefon"));
  const QByteArray bytes = StoreImportEntry(extra);
  std::unique_ptr<CZusatzspalte> loaded = LoadImportEntry<CZusatzspalte>(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetSpaltenname(), QStringLiteral("Telefon"));
  EXPECT_EQ(loaded->GetSpalte(), 3);
  EXPECT_EQ(loaded->GetPrefix(), QStringLiteral("<Tel> & "));
  EXPECT_EQ(loaded->GetDataNote()->GetId(), 9);
  // Storing the loaded entry again has to give the same bytes, which also covers parts that the
  // single checks above do not look at.
  EXPECT_EQ(StoreImportEntry(*loaded), bytes);
  QByteArray unknown = bytes;
  // The class declares version 1 alone; with 2 in the first byte the record is refused by an
  // exception instead of being read in part.
  unknown[0] = 2;
  CZusatzspalte refused;
  CArchive ar = CArchive::ForLoading(unknown, QStringLiteral("test.qrf"));
  EXPECT_THROW(refused.Serialize(ar), CArchiveException);
  // Two bytes short, the record ends too early, and the loading helper answers an empty pointer.
  EXPECT_FALSE(LoadImportEntry<CZusatzspalte>(bytes.left(bytes.size() - 2))) << "a cut record";
}

TEST(ExtraColumn, OnlyExtraColumnsDroppedOnItGoToTheImportFieldAfterIt) {
  CImportTestDocument doc;
  CTest_Importfeld* field = doc.Field();
  auto* first = new CZusatzspalte;
  first->SetPrefix(QStringLiteral("A"));
  field->Append(first, CTest_Importfeld::kZusatzspalten);
  auto* last = new CZusatzspalte;
  last->SetPrefix(QStringLiteral("C"));
  field->Append(last, CTest_Importfeld::kZusatzspalten);
  // Fetches the list anew on each call, so it shows the order after every drop or paste.
  const auto prefixes = [field] {
    QStringList texts;
    for (qsizetype i = 0; i < field->GetList(CTest_Importfeld::kZusatzspalten)->GetSize(); ++i)
      texts << static_cast<CZusatzspalte*>(
                   field->GetList(CTest_Importfeld::kZusatzspalten)->GetAt(i))
                   ->GetPrefix();
    return texts;
  };

  CZusatzspalte dropped;
  dropped.SetPrefix(QStringLiteral("B"));
  std::unique_ptr<CEntryMimeData> data = dropped.CreateDataSource();
  ASSERT_TRUE(data);
  // This call also carries out the drop: afterwards B stands directly behind A, the column it was
  // dropped on, and ahead of C.
  ASSERT_TRUE(first->CanDrop(*data, DROPEFFECT_COPY, &doc));
  EXPECT_EQ(prefixes(),
            QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

  // Pasting does what a drop does.
  dropped.SetPrefix(QStringLiteral("D"));
  GetEntryClipboard().SetData(dropped.CreateDataSource());
  // Pasted on C, the last column, D lands at the end and the order is A, B, C, D.
  ASSERT_TRUE(last->OnCommand(ID_BEARBEITEN_EINFUEGEN, 0, &doc));
  EXPECT_EQ(prefixes().last(), QStringLiteral("D"));
  // Empties the shared clipboard so that its content does not reach later tests.
  GetEntryClipboard().SetData(nullptr);

  // A rule is not taken over an extra column.
  CSuchtext rule;
  std::unique_ptr<CEntryMimeData> ruleData = rule.CreateDataSource();
  // Refusal leaves no trace: the four columns stay, and no list of rules is created in the field.
  EXPECT_FALSE(first->CanDrop(*ruleData, DROPEFFECT_COPY, &doc));
  EXPECT_EQ(prefixes().size(), 4);
  EXPECT_FALSE(field->GetList(CTest_Importfeld::kRegeln));
}

}  // namespace
