/*
 * Tests the rule without its page, from the stored record up to the walk over the documents. The
 * first tests build records, texts and XML by hand and compare them exactly, which pins the
 * formats that existing data depends on. RuleApplyAll then runs a fixed set of terms over a fixed
 * set of documents and compares the resulting titles. The last test sends a rule through a real
 * project file.
 */
#include "mero/indexing/indexing_rule.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "mero/documents/record_bytes_test_support.h"
#include "mero/framework/data_note.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/indexing/index_term.h"
#include "mero/indexing/indexing_classes.h"
#include "mero/indexing/indexing_test_support.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projects_test_support.h"
#include "mero/projects/projekt.h"
#include "mero/services/date_utils.h"

namespace {

constexpr double kRuleStamp = 45301.5;
// m_dt counts days with the time of day as the fraction: 10:30 adds 0.4375, while the midnight of
// the other date is a whole number. Tests can so tell whether a time was kept or dropped.
const double kChristmas = COleDateTime(2023, 12, 24, 10, 30, 0).m_dt;
const double kNewYearsEve = COleDateTime(2023, 12, 31, 0, 0, 0).m_dt;

// A rule record with one term.
QByteArray RuleRecord(int version) {
  // Follows the layout in the rule's Info(): version, note, designation, flag, two dates, list.
  // The parameter changes the rule's version only; the term inside keeps 1. The second of the
  // term's texts is its search text.
  CRecordBytes b;
  b.Int(version).Note(3, kRuleStamp, QStringLiteral("Automatische Indizierung"));
  b.Text(QStringLiteral("Eingang")).Int(1).Date(kChristmas).Date(kNewYearsEve);
  b.List(1).Object("CIndizierung___Begriff", 1).Int(1);
  b.Note(4, kRuleStamp, QStringLiteral("Indizierung - Begriff"));
  b.Text(QStringLiteral("Rechnung")).Text(QStringLiteral("rechnung")).Text(QString());
  return b.Bytes();
}

QStringList TermNames(const CAutomatische_Indizierung& rule) {
  QStringList names;
  // The list is null, not empty, for a rule that never had a term; both give no names.
  if (const CObArray* terms = rule.GetTermList())
    for (CObject* term : *terms) names << static_cast<CTreeEntry*>(term)->GetDisplayName();
  return names;
}

TEST(IndexingRule, RecordOfVersionOneWithItsTerms) {
  // The record names the term's class as text, so the class must be registered before the load can
  // create it.
  RegisterIndexingClasses();
  const QByteArray bytes = RuleRecord(1);
  std::unique_ptr<CAutomatische_Indizierung> rule =
      LoadIndexingEntry<CAutomatische_Indizierung>(bytes);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->GetBezeichnung(), QStringLiteral("Eingang"));
  EXPECT_TRUE(rule->GetDatumsbereich());
  EXPECT_EQ(rule->GetMinimalesDatum(), COleDateTime(kChristmas));
  EXPECT_EQ(rule->GetMaximalesDatum(), COleDateTime(kNewYearsEve));
  ASSERT_EQ(TermNames(*rule), QStringList{QStringLiteral("Rechnung")});
  auto* term = static_cast<CIndizierung___Begriff*>(rule->GetTermList()->GetAt(0));
  // Loading also links the term to its rule, which the record itself does not hold.
  EXPECT_EQ(term->GetParent(), rule.get());
  EXPECT_EQ(term->GetSuchtext(), QStringLiteral("rechnung"));
  // Storing again must give the same bytes, so nothing is lost or reordered between load and save.
  EXPECT_EQ(StoreIndexingEntry(*rule), bytes);

  // Copies for comparison leave the terms out.
  std::unique_ptr<CTreeEntry> snapshot(rule->Snapshot());
  EXPECT_TRUE(TermNames(*static_cast<CAutomatische_Indizierung*>(snapshot.get())).isEmpty());
  // Equal although the terms are missing: the comparison covers the fields, not the list.
  EXPECT_TRUE(snapshot->IsEqualTo(*rule));
}

