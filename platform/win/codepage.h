// Windows-1252, the code page of every text file and archive the system
// exchanges with its Windows origins. The table is our own: all 256 bytes
// map to a Unicode character, the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the C1 controls of the same
// value, so that any byte string survives a round trip.
#pragma once

#include <string>
#include <string_view>

// The Unicode character that the byte stands for.
char16_t Cp1252ToUnicode(unsigned char byte);

// The byte for a Unicode character; false when Windows-1252 has none.
bool UnicodeToCp1252(char32_t ch, unsigned char& byte);

// The same for files that other programs read: the C1 controls of the five
// undefined bytes have no byte either, since strict readers refuse those
// bytes.
bool UnicodeToCp1252Strict(char32_t ch, unsigned char& byte);

// Code page bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to code page bytes. A character without a byte, or a malformed
// UTF-8 sequence, becomes '?' and clears *lossless (when given).
std::string Utf8ToCp1252(std::string_view utf8, bool* lossless = nullptr);

// True when every character of the UTF-8 text has a Windows-1252 byte.
bool IsCp1252Text(std::string_view utf8);

// Decodes one UTF-8 character at pos and advances pos; a malformed
// sequence gives U+FFFD and advances by one byte.
char32_t DecodeUtf8(std::string_view utf8, size_t& pos);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t ch);
