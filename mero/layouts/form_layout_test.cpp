/*
 * Checks the form layout through its public calls: defaults, commands, drawing, field lookup,
 * stored records, XML and pasting. Where the surrounding tree matters, a test starts from
 * ProjectLayout, whose document owns the project and the layout; the others use a layout standing
 * alone. Drawing is observed through a recording canvas and report, storage by writing a layout to
 * bytes and loading it again. Expected lists are compared as type names in list order, so one
 * comparison covers number, kind and position.
 */
#include "mero/layouts/form_layout.h"

#include "mero/framework/hint.h"
#include "mero/layouts/element_group.h"
#include "mero/layouts/frame_element.h"
#include "mero/layouts/layout_dialogs.h"
#include "mero/layouts/layout_test_support.h"
#include "mero/layouts/line_element.h"
#include "mero/layouts/page_settings.h"
#include "mero/layouts/text_element.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projekt.h"

#include <gtest/gtest.h>

namespace form_layout_test {

// A new project with one form layout made by the project's command.
struct ProjectLayout {
  // The classes are registered before the document makes its project, and the layout comes from
  // the same command a user would give. Both pointers refer into the document and are valid as
  // long as this object lives.
  ProjectLayout() {
    RegisterProjectClasses();
    document.OnNewDocument();
    project = document.GetProjekt();
    project->OnCommand(CProjekt::kCmdNewFormularlayout, 0, &document);
    layout = static_cast<CFormularlayout*>(project->GetFormularlayout()->GetAt(0));
  }
  CMero_Dokument document;
  CProjekt* project = nullptr;
  CFormularlayout* layout = nullptr;
};

// A report that records where its entries are to begin.
class RecordingReport : public ILayoutReport {
 public:
  int topStart = 0;
  // Starts at -1 so that a report that was never positioned differs from one that begins at 0.
  int currentY = -1;
  int GetTopStart() const override { return topStart; }
  void SetCurrentY(int y) override { currentY = y; }
};

// Accepts a null list, which is what a layout has before its first element, and gives an empty
// result for it.
QStringList TypesOf(CObArray* list) {
  QStringList types;
  if (list)
    for (CObject* object : *list) types << static_cast<CTreeEntry*>(object)->GetTypeName();
  return types;
}

}  // namespace form_layout_test

TEST(FormLayout, ANewLayoutHasItsDefaults) {
  form_layout_test::ProjectLayout t;
  ASSERT_NE(t.layout, nullptr);
  EXPECT_EQ(t.layout->GetBezeichnung(), QString());
  EXPECT_EQ(t.layout->GetSchriftgroesse(), 12.0);
  EXPECT_EQ(t.layout->GetSchriftgroesseUeberschrift(), 14.0);
  EXPECT_EQ(t.layout->GetSchriftgroesseTabelle(), 12.0);
  // The list is null, not empty, until the first element is added; code that walks it has to allow
  // for that.
  EXPECT_EQ(t.layout->GetElementList(), nullptr);
  EXPECT_EQ(t.layout->GetParentBericht(), nullptr);
  EXPECT_EQ(t.layout->GetParent(), t.project);
  EXPECT_TRUE(t.document.IsModified());
  // A layout made outside a project has no data note, so its XML carries no iID. Sizes at their
  // defaults and an empty name are left out too, which leaves a bare tag.
  CFormularlayout fresh;
  EXPECT_EQ(XmlOf(fresh, "Formularlayout"),
            QStringLiteral("<Formularlayout TypeOf=\"Formularlayout\" />"));
  const QString xml = XmlOf(*t.layout, "Formularlayout");
  EXPECT_EQ(xml, QStringLiteral("<Formularlayout TypeOf=\"Formularlayout\" iID=\"%1\" />")
                     .arg(t.layout->GetDataNote()->GetId()));
}

