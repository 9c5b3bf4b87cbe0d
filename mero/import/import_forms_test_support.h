// What the tests of the import's form pages share: a stand-in import
// definition (CTest_Importdefinition) that answers the text-file request
// with a file and separator of its own and holds stand-in import fields, a
// document over it, and a fixture with a project window over that
// document, a header-line file in a temporary folder and the grab of the
// window.
#pragma once

#include "mero/framework/entry_class.h"
#include "mero/framework/form_page.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/tree_document.h"
#include "mero/import/import_test_support.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CTest_Importdefinition : public CPatternEntry {
  DECLARE_SERIAL(CTest_Importdefinition)

 public:
  enum List { kFelder };
  CTest_Importdefinition() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();
  // What the definition answers for the text file.
  void SetTextFile(const QString& fileName, QChar separator);
  CTest_Importfeld* AddField();

 protected:
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;

 private:
  QString m_strFileName;
  QChar m_cSeparator = QChar(0);
};

class CImportFormsTestDocument : public CTreeDocument {
 public:
  CImportFormsTestDocument();
  ~CImportFormsTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pDefinition.get(); }
  void FillTree(IEntryTree* tree) override;
  CTest_Importdefinition* Definition() { return m_pDefinition.get(); }

 private:
  std::unique_ptr<CTest_Importdefinition> m_pDefinition;
};

class ImportFormsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CProjectTree* Tree() const { return window->GetTreeView(); }
  CTreeFormView* Page() const { return Tree()->GetFormPage(); }
  CEntryFormPage* PatternPage() const { return dynamic_cast<CEntryFormPage*>(Page()); }
  template <class T>
  T* Control(int id) const {
    return Page()->GetDlgItemAs<T>(id);
  }
  // Makes the entry's item exist, selects it with the mouse and runs what
  // that posted.
  void Select(CTreeEntry* entry);
  static void Pump();
  // Appends the entry to a list of the stand-in import field, as a new
  // entry is inserted (the tree shows it).
  void Insert(CTreeEntry* entry, CTest_Importfeld::List list);
  // Commits the page as the tree does after an edit.
  void Commit();
  // Writes bytes into a file of the temporary folder; answers its path.
  QString WriteFile(const QString& name, const QByteArray& bytes) const;
  // Chooses the item of a combo box as a user does.
  static void Choose(QComboBox* combo, int index);
  // The window's grab, saved as name.png.
  QImage Grab(const QString& name) const;

  QTemporaryDir folder;
  std::unique_ptr<ui::CScriptedPrompt> prompt;
  std::unique_ptr<CImportFormsTestDocument> doc;
  std::unique_ptr<CProjectWindow> window;
  CTest_Importdefinition* definition = nullptr;
  CTest_Importfeld* field = nullptr;
};
