// The naming of new scan files: the extension and compression text of a
// save format (shared with the scan intake), and the folder's answer to a
// scanned page (COrdner::NameNewScan, in scan_naming.cpp): the file's full
// path from the folder's prefix, number and digits, never the name of a
// file that exists.
#pragma once

#include <QString>

// Save format 0 ".JPG", 1 ".TIF", 2 ".PDF", any other ".TIF".
QString GetSaveFormatExtension(int saveFormat);
// The compression text of the writer: JPEG the quality text; TIF by its
// index "g4", "huffman", "packbit", "lzw", "uncompressed", "lzw4", "lzw16",
// "packbit16" (empty for any other index); PDF and others empty.
QString GetSaveCompression(int saveFormat, int tifCompression, const QString& jpegQuality);

// The characters a name typed for a new scan may not keep: each becomes "_".
QString CleanManualScanName(const QString& text);
