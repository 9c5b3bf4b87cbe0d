#include "mero/documents/recognition_program.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "mero/documents/document_passes.h"
#include "mero/documents/document_services.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_entry.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "platform/ui/prompt.h"
#include "platform/win/process.h"

namespace {

// The program's log in the hand-over folder (one line a page it could not
// read: time, tab, image file name, tab, reason).
const char kLogName[] = "mero-texterkennung.log";

QString& ProgramFileOverride() {
  static QString file;
  return file;
}

QString Folder(const QString& folder) {
  return WithoutTrailingSlash(QDir::cleanPath(folder));
}

QString ReadText(int read, int total) {
  return QStringLiteral("Texterkennung: %1 von %2 Seiten gelesen").arg(read).arg(total);
}

// Whether the file is a regular file of this user's own (a link is not
// followed): only such a text is one the program wrote, and only such a
// log holds its lines.
bool IsOwnRegularFile(const QString& file) {
  struct stat st;
  return ::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == ::geteuid();
}

qint64 FileSize(const QString& file) {
  struct stat st;
  return IsOwnRegularFile(file) && ::lstat(QFile::encodeName(file).constData(), &st) == 0
             ? qint64(st.st_size)
             : 0;
}

// The lines the program added to its log from the offset on, as (image
// file name, reason). Another user's file there holds none.
QList<QPair<QString, QString>> LogLinesFrom(const QString& log, qint64 offset) {
  QList<QPair<QString, QString>> lines;
  const int fd =
      ::open(QFile::encodeName(log).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return lines;
  struct stat st;
  QFile file;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return lines;
  }
  if (offset > 0 && !file.seek(offset)) return lines;
  // A log of a few lines a page; a run never adds more than this.
  const QByteArray bytes = file.read(qint64{4} << 20);
  for (const QByteArray& line : bytes.split('\n')) {
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() < 3) continue;
    lines.append({QString::fromUtf8(parts[1]), QString::fromUtf8(parts.mid(2).join('\t'))});
  }
  return lines;
}

