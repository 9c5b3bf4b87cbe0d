#include "rasterctl/vector/dxf_text.h"

#include <iconv.h>

#include <cctype>
#include <cstdint>

#include "platform/win/codepage.h"

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Trimmed(std::string_view s) {
  size_t i = 0, j = s.size();
  while (i < j && (s[i] == ' ' || s[i] == '\t')) ++i;
  while (j > i && (s[j - 1] == ' ' || s[j - 1] == '\t')) --j;
  return std::string(s.substr(i, j - i));
}

// Well-formed UTF-8 that holds at least one character beyond ASCII.
bool IsUtf8BeyondAscii(std::string_view s) {
  bool beyond = false;
  for (size_t pos = 0; pos < s.size();) {
    const size_t at = pos;
    const char32_t ch = DecodeUtf8(s, pos);
    if (ch == 0xFFFD && pos - at == 1) return false;  // malformed
    beyond = beyond || ch >= 0x80;
  }
  return beyond;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The four hex digits of an escape at pos ("\U+XXXX"), or -1.
int32_t EscapeAt(std::string_view s, size_t pos) {
  if (pos + 7 > s.size() || s[pos] != '\\' || (s[pos + 1] != 'U' && s[pos + 1] != 'u') ||
      s[pos + 2] != '+')
    return -1;
  int32_t value = 0;
  for (size_t i = pos + 3; i < pos + 7; ++i) {
    const int d = HexDigit(s[i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

void AppendEscape(std::string& out, uint32_t unit) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

TDxfTextDecoder::TDxfTextDecoder() = default;

TDxfTextDecoder::~TDxfTextDecoder() {
  if (converter_) iconv_close(static_cast<iconv_t>(converter_));
}

void TDxfTextDecoder::SetVersion(std::string_view acadver) {
  // "AC1021" (AutoCAD 2007) and later store their texts in UTF-8.
  const std::string v = Trimmed(acadver);
  utf8_ = v.size() >= 6 && (v[0] == 'A' || v[0] == 'a') && (v[1] == 'C' || v[1] == 'c') &&
          v.substr(2) >= "1021";
}

void TDxfTextDecoder::SetCodePage(std::string_view name) {
  if (converter_) iconv_close(static_cast<iconv_t>(converter_));
  converter_ = nullptr;
  named_ = true;
  code_page_ = Trimmed(name);
  // "ANSI_1250", "DOS850" and the like name Windows and DOS code pages by
  // their numbers; Windows-1252 has its own table, the others go through
  // the C library's converter. A name it does not know reads as 1252.
  std::string digits;
  for (char c : code_page_)
    if (c >= '0' && c <= '9') digits += c;
  const bool numbered = SameIgnoringCase(code_page_.substr(0, 5), "ANSI_") ||
                        SameIgnoringCase(code_page_.substr(0, 3), "DOS");
  if (!numbered || digits.empty() || digits == "1252") return;
  const std::string source = "CP" + digits;
  iconv_t handle = iconv_open("UTF-8", source.c_str());
  if (handle != reinterpret_cast<iconv_t>(-1)) converter_ = handle;
}

std::string TDxfTextDecoder::FromCodePage(std::string_view raw) {
  if (!converter_) return Cp1252ToUtf8(raw);
  auto handle = static_cast<iconv_t>(converter_);
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.resize(raw.size() * 4 + 8);
  char* in = const_cast<char*>(raw.data());
  size_t in_left = raw.size();
  char* target = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(handle, &in, &in_left, &target, &out_left) != static_cast<size_t>(-1)) break;
    // A byte the code page does not define: the replacement character.
    if (out_left < 3) break;
    *target++ = '\xEF', *target++ = '\xBF', *target++ = '\xBD';
    out_left -= 3;
    ++in, --in_left;
  }
  out.resize(out.size() - out_left);
  return out;
}

std::string TDxfTextDecoder::Decode(std::string_view raw, size_t max_chars) {
  std::string text;
  bool ascii = true;
  for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii || utf8_) {
    // Malformed sequences of a UTF-8 file become replacement characters.
    text.reserve(raw.size());
    for (size_t pos = 0; pos < raw.size();) AppendUtf8(text, DecodeUtf8(raw, pos));
  } else if (!named_ && IsUtf8BeyondAscii(raw)) {
    text = std::string(raw);
  } else {
    text = FromCodePage(raw);
  }
  if (text.find('\\') != std::string::npos) text = DxfResolveEscapes(text);
  return std::string(Utf8Prefix(text, max_chars));
}

std::string DxfResolveEscapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) {
    const int32_t unit = EscapeAt(s, pos);
    if (unit < 0) {
      out += s[pos++];
      continue;
    }
    char32_t ch = static_cast<char32_t>(unit);
    size_t length = 7;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int32_t low = EscapeAt(s, pos + 7);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
             (static_cast<char32_t>(low) - 0xDC00);
        length = 14;
      }
    }
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch == 0) ch = 0xFFFD;
    AppendUtf8(out, ch);
    pos += length;
  }
  return out;
}

std::string DxfEncodeText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t ch = DecodeUtf8(utf8, pos);
    unsigned char byte = 0;
    if (UnicodeToCp1252Strict(ch, byte)) {
      out += static_cast<char>(byte);
    } else if (ch > 0xFFFF) {
      AppendEscape(out, 0xD800 + ((ch - 0x10000) >> 10));
      AppendEscape(out, 0xDC00 + ((ch - 0x10000) & 0x3FF));
    } else {
      AppendEscape(out, ch);
    }
  }
  return out;
}

std::string_view Utf8Prefix(std::string_view s, size_t max_chars) {
  size_t pos = 0;
  for (size_t n = 0; n < max_chars && pos < s.size(); ++n) DecodeUtf8(s, pos);
  return s.substr(0, pos);
}
