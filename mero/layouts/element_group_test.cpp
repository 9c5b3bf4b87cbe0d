/*
 * Checks that conditions switch groups of layout elements on and off, and that conditions, groups
 * and page settings survive storing. Most tests build a layout under a field owner that supplies
 * placeholder values and logs which names it was asked for. Drawing onto a recording canvas then
 * shows what got through, while the log shows which conditions were evaluated at all. The record
 * tests go through both the binary archive and XML, and change single version bytes to see the
 * data refused.
 */
#include "mero/layouts/element_group.h"

#include "mero/framework/tree_document.h"

#include "mero/layouts/element_condition.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_classes.h"
#include "mero/layouts/layout_requests.h"
#include "mero/layouts/layout_test_support.h"
#include "mero/layouts/page_settings.h"
#include "mero/layouts/text_element.h"

#include <gtest/gtest.h>

namespace element_group_test {

using Group = CFormular_Zeichenelementgruppe;

// A layout whose fields beyond its own come from a report's owner.
struct GroupLayout {
  // The classes are registered before a test adds or reads any entry. The owner becomes the last
  // stop for field names that neither the condition, its groups nor the layout can answer.
  GroupLayout() {
    RegisterLayoutClasses();
    layout.SetParentBericht(&owner);
  }
  // The owner is a plain member here, so the layout lets go of it before the two are destroyed.
  ~GroupLayout() { layout.SetParentBericht(nullptr); }

  Group* AddGroup(CPatternEntry& parent, int list) {
    return AppendLayoutChild<Group>(parent, list);
  }
  // Appends at the end of the condition list; the order of the calls is the order in which the
  // conditions are asked.
  CFormularbedingung* AddCondition(Group& group, const char* text1, int relation,
                                   const char* text2) {
    auto* condition = AppendLayoutChild<CFormularbedingung>(group, Group::kBedingungen);
    condition->SetText1(QString::fromUtf8(text1));
    condition->SetRelation(relation);
    condition->SetText2(QString::fromUtf8(text2));
    return condition;
  }
  template <class Parent>
  CFormular_Text* AddText(Parent& parent, int list, const char* text) {
    auto* element = AppendLayoutChild<CFormular_Text>(parent, list);
    element->SetText(QString::fromUtf8(text));
    return element;
  }
  template <class Parent>
  CLayouteinstellungen* AddSettings(Parent& parent, int list, double startY) {
    auto* settings = AppendLayoutChild<CLayouteinstellungen>(parent, list);
    settings->SetStartY(startY);
    return settings;
  }
  // Draws one page and returns its texts in drawing order. Each call has a canvas of its own, so
  // nothing from an earlier draw is counted again.
  QStringList Texts() {
    CRecordingCanvas canvas;
    layout.DrawPage(&canvas, nullptr);
    return canvas.Texts();
  }

  CFieldOwnerEntry owner;
  CFormularlayout layout;
};

}  // namespace element_group_test

