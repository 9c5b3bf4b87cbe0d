#include "mero/import/import_forms_test_support.h"

#include "mero/import/import_classes.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTreeWidgetItem>

CImportFormsTestDocument::CImportFormsTestDocument()
    : m_pDefinition(std::make_unique<CImport_aus_Textdatei>()) {
  m_pDefinition->AttachToDocument(this);
}

CImportFormsTestDocument::~CImportFormsTestDocument() = default;

void CImportFormsTestDocument::FillTree(IEntryTree* tree) {
  m_pDefinition->InsertIntoTree(tree, nullptr, FALSE);
}

void ImportFormsTest::SetUp() {
  ui::EnsureGuiApplication();
  RegisterImportClasses();
  ASSERT_TRUE(folder.isValid());
  prompt = std::make_unique<ui::CScriptedPrompt>();
  doc = std::make_unique<CImportFormsTestDocument>();
  definition = doc->Definition();
  field = new CImport_Feld;
  field->AddChild(definition->ListRef(CImport_aus_Textdatei::kImportFeld), definition, FALSE);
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

void ImportFormsTest::Insert(CTreeEntry* entry, CImport_Feld::List list) {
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

void ImportFormsTest::ExpectHeaderBand(const QImage& image, int x) const {
  const QPoint origin = Page()->mapTo(window.get(), QPoint(x, 0));
  const auto at = [&](int y) { return image.pixelColor(origin + QPoint(0, y)); };
  const QColor blue(81, 81, 209);
  const QColor grey(224, 224, 224);
  const QColor white(Qt::white);
  const std::pair<int, QColor> rows[] = {{0, blue},   {1, blue},   {2, grey},  {25, grey},
                                         {26, white}, {27, white}, {28, blue}, {29, blue}};
  for (const auto& [y, colour] : rows) EXPECT_EQ(at(y), colour) << "row " << y;
}

bool ImportFormsTest::HasTitle(const QImage& image) const {
  const QPoint origin = Page()->mapTo(window.get(), QPoint(0, 0));
  for (int y = 4; y < 24; ++y)
    for (int x = 12; x < 100; ++x)
      if (image.pixelColor(origin + QPoint(x, y)).lightness() < 80) return true;
  return false;
}