TEST(IndexingRule, UnknownVersionsFailTheLoadAndALoadReplacesTheTerms) {
  RegisterIndexingClasses();
  // Only version 1 is described, so a version below it and versions above it both end in a null
  // result instead of a partly filled rule.
  for (int version : {0, 2, 100})
    EXPECT_EQ(LoadIndexingEntry<CAutomatische_Indizierung>(RuleRecord(version)), nullptr)
        << version;

  CAutomatische_Indizierung rule;
  // The load goes into a rule that already has two terms; they must be gone afterwards, not joined
  // by the loaded one.
  AddTerm(rule, QStringLiteral("alt"), QString());
  AddTerm(rule, QStringLiteral("älter"), QString());
  CArchive ar = CArchive::ForLoading(RuleRecord(1), QStringLiteral("test.qrf"));
  rule.Serialize(ar);
  EXPECT_EQ(TermNames(rule), QStringList{QStringLiteral("Rechnung")});
}

TEST(IndexingRule, NewRulesStartTodayAndClearingStartsThemAgain) {
  // Taken before the rule exists, so that the rule's own "now" can be equal or later but never
  // earlier.
  const COleDateTime before = COleDateTime::GetCurrentTime();
  CAutomatische_Indizierung rule;
  EXPECT_GE(rule.GetMinimalesDatum().m_dt, before.m_dt);
  EXPECT_GE(rule.GetMaximalesDatum().m_dt, before.m_dt);
  // Date, flag and list are all moved off their starting values first, otherwise the clearing
  // would have nothing to show.
  rule.SetMinimalesDatum(COleDateTime(kChristmas));
  rule.SetDatumsbereich(TRUE);
  AddTerm(rule, QStringLiteral("x"), QString());
  rule.ClearFields();
  EXPECT_GE(rule.GetMinimalesDatum().m_dt, before.m_dt);
  EXPECT_FALSE(rule.GetDatumsbereich());
  // Clearing removes the list itself, which is why the rule's renderings test it for null.
  EXPECT_EQ(rule.GetTermList(), nullptr);
}

TEST(IndexingRule, FieldsByNameWithTheBooleanTextRule) {
  CAutomatische_Indizierung rule;
  // Words and numbers both count: "x", "y" and "2" switch the flag on, while "0", "-3" and an
  // unknown word switch it off. Setting succeeds in each case, and reading gives back "Ja" or
  // "Nein", not the text that was set.
  const struct {
    const char* text;
    bool on;
  } flags[] = {{"ja", true}, {"Wahr", true},  {"x", true},         {"y", true},
               {"2", true},  {"nein", false}, {"falsch", false},   {"0", false},
               {"n", false}, {"-3", false},   {"irgendwas", false}};
  for (const auto& f : flags) {
    ASSERT_TRUE(rule.SetFieldValue(QStringLiteral("Datumsbereich berücksichtigen"),
                                   QString::fromUtf8(f.text)));
    EXPECT_EQ(rule.GetDatumsbereich() != FALSE, f.on) << f.text;
    EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Datumsbereich berücksichtigen")),
              f.on ? QStringLiteral("Ja") : QStringLiteral("Nein"));
  }
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("minimales Datum"), QStringLiteral("24.12.2023")));
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("Eingang")));
  // The "Key" form can be read but not written. It answers only for a field marked as key, so the
  // date's gives an empty text below.
  EXPECT_FALSE(rule.SetFieldValue(QStringLiteral("Key Bezeichnung"), QStringLiteral("x")));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("minimales Datum")), QStringLiteral("24.12.2023"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Key Bezeichnung")), QStringLiteral("Eingang"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Key minimales Datum")), QString());
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  // Fields marked as placeholders are replaced in brackets by their names; the date appears as its
  // day.
  QString text = QStringLiteral("[Bezeichnung] ab [minimales Datum]");
  rule.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Eingang ab 24.12.2023"));
}

// The part both expectations share: header, title, designation, the heading "Daten" and the start
// of the indentation for the date range.
const QString kRtfHead = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Times New "
    "Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408\\b\\f0\\fs28 Automatische "
    "Indizierung\\b0\\fs20\\par {\\b Bezeichnung}:\\tab Eingang\\par Daten\\par "
    "\\pard\\li568\\tx3408 ");