TEST(FormLayout, NewElementsGoToTheFrontOfTheList) {
  form_layout_test::ProjectLayout t;
  // Made as text, text, line, and read back as line, text, text, because each new element goes in
  // front of the ones before it.
  for (UINT id :
       {CFormularlayout::kChildText, CFormularlayout::kChildText, CFormularlayout::kChildLinie})
    EXPECT_TRUE(t.layout->OnCommand(ID_ENTRY_NEW_CHILD + id, 0, &t.document));
  EXPECT_EQ(form_layout_test::TypesOf(t.layout->GetElementList()),
            (QStringList{QStringLiteral("Formular Linie"), QStringLiteral("Formular Text"),
                         QStringLiteral("Formular Text")}));
  // The partners no menu shows make elements too; 13002 makes nothing.
  EXPECT_TRUE(t.layout->OnCommand(ID_ENTRY_PASTE_CHILD + CFormularlayout::kChildLayouteinstellungen,
                                  0, &t.document));
  EXPECT_TRUE(
      t.layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildGruppe, 0, &t.document));
  EXPECT_TRUE(
      t.layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildBitmap, 0, &t.document));
  // TRUE here means the command was handled, not that something was made. The two comparisons that
  // follow show that neither the element list nor the project's list of layouts has grown.
  EXPECT_TRUE(t.layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildFormularlayout, 0,
                                  &t.document));
  EXPECT_EQ(form_layout_test::TypesOf(t.layout->GetElementList()),
            (QStringList{QStringLiteral("Formular Bitmap"),
                         QStringLiteral("Formular Zeichenelementgruppe"),
                         QStringLiteral("Layouteinstellungen"), QStringLiteral("Formular Linie"),
                         QStringLiteral("Formular Text"), QStringLiteral("Formular Text")}));
  EXPECT_EQ(form_layout_test::TypesOf(t.project->GetFormularlayout()),
            QStringList{QStringLiteral("Formularlayout")});
  // The menu always offers its eight items.
  CEntryMenu* menu = t.layout->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (const CEntryMenuItem& item : menu->GetItems()) texts << item.text;
  EXPECT_EQ(texts, (QStringList{QStringLiteral("&Kopieren"), QStringLiteral("&Löschen"),
                                QStringLiteral("&Einfügen"), QStringLiteral("Neuer &Formular Text"),
                                QStringLiteral("Neuer &Formular Linie"),
                                QStringLiteral("Neuer &Formular Bitmap"),
                                QStringLiteral("Neuer &Formular Zeichenelementgruppe"),
                                QStringLiteral("Neuer &Layouteinstellungen")}));
}

TEST(FormLayout, LaterElementsDrawOverEarlierOnesAndTheReportStartsBelowTheTop) {
  form_layout_test::ProjectLayout t;
  t.layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildText, 0, &t.document);
  t.layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildLinie, 0, &t.document);
  t.layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildLayouteinstellungen, 0,
                      &t.document);
  // Index 2 is the text: it was made first, and the line and then the page settings were put in
  // front of it. Last in the list, it is drawn last.
  auto* text = static_cast<CFormular_Text*>(t.layout->GetElementList()->GetAt(2));
  text->SetText(QStringLiteral("zuletzt"));
  CRecordingCanvas canvas;
  form_layout_test::RecordingReport report;
  report.topStart = 1181;
  t.layout->DrawPage(&canvas, &report);
  // The size is asserted first because the checks below index into the calls. Three elements give
  // two calls, the line's and the text's.
  ASSERT_EQ(canvas.calls.size(), 2u) << "page settings draw nothing";
  EXPECT_EQ(canvas.calls[0].kind, CRecordingCanvas::Kind::Polyline);
  EXPECT_EQ(canvas.calls[1].text, QStringLiteral("zuletzt"));
  EXPECT_EQ(report.currentY, 1181);
  // A layout without elements still moves the report to its top.
  CFormularlayout empty;
  // Reset, since the 1181 left by the first draw would let the next check pass without any call.
  report.currentY = -1;
  empty.DrawPage(&canvas, &report);
  EXPECT_EQ(report.currentY, 1181);
}

