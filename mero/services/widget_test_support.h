// Helpers of the widget tests: a dialog that records the commands its
// controls send, a recorder of error reports, a clock the tests move and
// the folder for window images.
#pragma once

#include "mero/services/edit_fields.h"
#include "mero/services/error_window.h"
#include "platform/mfc/qstring_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdio>
#include <vector>

namespace widget_test {

// A dialog with one edit (id 100) and one button (id 101).
inline ui::DialogTemplate SmallTemplate() {
  ui::DialogTemplate t;
  t.id = 0;
  t.caption = QStringLiteral("Test");
  t.cx = 200;
  t.cy = 60;
  ui::ControlTemplate edit;
  edit.id = 100;
  edit.kind = ui::ControlKind::Edit;
  edit.x = 8;
  edit.y = 8;
  edit.cx = 150;
  edit.cy = 13;
  edit.styles = ui::style::AUTOHSCROLL;
  t.controls.push_back(edit);
  ui::ControlTemplate memo = edit;
  memo.id = 102;
  memo.y = 26;
  memo.cy = 26;
  memo.styles = ui::style::MULTILINE | ui::style::WANTRETURN;
  t.controls.push_back(memo);
  return t;
}

class RecordingDialog : public ui::CDialog {
 public:
  RecordingDialog() : ui::CDialog(SmallTemplate()) {}
  bool HandleCommand(unsigned id) override {
    commands.push_back(id);
    return true;
  }
  int Count(unsigned id) const {
    int n = 0;
    for (unsigned c : commands) n += c == id ? 1 : 0;
    return n;
  }
  std::vector<unsigned> commands;
};

struct Report {
  QString description;
  QString message;
  int countdown;
};

// Catches every error report while it lives.
class ErrorRecorder {
 public:
  ErrorRecorder() {
    SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
      reports.push_back({record.GetBeschreibung(), record.GetMeldung(), record.GetCountdown()});
      return TRUE;
    });
  }
  ~ErrorRecorder() { SetErrorWindowFunction(nullptr); }
  std::vector<Report> reports;
};

// The edit fields' clock while it lives.
class ManualEditClock {
 public:
  explicit ManualEditClock(DWORD start = 100000) : now(start) {
    SetEditTickSource([this] { return now; });
  }
  ~ManualEditClock() { SetEditTickSource(nullptr); }
  DWORD now;
};

inline void ProcessPosted() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

inline QString OutputFile(const QString& name) {
  QString dir = qEnvironmentVariable("MERO_TEST_OUTPUT_DIR");
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/mero-test-output");
  QDir().mkpath(dir);
  const QString file = dir + QLatin1Char('/') + name;
  std::printf("image: %s\n", qPrintable(file));
  return file;
}

}  // namespace widget_test
