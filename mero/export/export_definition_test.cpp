/*
 * Checks the export definition through its public calls: defaults, commands, menu, clipboard and
 * drops, stored versions, XML, renderings and requests. Tests that need a tree or a modified flag
 * build a CExportTestDocument and add definitions under its root; the others use a free-standing
 * CExport after calling CTest_Ablage::Info(). The entry clipboard is shared by the whole process,
 * so the test that pastes from it empties it before and after.
 */
#include "mero/export/export_definition.h"

#include "mero/export/export_requests.h"
#include "mero/export/export_test_support.h"
#include "mero/framework/entry_clipboard.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

TEST(ExportDefinition, NewDefinitionHasItsDefaults) {
  // The result is not used; the call is made for what it sets up before a definition without a
  // document is used.
  CTest_Ablage::Info();
  CExport definition;
  EXPECT_EQ(definition.GetDisplayName(), QStringLiteral("Export: "));
  EXPECT_EQ(definition.GetTrennzeichen(), QStringLiteral("Semikolon"));
  EXPECT_TRUE(definition.GetWarten());
  EXPECT_FALSE(definition.GetKopfzeileErstellen());
  // Read by field name, a yes/no field answers "Ja" with a capital; the plain text rendering
  // writes "ja".
  EXPECT_EQ(definition.GetFieldValue(QStringLiteral("Warten nach Programmausführung")),
            QStringLiteral("Ja"));
  TiXmlDocument xml;
  definition.WriteXml(&xml, QStringLiteral("Export"));
  const TiXmlElement* element = xml.FirstChildElement("Export");
  ASSERT_NE(element, nullptr);
  // The separator is "Semikolon" and the wait is on, yet neither is written: values equal to their
  // default are left out. Changing a default in Info() would therefore change what XML without
  // that attribute means.
  EXPECT_EQ(element->FirstChildElement(), nullptr);
  const TiXmlAttribute* attribute = element->FirstAttribute();
  ASSERT_NE(attribute, nullptr);
  EXPECT_STREQ(attribute->Name(), "TypeOf");
  EXPECT_STREQ(attribute->Value(), "Export");
  EXPECT_EQ(attribute->Next(), nullptr) << "only TypeOf (no note yet)";
  // The "Key " form answers with the stored text as it stands, so the bracketed [Dateiname] comes
  // back without being replaced.
  EXPECT_EQ(definition.GetFieldValue(QStringLiteral("Key Programm")), QString());
  definition.SetProgramm(QStringLiteral("prog [Dateiname]"));
  EXPECT_EQ(definition.GetFieldValue(QStringLiteral("Key Programm")),
            QStringLiteral("prog [Dateiname]"));
}

TEST(ExportDefinition, NewColumnsGoFirstAndAreShownAndChanged) {
  CExportTestDocument doc;
  CExport* definition = doc.Root()->AddExport();
  // Cleared after the definition is added, so the later IsModified() check can only be met by what
  // the commands did.
  doc.SetModifiedFlag(FALSE);
  ASSERT_TRUE(definition->OnCommand(CExport::kCmdNewColumn, 0, &doc));
  auto* first = static_cast<CExport_Feld*>(definition->GetColumnList()->GetAt(0));
  first->SetFeldname(QStringLiteral("A"));
  ASSERT_TRUE(definition->OnCommand(CExport::kCmdNewColumn, 0, &doc));
  ASSERT_EQ(definition->GetColumnList()->GetSize(), 2);
  auto* second = static_cast<CExport_Feld*>(definition->GetColumnList()->GetAt(0));
  EXPECT_NE(second, first) << "the later column stands first";
  // The whole flag word is compared, so a new column may carry the changed flag and no other.
  EXPECT_EQ(second->GetFlags(), CTreeEntry::kFlagChanged);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(second->GetExportieren());
  EXPECT_EQ(second->GetAnzahlZeichen(), 30);
  // A new condition starts with the relation "=" and an empty value, which gives the display name
  // "= " with its trailing blank.
  ASSERT_TRUE(second->OnCommand(ID_ENTRY_NEW_CHILD + CExport_Feld::kChildBedingung, 0, &doc));
  ASSERT_TRUE(second->GetConditionList());
  EXPECT_EQ(static_cast<CTreeEntry*>(second->GetConditionList()->GetAt(0))->GetDisplayName(),
            QStringLiteral("= "));
}

