// The hand-over to the outside text recognition: document images (every
// kind the recognition program reads: TIFF, JPEG, PNG, GIF, BMP, PNM) are
// copied into the hand-over folder (the option "Texterkennungs_Verzeichnis")
// under the run's name prefix and a running number, and the texts that the
// recognition program wrote there (".TXT", and optionally ".DOC") are
// copied back beside their images in a later run. The passes are members of
// CDokumentendatei (ExchangeWithRecognition, RequeueForRecognition).
#pragma once

#include <QString>

// Why a page without text was left out of the hand-over, or empty when it
// is no page that needs one (a text document, a spreadsheet).
QString LeftOutReason(const QString& file);

// The base path (without extension) of a hand-over: the prefix followed by
// the number padded with zeros to 8 digits, in the hand-over folder.
QString HandOverBasePath(const QString& handOverFolder, const QString& prefix, int number);

// Copies the file so that the target is never seen half-written (a
// temporary file in the target's folder, renamed over the target). False,
// with the target as it was, when the source cannot be read or the target
// not written.
bool CopyFileSafely(const QString& source, const QString& target);
// The same, with the reason (German) of a failure in *reason.
bool CopyFileSafely(const QString& source, const QString& target, QString* reason);
