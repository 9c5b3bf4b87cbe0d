/*
 * Three widgets share the work of showing a file. TPrevForm2 keeps no picture of its own and
 * passes painting, presses, scrolling and resizing on to its owner. TI_Explorer puts one of three
 * stacked pages in front: ShowFile tries the browser first, and ShowWithoutBrowser falls back to
 * TPdfPageView for a PDF and then to the desktop's program with a note. The name in shown_ ties
 * these steps together, as a later refusal by the browser is matched against it. An empty name
 * releases the file, which is also what closing the window does.
 */
#include "rasterctl/standalone/large_preview.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "platform/ui/prompt.h"
#include "platform/web/document_browser.h"
#include "platform/win/process.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/standalone/preview_raster.h"
#include "rasterctl/standalone/view_space.h"

namespace {

constexpr int kBarThickness = 13;

// Judged by the last four characters in any case, so "Plan.PDF" counts; the content is not looked
// at.
bool IsPdfName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".pdf";
}

}  // namespace

// --- TPrevForm2 ------------------------------------------------------------------

TPrevForm2::TPrevForm2(IPreviewSurfaceOwner& owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
  setObjectName(QStringLiteral("PrevForm2"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(128, 128, 128));
  setPalette(p);
  bar_h_ = new QScrollBar(Qt::Horizontal, this);
  bar_h_->setObjectName(QStringLiteral("ScrollBarH"));
  bar_v_ = new QScrollBar(Qt::Vertical, this);
  bar_v_->setObjectName(QStringLiteral("ScrollBarV"));
  // The bars take no focus, so a click on them leaves the keyboard where it was. valueChanged also
  // fires when code sets a new value, so the owner can be called back from within its own change
  // to a bar.
  for (QScrollBar* bar : {bar_h_, bar_v_}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this] { owner_.PreviewScrolled(); });
  }
  PlaceBars();
}

// isVisibleTo() also counts a bar that was shown while the window itself is still hidden;
// isVisible() would give the full width then.
int32_t TPrevForm2::PreviewWidth() const {
  return width() - (bar_v_->isVisibleTo(this) ? bar_v_->width() : 0);
}

int32_t TPrevForm2::PreviewHeight() const {
  return height() - (bar_h_->isVisibleTo(this) ? bar_h_->height() : 0);
}

// Both bars stop short of the lower right corner, whether or not the other one is shown. At 400 by
// 300 the horizontal bar lies at 0,287 and is 387 wide, the vertical one at 387,0 and is 287 high.
void TPrevForm2::PlaceBars() {
  bar_h_->setGeometry(0, height() - kBarThickness, width() - kBarThickness, kBarThickness);
  bar_v_->setGeometry(width() - kBarThickness, 0, kBarThickness, height() - kBarThickness);
}

void TPrevForm2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Keeps the owner's drawing out from under the visible bars.
  painter.setClipRect(QRect(0, 0, PreviewWidth(), PreviewHeight()));
  owner_.PaintPreview(painter);
}

void TPrevForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bars get their new place first, so the owner finds them settled when it works out its
  // view.
  PlaceBars();
  owner_.PreviewResized();
}

void TPrevForm2::mousePressEvent(QMouseEvent* event) {
  owner_.PreviewMouseDown(static_cast<int32_t>(event->position().x()),
                          static_cast<int32_t>(event->position().y()),
                          event->button() == Qt::LeftButton, false);
}

// Qt delivers the first press of a double click through mousePressEvent, so the owner gets a call
// with false before this one with true.
void TPrevForm2::mouseDoubleClickEvent(QMouseEvent* event) {
  owner_.PreviewMouseDown(static_cast<int32_t>(event->position().x()),
                          static_cast<int32_t>(event->position().y()),
                          event->button() == Qt::LeftButton, true);
}

// --- The PDF page view of the document window ---------------------------------------

