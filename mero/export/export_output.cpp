#include "mero/export/export_output.h"

#include "platform/mfc/exception.h"
#include "platform/win/codepage.h"

namespace {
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
  const QString detail = QString::fromStdString(m_writer.Error());
  m_writer.Abort();
  throw CFileException(CFileException::hardIO, m_strPath, detail);
}

void CExportOutput::Write(const QString& text) {
  const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = data[i];
    if (c < 0x80) {
      m_buffer.push_back(static_cast<char>(c));
      continue;
    }
    unsigned char byte = '?';
    char32_t code = c;
    if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1]))
      code = QChar::surrogateToUcs4(c, data[++i]);
    if (!UnicodeToCp1252(code, byte)) byte = '?';
    m_buffer.push_back(static_cast<char>(byte));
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