TEST(ElementCondition, ComparesTheFilledTextsExactly) {
  // The rows pin down that texts are compared as they are: case, a trailing blank and "1" against
  // "1.0" all make a difference. Relations 2 and -1 hold whatever the texts say. An unknown field
  // counts as empty, so "[unbekannt]" equals "".
  struct Case {
    const char* text1;
    int relation;
    const char* text2;
    bool holds;
  } cases[] = {
      {"[Bezeichnung]", 0, "Kunde", true},
      {"[Bezeichnung]", 0, "kunde", false},
      {"[Bezeichnung]", 1, "Kunde", false},
      {"", 0, "", true},
      {"", 1, "", false},
      {"[unbekannt]", 0, "", true},
      {"1", 0, "1.0", false},
      {"a ", 0, "a", false},
      {"x", 2, "y", true},
      {"x", -1, "x", true},
      {"[Leer]", 0, "", true},
      {"[A]", 0, "Kunde", true},
      {"[Text1]", 0, "[Text1]", true},
      {"[Art]", 1, "Rechnung", false},
  };
  element_group_test::GroupLayout t;
  // "[Leer]" has to come out empty even though the owner offers a value for it. "[A]" gives
  // "[Bezeichnung]", which is filled once more and ends as "Kunde".
  t.owner.fields = {{"Leer", "leerwert"}, {"A", "[Bezeichnung]"}, {"Art", "Rechnung"}};
  element_group_test::Group* group = t.AddGroup(t.layout, CFormularlayout::kBerichtelement);
  // The group lies between the condition and the owner, so this name is what "[Bezeichnung]"
  // finds.
  group->SetBezeichnung(QStringLiteral("Kunde"));
  for (const Case& c : cases) {
    CFormularbedingung* condition = t.AddCondition(*group, c.text1, c.relation, c.text2);
    EXPECT_EQ(condition->Holds(), c.holds) << c.text1 << " " << c.relation << " " << c.text2;
    // Taken out again, so that each row starts with a group that has no conditions.
    condition->RemoveFromParent();
  }
  // "[Text1]" inside Text2 is the condition's own, unfilled Text1.
  // ... and what it inserts is filled in turn.
  CFormularbedingung* own = t.AddCondition(*group, "a[Bezeichnung]", 0, "[Text1]");
  EXPECT_EQ(own->LookUpFieldValue(QStringLiteral("Text1")), QStringLiteral("a[Bezeichnung]"));
  // Two rounds of filling: "[Text1]" becomes "a[Bezeichnung]", and that becomes "aKunde". The left
  // text reaches the same result in one round, so the condition holds.
  EXPECT_EQ(own->ExpandText(own->GetText2()), QStringLiteral("aKunde"));
  EXPECT_TRUE(own->Holds());
}

TEST(ElementCondition, FieldsLabelAndRecords) {
  RegisterLayoutClasses();
  CFormularbedingung condition;
  // The call succeeds although "<>" is only how the relation is displayed; the field itself takes
  // a number.
  EXPECT_TRUE(condition.SetFieldValue(QStringLiteral("Relation"), QStringLiteral("<>")));
  EXPECT_EQ(condition.GetRelation(), 0) << "the text has no leading number";
  EXPECT_TRUE(condition.SetFieldValue(QStringLiteral("Relation"), QStringLiteral("1")));
  EXPECT_EQ(condition.GetRelation(), 1);
  condition.SetText1(QStringLiteral("[Art]"));
  condition.SetText2(QStringLiteral("Rechnung"));
  EXPECT_EQ(condition.GetDisplayName(), QStringLiteral("[Art] <> Rechnung"));
  condition.SetRelation(0);
  EXPECT_EQ(condition.GetDisplayName(), QStringLiteral("[Art] = Rechnung"));
  EXPECT_EQ(XmlOf(condition, "Formularbedingung"),
            QStringLiteral("<Formularbedingung TypeOf=\"Formularbedingung\"><Text1>[Art]</Text1>"
                           "<Text2>Rechnung</Text2></Formularbedingung>"))
      << "relation 0 is not written";
  // A relation outside the enum must neither be corrected nor lost: it shows as a blank and comes
  // back as 2 from XML and from the archive.
  condition.SetRelation(2);
  EXPECT_EQ(condition.GetDisplayName(), QStringLiteral("[Art] Rechnung"));
  const std::unique_ptr<CFormularbedingung> read =
      FromXml<CFormularbedingung>(XmlOf(condition, "Formularbedingung"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetRelation(), 2);
  EXPECT_TRUE(read->Holds()) << "another relation always holds";
  const std::unique_ptr<CFormularbedingung> loaded =
      LoadLayoutEntry<CFormularbedingung>(StoreLayoutEntry(condition));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetText1(), QStringLiteral("[Art]"));
  EXPECT_EQ(loaded->GetRelation(), 2);
  QByteArray bytes = StoreLayoutEntry(condition);
  // The record begins with its version. Turning the 1 into a 2 makes the archive refuse it, and
  // the loader then returns null.
  bytes[0] = 2;
  EXPECT_FALSE(LoadLayoutEntry<CFormularbedingung>(bytes));
}

