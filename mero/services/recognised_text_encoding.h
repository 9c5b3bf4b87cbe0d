// The encoding of a recognised-text file (".TXT" beside a page image): a
// recognition program may write Windows-1252 (as mero-texterkennung does)
// or UTF-8 (as the tesseract command does, with or without a byte order
// mark). A file that is valid UTF-8 is read as UTF-8, any other as
// Windows-1252, so that no word with an umlaut is lost either way.
#pragma once

#include <QString>

#include <string>
#include <string_view>

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). With cutAtEnd a sequence that the end of the
// bytes cuts short counts as valid (a file read only in part).
bool IsUtf8Text(std::string_view bytes, bool cutAtEnd = false);

// The bytes of a recognised text as Windows-1252 bytes when that loses no
// character: UTF-8 text converted (its byte order mark dropped), other
// bytes as they are. *utf8Only (when given) is set when the text is UTF-8
// with a character Windows-1252 lacks; the bytes are then the UTF-8 ones
// without the mark.
std::string RecognisedTextBytes(std::string_view bytes, bool cutAtEnd = false,
                                bool* utf8Only = nullptr);

// RecognisedTextBytes without a copy of bytes it leaves as they are: true
// (with what it gives in out) when it changes them, false when the bytes
// are plain ASCII or Windows-1252.
bool RecodeRecognisedText(std::string_view bytes, bool cutAtEnd, std::string& out,
                          bool* utf8Only = nullptr);

// The bytes as text (UTF-8 or Windows-1252 as above).
QString DecodeRecognisedText(std::string_view bytes, bool cutAtEnd = false);

// Reads the recognised-text file as ReadTextFile reads a Windows text
// (line ends CR LF, LF CR and CR become LF; false when it does not exist;
// throws CException when it exists but cannot be read), decoded as above.
bool ReadRecognisedTextFile(const QString& path, QString& text);