TEST(IndexingRule, RtfAndPlainTextWithAndWithoutTheDateRange) {
  CAutomatische_Indizierung rule;
  rule.SetBezeichnung(QStringLiteral("Eingang"));
  rule.SetMinimalesDatum(COleDateTime(kChristmas));
  rule.SetMaximalesDatum(COleDateTime(kNewYearsEve));
  // With the range off neither date is rendered, and with no terms the indented section closes
  // only at the end of the text.
  EXPECT_EQ(rule.GetRtfText(),
            kRtfHead + QStringLiteral("{\\b Datumsbereich ber\\'fccksichtigen}:\\tab nein\\par "
                                      "\\pard\\li0 \\par}"));
  EXPECT_EQ(rule.GetPlainText(),
            QStringLiteral("Bezeichnung:\tEingang\r\nDatumsbereich berücksichtigen: nein\r\n"));

  // The terms get a fourth argument as their name here, and the rendering lists that name, not the
  // search text.
  rule.SetDatumsbereich(TRUE);
  AddTerm(rule, QStringLiteral("rechnung"), QString(), QStringLiteral("Rechnung"));
  AddTerm(rule, QStringLiteral("brief"), QString(), QStringLiteral("Brief"));
  // Now the indentation ends after the maximal date, before the terms' heading, and the terms open
  // an indented section of their own.
  EXPECT_EQ(rule.GetRtfText(),
            kRtfHead + QStringLiteral("{\\b Datumsbereich ber\\'fccksichtigen}:\\tab ja \\par "
                                      "{\\b minimales Datum}:\\tab 24.12.2023\\par "
                                      "{\\b maximales Datum}:\\tab 31.12.2023\\par \\pard\\li0 "
                                      "Indizierung - Begriff\\par \\pard\\li568\\tx3408 "
                                      "Rechnung\\par Brief\\par \\pard\\li0 \\par}"));
  // The plain text leaves the terms out. Tabs follow the designation and the dates, but a space
  // follows the flag's colon.
  EXPECT_EQ(rule.GetPlainText(),
            QStringLiteral("Bezeichnung:\tEingang\r\nDatumsbereich berücksichtigen: ja\r\n"
                           "minimales Datum:\t24.12.2023\r\nmaximales Datum:\t31.12.2023\r\n"));
}

TEST(IndexingRule, XmlRoundTripWithItsTerms) {
  RegisterIndexingClasses();
  CAutomatische_Indizierung rule;
  rule.SetBezeichnung(QStringLiteral("Eingang"));
  rule.SetMinimalesDatum(COleDateTime(kChristmas));
  rule.SetMaximalesDatum(COleDateTime(kNewYearsEve));
  AddTerm(rule, QStringLiteral("rechnung"), QStringLiteral("Rechnung"));
  AddTerm(rule, QStringLiteral("brief"), QString());
  TiXmlDocument xml;
  ASSERT_TRUE(rule.WriteXml(&xml, QStringLiteral("Automatische_Indizierung")));
  const TiXmlElement* element = xml.FirstChildElement("Automatische_Indizierung");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Automatische_Indizierung");
  EXPECT_EQ(element->Attribute("Datumsbereich_berucksichtigen"), nullptr) << "off: not written";
  EXPECT_STREQ(element->Attribute("minimales_Datum"), "24.12.2023");
  EXPECT_STREQ(element->Attribute("maximales_Datum"), "31.12.2023");
  // Each term is an element of its own under the rule, with the name set by SetListXmlName().
  int terms = 0;
  for (const TiXmlElement* t = element->FirstChildElement("Indizierung___Begriff"); t;
       t = t->NextSiblingElement("Indizierung___Begriff"))
    ++terms;
  EXPECT_EQ(terms, 2);

  CIndexingTestDocument tree;
  // The target belongs to a tree, so the test can also see that the terms read from XML are
  // attached to its document.
  CAutomatische_Indizierung* back = tree.Root()->AddRule(QString());
  ASSERT_TRUE(back->ReadXml(element));
  EXPECT_EQ(back->GetBezeichnung(), QStringLiteral("Eingang"));
  EXPECT_FALSE(back->GetDatumsbereich());
  // Compared as text because the XML holds only the day; the 10:30 of the original does not come
  // back.
  EXPECT_EQ(FormatDate(back->GetMinimalesDatum()), QStringLiteral("24.12.2023"));
  EXPECT_EQ(FormatDate(back->GetMaximalesDatum()), QStringLiteral("31.12.2023"));
  EXPECT_EQ(TermNames(*back), QStringList({QStringLiteral("rechnung"), QStringLiteral("brief")}));
  EXPECT_EQ(static_cast<CTreeEntry*>(back->GetTermList()->GetAt(1))->GetDocument(), &tree);

  // The flag on is "Y"; a missing or unreadable date is now.
  TiXmlElement edited(*element);
  edited.SetAttribute("Datumsbereich_berucksichtigen", "Y");
  // Two ways to fail, one for each date: an attribute that is absent and one that is no date. Both
  // must end at the current time without failing the load.
  edited.RemoveAttribute("minimales_Datum");
  edited.SetAttribute("maximales_Datum", "kein Datum");
  CAutomatische_Indizierung again;
  const COleDateTime before = COleDateTime::GetCurrentTime();
  ASSERT_TRUE(again.ReadXml(&edited));
  EXPECT_TRUE(again.GetDatumsbereich());
  EXPECT_GE(again.GetMinimalesDatum().m_dt, before.m_dt);
  EXPECT_GE(again.GetMaximalesDatum().m_dt, before.m_dt);
  TiXmlDocument written;
  again.WriteXml(&written, QStringLiteral("Automatische_Indizierung"));
  // Writes the rule again to show that the value accepted on reading is also the one written.
  EXPECT_STREQ(written.FirstChildElement()->Attribute("Datumsbereich_berucksichtigen"), "Y");
}

