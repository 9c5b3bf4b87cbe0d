// A writer of plain XML element files: a declaration line, then elements
// indented by one blank per level, each line ended by CR LF. Values are
// escaped with EncodeXmlText; element names are made safe (umlauts spelt
// out, blanks and punctuation as "_"). The file is written in
// Windows-1252, like every text file of the system, safely (temporary file,
// rename) when the writer is closed or destroyed.
#pragma once

#include "platform/mfc/archive.h"

#include <QString>

#include <memory>

class CXmlElementWriter {
 public:
  // Starts the file; it is written at Close or destruction.
  explicit CXmlElementWriter(const QString& fileName);
  ~CXmlElementWriter();
  CXmlElementWriter(const CXmlElementWriter&) = delete;
  CXmlElementWriter& operator=(const CXmlElementWriter&) = delete;

  void WriteElement(const QString& name, const QString& value);
  void OpenElement(const QString& name);
  void CloseElement(const QString& name);
  // Writes the file now; throws CFileException when that fails.
  void Close();

  const QString& GetFileName() const { return m_strFileName; }
  void SetFileName(const QString& name) { m_strFileName = name; }
  CArchive* GetArchive() { return m_pArchive.get(); }
  int GetDepth() const { return m_nDepth; }

  // Ää Öö Üü ß spelt out; blank ( ) [ ] . , ; : ' \ / % ? and any other
  // character above 127 become "_".
  static QString MakeSafeName(const QString& name);

 private:
  void Indent();
  QString m_strFileName;
  std::unique_ptr<CArchive> m_pArchive;
  int m_nDepth = 0;
};