// The group stands between two plain texts, so the result also shows that a closed group does not
// disturb its neighbours.
TEST(ElementGroup, TheElementsCountOnlyWhileEveryConditionHolds) {
  element_group_test::GroupLayout t;
  t.owner.fields = {{"Art", "Rechnung"}, {"Ort", "Bonn"}};
  t.AddText(t.layout, CFormularlayout::kBerichtelement, "vorher");
  element_group_test::Group* group = t.AddGroup(t.layout, CFormularlayout::kBerichtelement);
  t.AddText(*group, element_group_test::Group::kElemente, "in der Gruppe");
  t.AddText(t.layout, CFormularlayout::kBerichtelement, "nachher");
  const QStringList all = {QStringLiteral("vorher"), QStringLiteral("in der Gruppe"),
                           QStringLiteral("nachher")};
  EXPECT_EQ(t.Texts(), all) << "a group without conditions";
  t.AddCondition(*group, "[Art]", 0, "Rechnung");
  EXPECT_EQ(t.Texts(), all);
  // Two conditions of which only the second fails: both are asked, none of
  // the group's elements is drawn.
  t.AddCondition(*group, "[Ort]", 1, "Bonn");
  // Forgets the lookups of the earlier draws, so that the list compared below comes from one draw
  // only.
  t.owner.asked.clear();
  // "Rechnung" = "Rechnung" holds and "Bonn" <> "Bonn" does not, so AND closes the group.
  EXPECT_EQ(t.Texts(), (QStringList{QStringLiteral("vorher"), QStringLiteral("nachher")}));
  EXPECT_EQ(t.owner.asked, (QStringList{QStringLiteral("Art"), QStringLiteral("Ort")}));
  // The closed group is merely passed over while drawing; it remains in the layout as the second
  // of three elements.
  EXPECT_TRUE(t.layout.GetElementList()->GetSize() == 3);
}

TEST(ElementGroup, AFailingOuterGroupLeavesTheInnerOneUnasked) {
  element_group_test::GroupLayout t;
  t.owner.fields = {{"Aussen", "ja"}, {"Innen", "ja"}};
  using G = element_group_test::Group;
  G* outer = t.AddGroup(t.layout, CFormularlayout::kBerichtelement);
  t.AddCondition(*outer, "[Aussen]", 0, "ja");
  G* inner = t.AddGroup(*outer, G::kElemente);
  t.AddCondition(*inner, "[Innen]", 0, "ja");
  t.AddText(*inner, G::kElemente, "innen");
  t.AddText(*outer, G::kElemente, "aussen");
  // "innen" comes first because the inner group was added to the outer one before the text
  // "aussen": drawing follows the list, not the depth.
  EXPECT_EQ(t.Texts(), (QStringList{QStringLiteral("innen"), QStringLiteral("aussen")}));
  // Only the owner's value changes. The next draw picks it up because conditions are evaluated
  // anew each time.
  t.owner.fields[QStringLiteral("Innen")] = QStringLiteral("nein");
  EXPECT_EQ(t.Texts(), QStringList{QStringLiteral("aussen")});
  t.owner.fields[QStringLiteral("Aussen")] = QStringLiteral("nein");
  // With both values at "nein" either group would fail by itself, so only this log can show that
  // the inner one was not asked.
  t.owner.asked.clear();
  EXPECT_EQ(t.Texts(), QStringList());
  EXPECT_EQ(t.owner.asked, QStringList{QStringLiteral("Aussen")})
      << "the inner group's conditions are not evaluated";
}

