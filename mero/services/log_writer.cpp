/*
 * Appends time-stamped lines to a text file per day while a process-wide switch is on. WriteLog
 * adds the current time and passes on to WriteLogAt, which checks the switch, takes the mutex,
 * makes the message a single line, creates the folder and then opens, writes and closes the file.
 * No descriptor is kept between lines, so a failure affects just the line at hand.
 */
#include "mero/services/log_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QLocale>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "mero/services/path_utils.h"
#include "platform/win/shell_folders.h"

namespace {

// Atomic because WriteLogAt reads it before it takes the mutex.
std::atomic<bool> g_bLogging{false};
std::mutex g_logMutex;

// write() may take fewer bytes than offered, so the loop moves on by n and offers the rest. An
// interrupted call is repeated; any other error gives up.
bool WriteAll(int fd, const QByteArray& data) {
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

}  // namespace

void SetLoggingEnabled(bool enabled) {
  g_bLogging.store(enabled);
}
bool IsLoggingEnabled() {
  return g_bLogging.load();
}

// Worked out anew on each call, so a changed application-data folder takes effect with the next
// line.
QString GetLogFolder() {
  return ResolvePath(QString::fromStdString(GetShellFolder("AppData")), QStringLiteral("Lumo/"));
}

QString GetLogFilePath(const QDate& day) {
  return GetLogFolder() + QStringLiteral("log") + day.toString(QStringLiteral("yyyy_MM_dd")) +
         QStringLiteral(".txt");
}

bool WriteLog(const QString& message) {
  return WriteLogAt(message, QDateTime::currentDateTime());
}

bool WriteLogAt(const QString& message, const QDateTime& when) {
  if (!IsLoggingEnabled()) return false;
  std::lock_guard<std::mutex> lock(g_logMutex);

  QString line = message;
  line.replace(u'\r', QStringLiteral("\\r"));
  line.replace(u'\t', QStringLiteral("\\t"));
  line.replace(u'\n', QStringLiteral("\\n"));

  if (!GetLogFolder().startsWith(u'/')) return false;  // no application-data folder known
  CreateDirectoryPath(GetLogFolder(), true);
  const QByteArray path = GetLogFilePath(when.date()).toUtf8();
  // O_EXCL tells whether this line starts the day's file.
  bool first = true;
  int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // Just EEXIST leads to the second open. Any other error, such as a missing folder, drops the
  // line.
  if (fd < 0 && errno == EEXIST) {
    first = false;
    fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (fd < 0) return false;  // the line is dropped

  QString stamp = first ? QLocale().toString(when.date(), QLocale::ShortFormat) + u' ' +
                              when.time().toString(QStringLiteral("HH:mm:ss"))
                        : when.time().toString(QStringLiteral("HH:mm:ss"));
  const bool ok = WriteAll(fd, (stamp + u' ' + line + u'\n').toUtf8());
  ::close(fd);
  return ok;
}

// Concerns a fixed file in the program folder, not the day files that WriteLogAt writes, and does
// not depend on the switch.
void DeleteLogFile() {
  const QString path = ResolvePath(GetProgramFolderPath(), QStringLiteral("log.txt"));
  ::unlink(path.toUtf8().constData());
}