TEST(ExportDefinition, PasteAsChildTakesTheClipboardsColumnOrMakesANewOne) {
  CExportTestDocument doc;
  CExport* definition = doc.Root()->AddExport();
  GetEntryClipboard().SetData(nullptr);
  const UINT paste = ID_ENTRY_PASTE_CHILD + CExport::kChildExport_Feld;
  // With an empty clipboard the paste command turns into the new-column command, so one blank
  // column appears.
  ASSERT_TRUE(definition->OnCommand(paste, 0, &doc));
  ASSERT_EQ(definition->GetColumnList()->GetSize(), 1);
  CExport_Feld copied;
  copied.SetFeldname(QStringLiteral("Kopie"));
  copied.Copy();
  // Now a column lies on the clipboard. It goes in at index 0, ahead of the blank one, which is
  // why the name is looked for there.
  ASSERT_TRUE(definition->OnCommand(paste, 0, &doc));
  ASSERT_EQ(definition->GetColumnList()->GetSize(), 2);
  EXPECT_EQ(static_cast<CExport_Feld*>(definition->GetColumnList()->GetAt(0))->GetFeldname(),
            QStringLiteral("Kopie"));
  // Keeps the copied column from reaching later tests in the same process.
  GetEntryClipboard().SetData(nullptr);
}

TEST(ExportDefinition, MenuHoldsExactlyItsItems) {
  CTest_Ablage::Info();
  CExport definition;
  CEntryMenu* menu = definition.GetContextMenu();
  ASSERT_NE(menu, nullptr);
  // The casts give the braced list a single element type, without which the loop could not deduce
  // it.
  for (UINT id :
       {UINT(ID_BEARBEITEN_LOESCHEN), UINT(ID_BEARBEITEN_KOPIEREN), UINT(ID_BEARBEITEN_EINFUEGEN),
        UINT(CExport::kCmdNewColumn), UINT(CExport::kCmdExport)})
    EXPECT_TRUE(menu->HasItem(id)) << id;
  // The command works through OnCommand, as the paste test shows, but it is no menu item.
  EXPECT_FALSE(menu->HasItem(ID_ENTRY_PASTE_CHILD + CExport::kChildExport_Feld));
}

TEST(ExportDefinition, EveryStoredVersionReadsBackAndAnUnknownOneIsRefused) {
  CTest_Ablage::Info();
  // Runs over the version rows in Info(); a new row needs a higher bound here and its own
  // expectations below.
  for (int version = 1; version <= 8; ++version) {
    SCOPED_TRACE(version);
    CExport definition;
    // The values set here differ from the defaults, so a field that a version does not store shows
    // up as its default after reading. That is why the wait is switched off: its default is on.
    definition.SetDateiname(QStringLiteral("/tmp/ä.csv"));
    definition.SetTrennzeichen(QStringLiteral("Komma"));
    definition.SetKopfzeileErstellen(TRUE);
    definition.SetExportBeimSpeichern(TRUE);
    definition.SetMitAnfuehrungsstrichen(TRUE);
    definition.SetProgrammStarten(TRUE);
    definition.SetProgramm(QStringLiteral("prog"));
    definition.SetWarten(FALSE);
    definition.SetExtra2(TRUE);
    AddColumn(&definition, QStringLiteral("Bezeichnung"));
    // Makes StoreEntry write the layout of an older version, so no stored samples are needed.
    definition.SetWriteVersion(version);
    std::unique_ptr<CExport> read = LoadEntry<CExport>(StoreEntry(definition));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetDateiname(), QStringLiteral("/tmp/ä.csv"));
    EXPECT_EQ(read->GetTrennzeichen(), QStringLiteral("Komma"));
    EXPECT_TRUE(read->GetKopfzeileErstellen());
    // Each bound is the first version whose row holds the field: saving from 2, the program and
    // its start from 3, quoting from 4, the extra options in 8.
    EXPECT_EQ(read->GetExportBeimSpeichern() != FALSE, version >= 2);
    EXPECT_EQ(read->GetMitAnfuehrungsstrichen() != FALSE, version >= 4);
    EXPECT_EQ(read->GetProgrammStarten() != FALSE, version >= 3);
    EXPECT_EQ(read->GetProgramm(), version >= 3 ? QStringLiteral("prog") : QString());
    // Turned round because the default is on: version 2 does not store the wait and reads TRUE,
    // version 3 stores the FALSE set above.
    EXPECT_EQ(read->GetWarten() != FALSE, version < 3) << "the default is on";
    EXPECT_EQ(read->GetExtra2() != FALSE, version == 8);
    const bool columns = version != 6;
    // Version 6 stores no columns; a missing list and an empty one both count as none.
    ASSERT_EQ(read->GetColumnList() && read->GetColumnList()->GetSize() == 1, columns);
    if (columns) {
      // The column must point to the definition just read, not to the one it was written from.
      EXPECT_EQ(static_cast<CTreeEntry*>(read->GetColumnList()->GetAt(0))->GetParent(), read.get());
    }
  }
  CExport definition;
  QByteArray bytes = StoreEntry(definition);
  // The first byte holds the version. 9 lies above the highest known row and 0 below the lowest,
  // and both must give no object.
  bytes[0] = 9;
  EXPECT_FALSE(LoadEntry<CExport>(bytes));
  bytes[0] = 0;
  EXPECT_FALSE(LoadEntry<CExport>(bytes));
}

