// Moving a file into a folder of the project without ever losing it: the
// file is renamed when source and target lie on one file system; otherwise
// it is copied (the copy written safely and synced), the copy's size is
// checked against the source, and only then the source is removed. An
// existing target is never replaced.
#pragma once

#include <QString>

// True when the file now lies at target and no longer at source. False,
// with the German reason in *error (when given), when the target exists,
// the source is missing, or a step failed; the source is then where it was
// and no partial copy is left at the target.
bool MoveFileChecked(const QString& source, const QString& target, QString* error = nullptr);

// The recognised text beside an image (name.txt in sourceFolder, found in
// any case) follows it into targetFolder as stem.txt. True when there is
// none or it moved; false with the German reason in *error otherwise.
bool MoveRecognisedText(const QString& sourceFolder, const QString& name,
                        const QString& targetFolder, const QString& stem, QString* error);
