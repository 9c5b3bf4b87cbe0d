// File and folder operations beyond single calls (CDiskOperation) and
// their exception (CFileOperationException): deleting, renaming, copying
// and moving files and whole folder trees with a readable error text kept
// for the caller, the naming of copies when a target exists, and a
// question before a read-only file is deleted.
//
// Inside, every failure is raised as CFileOperationException; the public
// operations catch it, keep its text and code and answer TRUE or FALSE. A
// user's Cancel at the read-only question ends the operation with FALSE and
// WasCancelled() set, so that callers tell it apart from an error.
//
// The read-only question is a message box of the one prompt seam
// (platform/ui/prompt.h): caption "Warning", question icon, Yes, No and
// Cancel. Nothing read-only is deleted without a question: where nobody
// can be asked (ui::CanPrompt() is false: no prompt installed and no
// window a user could see), the answer is No and the file stays.
//
// "Read-only" is a file without the owner's write permission; clearing the
// attribute gives the owner write permission. Symbolic links are never
// followed when deleting or descending into folders: a link is removed as
// a link. A copied or moved folder keeps its links as links (to files and
// folders alike, never their content); a link's text stays, but a relative
// one that leads out of the copied folder becomes the absolute name of what
// it pointed to, so that it names the same thing at the new place. What
// cannot be taken (a link where the target's file system has none, a pipe,
// a socket, a device) is named in GetNotTaken() and in the error text, and
// a move leaves it where it was.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/mfc/datetime.h"
#include "platform/mfc/exception.h"
#include "platform/win/file_tree.h"
#include "platform/win/win_types.h"

// The program's file exception: a text (the German text of a system error,
// or one of the operations' own) and a system error code (0 for the
// operations' own errors).
class CFileOperationException : public CException {
 public:
  // From a system error given as errno value: its German text and the
  // matching Windows code.
  static CFileOperationException FromErrno(int errno_value);
  // One of the operations' own errors (code 0).
  explicit CFileOperationException(const QString& text);

  QString GetText() const { return GetErrorMessage(); }
  DWORD GetCode() const { return m_nCode; }

 private:
  CFileOperationException(const QString& text, DWORD code) : CException(text), m_nCode(code) {}
  DWORD m_nCode = 0;
};

// The name the file operations' callers know it by.
using CFExeption = CFileOperationException;

class CDiskOperation {
 public:
  CDiskOperation() = default;

  // --- public operations (never throw) --------------------------------

  // Deletes a file or a whole folder tree. TRUE on success; FALSE on an
  // error and when the user cancelled at the read-only question (then
  // WasCancelled() is true; files deleted before stay deleted). Files that
  // the user chose to keep leave their folders in place without an error.
  BOOL Delete(const QString& path);
  // Renames (moves) a file or folder; never replaces an existing target.
  BOOL Rename(const QString& old_path, const QString& new_path);
  // Copies a file or folder tree. A folder copied onto the folder that
  // holds it answers TRUE and copies nothing; a folder copied into one of
  // its own sub-folders does not copy its new copy again. A source that is
  // a link to a file copies the file's content (the caller named it); a
  // link to anything else is copied as a link.
  BOOL Copy(const QString& source, const QString& target);
  // Copy, then delete the source tree (without the read-only question); a
  // source that is a link moves as the link.
  BOOL Move(const QString& source, const QString& target);
  // Deletes the target when it exists, then Copy.
  BOOL CopyReplacing(const QString& source, const QString& target);
  // TRUE without copying when both paths are the same text, or both exist
  // and the source is not newer than the target; else Copy.
  BOOL CopyIfNewer(const QString& source, const QString& target);

  // The read-only check: TRUE when the path may now be deleted. Throws
  // CFileOperationException (code 0) when the user cancels.
  BOOL CanDelete(const QString& path);

  // 0 nothing there (or a folder on the way missing), -1 any other error,
  // 2 a folder, 1 a file (a symbolic link counts as a file).
  static int GetPathType(const QString& path);
  // Appends "/" when the path does not end with one.
  static void AddBackslash(QString& path);

  // --- state ------------------------------------------------------------

