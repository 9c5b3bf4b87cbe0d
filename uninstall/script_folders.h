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

// The absolute form of the path with "." and ".." taken out and symbolic
// links of the folders on the way resolved, so that two names of one
// folder compare equal. The last part itself is resolved only when the
// whole path resolves (folders); no trailing "/".
QString CanonicalPath(const QString& path);

// True when the folder is the base or lies below it (canonical forms).
bool IsSameOrBelow(const QString& folder, const QString& base);

// The folders no script may delete, canonical: the root, the home folder,
// the XDG base folders (configuration, data, cache, state), every XDG user
// directory (desktop, documents, downloads, ...), the applications and
// autostart folders, the %WIN% and %SYS% folders, the folders of the
// system hierarchy (/usr, /etc, /opt, ...) and the temporary folder.
QStringList ProtectedFolders();

// Empty when the path may be deleted; otherwise why not (German). A path
// is refused when it is empty, or when it is one of the protected folders
// or holds one of them (by its own name or by the folder a link names).
QString DeletionRefusal(const QString& path);

}  // namespace uninst