TEST(IndexingRule, ACalendarDayBecomesTheMinimalDate) {
  CIndexingTestDocument tree;
  CAutomatische_Indizierung* rule = tree.Root()->AddRule(QStringLiteral("Eingang"));
  rule->SetMaximalesDatum(COleDateTime(kNewYearsEve));
  // Building the tree may already have marked it as changed; the flag is reset so that only
  // SetDate() can set it.
  tree.SetModifiedFlag(FALSE);
  rule->SetDate(COleDateTime(2024, 3, 5, 14, 30, 0));
  // 14:30 is cut off, and the other end of the range stays as it was.
  EXPECT_EQ(rule->GetMinimalesDatum(), COleDateTime(2024, 3, 5, 0, 0, 0));
  EXPECT_EQ(rule->GetMaximalesDatum(), COleDateTime(kNewYearsEve));
  EXPECT_TRUE(tree.IsModified());
  // The same day again is no change.
  tree.SetModifiedFlag(FALSE);
  // Another hour of the same day becomes the same midnight, so the field keeps its value.
  rule->SetDate(COleDateTime(2024, 3, 5, 9, 0, 0));
  EXPECT_FALSE(tree.IsModified());
}

TEST(IndexingRule, NewTermsComeFirstAndTermsArePastedFirst) {
  CIndexingTestDocument tree;
  CAutomatische_Indizierung* rule = tree.Root()->AddRule(QStringLiteral("Eingang"));
  AddTerm(*rule, QStringLiteral("alt"), QString());
  // The command's number is the base number for new children plus the term's child type, which is
  // how the framework knows what to create.
  ASSERT_TRUE(rule->OnCommand(CAutomatische_Indizierung::kCmdNewTerm, 0, &tree));
  ASSERT_EQ(rule->GetTermList()->GetSize(), 2);
  // The new term has no name yet, hence the empty text in front of "alt".
  EXPECT_EQ(TermNames(*rule), QStringList({QString(), QStringLiteral("alt")}));

  // "alt" has moved to index 1, behind the new term.
  auto* copied = static_cast<CIndizierung___Begriff*>(rule->GetTermList()->GetAt(1));
  copied->Copy();
  rule->Paste();
  // The copy also goes to the front, not beside the term it was taken from.
  EXPECT_EQ(TermNames(*rule),
            QStringList({QStringLiteral("alt"), QString(), QStringLiteral("alt")}));
  // Pasting on a term inserts nothing; a rule pasted on a rule neither
  // (its parent takes no rules).
  copied->Paste();
  rule->Copy();
  rule->Paste();
  EXPECT_EQ(rule->GetTermList()->GetSize(), 3);
  // Child array 1 of the root holds the rules; it must still hold just this one.
  EXPECT_EQ(tree.Root()->GetChildArray(1)->GetSize(), 1);
}

