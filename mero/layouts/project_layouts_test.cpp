// Form layouts in the project: the project's command makes them, the
// project file keeps them in a record version that is written only while
// the project holds layouts, and the XML form carries them.
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_test_support.h"
#include "mero/layouts/text_element.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projects_test_support.h"
#include "mero/projects/projekt.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace project_layouts_test {

// A document with a fresh project, which is fetched only after OnNewDocument. The project pointer
// is borrowed from the document and is not deleted here.
struct NewProject {
  NewProject() {
    document.OnNewDocument();
    project = document.GetProjekt();
  }
  // Returns the entry at index 0, which is the new layout only because the command puts new
  // layouts at the front of the list. The check is an EXPECT since gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  CFormularlayout* NewLayout() {
    EXPECT_TRUE(project->OnCommand(CProjekt::kCmdNewFormularlayout, 0, &document));
    return static_cast<CFormularlayout*>(project->GetFormularlayout()->GetAt(0));
  }
  // Stores the project in memory and reads back the first LONG, relying on the record starting
  // with its version number.
  LONG StoredVersion() {
    const QByteArray bytes = project->StoredBytes(QStringLiteral("p.qrf"));
    LONG version = 0;
    CArchive ar = CArchive::ForLoading(bytes);
    ar >> version;
    return version;
  }

  ProjectsTestFolder folder;
  CMero_Dokument document;
  CProjekt* project = nullptr;
};

}  // namespace project_layouts_test

TEST(ProjectLayouts, TheProjectsMenuMakesALayout) {
  project_layouts_test::NewProject t;
  CEntryMenu* menu = t.project->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  const int index = menu->FindItem(CProjekt::kCmdNewFormularlayout);
  // Stops the test when the item is not found, as the index is used on the item list next.
  ASSERT_GE(index, 0);
  EXPECT_EQ(menu->GetItems()[size_t(index)].text, QStringLiteral("Neues Formularlayout"));
  EXPECT_TRUE(menu->GetItems()[size_t(index)].enabled);
  EXPECT_TRUE(t.project->OnUpdateCommandUI(CProjekt::kCmdNewFormularlayout, nullptr));
  // Cleared first, so that the flag found set below comes from the two commands and not from
  // setting up the document.
  t.document.SetModifiedFlag(FALSE);
  CFormularlayout* first = t.NewLayout();
  CFormularlayout* second = t.NewLayout();
  EXPECT_NE(first, second);
  EXPECT_EQ(t.project->GetFormularlayout()->GetAt(0), second) << "a new layout comes first";
  EXPECT_TRUE(t.document.IsModified());
  EXPECT_EQ(second->GetRootDocument(), &t.document);
}

// The version follows from the content at the time of storing: 2 for a project with neither
// layouts nor export definitions, 3 with an export definition, 4 as soon as there is a layout,
// with or without an export definition.
TEST(ProjectLayouts, OnlyAProjectWithLayoutsIsWrittenInTheNewVersion) {
  project_layouts_test::NewProject t;
  const QByteArray without = t.project->StoredBytes(QStringLiteral("p.qrf"));
  EXPECT_EQ(t.StoredVersion(), 2) << "as before there were layouts";
  CFormularlayout* layout = t.NewLayout();
  EXPECT_EQ(t.StoredVersion(), 4);
  layout->RemoveFromParent();
  // The list object itself remains after its last layout has gone, so the version has to depend on
  // the list having entries, not on its existence.
  ASSERT_TRUE(t.project->GetFormularlayout() && t.project->GetFormularlayout()->IsEmpty());
  EXPECT_EQ(t.project->StoredBytes(QStringLiteral("p.qrf")), without)
      << "an emptied list leaves the bytes as they were";
  ASSERT_TRUE(t.project->OnCommand(CProjekt::kCmdNewExport, 0, &t.document));
  EXPECT_EQ(t.StoredVersion(), 3);
  t.NewLayout();
  // With both kinds present the higher version wins.
  EXPECT_EQ(t.StoredVersion(), 4);
}

