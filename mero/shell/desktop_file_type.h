// The project file type on the desktop. The start writes the type below
// HKEY_CLASSES_ROOT of the key store (".qrf" = "qrfFile", its name and its
// open command), which only the program reads; the desktop learns it per
// user in the XDG data folder at the same step: a shared-mime-info type
// for ".qrf" files ("mime/packages/mero-qrf.xml") and a desktop entry for
// Mero that opens them ("applications/mero.desktop", Exec the program's
// path and %f). The desktop's caches are then brought up to date with
// update-mime-database and update-desktop-database where they are
// installed.
#pragma once

#include <QString>

// The same step offers the stand-alone raster program beside Mero
// ("applications/zevraster.desktop", Exec the program's path and %F) for
// the raster types it reads, with a shared-mime-info type for JBIG2 files,
// which the desktop does not know ("mime/packages/mero-jbig2.xml"). The
// entry names no default program: the desktop's choice for those types
// stays as the user made it, and the program is one of those it offers.
//
// The project files' type and its description (the name of "qrfFile").
inline constexpr char kProjectMimeType[] = "application/x-mero-qrf";
inline constexpr char kProjectTypeComment[] = "Mero-Dokumentenmanagement-qrf-Projekt";
// The file names below the XDG data folder.
inline constexpr char kProjectMimePackage[] = "mime/packages/mero-qrf.xml";
inline constexpr char kMeroDesktopEntry[] = "applications/mero.desktop";

// The shared-mime-info package of the type.
QString ProjectMimePackageText();
// Mero's desktop entry; programPath is the absolute path of the program.
QString MeroDesktopEntryText(const QString& programPath);

// Writes both files below dataFolder (the XDG data folder) where they are
// missing or differ, and then runs the two updaters. False, with the
// reason in *error, when a file cannot be written; missing updaters are
// no failure (the desktop then reads the files on its own).
bool RegisterProjectFileTypeOnDesktop(const QString& programPath, const QString& dataFolder,
                                      QString* error = nullptr);
// The same in the user's XDG data folder ($XDG_DATA_HOME, else
// ~/.local/share).
bool RegisterProjectFileTypeOnDesktop(const QString& programPath, QString* error = nullptr);

// The raster program's entry and the JBIG2 type.
inline constexpr char kRasterProgramDesktopEntry[] = "applications/zevraster.desktop";
inline constexpr char kJbig2MimePackage[] = "mime/packages/mero-jbig2.xml";
inline constexpr char kJbig2MimeType[] = "image/x-jbig2";
// The raster types the program is offered for.
inline constexpr char kRasterProgramMimeTypes[] =
    "image/tiff;image/bmp;image/x-bmp;image/vnd.zbrush.pcx;image/x-pcx;image/gif;image/jpeg;"
    "image/png;image/x-jbig2;application/pdf;";
QString Jbig2MimePackageText();
QString RasterProgramDesktopEntryText(const QString& programPath);
// Writes both below dataFolder and runs the updaters, as
// RegisterProjectFileTypeOnDesktop does.
bool RegisterRasterProgramOnDesktop(const QString& programPath, const QString& dataFolder,
                                    QString* error = nullptr);
bool RegisterRasterProgramOnDesktop(const QString& programPath, QString* error = nullptr);