TEST(ExportDefinition, MemoryCopiesCarryNoColumnsButTheClipboardDoes) {
  CTest_Ablage::Info();
  CExport definition;
  AddColumn(&definition, QStringLiteral("Keywort"));
  CExport copy;
  CArchive ar =
      CArchive::ForLoading(definition.StoredBytes(QStringLiteral(".")), QStringLiteral("."));
  copy.Serialize(ar);
  // A missing list is as good as an empty one here, since neither holds the column added above.
  EXPECT_TRUE(!copy.GetColumnList() || copy.GetColumnList()->IsEmpty());
  std::unique_ptr<CEntryMimeData> data = definition.CreateDataSource();
  ASSERT_TRUE(data);
  // The unique_ptr takes over the object that FromDataObject returns. The type word asks for an
  // export definition, which is what the static_cast below relies on.
  std::unique_ptr<CTreeEntry> pasted(
      CPatternEntry::FromDataObject(*data, QStringLiteral("Export")));
  ASSERT_TRUE(pasted);
  auto* read = static_cast<CExport*>(pasted.get());
  ASSERT_TRUE(read->GetColumnList());
  EXPECT_EQ(read->GetColumnList()->GetSize(), 1);
}

TEST(ExportDefinition, XmlRoundTripWithColumnsAndConditions) {
  CExportTestDocument doc;
  CExport* definition = doc.Root()->AddExport();
  // Holds the characters that have a meaning in XML, to show that the name comes back unchanged.
  definition->SetDateiname(QStringLiteral("a<b>&.csv"));
  definition->SetTrennzeichen(QStringLiteral("Tabulator"));
  definition->SetMitAnfuehrungsstrichen(TRUE);
  definition->SetWarten(FALSE);
  CExport_Feld* column = AddColumn(definition, QStringLiteral("Keywort"), QStringLiteral("K"));
  AddCondition(column, QStringLiteral("<>"), QStringLiteral("x"));
  AddColumn(definition, QStringLiteral("Kommentar"));
  TiXmlDocument xml;
  definition->WriteXml(&xml, QStringLiteral("Export"));
  const TiXmlElement* element = xml.FirstChildElement("Export");
  ASSERT_NE(element, nullptr);
  // Attribute names replace blanks by underscores and "ü" by "u", and values are "Y" or "N". The
  // wait is written as "N" because it differs from its default, while the header line, still off,
  // is left out.
  EXPECT_STREQ(element->Attribute("Textfelder_mit_Anfuhrungsstrichen"), "Y");
  EXPECT_STREQ(element->Attribute("Warten_nach_Programmausfuhrung"), "N");
  EXPECT_EQ(element->Attribute("Kopfzeile_erstellen"), nullptr);
  ASSERT_NE(element->FirstChildElement("Export_Feld"), nullptr);
  CExport* read = doc.Root()->AddExport();
  // Reads the element straight from the tree in memory into a second definition; nothing is
  // printed or parsed in between.
  ASSERT_TRUE(read->ReadXml(element));
  EXPECT_EQ(read->GetDateiname(), QStringLiteral("a<b>&.csv"));
  EXPECT_EQ(read->GetTrennzeichen(), QStringLiteral("Tabulator"));
  EXPECT_TRUE(read->GetMitAnfuehrungsstrichen());
  EXPECT_FALSE(read->GetWarten());
  ASSERT_TRUE(read->GetColumnList());
  ASSERT_EQ(read->GetColumnList()->GetSize(), 2);
  auto* first = static_cast<CExport_Feld*>(read->GetColumnList()->GetAt(0));
  EXPECT_EQ(first->GetTitle(), QStringLiteral("K"));
  // Conditions hang below the columns, so this proves that reading goes down two levels.
  ASSERT_TRUE(first->GetConditionList());
  EXPECT_EQ(static_cast<CTreeEntry*>(first->GetConditionList()->GetAt(0))->GetDisplayName(),
            QStringLiteral("<> x"));
}

