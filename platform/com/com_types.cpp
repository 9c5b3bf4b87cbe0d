/*
 * Converts a GUID to its braced text and back. The reader is strict about length, braces and
 * dashes but takes hex digits in either case.
 */
#include "platform/com/com_types.h"

#include <cstdio>

std::string GuidToString(const GUID& g) {
  // The text has 38 characters, plus the terminating null.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<GUID> GuidFromString(const std::string& text) {
  // Positions of the hex digits in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  for (size_t dash : {9u, 14u, 19u, 24u}) {
    if (text[dash] != '-') return std::nullopt;
  }
  uint8_t bytes[16];
  size_t n = 0;
  // The 36 characters between the braces are four dashes and 32 digits, hence 16 bytes. A further
  // dash among the digits breaks a pair or leaves fewer bytes, and both are refused.
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '-') continue;
    const int hi = HexDigit(text[i]);
    const int lo = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (hi < 0 || lo < 0 || n == 16) return std::nullopt;
    bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    ++i;
  }
  if (n != 16) return std::nullopt;
  GUID g{};
  // Built by value, independent of the machine's byte order: 0B AD C0 DE becomes 0x0BADC0DE.
  g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
            bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}
