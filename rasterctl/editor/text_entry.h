// The text windows of the editor: TH_TextMode ("Text"), the stay-on-top
// window that steps through the recognised texts of an editor, edits their
// attributes and deletes them, with the rectangle of a deleted text that
// the vectorising reads (TextDeleted, DeletedTextRect); and TDlg_TextEdit
// ("Text"), a text entry window with a font choice.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/win/win_types.h"
#include "rasterctl/core/geometry.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QTextEdit;
class QToolButton;
class TForm2;
class TText;

// Set when the text mode deleted a text, cleared when it shows one again.
bool& TextDeleted();
// The rectangle of the text deleted last, in raster pixels.
TRect& DeletedTextRect();

// The rectangle a text covers at the resolution (400 dpi without one): the
// bounding box of its corners, widened by a third of its height.
TRect TextRectangle(const TText& text, int32_t dpi);

class TH_TextMode : public QWidget {
  Q_OBJECT

 public:
  explicit TH_TextMode(QWidget* parent = nullptr);
  ~TH_TextMode() override;

  // Works on the editor's texts from now on and shows the current one.
  void BindEditor(TForm2* editor);
  TForm2* BoundEditor() const { return TextModeEditor.data(); }

  // The buttons.
  void FirstText();     // "Erster Text"
  void PreviousText();  // "Text zurück" (Page Up)
  void NextText();      // "Text vor" (Page Down)
  void LastText();      // "Letzter Text"
  void DeleteText();    // "Text löschen" (Alt+X)
  // "Übernehmen": the edits into the current text; false when a number
  // could not be read ("Falsche Eingabe").
  bool TakeOver();
  // "Standard": the edits as the defaults of new texts.
  bool StoreDefaults();

  QLineEdit* Edittxt = nullptr;
  QLineEdit* EditH = nullptr;  // "Höhe [mm]:"
  QLineEdit* EditW = nullptr;  // "Winkel:"
  QLineEdit* EditB = nullptr;  // "Breitenfaktor:"
  QLineEdit* EditK = nullptr;  // "Neigung:"
  COLORREF BlinkColor = 0xFFFFFF;
  int32_t DeletedIndex = -1;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The editor while it is still there, with its text list.
  TForm2* Editor() const;
  void ShowCurrent(bool scroll, bool focus);
  void RestartBlink();
  void Blink();

  QPointer<TForm2> TextModeEditor;
  QTimer timer_;
};

class TDlg_TextEdit : public QDialog {
  Q_OBJECT

 public:
  explicit TDlg_TextEdit(QWidget* parent = nullptr);
  std::string Text() const;

  QTextEdit* Memo = nullptr;
  QComboBox* Fonts = nullptr;
  QSpinBox* Size = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyFont();
  QToolButton* bold_ = nullptr;
  QToolButton* italic_ = nullptr;
  QToolButton* underline_ = nullptr;
  bool last_was_enter_ = true;
};
