// What the tests of the embedded browser share: the event loop run until
// the browser's news is there (bounded by the thread's processor time,
// never by the wall clock) and the small files they show.
#pragma once

#include "platform/win/processor_time_test_support.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

namespace test_support {

// The application of the browser's own test program (the one there is, or
// one made once).
inline QApplication& BrowserTestApp() {
  static int argc = 1;
  static char name[] = "platform_web_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QCoreApplication::instance()
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

// Runs the event loop until done() holds; false when the thread used the
// processor time before.
inline bool ProcessEventsUntil(const std::function<bool()>& done,
                               std::chrono::nanoseconds processorTime = std::chrono::seconds(60)) {
  const TProcessorStopwatch watch;
  while (!done()) {
    if (watch.Elapsed() > processorTime) return false;
    // The browser's own work runs on this thread's event loop too: it gets
    // a while of it between two looks.
    QEventLoop loop;
    QTimer::singleShot(40, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// While it lives, the embedded browser finds no helper program of its
// engine: it cannot start (a browser that already runs goes on).
class TBrowserWithoutEngine {
 public:
  TBrowserWithoutEngine() : before_(qgetenv("QTWEBENGINEPROCESS_PATH")) {
    qputenv("QTWEBENGINEPROCESS_PATH", "/nicht/vorhanden/QtWebEngineProcess");
  }
  ~TBrowserWithoutEngine() {
    if (before_.isEmpty())
      qunsetenv("QTWEBENGINEPROCESS_PATH");
    else
      qputenv("QTWEBENGINEPROCESS_PATH", before_);
  }
  TBrowserWithoutEngine(const TBrowserWithoutEngine&) = delete;
  TBrowserWithoutEngine& operator=(const TBrowserWithoutEngine&) = delete;

 private:
  QByteArray before_;
};

// A PDF file with the title (document information) and one page per text,
// each a line of it in Helvetica; true when it was written.
inline bool WriteTextPdfPages(const QString& path, const QByteArray& title,
                              const std::vector<QByteArray>& texts) {
  const int pages = static_cast<int>(texts.size());
  // 1: catalog, 2: page tree, 3: font, 4: information; then per page its
  // page object and its content.
  QByteArray kids;
  for (int i = 0; i < pages; ++i) kids += QByteArray::number(5 + 2 * i) + " 0 R ";
  std::vector<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Title (" + title + ") >>",
  };
  for (int i = 0; i < pages; ++i) {
    const QByteArray content = "BT /F1 24 Tf 72 700 Td (" + texts[i] + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                      QByteArray::number(6 + 2 * i) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                      content + "\nendstream");
  }
  QByteArray pdf = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(static_cast<int>(objects.size() + 1)) +
         "\n0000000000 65535 f \n";
  for (const qsizetype offset : offsets)
    pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(static_cast<int>(objects.size() + 1)) +
         " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

// A one-page PDF file with the title and a line of text.
inline bool WriteTextPdf(const QString& path, const QByteArray& title, const QByteArray& text) {
  return WriteTextPdfPages(path, title, {text});
}

// Whether the picture holds a white area (a page) with black marks on it
// (its text): a tenth of it white and some pixels near black, darker than
// the grey frames around a PDF viewer's pages.
inline bool ShowsDarkMarksOnWhite(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  qsizetype white = 0;
  qsizetype dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(row[x]);
      if (grey >= 250) ++white;
      if (grey < 40) ++dark;
    }
  }
  const qsizetype all = qsizetype{image.width()} * image.height();
  return all > 0 && white * 10 >= all && dark >= 20;
}

}  // namespace test_support