TEST(ElementGroup, PageSettingsComeFromTheLastOneReached) {
  element_group_test::GroupLayout t;
  using G = element_group_test::Group;
  // Uses a new request for each call, so that values from an earlier collection cannot linger. The
  // list runs in a fixed order, with Start Y at index 0.
  auto collect = [&t] {
    CPageSettingsRequest request;
    t.layout.CollectPageSettings(request);
    return std::vector<double>{request.GetStartY(),
                               request.GetAbstandUnten(),
                               request.GetAbstandLinks(),
                               request.GetAbstandRechts(),
                               request.GetSpalteneinzugLinks(),
                               request.GetSpalteneinzugRechts(),
                               request.GetZeilenabstand()};
  };
  EXPECT_EQ(collect(), (std::vector<double>{5, 3, 2, 2, 0, 0, 0})) << "without page settings";
  CLayouteinstellungen* first = t.AddSettings(t.layout, CFormularlayout::kBerichtelement, 4.5);
  // Just three of the seven values differ from the defaults now; the expected list shows the other
  // four unchanged.
  first->SetAbstandUnten(1.0);
  first->SetZeilenabstand(0.5);
  EXPECT_EQ(collect(), (std::vector<double>{4.5, 1, 2, 2, 0, 0, 0.5}));
  // The later one gives all seven values; nothing is merged.
  t.AddSettings(t.layout, CFormularlayout::kBerichtelement, 6.0);
  // Had the two been merged, the second value would still be 1 and the last 0.5. They are back at
  // 3 and 0, the defaults of the second settings entry.
  EXPECT_EQ(collect(), (std::vector<double>{6, 3, 2, 2, 0, 0, 0}));
  // Inside a group whose condition fails they are not consulted.
  G* group = t.AddGroup(t.layout, CFormularlayout::kBerichtelement);
  // "a" = "b" can never hold, so the 9.0 added next stays out of reach and 6.0 from the entry
  // before the group remains.
  t.AddCondition(*group, "a", 0, "b");
  t.AddSettings(*group, G::kElemente, 9.0);
  EXPECT_EQ(collect()[0], 6.0);
  // Now "a" = "a" holds. The group is the last element of the layout, so its settings are reached
  // last and win with 9.0.
  static_cast<CFormularbedingung*>(group->GetConditionList()->GetAt(0))
      ->SetText2(QStringLiteral("a"));
  EXPECT_EQ(collect()[0], 9.0);
  // Page settings draw nothing.
  EXPECT_EQ(t.Texts(), QStringList());
}

