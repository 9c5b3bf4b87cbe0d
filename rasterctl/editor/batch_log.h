// TBatchLog, the plain-text log "zevbatch.log" that both batch runners write
// into the destination folder: made new at the start of a run (never
// through a link or over another user's file: then under a free name beside
// it), appended to for every file, Windows-1252 text with CR LF line ends. Each
// logged item is closed by "*" and followed by its result ("OK", or
// "Error*" and the engine's last message text), which counts the errors and
// raises the abort flag for a cancel. Also the question at the end of a run
// that opens the log with the desktop's program.
#pragma once

#include <cstdint>
#include <string>

class QWidget;
class TRasterEngine;

constexpr const char* kBatchLogName = "zevbatch.log";
// What the log says of a page whose image data does not decode.
constexpr const char* kDamagedPageText =
    "Die Seite ist beschädigt: ihre Bilddaten sind fehlerhaft oder abgeschnitten";

class TBatchLog {
 public:
  explicit TBatchLog(TRasterEngine& engine) : engine_(engine) {}
  ~TBatchLog();
  TBatchLog(const TBatchLog&) = delete;
  TBatchLog& operator=(const TBatchLog&) = delete;

  // Creates the log in the folder (replacing an old one of this user) with
  // the lines "Source: " and "Dest: "; false when it cannot be written.
  bool Create(const std::string& dest_folder, const std::string& source_folder);
  const std::string& Path() const { return path_; }

  // Text appended to the current line; an item ends with "*".
  void Write(const std::string& text);
  void Item(const std::string& text) { Write(text + "*"); }
  // A whole line.
  void Line(const std::string& text);
  // WriteBatchResult: "OK" for status 1, else "Error*" and the engine's
  // last message text (each counts one error); a status of -10 raises the
  // abort flag. The line ends.
  void Result(int32_t status);
  // The closing line "Batch Errors: " and the error count.
  void Finish();

  int32_t ErrorCount() const { return errors_; }
  void CountError() { ++errors_; }
  bool Aborted() const { return aborted_; }
  void Abort() { aborted_ = true; }
  // False once a write failed.
  bool Good() const { return good_; }

 private:
  void Append(const std::string& utf8);

  TRasterEngine& engine_;
  std::string path_;
  int fd_ = -1;
  int32_t errors_ = 0;
  bool aborted_ = false;
  bool good_ = true;
};

// Reports the end of a run (an abort, else the error count when there were
// errors) and asks "Batch-Log-Datei öffnen: " with the log's path; Yes hands
// the log to the desktop's program (never through a command line).
void ReportBatchEnd(TRasterEngine& engine, const TBatchLog& log, QWidget* parent);
