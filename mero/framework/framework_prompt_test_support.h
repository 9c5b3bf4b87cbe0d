// The framework's questions and error reports in tests
// (CFrameworkPromptRecorder): a scripted prompt of the one prompt seam that
// gives every message box the one answer the test chooses and records the
// questions' texts, and that records the error reports instead of showing
// the error window.
#pragma once

#include "mero/framework/document.h"
#include "mero/services/error_window.h"
#include "platform/ui/prompt.h"

#include <QString>
#include <QStringList>

class CFrameworkPromptRecorder : public ui::CScriptedPrompt {
 public:
  CFrameworkPromptRecorder() {
    SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
      errors << record.GetMeldung();
      return TRUE;
    });
  }
  ~CFrameworkPromptRecorder() override { SetErrorWindowFunction(nullptr); }

  int MessageBox(const QString& text, const QString& caption, unsigned type,
                 QWidget* parent) override {
    asked << text;
    AnswerMessage(AnswerFor(type));
    return ui::CScriptedPrompt::MessageBox(text, caption, type, parent);
  }

  // The answer to every question; No until the test sets another.
  PromptAnswer answer = PromptAnswer::No;
  QStringList asked;   // the questions' texts, in order
  QStringList errors;  // the reports' messages, in order

 private:
  // The box's button for the answer (Cancel on a box without one: its
  // cancel choice).
  int AnswerFor(unsigned type) const {
    switch (answer) {
      case PromptAnswer::Yes:
        return ui::IDYES;
      case PromptAnswer::No:
        return ui::IDNO;
      case PromptAnswer::Cancel:
        break;
    }
    return (type & ui::MB_TYPEMASK) == ui::MB_YESNO ? ui::IDNO : ui::CancelAnswerOf(type);
  }
};
