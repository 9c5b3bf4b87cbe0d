// The clipboard's plain text as Windows-1252 bytes (the text form of the
// clipboard that the program's texts use), and the check for a registered
// format on a data object. They work on QGuiApplication::clipboard(), so a
// QGuiApplication must exist; without one every function answers FALSE.
// The owner window of the Windows calls is accepted and not needed.
#pragma once

#include <QString>

#include "platform/win/win_types.h"

class QMimeData;

// The MIME type that a registered format name travels as (ui::MimeTypeForFormat
// with the program's prefix "Vanto"): "Rich Text Format" is "text/rtf",
// "Text" "text/plain", "VantoX" "application/x-vanto-x", any other name X
// "application/x-x" (lower case); a name that already holds a "/" is taken
// as a MIME type.
QString ClipboardMimeTypeOfFormat(const QString& formatName);

// Whether the data object offers the format of that registered name.
bool HasClipboardFormat(const QMimeData* data, const QString& formatName);

// Copies at most length - 1 bytes of the clipboard text into the buffer and
// ends it with a 0 byte. FALSE when there is no text (or no buffer).
BOOL GetClipboardText(char* buffer, int length, HWND window = nullptr);
// The byte size of the clipboard text with its terminating 0; FALSE when
// there is no text.
BOOL GetClipboardTextSize(DWORD& size, HWND window = nullptr);
// Puts the Windows-1252 text on the clipboard as its only content. FALSE
// for a null text.
BOOL SetClipboardText(const char* text, HWND window = nullptr);
BOOL SetClipboardText(const QString& text);