void Tell(TRecognitionRunResult& result, const QString& text, bool box = false) {
  result.messages << text;
  if (box) ui::MessageBox(text, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

// The run's lines into the messages pane, whose newest line is at the top:
// the last first, so that they read in their order from the top.
void ShowInMessagesPane(const TRecognitionRunResult& result, IDocumentServices& services) {
  for (qsizetype i = result.messages.size(); i-- > 0;)
    services.AddMessageLine(QStringLiteral("Texterkennung"), result.messages[i], nullptr);
}

}  // namespace

QString RecognitionProgramFile() {
  if (!ProgramFileOverride().isEmpty()) return ProgramFileOverride();
  return GetProgramFolderPath() + QStringLiteral("mero-texterkennung");
}

void SetRecognitionProgramFile(const QString& file) {
  ProgramFileOverride() = file;
}

bool PrepareHandOverFolder(const QString& folder, QString* message) {
  const QString path = Folder(folder);
  if (folder.trimmed().isEmpty()) {
    if (message)
      *message = QStringLiteral(
          "Es ist kein Texterkennungs-Verzeichnis eingestellt (Extras, Parameter, "
          "Erfassen: Texterkennungs-Verzeichnis).");
    return false;
  }
  const QFileInfo info(path);
  if (info.exists() && !info.isDir()) {
    if (message)
      *message = QStringLiteral(
                     "Das Texterkennungs-Verzeichnis \"%1\" kann nicht angelegt werden: "
                     "dort liegt eine Datei.")
                     .arg(QDir::toNativeSeparators(path));
    return false;
  }
  if (!info.exists() && !QDir().mkpath(path)) {
    if (message)
      *message = QStringLiteral(
                     "Das Texterkennungs-Verzeichnis \"%1\" kann nicht angelegt werden. "
                     "Bitte prüfen Sie den Pfad und die Zugriffsrechte.")
                     .arg(QDir::toNativeSeparators(path));
    return false;
  }
  // A file that is made and removed at once: the one sure test of writing.
  QTemporaryFile probe(path + QStringLiteral("/.mero-probe-XXXXXX"));
  if (!probe.open()) {
    if (message)
      *message = QStringLiteral(
                     "In das Texterkennungs-Verzeichnis \"%1\" kann nicht geschrieben werden: %2")
                     .arg(QDir::toNativeSeparators(path), probe.errorString());
    return false;
  }
  return true;
}

TProgramRun RunTextRecognitionProgram(const QStringList& images, const QString& handOverFolder,
                                      IProgressPopup& popup,
                                      const std::function<void()>& onArrived) {
  TProgramRun run;
  const QString log = Folder(handOverFolder) + u'/' + QLatin1String(kLogName);
  const qint64 logStart = FileSize(log);
  std::vector<std::string> argv{RecognitionProgramFile().toStdString(), "--"};
  for (const QString& image : images) argv.push_back(image.toStdString());
  const int total = int(images.size());
  popup.SetRange(0, total, 1);
  popup.SetPos(0);
  popup.SetText(ReadText(0, total));
  popup.ShowIfHidden();

  CChildProcess child;
  if (!child.Start(argv)) {
    run.startError = QString::fromStdString(child.ErrorText());
    return run;
  }
  run.started = true;
  // The text of an image: its base path with ".TXT", as the program
  // writes it. Once there it is the program's; copying it back removes it.
  QList<QString> waiting = images;
  auto arrived = [&] {
    bool any = false;
    for (qsizetype i = 0; i < waiting.size();) {
      const QString& image = waiting[i];
      const QString text = ReplaceExtension(image, QStringLiteral("TXT"));
      if (IsOwnRegularFile(text) || !QFileInfo::exists(image)) {
        run.read << image;
        waiting.removeAt(i);
        any = true;
      } else {
        ++i;
      }
    }
    return any;
  };
  for (;;) {
    const DWORD ended = child.Wait(100);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (arrived()) {
      if (onArrived) onArrived();
      popup.SetPos(int(run.read.size()));
      popup.SetText(ReadText(int(run.read.size()), total));
    }
    if (ended == WAIT_OBJECT_0) break;
    if (popup.IsCancelled()) {
      child.Terminate();
      child.Wait();
      run.cancelled = true;
      break;
    }
  }
  run.exitCode = int(child.ExitCode());
  // A page that was not read is the one the log names.
  QSet<QString> names;
  for (const QString& image : waiting) names.insert(QFileInfo(image).fileName());
  for (const auto& [name, reason] : LogLinesFrom(log, logStart)) {
    if (!names.contains(name)) continue;
    names.remove(name);
    for (const QString& image : waiting)
      if (QFileInfo(image).fileName() == name) run.failed.append({image, reason});
  }
  return run;
}

namespace {

TRecognitionRunResult RunRecognition(CTreeEntry& start, const QString& runPrefix) {
  TRecognitionRunResult result;
  const QString folder = g_Options.GetTexterkennungsVerzeichnis();
  QString message;
  if (!PrepareHandOverFolder(folder, &message)) {
    Tell(result, message, true);
    return result;
  }
  std::unique_ptr<IProgressPopup> popup = CreateProgressPopup(QStringLiteral("Berechne..."));
  CDocumentBatchRequest batch;
  batch.SetRunPrefix(runPrefix);
  batch.SetPopup(popup.get());
  RunDocumentPass(start, batch, *popup);
  result.handedOver = batch.GetHandedOver();
  result.copiedBack = batch.GetCopiedBack();
  // The texts that were not taken, each told once however often the texts
  // are fetched.
  QMap<QString, QString> refused;
  auto noteRefused = [&](const CDocumentBatchRequest& pass) {
    for (const auto& [document, reason] : pass.GetRefusedTexts()) refused.insert(document, reason);
  };
  auto tellRefused = [&] {
    for (auto it = refused.cbegin(); it != refused.cend(); ++it)
      Tell(result, QStringLiteral("Erkannter Text nicht übernommen: %1 (%2)")
                       .arg(QDir::toNativeSeparators(it.key()), it.value()));
  };
  noteRefused(batch);
  if (popup->IsCancelled()) {
    result.cancelled = true;
    return result;
  }
  const QStringList images = batch.GetAwaitedImages();
  const QStringList documents = batch.GetAwaitedDocuments();
  result.awaited = int(images.size());
  // Every page without text that did not go over, with the reason; a long
  // list (the PDF documents of a large archive) ends with their count.
  auto tellLeftOut = [&] {
    constexpr qsizetype kNamed = 20;
    const auto& leftOut = batch.GetLeftOut();
    for (qsizetype i = 0; i < leftOut.size() && i < kNamed; ++i)
      Tell(result, QStringLiteral("Seite nicht zur Texterkennung übergeben: %1 (%2)")
                       .arg(QDir::toNativeSeparators(leftOut[i].first), leftOut[i].second));
    if (leftOut.size() > kNamed)
      Tell(result, QStringLiteral("... und %1 weitere Seiten nicht zur Texterkennung übergeben")
                       .arg(leftOut.size() - kNamed));
  };
  if (images.isEmpty()) {
    if (result.copiedBack > 0)
      Tell(result,
           QStringLiteral("Texterkennung: %1 erkannte Texte kopiert").arg(result.copiedBack));
    tellRefused();
    tellLeftOut();
    return result;
  }
  // Each arrived text goes beside its image at once.
  auto fetch = [&] {
    CSilentProgressPopup quiet;
    CDocumentBatchRequest back;
    back.SetFetchOnly(1);
    back.SetPopup(&quiet);
    start.HandleRequest(&back);
    result.copiedBack += back.GetCopiedBack();
    noteRefused(back);
  };
  const TProgramRun run = RunTextRecognitionProgram(images, folder, *popup, fetch);
  if (!run.started) {
    Tell(result,
         QStringLiteral("Das Texterkennungsprogramm \"%1\" kann nicht gestartet werden: %2")
             .arg(RecognitionProgramFile(), run.startError),
         true);
    return result;
  }
  fetch();
  result.read = int(run.read.size());
  result.cancelled = run.cancelled;
  if (run.cancelled)
    Tell(result, QStringLiteral("Texterkennung abgebrochen: %1 von %2 Seiten gelesen")
                     .arg(result.read)
                     .arg(result.awaited));
  else
    Tell(result, ReadText(result.read, result.awaited));
  // The pages not read in the order they went over, whichever worker
  // wrote its line first.
  QList<QPair<QString, QString>> failed = run.failed;
  std::stable_sort(failed.begin(), failed.end(), [&](const auto& a, const auto& b) {
    const qsizetype at = images.indexOf(a.first), bt = images.indexOf(b.first);
    return (at < 0 ? images.size() : at) < (bt < 0 ? images.size() : bt);
  });
  for (const auto& [image, reason] : failed) {
    const qsizetype at = images.indexOf(image);
    const QString document = at >= 0 ? documents[at] : image;
    Tell(result, QStringLiteral("Seite nicht gelesen: %1 (%2)")
                     .arg(QDir::toNativeSeparators(document), reason));
  }
  // A page not read that the log does not name (the program ended early,
  // or another user's file stands at the log's name) is named too.
  if (!run.cancelled) {
    QSet<QString> named{run.read.begin(), run.read.end()};
    for (const auto& failed : run.failed) named.insert(failed.first);
    for (qsizetype i = 0; i < images.size(); ++i)
      if (!named.contains(images[i]))
        Tell(result, QStringLiteral("Seite nicht gelesen: %1 (das Protokoll nennt keinen Grund)")
                         .arg(QDir::toNativeSeparators(documents[i])));
  }
  // An end without a word in the log (the program was missing its
  // languages, or ended by a signal) is told as well.
  if (!run.cancelled && run.failed.isEmpty() && result.read < result.awaited)
    Tell(result,
         QStringLiteral("Die Texterkennung endete mit dem Code %1, ohne alle Seiten zu lesen.")
             .arg(run.exitCode));
  tellRefused();
  tellLeftOut();
  return result;
}

}  // namespace

TRecognitionRunResult RunTextRecognition(CTreeEntry& start, const QString& runPrefix) {
  TRecognitionRunResult result = RunRecognition(start, runPrefix);
  ShowInMessagesPane(result, DocumentServicesOf(&start));
  return result;
}
