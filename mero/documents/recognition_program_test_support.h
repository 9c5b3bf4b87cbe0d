// The outside recognition program in the tests of the hand-over: it takes
// an image of the hand-over folder, has the raster view control's
// recognition write its character page (the page's components of 0.2 to
// 20 mm, as RasterFileToOCRFile writes it) and reads that page with the
// text recognition and its font files (MERO_RECOGNITION_FONTS), and writes
// the recognised text beside the image as the program does: its lines in
// reading order, Windows-1252, under the image's name with ".TXT". Also a
// scanned page: printed lines set in a font of the system as a G4 TIFF.
#pragma once

#include <QString>
#include <QStringList>

// Writes the page with the lines (UTF-8, 12 points, DejaVu Sans, 300 dpi);
// false when it could not be written.
bool WriteScannedPage(const QString& file, const QStringList& lines);

// Reads the image and writes its text to textFile; false when the image
// could not be read or the text not written.
bool RunRecognitionProgram(const QString& imageFile, const QString& textFile);
