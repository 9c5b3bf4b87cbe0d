/*
 * Converts between Windows-1252 bytes and UTF-8, one code point at a time. A 32-entry table serves
 * the bytes 0x80..0x9F; the other bytes are their own code points. Cp1252ToUtf8 passes each
 * looked-up character to AppendUtf8, while Utf8ToCp1252 and IsCp1252Text walk the text with
 * DecodeUtf8, whose position moves by at least one byte per call, so their loops end.
 */
#include "platform/win/codepage.h"

#include <array>

namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

bool UnicodeToCp1252(char32_t ch, unsigned char& byte) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
    byte = static_cast<unsigned char>(ch);
    return true;
  }
  // Values in 0x80..0x9F are searched too: U+0081 sits at index 1 and gives byte 0x81, but U+0080
  // is not found, as slot 0 holds U+20AC.
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == ch) {
      byte = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

bool UnicodeToCp1252Strict(char32_t ch, unsigned char& byte) {
  switch (ch) {
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
      return false;
    default:
      return UnicodeToCp1252(ch, byte);
  }
}

// The caller keeps pos below s.size(), since the lead byte is read without a check.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra;
  char32_t ch;
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, ch = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, ch = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, ch = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + static_cast<size_t>(extra) >= s.size()) {  // sequence cut short
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char c = at(pos + i);
    if ((c & 0xC0) != 0x80) {
      // Skips the lead byte only, so the byte that broke the sequence is decoded afresh: C3 28
      // gives U+FFFD, then '('.
      ++pos;
      return 0xFFFD;
    }
    ch = (ch << 6) | (c & 0x3F);
  }
  // The minimum turns away overlong forms: C0 AF decodes to 0x2F, below 0x80.
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return ch;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8, bool* lossless) {
  std::string out;
  out.reserve(utf8.size());
  bool ok = true;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t ch = DecodeUtf8(utf8, pos);
    unsigned char byte;
    if (UnicodeToCp1252(ch, byte)) {
      out += static_cast<char>(byte);
    } else {
      // U+FFFD has no byte, so malformed input lands here too, with one '?' for each decoding
      // call.
      ok = false;
      out += '?';
    }
  }
  if (lossless) *lossless = ok;
  return out;
}

bool IsCp1252Text(std::string_view utf8) {
  unsigned char byte;
  for (size_t pos = 0; pos < utf8.size();)
    if (!UnicodeToCp1252(DecodeUtf8(utf8, pos), byte)) return false;
  return true;
}
