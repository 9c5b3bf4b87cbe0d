// Paths, whole text files and file names, as the rest of Mero handles them.
//
// Paths are native POSIX paths: folders are separated by "/", and a folder
// path given to or returned by these functions ends with "/" where the
// function says so. Paths that were stored in Windows form are mapped once,
// when read (platform/win/stored_path.h), never here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/mfc/arrays.h"
#include "platform/win/win_types.h"

// --- Paths ---------------------------------------------------------------

// The path resolved against the base folder. Returned unchanged: a path
// that holds ":" with no "#" before the first ":" (an address such as
// "http://x" or "file:a"), an absolute path, and any path when the base is
// empty. Otherwise base + "/" (unless the base ends with one) + path, with
// every run of "/" reduced to one.
QString ResolvePath(const QString& base, const QString& path);

// Drive, folder, name and extension of a path. The drive is always empty
// (kept for the callers that put it in front); the folder keeps its
// leading and trailing "/", the extension its ".". A name that starts with
// "." (".profile") has no extension.
void SplitPath(const QString& path, QString* drive, QString* folder, QString* name,
               QString* extension);

// The folder and the name joined by one "/" (none added when the folder
// ends with one). An empty folder gives the name alone, a path relative to
// the current folder: callers that must not look there pass a folder.
QString JoinPath(const QString& folder, const QString& name);
// The path without the "/" at its end; "/" itself stays.
QString WithoutTrailingSlash(const QString& path);
// The path as the system's calls take it (UTF-8).
QByteArray NativePath(const QString& path);

// Folder part with its trailing "/" (empty when the path holds none).
QString GetFolderPart(const QString& path);
// What follows the last "/" (the whole text when there is none).
QString GetFileNamePart(const QString& path);
// The name without folder and extension.
QString GetFileTitlePart(const QString& path);
// The extension with its dot (empty when none); upper-cased by the second.
QString GetExtension(const QString& path);
QString GetExtensionUpper(const QString& path);
// folder + name + "." + extension. ReplaceExtension first removes every "."
// from the extension given.
QString ChangeExtension(const QString& path, const QString& extension);
QString ReplaceExtension(const QString& path, const QString& extension);
// True when the path's extension equals the given one, both without dots
// and compared without regard to case.
bool HasExtension(const QString& path, const QString& extension);
// The path with its leading old base replaced by the new base (compared
// without regard to case, a "/" appended to the base first, runs of "/"
// reduced); any other path unchanged.
QString RebasePath(const QString& path, const QString& old_base, const QString& new_base);
// The path without a leading base (compared in lower case) and without the
// leading "/" that then remain.
QString MakeRelativePath(const QString& path, const QString& base);

// The folder of the running program with its trailing "/", and the
// program file itself. (The platform's GetProgramFolder answers the folder
// without the "/".)
QString GetProgramFolderPath();
QString GetModuleFilePath();

// Creates every missing folder of the path and answers true; failures to
// create are not reported (callers find out when they use the folder).
// Unless is_folder is set, a path whose last part holds a "." is taken as
// a file path: only its folder is created. A path that holds no "." at all
// and does not end with "/" counts as a folder. Pass is_folder = true for
// folder paths that may contain dots.
bool CreateDirectoryPath(const QString& path, bool is_folder = false);
// Creates the folder part of the path; answers the path.
QString CreateFolderOfFile(const QString& path);

// True when at least one file or folder matches the path; "*" and "?" in
// its last part are wildcards.
bool FileExists(const QString& path);
// True when the path (a trailing "/" is ignored) names a folder, and its
// last part is neither "." nor "..".
bool FolderExists(const QString& path);

// Moves a file or folder: a rename, or where that is not possible (another
// file system) a copy that, once complete, removes the source. False when
// the source does not exist or neither worked. Never replaces an existing
// target by renaming.
bool MovePath(const QString& source, const QString& target);

// True at once when both paths are the same text; true without copying
// when both exist and the source was not modified later than the target;
// otherwise copies the source over the target and answers whether that
// worked.
bool CopyIfNewer(const QString& source, const QString& target);

// A text made fit to be a file name: trimmed, and each character of
// ^ ° . ² ³ blank * ! " ' § $ % & / [ ] ( ) = ? + # : , ; @ \ replaced by
// "_". The empty text becomes the current date and time
// ("31_01_2026__14_05_33"); a text of blanks only stays empty.
QString MakeValidFileName(const QString& text);

// --- Whole text files ------------------------------------------------------
//
// The files are Windows texts: Windows-1252 bytes with CR LF line breaks.

// False when the file does not exist. Otherwise reads it whole; every
// CR LF, LF CR and lone CR becomes LF. A file that exists but cannot be
// read throws CException with "File error: Can not open file " + path, so
// that the calling operation ends there.
bool ReadTextFile(const QString& path, QString& text);

// Writes the text with every CR dropped and every LF as CR LF, safely (a
// temporary file renamed over the old one). False when it cannot be
// written; the old file is then unchanged. A character without a
// Windows-1252 byte is written as "?" and *lossless (when given) cleared.
bool WriteTextFile(const QString& path, const QString& text, bool* lossless = nullptr);

// Each text followed by a line break, written as WriteTextFile does.
bool WriteLines(const QString& path, const QStringList& lines);

// Reads the file with ReadTextFile and splits it at line feeds; a line feed
// inside double quotes stays in its line (the quotes go, as in
// SplitQuotedFields). FALSE (lines emptied) when the file cannot be read.
BOOL ReadTextLines(const QString& path, CStringArray& lines);