TEST(FormLayout, FieldValuesComeFromTheElementItsGroupsTheLayoutItsAncestorsThenTheOwner) {
  form_layout_test::ProjectLayout t;
  using G = CFormular_Zeichenelementgruppe;
  // Nests the text two groups deep, so a lookup passes text, inner group, outer group, layout and
  // project before it can reach the owner.
  G* outer = AppendLayoutChild<G>(*t.layout, CFormularlayout::kBerichtelement);
  G* inner = AppendLayoutChild<G>(*outer, G::kElemente);
  auto* text = AppendLayoutChild<CFormular_Text>(*inner, G::kElemente);
  CFieldOwnerEntry owner;
  // Three of these names are also known inside the tree, with other values, so an owner asked too
  // early shows in the result: 99 instead of 14,00 for the heading size. Kunde and Seite are known
  // to the owner alone.
  owner.fields = {{"Bezeichnung", "Eigentümer"},
                  {"Kunde", "Müller"},
                  {"Pfad", "/vom/Eigentümer"},
                  {"Schriftgröße Überschrift", "99"},
                  {"Seite", "3"}};
  t.project->SetPfad(QStringLiteral("/vom/Projekt"));
  t.project->SetVorlagenpfad(QStringLiteral("leerwert"));
  // Fixes the decimal separator, so that the expected 14,00 does not depend on the machine's
  // settings.
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  // Declared after the owner and so destroyed before it; the layout does not keep a pointer to an
  // entry that is gone.
  const CLayoutDataSourceScope drawing(*t.layout, &owner);
  const struct {
    const char* placeholder;
    const char* value;
  } cases[] = {
      {"[Kunde], Seite [Seite]", "Müller, Seite 3"},  // only the owner knows them
      {"[Pfad]", "/vom/Projekt"},                     // an ancestor before the owner
      {"[Schriftgröße Überschrift]", "14,00"},        // the layout before the owner
      {"[Vorlagenpfad]", ""},                         // "leerwert" is an answer
      {"[Bezeichnung]", "Mero"},                      // the project's name
  };
  for (const auto& c : cases) {
    text->SetText(QString::fromUtf8(c.placeholder));
    EXPECT_EQ(text->GetExpandedText(), QString::fromUtf8(c.value)) << c.placeholder;
  }
  // The text still holds [Bezeichnung] from the last case. Up to here the text, groups and layout
  // have empty names, which the lookup passes over until the project answers. Naming them from the
  // outside in shows that the nearest name wins each time.
  t.layout->SetBezeichnung(QStringLiteral("Layout"));
  EXPECT_EQ(text->GetExpandedText(), QStringLiteral("Layout"));
  outer->SetBezeichnung(QStringLiteral("aussen"));
  EXPECT_EQ(text->GetExpandedText(), QStringLiteral("aussen"));
  inner->SetBezeichnung(QStringLiteral("innen"));
  EXPECT_EQ(text->GetExpandedText(), QStringLiteral("innen"));
  text->SetBezeichnung(QStringLiteral("selbst"));
  EXPECT_EQ(text->GetExpandedText(), QStringLiteral("selbst"));
  // Earlier lookups did reach the owner, so its record is emptied before the names that the tree
  // can answer are expanded.
  owner.asked.clear();
  text->SetText(QStringLiteral("[Vorlagenpfad][Pfad][Bezeichnung]"));
  text->GetExpandedText();
  EXPECT_TRUE(owner.asked.isEmpty()) << "answered names never reach the owner";
}

TEST(FormLayout, TheDataSourceIsPutBackOnEveryWayOut) {
  CFormularlayout layout;
  CFieldOwnerEntry before, owner;
  // A previous entry other than null is needed here: a scope that merely cleared the pointer would
  // otherwise pass.
  layout.SetParentBericht(&before);
  try {
    const CLayoutDataSourceScope drawing(layout, &owner);
    EXPECT_EQ(layout.GetParentBericht(), &owner);
    // Unwinding destroys the scope before the handler is entered, so the check after it sees the
    // restored entry.
    throw CException(QStringLiteral("mitten im Zeichnen"));
  } catch (const CException&) {
  }
  EXPECT_EQ(layout.GetParentBericht(), &before);
  // Both entries were declared after the layout and are destroyed before it, so the pointer is
  // cleared first.
  layout.SetParentBericht(nullptr);
}

