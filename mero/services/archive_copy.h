// Copies and comparisons of serialisable objects through their stored
// form, as every serialisable class of the program offers them:
// - copy: the source stores itself into a memory archive, the target loads
//   from it (an ordinary archive, so the target resets first);
// - compare: both store into memory archives named "." and the bytes are
//   compared.
#pragma once

#include "platform/mfc/object.h"

#include <QByteArray>
#include <QString>

// The stored bytes of an object in an archive of that file name.
QByteArray StoredForm(const CObject& object, const QString& archiveName = QString());
// target loads what source stores. Throws what loading throws.
void LoadFromStoredForm(CObject& target, const CObject& source);
// TRUE when both store the same bytes into "." archives.
bool StoredFormsEqual(const CObject& a, const CObject& b);
