/*
 * Turns text into numbers and back with std::from_chars and std::to_chars, which ignore the
 * locale; the caller's decimal character is translated by hand. The parsers trim blanks, check the
 * entire text and write the result only once everything has succeeded. General formatting takes
 * rounded digits and an exponent from the scientific form and then places the decimal character
 * itself.
 */
#include "rasterctl/vector/decimal_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool ParseDecimal(std::string_view text, double& value, char decimal) {
  text = Trim(text);
  // The text is checked character by character first and rebuilt with "."
  // for the converter, which itself knows no locale.
  std::string normal;
  normal.reserve(text.size());
  size_t i = 0;
  // from_chars accepts a leading minus but no plus, so a plus is skipped and not copied.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++digits;
  if (i < text.size() && text[i] == decimal) {
    normal += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++digits;
  }
  // Digits on both sides of the decimal character are counted together: "5." and ".5" pass, while
  // "." alone or a bare sign fails.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Whatever is left over makes the text invalid, for example the ".5" of "1.5" when the decimal
  // character is a comma.
  if (i != text.size()) return false;
  double result = 0;
  const char* first = normal.data();
  const char* last = first + normal.size();
  auto [end, ec] = std::from_chars(first, last, result);
  if (ec != std::errc() || end != last || !std::isfinite(result)) return false;
  value = result;
  return true;
}

bool ParseInt32(std::string_view text, int32_t& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !IsDigit(text.front())) return false;
  int64_t result = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    result = result * 10 + (c - '0');
    // Checking after each digit keeps the 64-bit sum from overflowing, however long the text is.
    // 2147483648 is let through here because it is valid with a minus; the check after the sign is
    // applied rejects it as a positive number.
    if (result > 2147483648LL) return false;
  }
  if (negative) result = -result;
  if (result > 2147483647LL) return false;
  value = static_cast<int32_t>(result);
  return true;
}

std::string FormatFixed(double value, int decimals, char decimal, int min_width) {
  if (decimals < 0) decimals = 0;
  // The cap belongs to the buffer size: a sign, 309 digits, the point and 30 decimals make at most
  // 341 characters. Raise the two together.
  if (decimals > 30) decimals = 30;
  char buffer[400];
  std::string out;
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec == std::errc()) {
    out.assign(buffer, end);
  } else {
    out = FormatGeneral(value, '.');  // beyond any sensible fixed width
  }
  if (decimal != '.')
    for (char& c : out)
      if (c == '.') c = decimal;
  if (static_cast<int>(out.size()) < min_width)
    out.insert(0, static_cast<size_t>(min_width) - out.size(), ' ');
  return out;
}

std::string FormatGeneral(double value, char decimal) {
  // Negative zero compares equal too and so loses its sign.
  if (value == 0) return "0";
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  // Fifteen significant digits in scientific form first: the mantissa's
  // digits and the decimal exponent decide the final form.
  char buffer[64];
  // One digit before the point and 14 after it make fifteen. Rounding is done here, so the
  // exponent already fits the rounded digits: 9.999999999999999 arrives as 1.00000000000000e+01.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  if (ec != std::errc()) return "0";
  std::string_view s(buffer, static_cast<size_t>(end - buffer));
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  const size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e))
    if (IsDigit(c)) digits += c;
  int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent < 15) {
    // 0.00012 has digits "12" and exponent -4, so three zeros go between the decimal character and
    // the digits.
    if (exponent < 0) {
      out += '0';
      out += decimal;
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      // The number of digits before the decimal character. 1200 has digits "12" and exponent 3, so
      // whole is 4 and two zeros are appended; 12.5 has "125" and exponent 1 and is split after
      // "12".
      const size_t whole = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole);
        out += decimal;
        out += digits.substr(whole);
      }
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += decimal;
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exponent);
  }
  return out;
}
