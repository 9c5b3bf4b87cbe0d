// The output of an export run (CExportOutput): the bytes of the delimited
// file in Windows-1252, collected in a buffer and written through a
// temporary file that replaces the target only when the run commits. A
// run that fails or is cancelled leaves the old file as it was.
#pragma once

#include "platform/win/safe_file.h"

#include <QString>

#include <string>

class CExportOutput {
 public:
  // Opens the temporary file beside path; throws CFileException when it
  // cannot be made.
  explicit CExportOutput(const QString& path);
  ~CExportOutput();
  CExportOutput(const CExportOutput&) = delete;
  CExportOutput& operator=(const CExportOutput&) = delete;

  // Appends the text's characters (a character outside Windows-1252, and
  // one of the C1 controls it leaves undefined, as "?"); throws
  // CFileException when a full buffer cannot be written.
  void Write(const QString& text);
  void WriteChar(char byte);
  // Writes a field of the file: enclosed in double quotes (an embedded
  // one doubled) when quoted is set or the field holds the separator (also
  // as a character written "?"), a double quote, CR or LF.
  void WriteField(const QString& field, QChar separator, bool quoted);
  // Writes the rest, syncs and renames over the target; throws
  // CFileException on failure (the old file is kept).
  void Commit();
  // Drops what was written; the old file stays.
  void Abort();
  const QString& GetPath() const { return m_strPath; }

 private:
  void Flush();
  void Append(const char16_t* data, qsizetype size);
  [[noreturn]] void Fail();

  QString m_strPath;
  CSafeFileWriter m_writer;
  std::string m_buffer;
};
