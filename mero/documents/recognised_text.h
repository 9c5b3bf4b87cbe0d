// The recognised-text file of a document image: the text that the outside
// recognition program wrote beside the image under the image's name with
// the extension ".TXT" (in any case).
#pragma once

#include <QString>

// The recognised-text file that lies beside the image: the image's path
// with its final extension (only that one) replaced by ".txt", matched on
// disk without regard to the case of the name ("Bild.TXT", "BILD.txt").
// A name without an extension gets ".txt" appended. Empty when no such
// file exists, or when the image path is empty.
QString RecognisedTextFile(const QString& imageFile);

// The path the recognised text of the image would have when written now:
// the image's path with its final extension replaced by ".TXT" or ".txt"
// after the case of the image's extension ("Bild.TIF" → "Bild.TXT").
QString RecognisedTextTarget(const QString& imageFile);

// True when the text file (Windows-1252, as the recognition program
// writes it), upper-cased, contains the text, which the caller gives
// upper-cased. A file that is missing or cannot be read contains nothing;
// an empty text is contained in every readable file.
bool TextFileContains(const QString& path, const QString& upperText);
