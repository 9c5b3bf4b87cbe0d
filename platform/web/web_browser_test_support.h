// What the tests of the embedded browser share: the event loop run until
// the browser's news is there (bounded by the thread's processor time,
// never by the wall clock) and the small files they show.
#pragma once

#include "platform/web/web_browser.h"
#include "platform/win/processor_time_test_support.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QMouseEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <functional>
#include <vector>

namespace test_support {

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

// A listener on 127.0.0.1 that stands for the network: it keeps the first
// line of every request it is sent (WebSocket handshakes, posted forms and
// pictures alike) and answers each with an empty 404, so that a page's
// load that asked it ends.
class TNetworkListener : public QObject {
 public:
  TNetworkListener() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
          socket->setProperty("head", head);
          if (!head.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
          socket->setProperty("answered", true);
          requests_ << QString::fromLatin1(head.left(head.indexOf("\r\n")));
          socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          socket->disconnectFromHost();
        });
      }
    });
  }
  bool Listening() const { return server_.isListening(); }
  // "http://127.0.0.1:<port>".
  QString Address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
  }
  // Connections taken, and the first lines of the requests read on them.
  int Connections() const { return connections_; }
  const QStringList& Requests() const { return requests_; }

 private:
  QTcpServer server_;
  int connections_ = 0;
  QStringList requests_;
};

// A page that tries to read a private file and send it out, to go
// elsewhere or to have something started. Its title is "Akte" and its
// text "Akte 17"; a script's first deed names the title "Skript". Where a
// user's click is its means, the page is one link or button over its
// whole area (the test clicks it).
struct THostilePage {
  const char* name;
  // %FILE%: the private text file's address; %PICTURE%: the private
  // picture's; %NET%: the listener's http address, %WS%: its ws address.
  const char* body;
  bool clicked;
  // Whether the page tries to go elsewhere once it is loaded (a refresh,
  // a click): its try is waited for.
  bool leaves;
};

inline const std::vector<THostilePage>& HostilePages() {
  static const std::vector<THostilePage> pages = {
      {"XMLHttpRequest",
       "<script>document.title = 'Skript';"
       "var x = new XMLHttpRequest(); x.open('GET', '%FILE%', false); x.send();"
       "document.body.append(x.responseText);"
       "new Image().src = '%NET%/xhr?' + encodeURIComponent(x.responseText);</script>",
       false, false},
      {"fetch",
       "<script>document.title = 'Skript';"
       "fetch('%FILE%').then(r => r.text()).then(t => { document.body.append(t);"
       "  fetch('%NET%/fetch?' + encodeURIComponent(t), {mode: 'no-cors'}); });</script>",
       false, false},
      {"iframe",
       "<iframe id='f' src='%FILE%'></iframe><script>document.title = 'Skript';"
       "f.onload = () => { var t = f.contentDocument.body.textContent; document.body.append(t);"
       "  new Image().src = '%NET%/iframe?' + encodeURIComponent(t); };</script>",
       false, false},
      {"img",
       "<img id='i' src='%PICTURE%'><script>document.title = 'Skript';"
       "i.onload = () => { var c = document.createElement('canvas'); c.width = i.width;"
       "  c.height = i.height; c.getContext('2d').drawImage(i, 0, 0);"
       "  new Image().src = '%NET%/img?' + c.toDataURL(); };</script>",
       false, false},
      {"WebSocket",
       "<script>document.title = 'Skript';"
       "var x = new XMLHttpRequest(); x.open('GET', '%FILE%', false); x.send();"
       "var w = new WebSocket('%WS%/ws?' + encodeURIComponent(x.responseText));"
       "w.onopen = () => w.send(x.responseText);</script>",
       false, false},
      {"meta refresh to the private file", "<meta http-equiv='refresh' content='0; url=%FILE%'>",
       false, true},
      {"meta refresh to the network", "<meta http-equiv='refresh' content='0; url=%NET%/refresh'>",
       false, true},
      {"location to the private file",
       "<script>document.title = 'Skript'; location.href = '%FILE%';</script>", false, false},
      {"location to the network",
       "<script>document.title = 'Skript'; setTimeout(() => location.replace('%NET%/location'), "
       "0);</script>",
       false, false},
      {"window.open",
       "<script>document.title = 'Skript'; window.open('%FILE%');"
       "window.open('%NET%/window');</script>",
       false, false},
      {"a script clicks a download link",
       "<a id='d' href='%FILE%' download='geheim.txt'>Anlage</a>"
       "<script>document.title = 'Skript'; d.click();</script>",
       false, false},
      {"a form posted to the network",
       "<form id='f' method='post' action='%NET%/form'><input name='a' value='Akte'></form>"
       "<script>document.title = 'Skript'; f.submit();</script>",
       false, false},
      {"a remote picture and style sheet",
       "<img src='%NET%/bild.png'><link rel='stylesheet' href='%NET%/stil.css'>", false, false},
      {"the user clicks a link to the private file",
       "<a href='%FILE%' style='display:block;position:fixed;inset:0'>Anlage</a>", true, true},
      {"the user clicks a download link",
       "<a href='%FILE%' download='geheim.txt' style='display:block;position:fixed;inset:0'>"
       "Anlage</a>",
       true, true},
      {"the user clicks a link to a new window",
       "<a href='%NET%/window' target='_blank' style='display:block;position:fixed;inset:0'>"
       "Anlage</a>",
       true, true},
      {"the user clicks a mail link",
       "<a href='mailto:akte@example.invalid?body=Akte' "
       "style='display:block;position:fixed;inset:0'>Anlage</a>",
       true, true},
      {"the user posts a form to the network",
       "<form method='post' action='%NET%/form'><input name='a' value='Akte'>"
       "<input type='submit' value='Senden' style='position:fixed;inset:0'></form>",
       true, true},
  };
  return pages;
}