// The pages of a PDF file through the engine's PDF reader, each fitted into
// the view; Page Up and Page Down (or the wheel) turn the pages.
class TPdfPageView : public QWidget {
 public:
  TPdfPageView(TRasterEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    setObjectName(QStringLiteral("PdfPages"));
    // Without focus the widget would not get the Page Up and Page Down keys.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(p);
  }
  // True when the engine reads the file's pages.
  bool Open(const std::string& file) {
    // The earlier file is let go of even if the new one fails. The new raster stays local until it
    // has proved readable, so a failure leaves the view closed and empty.
    Close();
    auto raster = std::make_unique<TPreviewRaster>(engine_, file, 0);
    if (raster->Status() <= 0 || raster->GetImageCount() < 1) return false;
    raster_ = std::move(raster);
    space_.SetRaster(raster_.get());
    update();
    return true;
  }
  void Close() {
    // The space works on a plain pointer to the raster, so it is taken away before the raster is
    // freed.
    space_.SetRaster(nullptr);
    raster_.reset();
    update();
  }
  bool IsOpen() const { return raster_ != nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!raster_) return;
    QPainter painter(this);
    // Fitted anew at each paint, so a resized window needs no handling of its own. The top 16
    // pixels belong to the page line: 300 by 400 leaves 300 by 384 for the page. The lower bound
    // of 2 keeps the size positive in a tiny window.
    space_.ResetView(std::max(2, width()), std::max(2, height() - 16));
    painter.save();
    painter.translate(0, 16);
    space_.Draw(painter, true);
    painter.restore();
    painter.setPen(Qt::white);
    painter.drawText(QRect(4, 0, width() - 8, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Seite %1 von %2")
                         .arg(raster_->GetImageIndex() + 1)
                         .arg(raster_->GetImageCount()));
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_PageDown)
      Turn(1);
    else if (event->key() == Qt::Key_PageUp)
      Turn(-1);
    else
      QWidget::keyPressEvent(event);
  }
  // A negative delta turns forward. One event turns one page, however large its delta is.
  void wheelEvent(QWheelEvent* event) override { Turn(event->angleDelta().y() < 0 ? 1 : -1); }

 private:
  void Turn(int step) {
    if (!raster_) return;
    const int32_t page = raster_->GetImageIndex() + step;
    // A step before the first or past the last page is ignored; there is no wrap-around.
    if (page < 0 || page >= raster_->GetImageCount()) return;
    raster_->SetImageIndex(page);
    // Handed over again because the pages of one PDF can differ in size.
    space_.SetRaster(raster_.get());
    update();
  }
  TRasterEngine& engine_;
  std::unique_ptr<TPreviewRaster> raster_;
  // Declared after raster_ and so destroyed before it: the space does not outlive the raster it
  // points to.
  TUSpace space_;
};

// --- TI_Explorer --------------------------------------------------------------------

QRect DocumentWindowPlacement(const QRect& main) {
  // A main window of 1000 by 700 at 0,0 gives a window 500 wide and 636 high at 472,20. At a width
  // of 40 the left edge would be -8 and is held at 0.
  const int width = main.width() / 2;
  const int left = std::max(0, main.width() - width - 28);
  return QRect(left, main.top() + 20, width, main.height() - 64);
}

