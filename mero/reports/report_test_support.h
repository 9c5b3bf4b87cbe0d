// What the tests of the reports share: an entry whose drawing and
// renderings fail as a broken entry would, public tools run with a
// failure that names a missing one, and the small report of the
// rendering tests.
#pragma once

#include "mero/reports/report_document.h"
#include "mero/reports/report_entry.h"
#include "mero/reports/report_table.h"
#include "platform/mfc/exception.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/tool_test_support.h"

class CFailingReportEntry : public CBerichteintrag {
 public:
  void Draw(ILayoutCanvas* /*dc*/) override { throw CException(QStringLiteral("Eintrag defekt")); }
  void AppendTextLines(CStringArray& /*lines*/, int /*mode*/) override {
    throw CException(QStringLiteral("Eintrag defekt"));
  }
  void AppendHtml(QString& /*out*/) override { throw CException(QStringLiteral("Eintrag defekt")); }
  void WriteHtml(CHtmlReportWriter* /*writer*/) override {
    throw CException(QStringLiteral("Eintrag defekt"));
  }
};

namespace report_test {

inline QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a public tool and answers its standard output and error; a missing
// tool fails the test with its name and package.
inline QByteArray RunPeer(const char* tool, const char* package, const QStringList& arguments,
                          int* exitCode = nullptr) {
  QTemporaryFile output;
  if (!output.open()) {
    ADD_FAILURE() << "no temporary file for the output of " << tool;
    if (exitCode) *exitCode = -1;
    return QByteArray();
  }
  std::vector<std::string> argv;
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  const int code = test_support::RunPeerTool(tool, package, argv, output.fileName().toStdString());
  if (exitCode) *exitCode = code;
  return report_test::ReadFileBytes(output.fileName());
}

// The small report of the rendering tests: the default sheet with two
// style records, headings, texts with markup characters and umlauts, and a
// table with markup cells.
inline void FillSmallReport(CBericht& report, CBericht_Stil& title, CBericht_Stil& text) {
  title.SetName(QStringLiteral("B_TabTitel"));
  title.Set(CBericht_Stil::kFontWeight, QStringLiteral("bold"));
  title.Set(CBericht_Stil::kBackgroundColor, QStringLiteral("#dddddd"));
  text.SetName(QStringLiteral("B_TabText"));
  text.Set(CBericht_Stil::kFontSize, QStringLiteral("10"));
  text.Set(CBericht_Stil::kBorderWidth, QStringLiteral("1"));
  // A value that tries to end the rule and the style element.
  text.Set(CBericht_Stil::kColor, QStringLiteral("red;}</style><script>x</script>"));
  report.AddStyle(&title);
  report.AddStyle(&text);
  report.AddUeberschrift(QStringLiteral("Übersicht & <Bilanz>"));
  report.AddText(QStringLiteral("Größe < 5 & Maß > 3 \"Zitat\" {x} \\ Ende"), 0, 20, 20);
  report.AddFetttext(QStringLiteral("Fett: <b>nicht</b>"), 0, 20, 20);
  report.AddKleinerText(QStringLiteral("klein äöü"), 0, 20, 20);
  auto* table = new CBericht_Tabelle(3);
  table->DefineColumn(0, QStringLiteral("n"), QStringLiteral("Name"));
  table->DefineColumn(1, QStringLiteral("b"), QStringLiteral("Betrag"));
  table->DefineColumn(2, QStringLiteral("s"), QStringLiteral("Stil"));
  table->NextRow();
  table->SetCellInCurrentRow(0, QStringLiteral("{\\i}Müller & <Söhne>"));
  table->SetCellInCurrentRow(1, QStringLiteral("1.234,50"));
  table->SetCellInCurrentRow(2, QStringLiteral("{\\fs14}{\\b}groß"));
  table->NextRow();
  table->SetBoldCellInCurrentRow(0, QStringLiteral("Summe"));
  table->SetCellInCurrentRow(1, QStringLiteral("{\\b}99"));
  table->SetCellInCurrentRow(2, QStringLiteral("{\\b\\i}beides"));
  report.AddTable(table, TRUE, QStringLiteral("Tabelle"), QString());
}

}  // namespace report_test
