// What the tests of the import's form pages share: a document over an
// import definition with one import field, and a fixture with a project
// window over that document, files in a temporary folder and the grab of
// the window.
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/tree_document.h"
#include "mero/import/import_definition.h"
#include "mero/import/import_field.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CImportFormsTestDocument : public CTreeDocument {
 public:
  CImportFormsTestDocument();
  ~CImportFormsTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pDefinition.get(); }
  void FillTree(IEntryTree* tree) override;
  CImport_aus_Textdatei* Definition() { return m_pDefinition.get(); }

 private:
  std::unique_ptr<CImport_aus_Textdatei> m_pDefinition;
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
  // Appends the entry to a list of the import field, as a new entry is
  // inserted (the tree shows it).
  void Insert(CTreeEntry* entry, CImport_Feld::List list);
  // Commits the page as the tree does after an edit.
  void Commit();
  // Writes bytes into a file of the temporary folder; answers its path.
  QString WriteFile(const QString& name, const QByteArray& bytes) const;
  // Chooses the item of a combo box as a user does.
  static void Choose(QComboBox* combo, int index);
  // The window's grab, saved as name.png.
  QImage Grab(const QString& name) const;
  // Expects the page's header band at x of the grab.
  void ExpectHeaderBand(const QImage& image, int x) const;
  // Whether the title's part of the band holds dark (text) pixels.
  bool HasTitle(const QImage& image) const;

  QTemporaryDir folder;
  std::unique_ptr<ui::CScriptedPrompt> prompt;
  std::unique_ptr<CImportFormsTestDocument> doc;
  std::unique_ptr<CProjectWindow> window;
  CImport_aus_Textdatei* definition = nullptr;
  CImport_Feld* field = nullptr;
};