// Documents with titles and texts that several terms of one rule match in
// turn.
class RuleApplyAll : public ::testing::Test {
 protected:
  struct Doc {
    const char* file;
    const char* title;
    const char* text;  // written beside it as ".TXT" unless null
    bool excluded;
  };
  // The documents differ in how they match: A by its text in capitals, B by two terms, C by its
  // title alone as it has no text, D by several terms, F by none. E would match but is excluded. G
  // matches by title and text.
  static constexpr Doc kDocs[] = {
      {"A.tif", "Scan 1", "RECHNUNG NR. 5", false},
      {"B.tif", "Scan 2", "Lieferschein der Firma Müller", false},
      {"C.tif", "alte Rechnung", nullptr, false},
      {"D.tif", "Scan 4", "Rechnung und Lieferschein", false},
      {"E.tif", "Scan 5", "Rechnung", true},
      {"F.tif", "Scan 6", "nichts davon", false},
      {"G.tif", "Mahnung", "zweite MAHNUNG zur Rechnung", false},
  };
  struct TermDef {
    const char* search;
    const char* replacement;
  };
  // The order matters, as later terms build on earlier ones. For A, "RECHNUNG" gives the title
  // "Beleg", which the last term then finds and turns into "Beleg geprüft". For G, "Mahnung"
  // replaces "Beleg" first, so the last term finds nothing.
  static constexpr TermDef kTerms[] = {
      {"Rechnung", ""},      {"lieferschein", "Lieferschein"}, {"müller", "Firma Müller"},
      {"RECHNUNG", "Beleg"}, {"Mahnung", "Mahnung"},           {"Beleg", "Beleg geprüft"},
  };

  void SetUp() override {
    for (const Doc& d : kDocs) {
      ASSERT_TRUE(disk.Write(QString::fromUtf8(d.file), "II*\0"));
      if (d.text) {
        const QString file = QString::fromUtf8(d.file);
        // "A.tif" loses its last four characters and gets "A.TXT" beside it. The text is written
        // as Latin-1, one byte for each umlaut.
        ASSERT_TRUE(disk.Write(file.left(file.size() - 4) + QStringLiteral(".TXT"),
                               QString::fromUtf8(d.text).toLatin1()));
      }
    }
  }
  // A fresh project over the fixture folder.
  std::unique_ptr<CIndexingTestDocument> Project(CAutomatische_Indizierung** rule) {
    // Runs rename documents, so each comparison needs a project of its own. The rule handed out
    // belongs to the returned tree and is valid only as long as that tree.
    auto tree = std::make_unique<CIndexingTestDocument>();
    tree->Root()->folderPath = disk.Q();
    for (const Doc& d : kDocs) {
      CDokumentendatei* document =
          tree->Root()->AddDocument(QString::fromUtf8(d.file), QString::fromUtf8(d.title));
      document->SetNichtAutomatischIndizieren(d.excluded ? TRUE : FALSE);
    }
    *rule = tree->Root()->AddRule(QStringLiteral("Eingang"));
    for (const TermDef& t : kTerms)
      AddTerm(**rule, QString::fromUtf8(t.search), QString::fromUtf8(t.replacement));
    return tree;
  }
  static QStringList Outcome(CIndexingTestDocument& tree) {
    QStringList outcome;
    // Child array 0 of the root holds the documents, in the order of kDocs. A title followed by "
    // *" belongs to a document marked as indexed automatically, so titles and marks are compared
    // together.
    const CObArray* documents = tree.Root()->GetChildArray(0);
    for (CObject* object : *documents) {
      auto* document = static_cast<CDokumentendatei*>(object);
      outcome << document->GetBezeichnung() +
                     (document->GetIstAutomatischIndiziert() ? QStringLiteral(" *") : QString());
    }
    return outcome;
  }

