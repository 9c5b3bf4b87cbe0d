/*
 * Encodes text to Windows-1252 in a memory buffer and passes it on to the safe file writer in
 * large blocks. The public write calls append first and flush once the buffer has reached its
 * threshold. Commit has to come last, since it alone flushes the remainder and completes the file.
 * Failures of the writer go through Fail, which aborts and throws.
 */
#include "mero/export/export_output.h"

#include "platform/mfc/exception.h"
#include "platform/win/codepage.h"

namespace {
// A threshold of 262144 bytes, not a cap: it is tested after appending, so the buffer can grow
// past it by the last text. The constructor reserves 4096 bytes more for that.
constexpr size_t kFlushSize = 1 << 18;
}  // namespace

CExportOutput::CExportOutput(const QString& path) : m_strPath(path) {
  m_buffer.reserve(kFlushSize + 4096);
  if (path.isEmpty())
    throw CFileException(CFileException::fileNotFound, path, QStringLiteral("kein Dateiname"));
  if (!m_writer.Open(path.toStdString())) Fail();
}

CExportOutput::~CExportOutput() = default;

void CExportOutput::Fail() {
  // The error text is fetched before Abort, while the writer still stands at the failure.
  const QString detail = QString::fromStdString(m_writer.Error());
  m_writer.Abort();
  throw CFileException(CFileException::hardIO, m_strPath, detail);
}

void CExportOutput::Append(const char16_t* data, qsizetype size) {
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = data[i];
    if (c < 0x80) {
      m_buffer.push_back(static_cast<char>(c));
      continue;
    }
    unsigned char byte = '?';
    char32_t code = c;
    // A surrogate pair is joined and its second half skipped, so a character such as U+1F600
    // becomes a single "?" instead of two.
    if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1]))
      code = QChar::surrogateToUcs4(c, data[++i]);
    // Characters without a byte, and the C1 controls of the five bytes
    // the code page leaves undefined (which strict readers refuse), are
    // written as "?".
    if (!UnicodeToCp1252Strict(code, byte)) byte = '?';
    m_buffer.push_back(static_cast<char>(byte));
  }
}

void CExportOutput::Write(const QString& text) {
  Append(reinterpret_cast<const char16_t*>(text.constData()), text.size());
  if (m_buffer.size() >= kFlushSize) Flush();
}

void CExportOutput::WriteField(const QString& field, QChar separator, bool quoted) {
  const char16_t* data = reinterpret_cast<const char16_t*>(field.constData());
  const qsizetype size = field.size();
  const char16_t sep = separator.unicode();
  bool needed = quoted;
  // The scan stops at the first reason to quote and does not run at all when quoting is already
  // on.
  for (qsizetype i = 0; i < size && !needed; ++i) {
    const char16_t c = data[i];
    needed = c == sep || c == u'"' || c == u'\r' || c == u'\n';
    // With "?" as the separator, a character written as "?" is one too.
    unsigned char byte = 0;
    if (sep == u'?' && c >= 0x80) needed = needed || !UnicodeToCp1252Strict(c, byte);
  }
  if (!needed) {
    Append(data, size);
  } else {
    m_buffer.push_back('"');
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
      if (data[i] != u'"') continue;
      // Each run is appended up to and including its quote, then the doubling quote follows: a"b
      // goes out as a" plus " plus b, inside the enclosing quotes.
      Append(data + start, i + 1 - start);
      m_buffer.push_back('"');
      start = i + 1;
    }
    Append(data + start, size - start);
    m_buffer.push_back('"');
  }
  if (m_buffer.size() >= kFlushSize) Flush();
}

void CExportOutput::WriteChar(char byte) {
  m_buffer.push_back(byte);
  if (m_buffer.size() >= kFlushSize) Flush();
}

void CExportOutput::Flush() {
  if (m_buffer.empty()) return;
  if (!m_writer.Write(m_buffer)) Fail();
  // Reached only after a successful write, because Fail throws.
  m_buffer.clear();
}

void CExportOutput::Commit() {
  Flush();
  if (!m_writer.Commit()) Fail();
}

void CExportOutput::Abort() {
  m_buffer.clear();
  m_writer.Abort();
}
