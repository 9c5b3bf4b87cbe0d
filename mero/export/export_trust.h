// What the user of this machine has confirmed for export definitions,
// kept in the profile (never in the project, which may come from anyone):
// the programs they agreed to start after an export, the export files
// they chose themselves, and the state of each file the last run wrote.
// A definition from another project, from XML or from the clipboard
// brings none of these along, so its program and an overwrite of a file
// the export did not write are asked for first.
#pragma once

#include <QString>
#include <QStringList>

bool IsExportProgramConfirmed(const QStringList& argv);
void ConfirmExportProgram(const QStringList& argv);

bool IsExportTargetConfirmed(const QString& path);
void ConfirmExportTarget(const QString& path);

// After a run: the file's size and time of change as written.
void RecordExportWritten(const QString& path);
// Whether the file is still as the last run left it.
bool WasWrittenByExport(const QString& path);