TEST(FormLayout, StoredRecordsOfEveryVersion) {
  form_layout_test::ProjectLayout t;
  t.layout->SetBezeichnung(QStringLiteral("Rechnung"));
  // All three sizes differ from their defaults, so a size that was read cannot be mistaken for one
  // that was left alone.
  t.layout->SetSchriftgroesse(10.5);
  t.layout->SetSchriftgroesseUeberschrift(16.0);
  t.layout->SetSchriftgroesseTabelle(9.0);
  t.layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildText, 0, &t.document);
  // Appended, unlike a child made by command, so the frame element follows the text in the
  // expected lists.
  auto* rahmen = AppendLayoutChild<CRahmenelement>(*t.layout, CFormularlayout::kBerichtelement);
  ASSERT_NE(rahmen, nullptr);
  // While a report draws, the layout points at its owner; the record never
  // holds it.
  CFieldOwnerEntry owner;
  const CLayoutDataSourceScope drawing(*t.layout, &owner);
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    t.layout->SetWriteVersion(version);
    const QByteArray bytes = StoreLayoutEntry(*t.layout);
    std::unique_ptr<CFormularlayout> read = LoadLayoutEntry<CFormularlayout>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Rechnung"));
    // Versions 1 and 2 have no place for the sizes: 10.5, 16.0 and 9.0 are lost on writing, and
    // the loaded layout has 12.0, 14.0 and 12.0.
    const bool sizes = version >= 3;
    EXPECT_EQ(read->GetSchriftgroesse(), sizes ? 10.5 : 12.0);
    EXPECT_EQ(read->GetSchriftgroesseUeberschrift(), sizes ? 16.0 : 14.0);
    EXPECT_EQ(read->GetSchriftgroesseTabelle(), sizes ? 9.0 : 12.0);
    EXPECT_EQ(read->GetParentBericht(), nullptr);
    EXPECT_EQ(form_layout_test::TypesOf(read->GetElementList()),
              (QStringList{QStringLiteral("Formular Text"), QStringLiteral("Rahmenelement")}));
    // The bare frame element is kept, but shows nowhere.
    EXPECT_FALSE(static_cast<CTreeEntry*>(read->GetElementList()->GetAt(1))->IsShownInTree());
    if (version == 4) {
      // The version, the data note (a new class tag, its record), then the
      // null object where the report's owner stands during a draw.
      CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
      LONG stored = 0;
      ar >> stored;
      EXPECT_EQ(stored, 4);
      // Reads past the data note to reach the reference; the object read belongs to the caller and
      // is deleted at once.
      delete ar.ReadObject(nullptr);
      // Preset to a value other than the expected 0, so the check depends on what was read.
      WORD tag = 0xFFFF;
      ar >> tag;
      EXPECT_EQ(tag, 0) << "the null reference";
    }
    if (version == 3) {
      // Seven reserved doubles after the three sizes.
      const QByteArray v4 = [&] {
        t.layout->SetWriteVersion(4);
        return StoreLayoutEntry(*t.layout);
      }();
      // The same layout is stored both ways, so the common items cancel out. Version 3 has seven
      // doubles of 8 bytes, version 4 a null reference of 2 bytes instead: 56 - 2 = 54.
      EXPECT_EQ(bytes.size() - v4.size(), 7 * 8 - 2);
    }
  }
  QByteArray unknown = StoreLayoutEntry(*t.layout);
  // The record begins with its version number, low byte first, and the last write was version 4;
  // changing that byte turns 4 into 5 and leaves the rest intact.
  unknown[0] = 5;
  EXPECT_FALSE(LoadLayoutEntry<CFormularlayout>(unknown)) << "an unknown version is refused";
}

TEST(FormLayout, AnOwnerStoredByAnOlderProgramIsNotTaken) {
  RegisterProjectClasses();
  CFormular_Text stray;
  stray.SetText(QStringLiteral("kein Teil des Baums"));
  CDataNote note;
  // Builds a version 4 record by hand, because storing a layout writes a null reference in the
  // owner's place. The order must be that of the version 4 list in Info(): note, reference, name,
  // three sizes, element list.
  CArchive full = CArchive::ForStoring(QStringLiteral("alt.qrf"));
  full << LONG{4};
  full.WriteObject(&note);
  full.WriteObject(&stray);
  full << QStringLiteral("Alt") << 11.0 << 13.0 << 10.0;
  CObArray empty;
  full.WriteObject(&empty);
  full.Close();
  const std::unique_ptr<CFormularlayout> read = LoadLayoutEntry<CFormularlayout>(full.TakeData());
  ASSERT_TRUE(read);
  // The name and size stand behind the stray text in the record, so reading them correctly shows
  // that the text was consumed in full before it was dropped.
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Alt"));
  EXPECT_EQ(read->GetSchriftgroesse(), 11.0);
  EXPECT_EQ(read->GetParentBericht(), nullptr);
}