TEST(ExportDefinition, RenderingsShowTheProgramOnlyWhenItIsStarted) {
  CTest_Ablage::Info();
  CExport definition;
  definition.SetDateiname(QStringLiteral("a.csv"));
  definition.SetProgramm(QStringLiteral("prog"));
  const QString plain = definition.GetPlainText();
  // Text fields have a tab after the colon, yes/no fields a blank. The program is set and the wait
  // is on, yet both are missing while the start option is off.
  EXPECT_EQ(plain, QStringLiteral("Dateiname:\ta.csv\r\nTrennzeichen:\tSemikolon\r\n"
                                  "Kopfzeile erstellen: nein\r\n"
                                  "bei jedem Speichern des Projektes exportieren: nein\r\n"
                                  "Textfelder mit Anführungsstrichen: nein\r\n"
                                  "Programm nach Export starten: nein\r\n"
                                  "Extra1: nein\r\nExtra2: nein\r\nExtra3: nein\r\n"));
  definition.SetProgrammStarten(TRUE);
  // With the option on, both lines appear in field order, between the start option and Extra1.
  EXPECT_TRUE(definition.GetPlainText().contains(
      QStringLiteral("Programm nach Export starten: ja\r\nProgramm:\tprog\r\n"
                     "Warten nach Programmausführung: ja\r\nExtra1")));
  AddColumn(&definition, QStringLiteral("Keywort"));
  // Columns are rendered in the RTF text only, indented by 568 and then set back to 0.
  EXPECT_TRUE(definition.GetRtfText().contains(
      QStringLiteral("Export-Feld\\par \\pard\\li568\\tx3408 Keywort\\par \\pard\\li0 ")));
  EXPECT_FALSE(definition.GetPlainText().contains(QStringLiteral("Keywort")));
}

TEST(ExportDefinition, PastedColumnGoesFirstAndADroppedDefinitionBesideIt) {
  CExportTestDocument doc;
  CExport* definition = doc.Root()->AddExport();
  AddColumn(definition, QStringLiteral("Alt"));
  CExport_Feld source;
  source.SetFeldname(QStringLiteral("Neu"));
  std::unique_ptr<CEntryMimeData> data = source.CreateDataSource();
  ASSERT_TRUE(data);
  // CanDrop carries out the drop as well as testing it: the column is in the list right after the
  // call.
  ASSERT_TRUE(definition->CanDrop(*data, DROPEFFECT_COPY, &doc));
  EXPECT_EQ(static_cast<CExport_Feld*>(definition->GetColumnList()->GetAt(0))->GetFeldname(),
            QStringLiteral("Neu"));
  // Dropped on the column "Neu", a column lands right after it.
  auto* neu = static_cast<CExport_Feld*>(definition->GetColumnList()->GetAt(0));
  source.SetFeldname(QStringLiteral("Danach"));
  data = source.CreateDataSource();
  ASSERT_TRUE(neu->CanDrop(*data, DROPEFFECT_COPY, &doc));
  // The list was Neu, Alt and is now Neu, Danach, Alt: a drop on a column does not follow the rule
  // that puts new ones first.
  ASSERT_EQ(definition->GetColumnList()->GetSize(), 3);
  EXPECT_EQ(static_cast<CExport_Feld*>(definition->GetColumnList()->GetAt(1))->GetFeldname(),
            QStringLiteral("Danach"));
  // A definition dropped on a definition goes beside it in the holder.
  CExport other;
  other.SetDateiname(QStringLiteral("b.csv"));
  data = other.CreateDataSource();
  // The definition hands its own type on to its holder, whose list then has the old one at index 0
  // and "b.csv" at index 1.
  ASSERT_TRUE(definition->CanDrop(*data, DROPEFFECT_COPY, &doc));
  CObArray* exports = doc.Root()->GetList(CTest_Ablage::kExporte);
  ASSERT_EQ(exports->GetSize(), 2);
  EXPECT_EQ(static_cast<CTreeEntry*>(exports->GetAt(1))->GetDisplayName(),
            QStringLiteral("Export: b.csv"));
}

TEST(ExportDefinition, UnansweredRequestsLeaveItsState) {
  CExportTestDocument doc;
  CExport* definition = doc.Root()->AddExport();
  // Nobody answers the request, but the command still leaves an empty list where there may have
  // been none.
  ASSERT_TRUE(definition->OnCommand(CExport::kCmdRequestColumns, 0, &doc));
  ASSERT_TRUE(definition->GetColumnList());
  EXPECT_TRUE(definition->GetColumnList()->IsEmpty());
  CExportCaptionRequest captions;
  definition->HandleRequestUp(&captions);
  EXPECT_TRUE(captions.GetCaption1().isEmpty());
  CExportRowRequest rows;
  // TRUE comes back although nobody filled the request in, so a caller must look at the contents
  // and not at the result.
  EXPECT_TRUE(definition->HandleRequestUp(&rows));
  EXPECT_EQ(rows.GetExport(), nullptr);
  // A header request that was never sent already counts as standing at the first column.
  CExportHeaderRequest header;
  EXPECT_TRUE(header.IsFirstColumn());
}
