/*
 * Turns recognised text into digits and dates. The UTF-8 text is decoded, its characters are
 * mapped to the digits they resemble and the rest is dropped. NormalizeDate then chooses by the
 * number of digits left how they split into day, month and year, and looks back at the decoded
 * characters where the digits alone do not decide.
 */
#include "rasterctl/core/recognised_text.h"

#include "platform/win/codepage.h"

char OcrCharToDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<char>(c);
  switch (c) {
    case U'O':
    case U'o':
    case U'D':
      return '0';
    case U'I':
    case U'i':
    case U'j':
    case U'l':
    case U'/':
    case U'\\':
      return '1';
    case U'Z':
    case U'z':
      return '2';
    case U'S':
    case U's':
      return '5';
    case U'G':
    case U'b':
      return '6';
    case U'r':
      return '7';
    case U'B':
    case U'e':
    case U'\u00DF':
      return '8';
    case U'g':
    case U'q':
      return '9';
    default:
      return '-';
  }
}

namespace {
// Whole code points, not bytes, so that a sharp s compares as one character and chars[2] is the
// third character of the text.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  size_t pos = 0;
  while (pos < text.size()) out.push_back(DecodeUtf8(text, pos));
  return out;
}
}  // namespace

std::string DigitsOnly(std::string_view text) {
  std::string out;
  for (char32_t c : Decode(text)) {
    char d = OcrCharToDigit(c);
    if (d != '-') out.push_back(d);
  }
  return out;
}

std::string NormalizeDate(std::string_view text) {
  const std::string D = DigitsOnly(text);
  const std::u32string chars = Decode(text);
  auto num = [&](size_t i, size_t j) { return (D[i] - '0') * 10 + (D[j] - '0'); };
  auto Y = [&](size_t i, size_t j) {
    // Two-digit years 00 to 05 belong to 20xx, 06 to 99 to 19xx: "05" gives 2005, "07" gives 1907.
    std::string y = num(i, j) < 6 ? "20" : "19";
    y.push_back(D[i]);
    y.push_back(D[j]);
    return y;
  };
  std::string r;
  // The digit count picks the split. Six digits with 19 or 20 as the third and fourth are a
  // one-digit day and month with a full year (341998 is 03.04.1998); other six are three pairs
  // (121099 is 12.10.1999).
  const size_t n = D.size();
  if (n >= 3) {
    const bool day = num(0, 1) >= 1 && num(0, 1) <= 31;
    const bool month = num(1, 2) >= 1 && num(1, 2) <= 12;
    const bool dot = chars.size() >= 3 && chars[2] == U'.';
    // Used for 5 and 7 digits. "1.12.05" leaves 11205: 11 could be a day, but 12 is a month and
    // the third character is no dot, so the day is 1. "12.3.05" leaves 12305: 23 is no month, so
    // the day is 12.
    const bool single_day = !day || (month && !dot);
    if (n == 5)
      r = single_day ? "0" + D.substr(0, 3) + Y(3, 4)
                     : D.substr(0, 2) + "0" + D.substr(2, 1) + Y(3, 4);
    else if (n == 6)
      r = (num(2, 3) == 19 || num(2, 3) == 20) ? "0" + D.substr(0, 1) + "0" + D.substr(1, 5)
                                               : D.substr(0, 4) + Y(4, 5);
    else if (n == 7)
      r = single_day ? "0" + D : D.substr(0, 2) + "0" + D.substr(2);
    else if (n == 8)
      r = D;
  }
  if (n == 4) r = "0" + D.substr(0, 1) + "0" + D.substr(1, 1) + Y(2, 3);
  // No split matched: a text of exactly eight characters is kept as it stands with dots put in,
  // any other gives an empty result.
  if (r.empty()) {
    if (chars.size() != 8) return {};
    std::string out;
    for (size_t i = 0; i < 8; ++i) {
      if (i == 2 || i == 4) out.push_back('.');
      AppendUtf8(out, chars[i]);
    }
    return out;
  }
  return r.substr(0, 2) + "." + r.substr(2, 2) + "." + r.substr(4, 4);
}
