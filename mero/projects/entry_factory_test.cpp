#include "mero/projects/entry_factory.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/export/export_column.h"
#include "mero/export/export_definition.h"
#include "mero/framework/entry_class.h"
#include "mero/indexing/bundle.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "platform/mfc/archive.h"
#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

TEST(EntryFactory, TableListsTheWordsInTheirOrder) {
  const auto& table = EntryFactoryTable();
  ASSERT_EQ(table.size(), 28u);
  EXPECT_STREQ(table.front().typeWord, "Indizierung___Begriff");
  EXPECT_STREQ(table.back().typeWord, "Bericht_Vorschau");
  // Every class is the type word with "C" in front.
  for (const CEntryFactoryRow& row : table)
    EXPECT_EQ(QString::fromLatin1(row.className),
              QStringLiteral("C") + QLatin1String(row.typeWord));
}

TEST(EntryFactory, WordsMakeEntriesOfTheirClassOnly) {
  RegisterProjectClasses();
  struct Case {
    const char* word;
    const CRuntimeClass* expected;  // null: no entry
  };
  const Case cases[] = {
      {"Projekt", RUNTIME_CLASS(CProjekt)},
      {"Verzeichnis", RUNTIME_CLASS(CVerzeichnis)},
      {"Export", RUNTIME_CLASS(CExport)},
      {"Export_Feld", RUNTIME_CLASS(CExport_Feld)},
      {"Ordner", RUNTIME_CLASS(COrdner)},
      {"Dokumentendatei", RUNTIME_CLASS(CDokumentendatei)},
      {"Mappe", RUNTIME_CLASS(CMappe)},
      {"projekt", nullptr},   // case counts
      {" Projekt", nullptr},  // blanks count
      {"Projekt ", nullptr},
      {"", nullptr},
      {"Export_", nullptr},
      {"Test_Gruppe", nullptr},  // not in the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::unique_ptr<CTreeEntry> entry(CreateEntryFromTable(QString::fromLatin1(c.word)));
    if (!c.expected) {
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetRuntimeClass(), c.expected);
    EXPECT_EQ(entry->GetParent(), nullptr);
    EXPECT_EQ(entry->GetDocument(), nullptr);
    EXPECT_EQ(entry->GetDataNote(), nullptr);
  }
}

// The XML readers create their children through the framework's factory:
// the classes of this folder are known to it by type word and to the
// archive by class name once they are registered.
TEST(EntryFactory, RegisteredClassesAreKnownByWordAndName) {
  RegisterProjectClasses();
  std::unique_ptr<CTreeEntry> project(CreateEntryByType(QStringLiteral("Projekt")));
  ASSERT_NE(project, nullptr);
  EXPECT_TRUE(project->IsKindOf(RUNTIME_CLASS(CProjekt)));
  EXPECT_EQ(CRuntimeClass::FromName("CVerzeichnis"), RUNTIME_CLASS(CVerzeichnis));
  EXPECT_EQ(static_cast<CProjekt*>(project.get())->GetBezeichnung(), QStringLiteral("Mero"));
}

// The corpora of the fuzz entries of the clipboard data and the XML form of
// entries (both stored by the program, written by tools/make_entry_corpus)
// through the entries.
extern "C" int entry_data_fuzz_FuzzOne(const uint8_t* data, size_t size);
extern "C" int entry_xml_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(EntryFactory, CorporaRunThroughTheFuzzEntries) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("entry_data"), entry_data_fuzz_FuzzOne);
  test_support::RunFuzzCorpus(test_support::FolderCorpus("entry_xml"), entry_xml_fuzz_FuzzOne);
}

}  // namespace
