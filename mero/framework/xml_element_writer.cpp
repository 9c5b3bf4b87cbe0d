/*
 * Builds an XML file piece by piece in one archive, which the constructor opens for storing and
 * which has to stay open until the last element is written. WriteElement puts a whole element on
 * one line, while OpenElement and CloseElement bracket a level and share the depth counter that
 * Indent turns into leading blanks. The caller keeps the two paired and passes the same name to
 * both, as no stack of open names is kept.
 */
#include "mero/framework/xml_element_writer.h"

#include "mero/services/text_encoders.h"

namespace {
const QString kLineEnd = QStringLiteral("\r\n");
}

CXmlElementWriter::CXmlElementWriter(const QString& fileName)
    : m_strFileName(fileName),
      m_pArchive(std::make_unique<CArchive>(CArchive::ForFile(fileName, CArchive::store))) {
  m_pArchive->WriteString(QStringLiteral("<?xml version=\"1.0\"?>") + kLineEnd);
}

CXmlElementWriter::~CXmlElementWriter() {
  // Destructors are noexcept by default, so an exception leaving this one would end the program.
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; Close reports to those who call it.
  }
}

void CXmlElementWriter::Close() {
  // The IsOpen test lets the destructor run after an explicit Close without closing again.
  if (m_pArchive && m_pArchive->IsOpen()) m_pArchive->Close();
}

QString CXmlElementWriter::MakeSafeName(const QString& name) {
  QString safe;
  // A spelt-out umlaut or ß adds one character, so the 8 spare places cover eight of them before
  // the string must grow.
  safe.reserve(name.size() + 8);
  // Works on UTF-16 units, so a character outside the basic plane becomes two underscores.
  // Different names can end up equal: "a.b" and "a_b" both give "a_b".
  for (const QChar ch : name) {
    switch (ch.unicode()) {
      case u'ä':
        safe += QStringLiteral("ae");
        break;
      case u'ö':
        safe += QStringLiteral("oe");
        break;
      case u'ü':
        safe += QStringLiteral("ue");
        break;
      case u'Ä':
        safe += QStringLiteral("Ae");
        break;
      case u'Ö':
        safe += QStringLiteral("Oe");
        break;
      case u'Ü':
        safe += QStringLiteral("Ue");
        break;
      case u'ß':
        safe += QStringLiteral("ss");
        break;
      case u' ':
      case u'(':
      case u')':
      case u'[':
      case u']':
      case u'.':
      case u',':
      case u';':
      case u':':
      case u'\'':
      case u'\\':
      case u'/':
      case u'%':
      case u'?':
        safe += QLatin1Char('_');
        break;
      default:
        // Anything else above 127 would not survive the file's code page
        // as a name.
        safe += ch.unicode() > 127 ? QChar(u'_') : ch;
    }
  }
  return safe;
}

void CXmlElementWriter::Indent() {
  if (m_nDepth > 0) m_pArchive->WriteString(QString(m_nDepth, QLatin1Char(' ')));
}

void CXmlElementWriter::WriteElement(const QString& name, const QString& value) {
  const QString safe = MakeSafeName(name);
  Indent();
  m_pArchive->WriteString(QLatin1Char('<') + safe + QLatin1Char('>') + EncodeXmlText(value) +
                          QStringLiteral("</") + safe + QLatin1Char('>') + kLineEnd);
}

void CXmlElementWriter::OpenElement(const QString& name) {
  Indent();
  m_pArchive->WriteString(QLatin1Char('<') + MakeSafeName(name) + QLatin1Char('>') + kLineEnd);
  // Raised after the tag is written, so the tag stands at its parent's level and the content one
  // blank deeper.
  ++m_nDepth;
}

void CXmlElementWriter::CloseElement(const QString& name) {
  // Lowered before indenting, so the end tag lines up with its start tag; at depth 0 it stays 0.
  if (m_nDepth > 0) --m_nDepth;
  Indent();
  m_pArchive->WriteString(QStringLiteral("</") + MakeSafeName(name) + QLatin1Char('>') + kLineEnd);
}
