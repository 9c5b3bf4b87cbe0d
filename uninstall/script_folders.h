// Folders that install scripts name, and the guard that keeps a script
// from deleting a folder that holds the user's data.
//
// %WIN% and %SYS% stand for the user's folders that correspond to the
// Windows folder (where programs keep their settings files) and the system
// folder (where shared libraries go): the XDG configuration folder
// ($XDG_CONFIG_HOME, default ~/.config) and ~/.local/lib, the user's place
// for private libraries of the file-system hierarchy.
#pragma once

#include <QString>
#include <QStringList>

namespace uninst {

QString GetWindowsFolder();
QString GetSystemFolder();

// A path of a script as a native path: every "\" becomes "/" (scripts are
// Windows texts, where "\" separates folders), then a drive letter or a
// share is mapped as for stored paths.
QString ScriptPathToNative(const QString& path);

// A path with every symbolic link of its folders resolved and "." and
// ".." taken where they stand (after the links before them, as the system
// walks the path): absolute, no trailing "/". With keep_last_name the last
// name stays as written, so that a link there is the link itself, unless
// it is "." or "..". Below the first folder on the way that does not
// resolve the names are taken as written; error then holds why it did
// not (errno: ENOENT or ENOTDIR when nothing is there), else 0.
struct ResolvedPath {
  QString path;
  int error = 0;
};
ResolvedPath ResolvePathFolders(const QString& path, bool keep_last_name);

// The path resolved whole (the last name too): two names of one folder
// compare equal. Empty for an empty path.
QString CanonicalPath(const QString& path);

// Whether the path is the base or lies below it, and whether it lies
// strictly below it; both compare the texts of resolved paths and resolve
// nothing themselves.
bool IsSameOrBelow(const QString& path, const QString& base);
bool IsBelow(const QString& path, const QString& base);

// The folders no script may delete, canonical (and as written, when a link
// stands for one): the root, the home folder, the XDG base folders
// (configuration, data, cache, state), every XDG user directory (desktop,
// documents, downloads, ...), the applications and autostart folders, the
// %WIN% and %SYS% folders, the folders of the system hierarchy (/usr,
// /etc, /opt, ...) and the temporary folder.
QStringList ProtectedFolders();

// The folders that the script's variables %DESKTOP%, %STARTMENU%,
// %STARTMENUPRG%, %STARTUP%, %WIN% and %SYS% name, canonical: below them a
// script may delete what it made there. One that does not lie below the
// home folder is left out (a desktop set to the home folder itself would
// open the whole home).
QStringList ScriptTargetFolders();

// Empty when the resolved path may be deleted as far as the user's folders
// go; otherwise why not (German). A path is refused when it is empty, or
// when it is one of the protected folders or holds one of them (by its own
// name or by the folder a link at its end names). The path is checked as
// given: it is the one that is then deleted.
QString DeletionRefusal(const QString& resolved_path);

}  // namespace uninst
