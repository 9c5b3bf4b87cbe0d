// Helpers of the tests of this folder: a temporary folder, a prompt that
// answers as told, a report that records its lines, and readable dumps of
// project trees.
#pragma once

#include "mero/framework/document.h"
#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/tree_entry.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/report_request.h"
#include "mero/services/process_utils.h"
#include "platform/win/common_test_support.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <string>

class ProjectsTestFolder : public test_support::CTempFolder {
 public:
  ProjectsTestFolder() : CTempFolder("mero-projects") { RegisterProjectClasses(); }
  QString Q(const std::string& name = std::string()) const {
    return QString::fromStdString(name.empty() ? Path() : File(name));
  }
};

inline QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The framework's questions answered with one answer, the questions and
// the error reports recorded.
using RecordingPrompt = CFrameworkPromptRecorder;

class RecordingReport : public IBericht {
 public:
  void AddFetttext(const QString& text, int a, int b, int c) override {
    lines << QStringLiteral("B:%1 %2,%3,%4").arg(text).arg(a).arg(b).arg(c);
  }
  void AddText(const QString& text, int a, int b, int c) override {
    lines << QStringLiteral("T:%1 %2,%3,%4").arg(text).arg(a).arg(b).arg(c);
  }
  QStringList lines;
};

// Sets the program's command line for the life of the object.
class ScopedCommandLine {
 public:
  explicit ScopedCommandLine(const QStringList& arguments) { SetCommandLineArguments(arguments); }
  ~ScopedCommandLine() { SetCommandLineArguments({}); }
};

// One line per entry: indent, type word and the fields that a reader of
// the tree would compare.
inline void DumpTree(CTreeEntry* entry, int depth, QStringList& out) {
  if (!entry) return;
  QString line = QString(depth * 2, QLatin1Char(' ')) + entry->GetTypeName() +
                 QStringLiteral(" '") + entry->GetDisplayName() + QLatin1Char('\'');
  for (const char* name : {"Pfad", "_Verzeichnis", "Memo", "Dateibezeichnung", "Anzahl Stellen",
                           "nächste ID", "Schnelltaste Strg-", "Publizieren", "DataNoteId"}) {
    const QString value = entry->GetFieldValue(QString::fromUtf8(name));
    if (!value.isEmpty()) line += QStringLiteral(" %1=%2").arg(QString::fromUtf8(name), value);
  }
  out << line;
  for (int i = 0; i < entry->GetChildArrayCount(); ++i)
    if (CObArray* list = entry->GetChildArray(i))
      for (CObject* child : *list) DumpTree(static_cast<CTreeEntry*>(child), depth + 1, out);
}

inline QStringList DumpTree(CTreeEntry* root) {
  QStringList out;
  DumpTree(root, 0, out);
  return out;
}
