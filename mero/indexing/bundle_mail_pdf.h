// The PDF that a bundle's mail carries in place of a TIFF document: every
// page of the TIFF, in order, written through the conversion library's
// PDF calls into a private folder. The pages after the first are first
// copied into one-page TIFF files beside it (the library reads the first
// image of a file only).
#pragma once

#include <QString>

class ImageLibraryLoader;

// Writes folder/<name of tif>.pdf with every page of tif and answers its
// path; empty (with the reason in *error, nothing left behind) when it
// cannot be made.
QString WriteMailPdfOfAllPages(const ImageLibraryLoader& library, const QString& tif,
                               const QString& folder, QString* error);

// Copies page (from 0) of the TIFF file into a one-page TIFF file at
// target: a bilevel page stored as one G4 strip with that strip as it is,
// other bilevel pages as CCITT G4, 8-bit grey as LZW, everything else as
// 24-bit RGB LZW, with the page's resolution. False when the page cannot
// be read or written (a partly written target is removed).
bool CopyTiffPage(const QString& source, int page, const QString& target);
