#include "rasterctl/editor/main_frame.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QLabel* Panel(QWidget* parent, const char* name, int width) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  if (width > 0) label->setFixedWidth(width);
  return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("QK Palmet"));
  resize(550, 282);
  auto* bar = new QStatusBar(this);
  bar->setSizeGripEnabled(false);
  bar->setFixedHeight(19 + 4);
  panel1_ = Panel(bar, "Panel1", 0);
  panelRight3_ = Panel(bar, "PanelRight3", 263);
  progressBar1_ = new QProgressBar(bar);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setRange(0, 100);
  progressBar1_->setFixedWidth(263);
  progressBar1_->setTextVisible(false);
  progressBar1_->hide();
  panelRight2_ = Panel(bar, "PanelRight2", 84);
  panelRight1_ = Panel(bar, "PanelRight1", 56);
  bar->addWidget(panel1_, 1);
  bar->addPermanentWidget(panelRight3_);
  bar->addPermanentWidget(progressBar1_);
  bar->addPermanentWidget(panelRight2_);
  bar->addPermanentWidget(panelRight1_);
  setStatusBar(bar);
}

TForm1::~TForm1() {
  if (watchEscape_ && qApp) qApp->removeEventFilter(this);
}

void TForm1::SetResolutionText(const std::string& text) {
  panelRight1_->setText(Q(text));
}

void TForm1::SetZoomText(const std::string& text) {
  zoomText_ = text;
  panelRight2_->setText(Q(text));
}

void TForm1::SetPositionText(const std::string& text) {
  positionText_ = text;
  panelRight3_->setText(Q(text));
}

void TForm1::SetStatusPanels(const std::string& resolution, const std::string& zoom,
                             const std::string& measure) {
  SetResolutionText(resolution);
  SetZoomText(zoom);
  SetPositionText(measure);
}

void TForm1::SetCursorText(const std::string& text) {
  if (!inProgress_) panel1_->setText(Q(text));
}

void TForm1::BeginProgress(const std::string& caption, bool showPercent, bool escapeAllowed) {
  inProgress_ = true;
  progressBar1_->setValue(0);
  panelRight3_->hide();
  progressBar1_->show();
  if (editorProgress_) editorProgress_(2);
  if (showPercent) panelRight2_->setText(QStringLiteral("0%"));
  QString text = Q(caption);
  if (escapeAllowed) text += QStringLiteral("   [Esc = Abbrechen]");
  panel1_->setText(text);
  setEnabled(false);
  // The abort watch: Esc anywhere in the program asks the task to stop,
  // as the off-screen abort window that held the focus did.
  abortRequested_ = false;
  if (!watchEscape_ && qApp) {
    qApp->installEventFilter(this);
    watchEscape_ = true;
  }
}

void TForm1::StepProgress(int32_t percent, bool showPercent) {
  progressBar1_->setValue(std::clamp(percent, 0, 100));
  if (editorProgress_) editorProgress_(percent);
  if (showPercent) panelRight2_->setText(QStringLiteral("%1%").arg(percent));
}

void TForm1::EndProgress() {
  progressBar1_->hide();
  if (editorProgress_) editorProgress_(-1);
  if (ProgressState().ShowPercent) panelRight2_->setText(QString());
  panel1_->setText(QString());
  panelRight3_->show();
  panelRight3_->setText(Q(positionText_));
  if (watchEscape_ && qApp) qApp->removeEventFilter(this);
  watchEscape_ = false;
  setEnabled(true);
  inProgress_ = false;
}

void TForm1::SetStatusCaption(const std::string& caption) {
  panel1_->setText(Q(caption));
}

bool TForm1::AbortRequested() {
  return abortRequested_;
}

void TForm1::ProcessMessages() {
  QCoreApplication::processEvents();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watchEscape_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    abortRequested_ = true;
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}
