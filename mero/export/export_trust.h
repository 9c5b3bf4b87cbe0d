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
// Before a run replaces the file: the state it will have (size, time of
// change in milliseconds since 1970) is recorded beside the state of the
// file it replaces, so that both are the export's own until the run
// records the outcome.
void RecordExportPending(const QString& path, long long size, long long modified_ms);
// Whether the file is still as the last run left it.
bool WasWrittenByExport(const QString& path);
