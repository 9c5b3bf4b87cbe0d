#include "mero/import/import_forms_test_support.h"

#include "mero/import/import_classes.h"
#include "mero/import/text_file_request.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTreeWidgetItem>

IMPLEMENT_SERIAL(CTest_Importdefinition, CPatternEntry, 1)

const CEntryClassInfo& CTest_Importdefinition::Info() {
  static const CEntryClassInfo info = [] {
    CTest_Importfeld::Info();
    CEntryClassInfo c(QStringLiteral("Test_Importdefinition"),
                      QStringLiteral("Import aus Textdatei"),
                      RUNTIME_CLASS(CTest_Importdefinition));
    c.AddList(QStringLiteral("Import-Feld"), QStringLiteral("CTest_Importfeld"));
    c.AddVersion(1, {StoreNote(), StoreList(kFelder)});
    c.Finish();
    return c;
  }();
  return info;
}

void CTest_Importdefinition::SetTextFile(const QString& fileName, QChar separator) {
  m_strFileName = fileName;
  m_cSeparator = separator;
}

CTest_Importfeld* CTest_Importdefinition::AddField() {
  auto* field = new CTest_Importfeld;
  field->AddChild(ListRef(kFelder), this, FALSE);
  return field;
}

BOOL CTest_Importdefinition::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* file = RequestAs<CTextFileRequest>(request)) {
    file->SetFileName(m_strFileName);
    file->SetSeparator(m_cSeparator);
  }
  return TRUE;
}

CImportFormsTestDocument::CImportFormsTestDocument()
    : m_pDefinition(std::make_unique<CTest_Importdefinition>()) {
  m_pDefinition->AttachToDocument(this);
}

CImportFormsTestDocument::~CImportFormsTestDocument() = default;

void CImportFormsTestDocument::FillTree(IEntryTree* tree) {
  m_pDefinition->InsertIntoTree(tree, nullptr, FALSE);
}

void ImportFormsTest::SetUp() {
  ui::EnsureGuiApplication();
  RegisterImportClasses();
  RegisterRuntimeClasses({RUNTIME_CLASS(CTest_Importdefinition)});
  CTest_Importdefinition::Info();
  ASSERT_TRUE(folder.isValid());
  prompt = std::make_unique<ui::CScriptedPrompt>();
  doc = std::make_unique<CImportFormsTestDocument>();
  definition = doc->Definition();
  field = definition->AddField();
  window = std::make_unique<CProjectWindow>(doc.get());
  window->resize(900, 560);
  window->show();
  Pump();
}

void ImportFormsTest::TearDown() {
  window.reset();
  Pump();
  doc.reset();
  prompt.reset();
}

void ImportFormsTest::Select(CTreeEntry* entry) {
  Tree()->EnsureEntryItem(entry);
  QTreeWidgetItem* item = Tree()->FindItemByData(entry);
  ASSERT_NE(item, nullptr);
  Tree()->scrollToItem(item);
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Tree()->visualItemRect(item).center());
  Pump();
}

void ImportFormsTest::Pump() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void ImportFormsTest::Insert(CTreeEntry* entry, CTest_Importfeld::List list) {
  entry->AddChild(field->ListRef(list), field, TRUE);
  Pump();
}

void ImportFormsTest::Commit() {
  Page()->PostUpdateDocument();
  Pump();
}

QString ImportFormsTest::WriteFile(const QString& name, const QByteArray& bytes) const {
  const QString path = folder.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
  return path;
}

void ImportFormsTest::Choose(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

QImage ImportFormsTest::Grab(const QString& name) const {
  return ui::test::GrabToPng(window.get(), name);
}
