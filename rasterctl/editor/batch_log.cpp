// The batch runners' log "zevbatch.log".
#include "rasterctl/editor/batch_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QString>

#include <cerrno>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "platform/win/codepage.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"

// Keeps a batch run's log on a raw file descriptor, which the object owns and closes. Create must
// come first, since text appended without an open file is dropped; all output then passes through
// Append. Result both ends an item's line and updates the error count and abort flag that
// ReportBatchEnd reads.
TBatchLog::~TBatchLog() {
  if (fd_ >= 0) close(fd_);
}

bool TBatchLog::Create(const std::string& dest_folder, const std::string& source_folder) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_ = (std::filesystem::path(dest_folder) / kBatchLogName).string();
  errors_ = 0;
  aborted_ = false;
  // The log of an earlier run goes when it is this user's own plain file;
  // anything else at the name (a link, a file of another) stays untouched.
  struct stat st;
  if (lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
      st.st_nlink == 1)
    unlink(path_.c_str());
  const std::string wanted = path_;
  // May put a different name into path_. On failure the wanted name is restored, so Path() still
  // has something to show.
  fd_ = CreateFileBeside(wanted, &path_);
  if (fd_ < 0) path_ = wanted;
  good_ = fd_ >= 0;
  // Written before good_ is returned, so a failure on these first lines also makes Create return
  // false.
  Append("Source: " + source_folder + "\r\nDest: " + dest_folder + "\r\n");
  return good_;
}

void TBatchLog::Append(const std::string& utf8) {
  if (fd_ < 0) return;
  const std::string bytes = Utf8ToCp1252(utf8);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // A write may take fewer bytes than asked: of 300, perhaps 100, leaving 200 for the next
    // round.
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      good_ = false;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void TBatchLog::Write(const std::string& text) {
  Append(text);
}

void TBatchLog::Line(const std::string& text) {
  Append(text + "\r\n");
}

void TBatchLog::Result(int32_t status) {
  if (status == 1) {
    Line("OK");
    return;
  }
  ++errors_;
  Line("Error*" + engine_.LastMessageText);
  // A cancel has already been counted as an error above.
  if (status == kRasterCancelled) aborted_ = true;
}

void TBatchLog::Finish() {
  Line("Batch Errors: " + std::to_string(errors_));
}

void ReportBatchEnd(TRasterEngine& engine, const TBatchLog& log, QWidget* parent) {
  // Tested first because a cancel also raises the error count, and one message is enough.
  if (log.Aborted())
    MsgBoxInfo(engine, "Prozeß durch Anwender abgebrochen");
  else if (log.ErrorCount() > 0)
    MsgBoxError(engine, "Batch Errors: " + std::to_string(log.ErrorCount()));
  const QString question =
      QString::fromUtf8("Batch-Log-Datei öffnen: ") + QString::fromStdString(log.Path());
  if (ui::Prompt().MessageBox(question, QStringLiteral("Batch"), ui::MB_YESNO | ui::MB_ICONQUESTION,
                              parent) == ui::IDYES)
    ShellOpen(log.Path());
}