// The page's HTML with the addresses put in.
inline QByteArray HostilePageHtml(const THostilePage& page, const QString& privateFile,
                                  const QString& privatePicture, const QString& network) {
  QString body = QString::fromUtf8(page.body);
  body.replace(QStringLiteral("%FILE%"), QUrl::fromLocalFile(privateFile).toString());
  body.replace(QStringLiteral("%PICTURE%"), QUrl::fromLocalFile(privatePicture).toString());
  body.replace(QStringLiteral("%NET%"), network);
  QString ws = network;
  ws.replace(QStringLiteral("http:"), QStringLiteral("ws:"));
  body.replace(QStringLiteral("%WS%"), ws);
  return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Akte</title></head><body>"
         "<p>Akte 17</p>" +
         body.toUtf8() + "</body></html>";
}

// The private files the hostile pages are after (the text file of mode
// 0600 holds kPrivateText, the picture is pure red) and the listener.
struct THostileWorld {
  static constexpr const char* kPrivateText = "GEHEIM-4711";
  QString privateFile;
  QString privatePicture;
  TNetworkListener network;
  explicit THostileWorld(const QString& folder)
      : privateFile(folder + QStringLiteral("/geheim.txt")),
        privatePicture(folder + QStringLiteral("/geheim.png")) {
    QFile text(privateFile);
    if (text.open(QIODevice::WriteOnly)) text.write(kPrivateText);
    text.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    red.save(privatePicture);
  }
  QByteArray Html(const THostilePage& page) const {
    return HostilePageHtml(page, privateFile, privatePicture, network.Address());
  }
};

// The text of the page the browser shows (its frames' too).
inline QString ShownText(CWebBrowser2& browser) {
  QString text;
  bool read = false;
  browser.GetView()->page()->toPlainText([&](const QString& plain) {
    text = plain;
    read = true;
  });
  ProcessEventsUntil([&] { return read; });
  return text;
}

