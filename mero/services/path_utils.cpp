/*
 * Takes paths apart and puts them together as text, and does the file work that builds on this.
 * Paths are slash-separated Unicode strings, turned into bytes by NativePath only at the system
 * calls. SplitPath decides where folder, name and extension begin, and most of the other path
 * functions rest on it. Text files are held in memory with plain newlines and written as code page
 * 1252 with CR LF; ReadTextFile and WriteTextFile convert between the two.
 */
#include "mero/services/path_utils.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>

#include "mero/services/date_utils.h"
#include "mero/services/disk_operation.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/exception.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "platform/win/safe_file.h"

namespace {

// Drops each slash that follows another one, at the start too: "//a///b" becomes "/a/b".
QString CollapseSlashes(QString text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u'/' && out.endsWith(u'/')) continue;
    out += c;
  }
  return out;
}

// Looks at the entry itself and does not follow links, so a link whose target is gone still
// exists. Any error, such as a folder that may not be searched, counts as not there.
bool PathExists(const QString& path) {
  struct stat st;
  return ::lstat(NativePath(path).constData(), &st) == 0;
}

}  // namespace

// Only a relative path is put under the base; "." and ".." parts are not resolved. With base "/x",
// "a//b" becomes "/x/a/b".
QString ResolvePath(const QString& base, const QString& path) {
  const qsizetype colon = path.indexOf(u':');
  if (colon >= 0) {
    const qsizetype hash = path.indexOf(u'#');
    // A colon marks a path that already stands on its own, unless a "#" comes before it. So
    // "file:a" stays as it is, while "a#b:c" is still joined to the base.
    if (hash < 0 || hash > colon) return path;
  }
  if (path.startsWith(u'/') || base.isEmpty()) return path;
  QString result = base;
  if (!result.endsWith(u'/')) result += u'/';
  result += path;
  return CollapseSlashes(result);
}

// Unlike ResolvePath it does not look at the name: an absolute one is appended as well, and an
// empty one leaves the folder with a slash at its end.
QString JoinPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QByteArray NativePath(const QString& path) {
  // Callers pass constData() of this temporary straight into a system call. The pointer is valid
  // only until the end of that statement and must not be kept.
  return path.toUtf8();
}

// At least one character is kept, so the root "/" does not turn into an empty path.
QString WithoutTrailingSlash(const QString& path) {
  QString result = path;
  while (result.size() > 1 && result.endsWith(u'/')) result.chop(1);
  return result;
}

// Each output may be null. Folder, name and extension joined give the path again: "/a/b.tar.gz"
// splits into "/a/", "b.tar" and ".gz". The folder keeps its slash, the extension its dot, and the
// drive is always empty.
void SplitPath(const QString& path, QString* drive, QString* folder, QString* name,
               QString* extension) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString file = path.mid(slash + 1);
  qsizetype dot = file.lastIndexOf(u'.');
  if (dot <= 0) dot = -1;  // ".profile" is a name, not an extension
  if (drive) drive->clear();
  if (folder) *folder = slash >= 0 ? path.left(slash + 1) : QString();
  if (name) *name = dot >= 0 ? file.left(dot) : file;
  if (extension) *extension = dot >= 0 ? file.mid(dot) : QString();
}

QString GetFolderPart(const QString& path) {
  QString folder;
  SplitPath(path, nullptr, &folder, nullptr, nullptr);
  return folder;
}