TEST(ProjectLayouts, AProjectKeptInItsOldVersionStillKeepsWhatItHolds) {
  project_layouts_test::NewProject t;
  const QByteArray v2 = t.project->StoredBytes(QStringLiteral("p.qrf"));
  // Has to be in force while the record is read: it makes the project keep version 2 as its write
  // version instead of moving to a newer one.
  const CScopedNoUpdate keep;
  auto read = std::make_unique<CProjekt>();
  CArchive ar = CArchive::ForLoading(v2, QStringLiteral("p.qrf"));
  read->Serialize(ar);
  ASSERT_EQ(read->GetWriteVersion(), 2);
  EXPECT_EQ(read->StoredBytes(QStringLiteral("p.qrf")), v2);
  // A layout or an export definition added meanwhile is not lost.
  auto* layout = new CFormularlayout;
  layout->AddChild(read->ListRef(CProjekt::kFormularlayout), read.get(), FALSE);
  // The stored version rises above the write version of 2 when the content needs it, and drops
  // back once the layout is removed, so it is worked out anew from the content on each call.
  EXPECT_EQ(read->GetStoredVersion(), 4);
  layout->RemoveFromParent();
  EXPECT_EQ(read->GetStoredVersion(), 2);
  auto* definition = CreateEntryByType(QStringLiteral("Export"));
  ASSERT_NE(definition, nullptr);
  definition->AddChild(read->ListRef(CProjekt::kExport), read.get(), FALSE);
  // The layout is gone by now, so the export definition alone asks for 3.
  EXPECT_EQ(read->GetStoredVersion(), 3);
}

TEST(ProjectLayouts, TheProjectFileAndTheXmlFormKeepTheLayouts) {
  project_layouts_test::NewProject t;
  CFormularlayout* layout = t.NewLayout();
  layout->SetBezeichnung(QStringLiteral("Brief"));
  // The command number is a base plus the kind of child, here a text element; it becomes the only
  // element of the layout and so sits at index 0.
  layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildText, 0, &t.document);
  static_cast<CFormular_Text*>(layout->GetElementList()->GetAt(0))
      ->SetText(QStringLiteral("[Bezeichnung]"));
  const QString path = t.folder.Q("layouts.qrf");
  ASSERT_TRUE(t.document.OnSaveDocument(path));
  // A second document, so that what is checked below can come only from the file.
  CMero_Dokument reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  CProjekt* project = reopened.GetProjekt();
  ASSERT_TRUE(project->GetFormularlayout() && project->GetFormularlayout()->GetSize() == 1);
  auto* read = static_cast<CFormularlayout*>(project->GetFormularlayout()->GetAt(0));
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Brief"));
  ASSERT_TRUE(read->GetElementList() && read->GetElementList()->GetSize() == 1);
  auto* text = static_cast<CFormular_Text*>(read->GetElementList()->GetAt(0));
  // The text element has no Bezeichnung of its own, so "Brief" must come from the layout above it.
  // This proves that loading restored the link to the parent, not just the fields.
  EXPECT_EQ(text->GetExpandedText(), QStringLiteral("Brief"));
  EXPECT_EQ(text->GetRootDocument(), &reopened);

  TiXmlDocument xml;
  ASSERT_TRUE(project->WriteXml(&xml, QStringLiteral("Projekt")));
  // The element belongs to the xml document and is valid only as long as that lives.
  const TiXmlElement* element =
      xml.FirstChildElement("Projekt")->FirstChildElement("Formularlayout");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Formularlayout");
  CMero_Dokument other;
  // ReadXml fills an existing project, so the document needs one first. The new project starts
  // without layouts, hence the size of exactly 1 afterwards.
  other.OnNewDocument();
  ASSERT_TRUE(other.GetProjekt()->ReadXml(xml.FirstChildElement("Projekt")));
  ASSERT_TRUE(other.GetProjekt()->GetFormularlayout());
  ASSERT_EQ(other.GetProjekt()->GetFormularlayout()->GetSize(), 1);
  auto* fromXml = static_cast<CFormularlayout*>(other.GetProjekt()->GetFormularlayout()->GetAt(0));
  EXPECT_EQ(fromXml->GetBezeichnung(), QStringLiteral("Brief"));
  EXPECT_EQ(fromXml->GetElementList()->GetSize(), 1);
}