TI_Explorer::TI_Explorer(TRasterEngine& engine, std::function<QRect()> main_window, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      engine_(engine),
      main_window_(std::move(main_window)) {
  setObjectName(QStringLiteral("I_Explorer"));
  resize(375, 270);
  pages_ = new QStackedWidget(this);
  note_ = new QLabel(pages_);
  note_->setObjectName(QStringLiteral("DocumentNote"));
  note_->setAlignment(Qt::AlignCenter);
  note_->setWordWrap(true);
  note_->setAutoFillBackground(true);
  note_->setBackgroundRole(QPalette::Base);
  pdf_ = new TPdfPageView(engine_, pages_);
  // The browser's engine starts with the first file it shows.
  browser_ = new CDocumentBrowser(pages_);
  browser_->setObjectName(QStringLiteral("WebBrowser1"));
  // The refusal is matched with the shown file, so one that belongs to a file replaced in the
  // meantime changes nothing.
  browser_->SetRefused([this](const QString& file, const QString&) {
    // A kind of file the browser has no view for is the desktop's.
    if (file.toStdString() == shown_) ShowWithoutBrowser(shown_, QString());
  });
  pages_->addWidget(browser_);
  pages_->addWidget(note_);
  pages_->addWidget(pdf_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages_);
  // A result above 32 means success, as with the Windows ShellExecute call.
  opener_ = [](const std::string& file) { return ShellOpen(file) > 32; };
  // Replaces the size set above when a main window function was given; without one that size
  // stays.
  DefaultPlacement();
  setWindowTitle(QStringLiteral("Dokumente"));
}

TI_Explorer::~TI_Explorer() = default;

void TI_Explorer::DefaultPlacement() {
  if (main_window_) setGeometry(DocumentWindowPlacement(main_window_()));
}

bool TI_Explorer::ShowsPdf() const {
  return pdf_->IsOpen();
}

bool TI_Explorer::ShowsInBrowser() const {
  return !shown_.empty() && pages_->currentWidget() == browser_ &&
         browser_->GetLocationName() == QString::fromStdString(shown_);
}

void TI_Explorer::ShowFile(const std::string& file) {
  if (isHidden()) show();
  // Taken before shown_ is overwritten; it decides below whether releasing has to wait.
  const bool showed = !shown_.empty();
  // Set before the browser is asked, since the refusal handler compares against it.
  shown_ = file;
  pdf_->Close();
  note_->clear();
  if (file.empty()) {
    pages_->setCurrentWidget(browser_);
    // The wait of up to 800 ms is spent when a file was shown before; with nothing to release it
    // is 0.
    browser_->NavigateToNothing(showed ? kReleaseWait : 0);
  } else {
    const QString failure = CDocumentBrowser::StartFailure();
    // With a start failure the browser is not asked for the file at all.
    if (failure.isEmpty() && browser_->Navigate(QString::fromStdString(file))) {
      pages_->setCurrentWidget(browser_);
    } else {
      browser_->Navigate(QString());
      if (!failure_told_) {
        // Set before the message box, which runs its own event loop: another ShowFile during it
        // does not tell the failure again.
        failure_told_ = true;
        ui::MessageBox(QStringLiteral("Die eingebettete Web-Anzeige kann nicht starten: %1 "
                                      "Dokumente zeigt bis zum nächsten Start das Programm des "
                                      "Desktops, PDF-Dateien aus Bildern zeigt das Fenster "
                                      "selbst.")
                           .arg(failure),
                       ui::MB_OK | ui::MB_ICONWARNING, this);
      }
      ShowWithoutBrowser(file, failure);
    }
  }
  setWindowTitle(
      file.empty()
          ? QStringLiteral("Dokumente")
          : QStringLiteral("Dokumente: %1").arg(QString::fromStdString(ExtractFileName(file))));
}

void TI_Explorer::ShowWithoutBrowser(const std::string& file, const QString& why) {
  // A PDF the engine's reader cannot open goes on to the desktop's program like any other file.
  if (IsPdfName(file) && pdf_->Open(file)) {
    pages_->setCurrentWidget(pdf_);
    return;
  }
  const QString name = QString::fromStdString(ExtractFileName(file));
  const bool opened = opener_ && opener_(file);
  QString text =
      opened ? QStringLiteral("%1\n\nwird mit dem Programm des Desktops angezeigt.").arg(name)
             : QStringLiteral("%1\n\nkann nicht angezeigt werden.").arg(name);
  if (!why.isEmpty()) text += QStringLiteral("\n\n") + why;
  note_->setText(text);
  pages_->setCurrentWidget(note_);
}

void TI_Explorer::EmbedIn(QWidget* preview) {
  setParent(preview, Qt::Widget);
  setGeometry(preview->rect());
  embedded_ = true;
  // setParent() hides a widget, so it has to be shown again.
  show();
}

void TI_Explorer::Undock() {
  // Closing comes first because closeEvent releases the shown file. The placement waits until the
  // parent is gone, as the geometry of a child counts from its parent and not from the screen. The
  // window stays hidden until it is shown again.
  close();
  setParent(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
  embedded_ = false;
  DefaultPlacement();
  setWindowTitle(QStringLiteral("Dokumente"));
}

void TI_Explorer::closeEvent(QCloseEvent* event) {
  // The shown file is let go of.
  ShowFile(std::string());
  QWidget::closeEvent(event);
}
