/*
 * Builds the German error texts and keeps them with the raw cause. The archive and file
 * constructors pass their arguments to a free function, which takes the sentence from CauseText
 * and appends the file name and any detail. CException then stores the finished text twice, as
 * QString and as UTF-8, so changing m_cause or m_strFileName later leaves the message as it was.
 */
#include "platform/mfc/exception.h"

#include <utility>

// m_strMessage is declared before m_utf8 and so is filled first; the conversion reads the member
// because the parameter has been moved from. Storing the bytes keeps the pointer from what() valid
// as long as the exception lives unchanged.
CException::CException(QString message)
    : m_strMessage(std::move(message)), m_utf8(m_strMessage.toStdString()) {}

CException::~CException() = default;

CUserException::CUserException() : CException(QString()) {}

namespace {

QString ArchiveWhat(int cause, const QString& fileName) {
  QString text = CArchiveException::CauseText(cause);
  if (!fileName.isEmpty() && fileName != QLatin1String("."))
    text += QStringLiteral(" (%1)").arg(fileName);
  return text;
}

// A missing a.dat gives "Die Datei wurde nicht gefunden: a.dat", followed by the detail in
// brackets if there is one.
QString FileWhat(int cause, const QString& fileName, const QString& detail) {
  QString text = CFileException::CauseText(cause);
  if (!fileName.isEmpty()) text += QStringLiteral(": ") + fileName;
  if (!detail.isEmpty()) text += QStringLiteral(" (%1)").arg(detail);
  return text;
}

}  // namespace

CArchiveException::CArchiveException(int cause, const QString& fileName)
    : CException(ArchiveWhat(cause, fileName)), m_cause(cause), m_strFileName(fileName) {}

QString CArchiveException::CauseText(int cause) {
  switch (cause) {
    case none:
      return QStringLiteral("Kein Fehler im Archiv.");
    case readOnly:
      return QStringLiteral("In ein zum Lesen geöffnetes Archiv kann nicht geschrieben werden.");
    case endOfFile:
      return QStringLiteral("Unerwartetes Dateiende im Archiv.");
    case writeOnly:
      return QStringLiteral("Aus einem zum Schreiben geöffneten Archiv kann nicht gelesen werden.");
    case badIndex:
      return QStringLiteral("Ungültiger Objektverweis im Archiv.");
    case badClass:
      return QStringLiteral("Unbekannte oder unerwartete Klasse im Archiv.");
    case badSchema:
      return QStringLiteral("Das Archiv enthält eine nicht unterstützte Objektversion.");
    // A number outside the enum gets the general text too.
    case generic:
    default:
      return QStringLiteral("Allgemeiner Fehler im Archiv.");
  }
}

CFileException::CFileException(int cause, const QString& fileName, const QString& detail)
    : CException(FileWhat(cause, fileName, detail)),
      m_cause(cause),
      m_strFileName(fileName),
      m_strDetail(detail) {}

QString CFileException::CauseText(int cause) {
  switch (cause) {
    case none:
      return QStringLiteral("Kein Fehler");
    case fileNotFound:
      return QStringLiteral("Die Datei wurde nicht gefunden");
    case accessDenied:
      return QStringLiteral("Zugriff auf die Datei verweigert");
    case hardIO:
      return QStringLiteral("Die Datei konnte nicht gelesen oder geschrieben werden");
    case generic:
    default:
      return QStringLiteral("Fehler beim Zugriff auf die Datei");
  }
}
