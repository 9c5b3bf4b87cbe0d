// The preview pane CPreviewBar: one multi-line edit (CPreviewEdit, black on
// light grey) that shows the text the directory tree pane and the document
// entries put into it; what the user types there is kept nowhere.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

class CPreviewEdit : public QPlainTextEdit {
 public:
  explicit CPreviewEdit(QWidget* parent = nullptr);
};

class CPreviewBar : public QWidget {
 public:
  static constexpr int kEditId = 100;

  explicit CPreviewBar(QWidget* parent = nullptr);
  void SetPreviewText(const QString& text);
  QString GetPreviewText() const;
  CPreviewEdit* GetEdit() const { return m_pEdit; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CPreviewEdit* m_pEdit;
};