QString GetFileNamePart(const QString& path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

QString GetFileTitlePart(const QString& path) {
  QString name;
  SplitPath(path, nullptr, nullptr, &name, nullptr);
  return name;
}

QString GetExtension(const QString& path) {
  QString ext;
  SplitPath(path, nullptr, nullptr, nullptr, &ext);
  return ext;
}

QString GetExtensionUpper(const QString& path) {
  return GetExtension(path).toUpper();
}

// Puts in the dot itself, so the extension is given without one. Use ReplaceExtension when it may
// carry a dot.
QString ChangeExtension(const QString& path, const QString& extension) {
  QString folder, name;
  SplitPath(path, nullptr, &folder, &name, nullptr);
  return folder + name + u'.' + extension;
}

QString ReplaceExtension(const QString& path, const QString& extension) {
  QString ext = extension;
  ext.remove(u'.');
  return ChangeExtension(path, ext);
}

// Dots and case do not matter: "tif" fits "b.TIF". An empty extension fits names without one,
// including ".profile".
bool HasExtension(const QString& path, const QString& extension) {
  QString a = GetExtension(path);
  QString b = extension;
  a.remove(u'.');
  b.remove(u'.');
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString RebasePath(const QString& path, const QString& old_base, const QString& new_base) {
  // The slash at the end keeps "/data" from matching "/database". It also means that the old base
  // itself, given without a slash, is not moved.
  QString base = CollapseSlashes(old_base + u'/');
  const QString cleaned = CollapseSlashes(path);
  // A path outside the old base comes back exactly as given, double slashes included. Inside it,
  // "/Alt//x/y.tif" moved from "/alt" to "/neu" gives "/neu/x/y.tif".
  if (!cleaned.startsWith(base, Qt::CaseInsensitive)) return path;
  QString rest = cleaned.mid(base.size());
  QString result = new_base;
  if (!result.endsWith(u'/')) result += u'/';
  return result + rest;
}

// A path outside the base is not refused, it merely loses its leading slashes: "/a/b" with base
// "/x" gives "a/b".
QString MakeRelativePath(const QString& path, const QString& base) {
  QString rest = path;
  if (!base.isEmpty() && path.toLower().startsWith(base.toLower())) rest = path.mid(base.size());
  while (rest.startsWith(u'/')) rest.remove(0, 1);
  return rest;
}

// The result ends with a slash, so callers can append a name directly.
QString GetProgramFolderPath() {
  QString folder = QString::fromStdString(GetProgramFolder());
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

QString GetModuleFilePath() {
  return QString::fromStdString(GetProgramPath());
}

bool CreateDirectoryPath(const QString& path, bool is_folder) {
  QString target = path;
  if (!is_folder) {
    // Without a dot anywhere in the path, the last part is taken for a folder: "/a/b" creates
    // both, "/a/b.tif" only "/a". Pass is_folder as true for a folder with a dot in its name.
    if (!target.endsWith(u'/') && !target.contains(u'.')) target += u'/';
    target = GetFolderPart(target);
  }
  target = WithoutTrailingSlash(target);
  if (target.isEmpty()) return true;

  // Walk up to the part that exists, then create downwards.
  qsizetype existing = target.size();
  // For "/a/b/c" with only "/a" there, existing goes from 6 to 4 to 2. The second loop then makes
  // "/a/b" and "/a/b/c". A value of 0 means that nothing of the path was found.
  while (existing > 0 && !PathExists(target.left(existing))) {
    const qsizetype slash = target.lastIndexOf(u'/', existing - 1);
    existing = slash <= 0 ? 0 : slash;
  }
  while (existing < target.size()) {
    qsizetype next = target.indexOf(u'/', existing + 1);
    if (next < 0) next = target.size();
    const QString part = target.left(next);
    if (!part.isEmpty() && part != u"/") ::mkdir(NativePath(part).constData(), 0777);
    existing = next;
  }
  return true;
}

QString CreateFolderOfFile(const QString& path) {
  // The folder part is passed as a folder, so the guess by dots is not used. The path is handed
  // back so that the call can stand inside another one.
  CreateDirectoryPath(GetFolderPart(path), true);
  return path;
}

// Folders count as well. Wildcards are looked for in the last part only; if there are any, one
// match is enough.
bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QString name = GetFileNamePart(path);
  if (!name.contains(u'*') && !name.contains(u'?')) return PathExists(path);
  glob_t found{};
  // A backslash in the path is an ordinary character here, not an escape. The order of the matches
  // does not matter, so sorting is left out.
  const int rc = ::glob(NativePath(path).constData(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &found);
  const bool any = rc == 0 && found.gl_pathc > 0;
  ::globfree(&found);
  return any;
}

bool FolderExists(const QString& path) {
  const QString folder = WithoutTrailingSlash(path);
  const QString name = GetFileNamePart(folder);
  // A path ending in "." or ".." does not count as a folder, although the system would accept it.
  if (folder.isEmpty() || name == u"." || name == u"..") return false;
  struct stat st;
  // Follows links, unlike PathExists, so a link to a folder is a folder.
  return ::stat(NativePath(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MovePath(const QString& source, const QString& target) {
  if (!FileExists(source)) return false;
  CDiskOperation op;
  if (op.Rename(source, target)) return true;
  // Copying is the second way if renaming fails. The source is deleted only after the copy
  // succeeded, so a failed move leaves it in place.
  if (!op.Copy(source, target)) return false;
  op.Delete(source);
  return true;
}

bool CopyIfNewer(const QString& source, const QString& target) {
  CDiskOperation op;
  op.m_bOverwrite = true;  // over the target, not beside it
  return op.CopyIfNewer(source, target);
}

// For a bare name without folder or extension: slashes and dots are replaced too, so "a.tif"
// becomes "a_tif". Add the extension afterwards.
QString MakeValidFileName(const QString& text) {
  QString name = text;
  if (name.isEmpty()) {
    name = FormatDate(COleDateTime::GetCurrentTime()) + QStringLiteral("__") + GetCurrentTimeText();
  }
  // Blanks at the ends must go before the replacement, or they would become underscores: " a b "
  // gives "a_b".
  name = name.trimmed();
  static const QString kReplaced =
      QStringLiteral("^\u00B0.\u00B2\u00B3 *!\"'\u00A7$%&/[]()=?*+#.:,;@\\");
  for (QChar& c : name) {
    if (kReplaced.contains(c)) c = u'_';
  }
  return name;
}

// Three outcomes: false when the path is not there, with text left alone, an exception when it is
// there but cannot be read, otherwise true.
bool ReadTextFile(const QString& path, QString& text) {
  struct stat st;
  if (::stat(NativePath(path).constData(), &st) != 0) return false;
  std::string bytes;
  if (!ReadWholeFile(NativePath(path).toStdString(), bytes)) {
    throw CException(QStringLiteral("File error: Can not open file ") + path);
  }
  std::string unified;
  unified.reserve(bytes.size());
  // CR LF, LF CR and a single CR or LF each become one newline. A pair is used up together, so
  // "a\r\n\r\nb" keeps exactly one empty line.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      unified += '\n';
    } else if (c == '\n') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\r') ++i;
      unified += '\n';
    } else {
      unified += c;
    }
  }
  text = QString::fromStdString(Cp1252ToUtf8(unified));
  return true;
}

bool WriteTextFile(const QString& path, const QString& text, bool* lossless) {
  QString body = text;
  // Carriage returns go first, otherwise an existing CR LF would be written as CR CR LF.
  body.remove(u'\r');
  body.replace(u'\n', QStringLiteral("\r\n"));
  bool exact = true;
  // Characters that the code page lacks do not stop the writing. The caller learns of them only
  // through lossless, which may be null.
  const std::string bytes = Utf8ToCp1252(body.toStdString(), &exact);
  if (lossless) *lossless = exact;
  return WriteFileAtomically(NativePath(path).toStdString(), bytes);
}

bool WriteLines(const QString& path, const QStringList& lines) {
  QString text;
  // The last line gets a line break too, and an empty list writes an empty file.
  for (const QString& line : lines) text += line + u'\n';
  return WriteTextFile(path, text);
}

BOOL ReadTextLines(const QString& path, CStringArray& lines) {
  // Emptied before reading, so after FALSE or an exception no old lines remain.
  lines.RemoveAll();
  QString text;
  if (!ReadTextFile(path, text)) return FALSE;
  SplitQuotedFields(text, lines, QLatin1Char('\n'), 65535);
  return TRUE;
}
