// The one place where a path stored in Windows form becomes a native path.
// Files written on Windows hold paths like "C:\Daten\a.tif" or
// "\\server\share\a.tif"; they are mapped once, when read:
//
// - A native path (it starts with "/") stays exactly as it is, backslashes
//   and all, since "\" is an ordinary character in a POSIX file name.
// - "X:" + rest: the root of drive X (SetDriveRoot; "/" unless set) joined
//   with the rest. "C:" alone gives the root; "C:Daten" (relative to the
//   drive's current folder on Windows) is taken from the root as well.
// - "\\server\share\rest": the folder set for that share (SetShareRoot;
//   server and share compared without regard to case), else the network
//   root ("/net" unless set, the automounter's place for hosts) + "/server/
//   share", joined with the rest.
// - "\rest" (the root of the current drive): the root of drive C.
// - The long-path prefixes "\\?\" and "\\.\" are dropped first
//   ("\\?\UNC\server\share" is a share).
// - Anything else is relative and stays relative.
//
// In every form each "\" becomes "/", and a run of separators after the
// start becomes one; a trailing separator is kept. All of it is thread-
// safe; the tables are set at start-up.
#pragma once

#include <string>
#include <string_view>

std::string MapStoredPath(std::string_view stored);

// Maps the drive letter (either case) to a native folder. An empty folder
// returns the drive to the default "/". False for a character that is not
// a letter or a folder that is not absolute.
bool SetDriveRoot(char drive, const std::string& folder);
std::string GetDriveRoot(char drive);

// Maps one share to a native folder; an empty folder removes the entry.
bool SetShareRoot(std::string_view server, std::string_view share, const std::string& folder);
// The folder below which unmapped shares are found as server/share; empty
// returns to "/net".
bool SetNetworkRoot(const std::string& folder);

// True when the text has a Windows form that MapStoredPath changes beyond
// turning "\" into "/": a drive letter, a UNC start or a leading "\".
bool IsWindowsFormPath(std::string_view path);
