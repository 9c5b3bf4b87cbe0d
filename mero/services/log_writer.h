// The log of the switch "LOG": one line per message appended to a file per
// day, "log" + year_month_day + ".txt" ("log2026_12_13.txt"), in the folder
// "Lumo" below the user's application-data folder. The first line of a
// day's file starts with the date and time, every later one with the time
// "HH:MM:SS"; then a blank and the message, whose carriage returns, tabs
// and line feeds are written as \r, \t and \n so that it stays one line.
//
// Writers are serialised by one process-wide mutex. A line that cannot be
// written is dropped; the program goes on and the next line tries again.
#pragma once

#include <QDateTime>
#include <QString>

// Logging is off until the application's start-up switches it on.
void SetLoggingEnabled(bool enabled);
bool IsLoggingEnabled();

// Appends the line when logging is on. False when logging is off or the
// line was dropped because the file could not be written.
bool WriteLog(const QString& message);

// The same at a given time, for tests and for callers that stamp lines
// themselves.
bool WriteLogAt(const QString& message, const QDateTime& when);

// The folder of the log files (application-data folder + "/Lumo/") and the
// day's file in it.
QString GetLogFolder();
QString GetLogFilePath(const QDate& day);

// Removes "log.txt" from the program folder; failures are ignored.
void DeleteLogFile();
