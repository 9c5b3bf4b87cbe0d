// Copying a folder's directory tree for a pasted folder, completely or not
// at all: every file is copied, synced and its size checked; when one step
// fails, the partial copy is removed again.
#pragma once

#include <QString>

// Copies the directory source (with its sub-directories) to target, which
// must not exist. False, with the German reason in *error and nothing left
// at target, when a step fails.
bool CopyFolderTree(const QString& source, const QString& target, QString* error);
// Makes the directory target, which must not exist yet (its parents are
// made as needed). False with the reason otherwise.
bool MakeNewFolder(const QString& target, QString* error);