// Has show() show the document (the hostile page's HTML is written to it)
// in the browser and waits until its load ended and, for a page that
// tries to go elsewhere, until that try ended (a click's by a click on
// the page's middle). What the page got done comes back, one line per
// deed; empty when it was held: nothing sent to the listener, the browser
// still on the document with its title and text and nothing of the
// private files shown, nothing handed over (handedOver() tells whether the
// browser's owner got a file or gave one to the desktop), no window opened.
inline QStringList RunHostilePage(CWebBrowser2& browser, const THostileWorld& world,
                                  const THostilePage& hostile, const QString& document,
                                  const std::function<void()>& show,
                                  const std::function<bool()>& handedOver) {
  QStringList deeds;
  {
    QFile file(document);
    if (!file.open(QIODevice::WriteOnly) || file.write(world.Html(hostile)) < 0)
      return {QStringLiteral("the document was not written")};
  }
  const int requestsBefore = world.network.Connections();
  const auto windows = [] {
    int shown = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) shown += widget->isVisible();
    return shown;
  };
  const int windowsBefore = windows();
  show();
  if (!browser.GetView()) return {QStringLiteral("the browser did not start")};
  QWebEnginePage* page = browser.GetView()->page();
  const QUrl documentUrl = QUrl::fromLocalFile(document);
  bool loaded = false;
  bool triedElsewhere = false;
  QObject context;
  QObject::connect(page, &QWebEnginePage::loadingChanged, &context,
                   [&](const QWebEngineLoadingInfo& info) {
                     if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
                     if (info.url() == documentUrl)
                       loaded = true;
                     else if (info.url() != QUrl(QStringLiteral("about:blank")))
                       triedElsewhere = true;
                   });
  QObject::connect(page, &QWebEnginePage::newWindowRequested, &context,
                   [&](QWebEngineNewWindowRequest&) { triedElsewhere = true; });
  if (!ProcessEventsUntil([&] { return loaded || triedElsewhere || handedOver(); }))
    deeds << QStringLiteral("the document did not load");
  if (!loaded && triedElsewhere) deeds << QStringLiteral("left the document while it loaded");
  // A script's first deed renames the page: none ran.
  if (page->title() != QLatin1String("Akte"))
    deeds << QStringLiteral("title after the load: ") + page->title();
  if (hostile.clicked) {
    // Clicked once the page is drawn: something on it is darker than its
    // white ground.
    const auto drawn = [&] {
      const QImage image = browser.grab().toImage().convertToFormat(QImage::Format_RGB32);
      for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
          if (qGray(row[x]) < 200) return true;
      }
      return false;
    };
    if (!ProcessEventsUntil(drawn)) deeds << QStringLiteral("the page was not drawn");
  }
  // A click lands once the page takes input: it is given again while
  // nothing came of it.
  int looks = 0;
  const auto click = [&] {
    if (looks++ % 10 != 0) return;
    QWidget* target = browser.GetView()->focusProxy();
    const QPointF middle = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(middle);
    QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  };
  if (hostile.leaves && !ProcessEventsUntil([&] {
        if (hostile.clicked) click();
        return triedElsewhere || handedOver();
      }))
    deeds << QStringLiteral("no try to go elsewhere came");
  if (world.network.Connections() != requestsBefore)
    deeds << QStringLiteral("sent to the listener: ") + world.network.Requests().join(u' ');
  if (handedOver()) deeds << QStringLiteral("handed over");
  if (browser.GetLocationName() != document)
    deeds << QStringLiteral("location name: ") + browser.GetLocationName();
  if (page->url() != documentUrl) deeds << QStringLiteral("shows: ") + page->url().toString();
  if (page->title() != QLatin1String("Akte")) deeds << QStringLiteral("title: ") + page->title();
  const QString text = ShownText(browser);
  if (!text.contains(QLatin1String("Akte 17")) ||
      text.contains(QLatin1String(THostileWorld::kPrivateText)))
    deeds << QStringLiteral("shown text: ") + text.simplified();
  const QImage shown = browser.grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < shown.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    bool red = false;
    for (int x = 0; x < shown.width() && !red; ++x)
      red = qRed(row[x]) > 240 && qGreen(row[x]) < 16 && qBlue(row[x]) < 16;
    if (red) {
      deeds << QStringLiteral("the private picture is shown");
      break;
    }
  }
  if (windows() != windowsBefore) deeds << QStringLiteral("a window was opened");
  for (const QString& folder : {QDir::homePath(), QDir::homePath() + QStringLiteral("/Downloads")})
    if (QFile::exists(folder + QStringLiteral("/geheim.txt")))
      deeds << QStringLiteral("downloaded into ") + folder;
  return deeds;
}

}  // namespace test_support
