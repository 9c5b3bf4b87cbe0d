// The batch runners' log "zevbatch.log".
#include "rasterctl/editor/batch_log.h"

#include <QString>
#include <cstdio>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "platform/win/codepage.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"

bool TBatchLog::Create(const std::string& dest_folder, const std::string& source_folder) {
  path_ = (std::filesystem::path(dest_folder) / kBatchLogName).string();
  errors_ = 0;
  aborted_ = false;
  const std::string head =
      Utf8ToCp1252("Source: " + source_folder + "\r\nDest: " + dest_folder + "\r\n");
  good_ = WriteFileAtomically(path_, head);
  return good_;
}

void TBatchLog::Append(const std::string& utf8) {
  if (path_.empty()) return;
  const std::string bytes = Utf8ToCp1252(utf8);
  std::FILE* file = std::fopen(path_.c_str(), "ab");
  if (!file) {
    good_ = false;
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) good_ = false;
  if (std::fclose(file) != 0) good_ = false;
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
  if (status == kRasterCancelled) aborted_ = true;
}

void TBatchLog::Finish() {
  Line("Batch Errors: " + std::to_string(errors_));
}

void ReportBatchEnd(TRasterEngine& engine, const TBatchLog& log, QWidget* parent) {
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