  CIndexingFixtureFolder disk;
};

TEST_F(RuleApplyAll, OneWalkGivesWhatTheTermsGiveOneAfterTheOther) {
  CAutomatische_Indizierung* rule = nullptr;
  std::unique_ptr<CIndexingTestDocument> one = Project(&rule);
  CScopedPopupFactory popups;
  // The reference result: each term walks all documents by itself, which shows one popup each, six
  // in all.
  for (CObject* term : *rule->GetTermList()) static_cast<CIndizierung___Begriff*>(term)->Apply();
  const QStringList sequential = Outcome(*one);
  ASSERT_EQ(popups.titles.size(), 6);

  // The first tree stays alive under its own name while the rule now points into the second.
  std::unique_ptr<CIndexingTestDocument> all = Project(&rule);
  // Six of the seven documents are examined: the excluded E does not count, while F counts
  // although no term matches it.
  EXPECT_EQ(rule->ApplyAll(), 6);
  EXPECT_EQ(Outcome(*all), sequential);
  EXPECT_EQ(popups.titles.size(), 7) << "one popup for all the terms";
  // The last matching term decides, and later terms see the titles that
  // earlier ones gave.
  EXPECT_EQ(sequential, QStringList({
                            QStringLiteral("Beleg geprüft *"),  // Rechnung, RECHNUNG, Beleg
                            QStringLiteral("Firma Müller *"),   // lieferschein, müller
                            QStringLiteral("Beleg geprüft *"),  // by its title
                            QStringLiteral("Beleg geprüft *"),
                            QStringLiteral("Scan 5"),  // kept out
                            QStringLiteral("Scan 6"),
                            QStringLiteral("Mahnung *"),
                        }));
}

TEST_F(RuleApplyAll, TheDateRangeTakesNoPart) {
  CAutomatische_Indizierung* rule = nullptr;
  std::unique_ptr<CIndexingTestDocument> plain = Project(&rule);
  CScopedPopupFactory popups;
  rule->ApplyAll();
  std::unique_ptr<CIndexingTestDocument> ranged = Project(&rule);
  // The range covers two days in 1990 and is switched on, yet the outcome must equal that of the
  // project without a range.
  rule->SetDatumsbereich(TRUE);
  rule->SetMinimalesDatum(COleDateTime(1990, 1, 1, 0, 0, 0));
  rule->SetMaximalesDatum(COleDateTime(1990, 1, 2, 0, 0, 0));
  rule->ApplyAll();
  EXPECT_EQ(Outcome(*ranged), Outcome(*plain));
}

TEST_F(RuleApplyAll, CancelStopsTheWalkForAllTerms) {
  CAutomatische_Indizierung* rule = nullptr;
  std::unique_ptr<CIndexingTestDocument> tree = Project(&rule);
  // The popup cancels after one document.
  CScopedPopupFactory popups(1);
  rule->ApplyAll();
  const QStringList outcome = Outcome(*tree);
  // The first document already has the result of all six terms. So the walk goes document by
  // document with all terms each, and a cancel keeps what is done.
  EXPECT_EQ(outcome[0], QStringLiteral("Beleg geprüft *"));
  EXPECT_EQ(outcome.mid(1), QStringList({QStringLiteral("Scan 2"), QStringLiteral("alte Rechnung"),
                                         QStringLiteral("Scan 4"), QStringLiteral("Scan 5"),
                                         QStringLiteral("Scan 6"), QStringLiteral("Mahnung")}));
}

TEST_F(RuleApplyAll, TermsWithoutSearchTextAreNamedAndLeftOut) {
  CAutomatische_Indizierung* rule = nullptr;
  std::unique_ptr<CIndexingTestDocument> tree = Project(&rule);
  // The search text is empty, and the name "leer" is what the message has to quote.
  AddTerm(*rule, QString(), QStringLiteral("Alles"), QStringLiteral("leer"));
  CScopedErrorReports reports;
  CScopedPopupFactory popups;
  EXPECT_TRUE(rule->OnCommand(CAutomatische_Indizierung::kCmdApplyAll, 0, tree.get()));
  ASSERT_EQ(reports.messages.size(), 1);
  EXPECT_TRUE(reports.messages[0].contains(QStringLiteral("\u201Eleer\u201C")));
  // F is the document to look at, since no other term matches it: an empty search text that
  // matched everything would have renamed it to "Alles".
  EXPECT_EQ(Outcome(*tree)[5], QStringLiteral("Scan 6")) << "the empty term renamed nothing";
  EXPECT_EQ(Outcome(*tree)[0], QStringLiteral("Beleg geprüft *")) << "the others ran";
}

