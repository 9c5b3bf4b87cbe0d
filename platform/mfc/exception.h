// The framework's exceptions: CException, the base of every exception the
// program raises and catches itself, CArchiveException, CFileException and
// CUserException. They are thrown by value and caught by reference:
// `catch (const CException& e)` catches every one of them, and
// e.GetErrorMessage() gives the German text for the user.
#pragma once

#include <QString>

#include <exception>
#include <string>

class CException : public std::exception {
 public:
  explicit CException(QString message);
  ~CException() override;

  // The text to show the user.
  virtual QString GetErrorMessage() const { return m_strMessage; }
  // The same text in UTF-8, for logs and test output.
  const char* what() const noexcept override { return m_utf8.c_str(); }

 private:
  QString m_strMessage;
  std::string m_utf8;
};

// Raised by CArchive when data does not fit the object archive form or an
// archive is used against its mode.
class CArchiveException : public CException {
 public:
  enum Cause {
    none = 0,
    generic = 1,
    readOnly = 2,   // written to a loading archive
    endOfFile = 3,  // the data ends before what it announces
    writeOnly = 4,  // read from a storing archive
    badIndex = 5,   // a class or object reference that was never read
    badClass = 6,   // an unknown class, or not the class asked for
    badSchema = 7,  // a stored schema that the class does not read
  };

  explicit CArchiveException(int cause = none, const QString& fileName = QString());

  // The German text of a cause ("Unerwartetes Dateiende im Archiv.").
  static QString CauseText(int cause);

  int m_cause;
  QString m_strFileName;  // the archive's file name, "." for memory copies
};

// Raised when a file archive cannot read its file or cannot write it.
class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    generic = 1,
    fileNotFound = 2,
    accessDenied = 3,
    hardIO = 4,  // reading or writing failed
  };

  // detail: the system's reason (may be empty).
  CFileException(int cause, const QString& fileName, const QString& detail = QString());

  static QString CauseText(int cause);

  int m_cause;
  QString m_strFileName;
  QString m_strDetail;
};

// Thrown to abandon a command quietly after the user was told why (a page
// that refuses its input, an entry that refuses to go). It carries no text:
// whoever catches it shows nothing more. Handlers that treat it apart from
// other failures catch it before CException.
class CUserException : public CException {
 public:
  CUserException();
  const char* what() const noexcept override { return "user exception"; }
};