  // Text and code of the last error caught; "No error" and 0 until then.
  // Not reset by later successes.
  const QString& GetErrorText() const { return m_strError; }
  DWORD GetErrorCode() const { return m_nErrorCode; }
  // Set when a file was not deleted (declined, or its attributes could not
  // be read or changed) or when the user cancelled; never reset.
  bool WasSkipped() const { return m_bSkipped; }
  // Set when the last Delete, Copy or Move ended at a Cancel.
  bool WasCancelled() const { return m_bCancelled; }
  // What the last Copy or Move did not take (full source names); the call
  // still answers TRUE, with WasSkipped() set and the names in the error
  // text.
  const QStringList& GetNotTaken() const { return m_notTaken; }

  bool m_bAskIfReadOnly = true;
  bool m_bOverwrite = false;

  // --- file utilities -----------------------------------------------------

  // TRUE when the path is a file that can be opened for reading.
  static BOOL DiskFileExists(const QString& path);
  // A new empty file in the private temporary folder whose name starts
  // with the first three characters of the prefix; answers that name with
  // its extension replaced by the prefix (the file made stays, so the
  // name stays unique). Empty when no file can be made.
  static QString MakeTempFileName(const QString& prefix);
  // The private temporary folder of the process (see platform/win), with
  // no trailing "/".
  static QString GetTemporaryFolder();
  // FALSE when the file does not exist or cannot be read; otherwise the
  // bytes up to the first zero byte, as Windows-1252, and TRUE.
  static BOOL ReadFileToString(const QString& path, QString& text);
  // Writes the text's Windows-1252 bytes safely; FALSE when it cannot be
  // written (the old file is then unchanged).
  static BOOL WriteStringToFile(const QString& path, const QString& text);
  // Modification and creation time (local time); null when the file does
  // not exist. Where the file system keeps no creation time the status
  // change time stands in.
  static COleDateTime GetFileModifiedTime(const QString& path);
  static COleDateTime GetFileCreatedTime(const QString& path);
  // Size in bytes; 0 when it does not exist.
  static qint64 GetFileSizeOf(const QString& path);
  // CreateDirectoryPath without its folder flag; always TRUE.
  static BOOL CreateFolderPath(const QString& path);
  // The base and the path joined (ResolvePath).
  static QString CombinePath(const QString& base, const QString& path);

  // The user's shell folders (empty when not known).
  static QString GetDesktopFolder();
  static QString GetStartMenuFolder();
  static QString GetStartupFolder();
  static QString GetProgramsFolder();
  static QString GetPersonalFolder();
  static QString GetLocalAppDataFolder();
  static QString GetAppDataFolder();

  // The name the next copy gets when the target exists (only the name part
  // of the path changes): "Copy of a.txt", "Copy (1) of a.txt", ...
  static QString NextCopyName(const QString& path);

 private:
  void Catch(const CFileOperationException& e);
  void DeleteTree(const QString& path);
  // The read-only question's answer for the file (kDelete unasked when
  // m_bAskIfReadOnly is off).
  ReadOnlyChoice ReadOnlyAnswer(const QString& path) const;
  void CopyTree(const QString& source, const QString& target, bool delete_source);
  void CopyFolderContents(const QString& source, const QString& target, bool delete_source);
  void CopySingleFile(const QString& source, QString target, bool delete_source);
  void CopyLink(const QString& source, QString target, bool delete_source);
  QString FreeTarget(QString target) const;
  void BeginCopy(const QString& source);
  BOOL EndCopy();
  bool CopyFolderOntoItsParent(const QString& source, const QString& target) const;

  QString m_strError = QStringLiteral("No error");
  DWORD m_nErrorCode = 0;
  bool m_bSkipped = false;
  bool m_bCancelled = false;
  // The folder a running copy creates at the top of its target, so that a
  // folder copied into itself never copies its own copy again.
  unsigned long long m_nCopyRootDevice = 0;
  unsigned long long m_nCopyRootInode = 0;
  bool m_bHasCopyRoot = false;
  // The folder a running copy or move takes (its relative links that lead
  // out of it are made absolute), and what it did not take.
  QString m_strCopySource;
  QStringList m_notTaken;
  QStringList m_notTakenText;
  bool m_bKeepNotTaken = false;
};