TEST(ElementGroup, RecordsAndXmlKeepBothLists) {
  element_group_test::GroupLayout t;
  using G = element_group_test::Group;
  // Stands alone, without layout or owner. That is enough here, because the conditions are stored
  // but not evaluated.
  G group;
  group.SetBezeichnung(QStringLiteral("Kunde"));
  t.AddCondition(group, "[Art]", 1, "Gutschrift");
  t.AddText(group, G::kElemente, "Text");
  G* nested = t.AddGroup(group, G::kElemente);
  nested->SetBezeichnung(QStringLiteral("innen"));
  const QByteArray bytes = StoreLayoutEntry(group);
  std::unique_ptr<G> read = LoadLayoutEntry<G>(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Kunde"));
  ASSERT_TRUE(read->GetConditionList() && read->GetConditionList()->GetSize() == 1);
  ASSERT_TRUE(read->GetElementList() && read->GetElementList()->GetSize() == 2);
  // The nested group has to return at its old place, after the text, and with its own name.
  EXPECT_EQ(static_cast<CTreeEntry*>(read->GetElementList()->GetAt(1))->GetDisplayName(),
            QStringLiteral("innen"));
  // Loading must also link the children to the new group, since field lookups climb through the
  // parents.
  EXPECT_EQ(static_cast<CTreeEntry*>(read->GetElementList()->GetAt(0))->GetParent(), read.get());
  // Version, frame part (its version and the note), the note once more as
  // a reference to it.
  EXPECT_EQ(bytes.left(8), QByteArray::fromHex("0100000001000000"));
  QByteArray unknown = bytes;
  unknown[0] = 2;
  EXPECT_FALSE(LoadLayoutEntry<G>(unknown));
  QByteArray unknownPart = bytes;
  unknownPart[4] = 2;
  EXPECT_FALSE(LoadLayoutEntry<G>(unknownPart)) << "a frame part of another version";
  const QString xml = XmlOf(group);
  // The tag is the name of the list an element belongs in, while TypeOf carries its class.
  // Relation is an attribute, written here because it is not 0, and the conditions stand ahead of
  // the elements.
  EXPECT_TRUE(xml.startsWith(QStringLiteral(
      "<Berichtelement TypeOf=\"Formular_Zeichenelementgruppe\"><Bezeichnung>Kunde</Bezeichnung>"
      "<Formularbedingung TypeOf=\"Formularbedingung\" Relation=\"1\">")))
      << xml.toStdString();
  const std::unique_ptr<G> fromXml = FromXml<G>(xml);
  ASSERT_TRUE(fromXml);
  EXPECT_EQ(fromXml->GetConditionList()->GetSize(), 1);
  EXPECT_EQ(fromXml->GetElementList()->GetSize(), 2);
  // A memory copy changes the name and keeps the children.
  G other;
  other.SetBezeichnung(QStringLiteral("anders"));
  t.AddText(other, G::kElemente, "bleibt");
  // Both archives are named "." where the file tests use "test.qrf". The group has two elements
  // and the target one, so a size of 1 afterwards shows that "bleibt" stayed and nothing was taken
  // over.
  CArchive ar = CArchive::ForLoading(group.StoredBytes(QStringLiteral(".")), QStringLiteral("."));
  other.Serialize(ar);
  EXPECT_EQ(other.GetBezeichnung(), QStringLiteral("Kunde"));
  ASSERT_EQ(other.GetElementList()->GetSize(), 1);
}

TEST(PageSettings, FieldsXmlAndRecords) {
  RegisterLayoutClasses();
  // A decimal comma is set to tell the two notations apart: field values show "4,50", whereas XML
  // is written with a point as "4.50".
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  // Declared before the settings that are attached to it further down, so it is destroyed after
  // them.
  CTreeDocument document;
  CLayouteinstellungen settings;
  EXPECT_EQ(settings.GetDisplayName(), QStringLiteral("Layouteinstellungen"));
  // The column indents and the line spacing are written even at zero. The start and the three
  // margins are left out while they have their default values.
  EXPECT_EQ(XmlOf(settings),
            QStringLiteral("<Berichtelement TypeOf=\"Layouteinstellungen\"><Spalteneinzug_links>"
                           "0.00</Spalteneinzug_links><Spalteneinzug_rechts>0.00"
                           "</Spalteneinzug_rechts><Zeilenabstand>0.00</Zeilenabstand>"
                           "</Berichtelement>"));
  EXPECT_TRUE(settings.SetFieldValue(QStringLiteral("Start Y"), QStringLiteral("4,5")));
  // Field names are matched by case; the refused call leaves 4.5 in place.
  EXPECT_FALSE(settings.SetFieldValue(QStringLiteral("start y"), QStringLiteral("1")));
  EXPECT_EQ(settings.GetStartY(), 4.5);
  EXPECT_EQ(settings.GetFieldValue(QStringLiteral("Start Y")), QStringLiteral("4,50"));
  QString text = QStringLiteral("[Start Y] cm, [Abstand unten] cm");
  settings.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("4,50 cm, 3,00 cm"));
  EXPECT_TRUE(settings.GetPlainText().startsWith(QStringLiteral("Start Y: 4,50\r\n")));
  const QString xml = XmlOf(settings);
  EXPECT_TRUE(xml.contains(QStringLiteral("<Start_Y>4.50</Start_Y>"))) << xml.toStdString();
  // Still at its default of 3, so it is not written, unlike Start Y, which was changed.
  EXPECT_FALSE(xml.contains(QStringLiteral("Abstand_unten")));
  // Reading accepts the comma although writing uses the point. Fields absent from the XML keep
  // their defaults, here 3 and 2.
  std::unique_ptr<CLayouteinstellungen> read = FromXml<CLayouteinstellungen>(
      QStringLiteral("<Berichtelement TypeOf=\"Layouteinstellungen\"><Start_Y>4,50</Start_Y>"
                     "</Berichtelement>"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetStartY(), 4.5);
  EXPECT_EQ(read->GetAbstandUnten(), 3.0);
  EXPECT_EQ(read->GetAbstandLinks(), 2.0);
  // Attached before it is stored, because the note and its id are part of what has to come back
  // from the record.
  settings.AttachToDocument(&document);
  const QByteArray bytes = StoreLayoutEntry(settings);
  ASSERT_NE(settings.GetDataNote(), nullptr);
  // Version 1, the frame part (version 1, the note), the note again as a
  // reference, seven doubles.
  EXPECT_EQ(bytes.left(8), QByteArray::fromHex("0100000001000000"));
  read = LoadLayoutEntry<CLayouteinstellungen>(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetStartY(), 4.5);
  ASSERT_NE(read->GetDataNote(), nullptr);
  // The id must match, not just the presence of a note: the record has to lead back to the same
  // one.
  EXPECT_EQ(read->GetDataNote()->GetId(), settings.GetDataNote()->GetId());
  QByteArray unknown = bytes;
  unknown[0] = 2;
  EXPECT_FALSE(LoadLayoutEntry<CLayouteinstellungen>(unknown));
}