TEST_F(RuleApplyAll, ARuleWithoutTermsShowsNothing) {
  // A tree of its own, because Project() adds the six terms to its rule.
  CIndexingTestDocument tree;
  tree.Root()->folderPath = disk.Q();
  tree.Root()->AddDocument(QStringLiteral("A.tif"), QStringLiteral("Scan 1"));
  CAutomatische_Indizierung* rule = tree.Root()->AddRule(QStringLiteral("leer"));
  CScopedPopupFactory popups;
  // The answer 0 comes before any walk starts, so no popup appears either.
  EXPECT_EQ(rule->ApplyAll(), 0);
  EXPECT_TRUE(popups.titles.isEmpty());
  EXPECT_EQ(Outcome(tree), QStringList{QStringLiteral("Scan 1")});
}

TEST_F(RuleApplyAll, AFailedWalkIsReported) {
  CAutomatische_Indizierung* rule = nullptr;
  std::unique_ptr<CIndexingTestDocument> tree = Project(&rule);
  // Makes the project's walk fail while all terms are fit to run, so the -1 comes from the walk
  // and not from refused terms.
  tree->Root()->failIndexing = true;
  CScopedErrorReports reports;
  CScopedPopupFactory popups;
  EXPECT_EQ(rule->ApplyAll(), -1);
  ASSERT_EQ(reports.messages.size(), 1);
  EXPECT_TRUE(reports.messages[0].startsWith(QStringLiteral("Die automatische Indizierung")));
}

}  // namespace

namespace {

// A rule with its terms is kept in the project file and comes back in
// order.
TEST(IndexingRule, RulesComeBackFromTheProjectFile) {
  ProjectsTestFolder folder;
  const QString path = folder.Q("projekt.qrf");
  QByteArray stored;
  {
    // The inner scope destroys the first document before the file is opened again, so everything
    // checked below comes from the file.
    CMero_Dokument doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CProjekt* project = doc.GetProjekt();
    auto* rule = new CAutomatische_Indizierung;
    rule->SetBezeichnung(QStringLiteral("Eingang"));
    rule->SetDatumsbereich(TRUE);
    rule->SetMinimalesDatum(COleDateTime(kChristmas));
    rule->AddChild(project->ListRef(CProjekt::kAutomatischeIndizierung), project, TRUE);
    AddTerm(*rule, QStringLiteral("rechnung"), QStringLiteral("Rechnung"));
    AddTerm(*rule, QStringLiteral("Müller"), QString());
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // Taken from the rule that was saved, to be compared with the bytes of the one loaded later.
    stored = rule->StoredBytes(QStringLiteral("projekt.qrf"));
  }
  CMero_Dokument reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  const CObArray* rules = reopened.GetProjekt()->GetAutomatischeIndizierung();
  ASSERT_TRUE(rules && rules->GetSize() == 1);
  auto* rule = static_cast<CAutomatische_Indizierung*>(rules->GetAt(0));
  EXPECT_EQ(rule->GetBezeichnung(), QStringLiteral("Eingang"));
  // The full moment with its 10:30 comes back, since the project file stores the date itself and
  // not its day as text.
  EXPECT_EQ(rule->GetMinimalesDatum(), COleDateTime(kChristmas));
  EXPECT_EQ(TermNames(*rule), QStringList({QStringLiteral("rechnung"), QStringLiteral("Müller")}));
  // Comparing the bytes also covers what is not checked above, such as the maximal date, which was
  // left at the rule's creation time. Hex keeps a failure readable.
  EXPECT_EQ(rule->StoredBytes(QStringLiteral("projekt.qrf")).toHex(), stored.toHex());
}

}  // namespace