TEST(FormLayout, FieldsByNameAndXml) {
  RegisterProjectClasses();
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  CFormularlayout layout;
  EXPECT_TRUE(layout.SetFieldValue(QStringLiteral("Schriftgröße"), QStringLiteral("9,5")));
  EXPECT_EQ(layout.GetSchriftgroesse(), 9.5);
  // This spelling is neither the field's name nor its XML tag, and an unknown name is reported by
  // FALSE.
  EXPECT_FALSE(layout.SetFieldValue(QStringLiteral("Schriftgrosse"), QStringLiteral("9")));
  layout.SetBezeichnung(QStringLiteral("Brief"));
  EXPECT_EQ(layout.GetFieldValue(QStringLiteral("Key Bezeichnung")), QStringLiteral("Brief"));
  // Without a data note there is no id, and the lookup gives a dash in its place.
  EXPECT_EQ(layout.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  layout.SetSchriftgroesse(10.5);
  // Equal to the default, so no tag for it appears in the XML below. The 10.5 is written with a
  // point although the separator is set to a comma.
  layout.SetSchriftgroesseUeberschrift(14.0);
  const QString xml = XmlOf(layout, "Formularlayout");
  EXPECT_EQ(xml, QStringLiteral("<Formularlayout TypeOf=\"Formularlayout\"><Bezeichnung>Brief"
                                "</Bezeichnung><Schriftgrose>10.50</Schriftgrose>"
                                "</Formularlayout>"));
  // The size is given with a comma here, which reading accepts too. Of the four elements the last
  // two are skipped, an unknown type and one this list does not take, and the load still succeeds.
  std::unique_ptr<CFormularlayout> read = FromXml<CFormularlayout>(
      QStringLiteral("<Formularlayout TypeOf=\"Formularlayout\"><Schriftgrose>10,50"
                     "</Schriftgrose><Berichtelement TypeOf=\"Formular_Linie\"/>"
                     "<Berichtelement TypeOf=\"Rahmenelement\" iID=\"12\"/>"
                     "<Berichtelement TypeOf=\"Unbekannt\"/>"
                     "<Berichtelement TypeOf=\"Verzeichnis\"/></Formularlayout>"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetSchriftgroesse(), 10.5);
  EXPECT_EQ(read->GetSchriftgroesseUeberschrift(), 14.0) << "a missing size is the default";
  EXPECT_EQ(form_layout_test::TypesOf(read->GetElementList()),
            (QStringList{QStringLiteral("Formular Linie"), QStringLiteral("Rahmenelement")}));
  auto* rahmen = static_cast<CTreeEntry*>(read->GetElementList()->GetAt(1));
  EXPECT_EQ(XmlOf(*rahmen),
            QStringLiteral("<Berichtelement TypeOf=\"Rahmenelement\" iID=\"12\" />"));
  EXPECT_EQ(rahmen->GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("12"));
  EXPECT_EQ(rahmen->GetDisplayName(), QString());
  EXPECT_EQ(rahmen->GetFormViewClass(), nullptr);
  EXPECT_EQ(rahmen->CreateDataSource(), nullptr);
}

TEST(FormLayout, PastingPutsElementsFirstAndALayoutAfterTheLayout) {
  form_layout_test::ProjectLayout t;
  t.layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildLinie, 0, &t.document);
  auto* text = new CFormular_Text;
  text->SetText(QStringLiteral("kopiert"));
  std::unique_ptr<CEntryMimeData> data = text->CreateDataSource();
  // The text is gone before its data is dropped, so the data has to carry a copy of its own.
  delete text;
  ASSERT_TRUE(data);
  ASSERT_TRUE(t.layout->Drop(*data, 0));
  EXPECT_EQ(form_layout_test::TypesOf(t.layout->GetElementList()),
            (QStringList{QStringLiteral("Formular Text"), QStringLiteral("Formular Linie")}));
  // Copied while the layout holds two elements. The text dropped on the line afterwards makes
  // three, yet the pasted layout has two, the state at the time of copying.
  std::unique_ptr<CEntryMimeData> copied = t.layout->CreateDataSource();
  ASSERT_TRUE(copied);
  auto* line = static_cast<CTreeEntry*>(t.layout->GetElementList()->GetAt(1));
  // Dropped on its line, a text lands after the line in the layout.
  ASSERT_TRUE(line->Drop(*data, 0));
  EXPECT_EQ(form_layout_test::TypesOf(t.layout->GetElementList()),
            (QStringList{QStringLiteral("Formular Text"), QStringLiteral("Formular Linie"),
                         QStringLiteral("Formular Text")}));
  // A layout dropped on a layout goes after it in the project.
  ASSERT_TRUE(t.layout->Drop(*copied, 0));
  ASSERT_EQ(t.project->GetFormularlayout()->GetSize(), 2);
  auto* second = static_cast<CFormularlayout*>(t.project->GetFormularlayout()->GetAt(1));
  EXPECT_EQ(second->GetElementList()->GetSize(), 2);
  // The pasted layout gets its own id; sharing one would leave two entries in the project that
  // cannot be told apart by it.
  EXPECT_NE(second->GetDataNote()->GetId(), t.layout->GetDataNote()->GetId());
}
