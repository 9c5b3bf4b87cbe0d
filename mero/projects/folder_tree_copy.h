// Copying a folder's directory tree for a pasted folder, completely or not
// at all: every file is copied, synced and its size checked; when one step
// fails, the partial copy is removed again.
#pragma once

#include <QString>
#include <QStringList>

// Copies the directory source (with its sub-directories) to target, which
// must not exist. Symbolic links are copied as links (never the file or
// folder they point to); what is neither file, folder nor link (a pipe, a
// socket, a device) is not taken and named in *notTaken. False, with the
// German reason in *error and nothing left at target, when a step fails.
bool CopyFolderTree(const QString& source, const QString& target, QString* error,
                    QStringList* notTaken = nullptr);
// Makes the directory target, which must not exist yet (its parents are
// made as needed). False with the reason otherwise.
bool MakeNewFolder(const QString& target, QString* error);
