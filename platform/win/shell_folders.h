// The user's special folders ("shell folders"), taken from the XDG base
// and user directories:
//
//   "Personal"            XDG_DOCUMENTS_DIR   (default ~/Documents)
//   "Desktop"             XDG_DESKTOP_DIR     (default ~/Desktop)
//   "My Pictures"         XDG_PICTURES_DIR    (default ~/Pictures)
//   "My Music"            XDG_MUSIC_DIR       (default ~/Music)
//   "My Video"            XDG_VIDEOS_DIR      (default ~/Videos)
//   "Templates"           XDG_TEMPLATES_DIR   (default ~/Templates)
//   "AppData",
//   "Local AppData"       $XDG_DATA_HOME      (default ~/.local/share)
//   "Start Menu",
//   "Programs"            $XDG_DATA_HOME/applications
//   "Startup"             $XDG_CONFIG_HOME/autostart (default ~/.config)
//   "Fonts"               $XDG_DATA_HOME/fonts
//   "Cache"               $XDG_CACHE_HOME     (default ~/.cache)
//
// The XDG_*_DIR values come from $XDG_CONFIG_HOME/user-dirs.dirs, lines of
// the form XDG_DOCUMENTS_DIR="$HOME/Dokumente" (read on every call, so a
// change shows at once). Names are matched without regard to case. The
// folders are absolute, without a trailing slash, and need not exist yet.
#pragma once

#include <string>
#include <string_view>

// The folder for the name; empty for an unknown name.
std::string GetShellFolder(std::string_view name);

// The user's home folder: $HOME, else the password database.
std::string GetHomeFolder();

// The system temporary folder: $TMPDIR when it is an absolute path, else
// "/tmp"; without a trailing slash.
std::string GetTempPath();

// A temporary folder of this process alone (mode 0700), made on the first
// call with mkdtemp below GetTempPath() and named after the program. When
// the process ends it is removed if it is empty; files left in it are kept,
// because a program opened on one of them (ShellOpen) may still read it.
// Empty, with the last error, when it cannot be made; a later call tries
// again.
std::string GetPrivateTempFolder();

// The path without the "/" it ends with (the root "/" stays).
std::string WithoutTrailingSlash(std::string path);
