/*
 * Turns the text of an edit field into a number or throws a TEditConversionError carrying the
 * message for the user. The range checks build on ParseEditInt and ParseEditFloat, so text that is
 * no number fails there before bounds are looked at. CanCloseDialog is where the exceptions are
 * caught and become an error box.
 */
#include "rasterctl/core/edit_checks.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "rasterctl/core/raster_messages.h"

namespace {

// Text of nothing but white space gives an empty string. The casts matter because isspace is
// undefined for negative char values, such as the bytes of umlauts.
std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string Named(const std::string& text, const std::string& label) {
  return "\"" + (label.empty() ? text : label) + "\"";
}

}  // namespace

int ParseEditInt(const std::string& text) {
  std::string t = Trimmed(text);
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (first != last && *first == '+') ++first;  // from_chars takes no plus sign
  int value = 0;
  auto [end, ec] = std::from_chars(first, last, value);
  // from_chars stops at the first character it cannot use, so "12x" converts to 12 but leaves end
  // before last and is refused. A value beyond 32 bits is reported in ec.
  if (t.empty() || ec != std::errc() || end != last)
    throw TEditConversionError("'" + text + "' ist kein gültiger Integerwert");
  return value;
}

double ParseEditFloat(const std::string& text) {
  std::string t = Trimmed(text);
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (first != last && *first == '+') ++first;
  double value = 0;
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars also accepts "inf" and "nan"; isfinite turns them away.
  if (t.empty() || ec != std::errc() || end != last || !std::isfinite(value))
    throw TEditConversionError("'" + text + "' ist kein gültiger Gleitkommawert");
  return value;
}

int CheckEditIntRange(const std::string& text, int minimum, int maximum, const std::string& label) {
  int v = ParseEditInt(text);
  // Both bounds are allowed values: with 1 to 32, "32" passes and "0" throws.
  if (v < minimum || v > maximum)
    throw TEditConversionError(Named(text, label) + " muss eine Integer zwischen " +
                               std::to_string(minimum) + " und " + std::to_string(maximum) +
                               " sein.");
  return v;
}

int CheckEditIntNotNegative(const std::string& text, const std::string& label) {
  int v = ParseEditInt(text);
  if (v < 0) throw TEditConversionError(Named(text, label) + " muss eine Integer >= 0 sein.");
  return v;
}

int CheckEditIntPositive(const std::string& text, const std::string& label) {
  int v = ParseEditInt(text);
  if (v <= 0) throw TEditConversionError(Named(text, label) + " muss ein positiver Integer sein.");
  return v;
}

double CheckEditFloatMin(const std::string& text, const std::string& label, double minimum) {
  double v = ParseEditFloat(text);
  // A value equal to the minimum passes.
  if (v < minimum)
    throw TEditConversionError(Named(text, label) + " muss ein positiver Gleitkommawert sein.");
  return v;
}

bool CanCloseDialog(TRasterEngine& engine, bool cancelled,
                    const std::vector<std::function<void()>>& checks) {
  if (cancelled) return true;
  try {
    for (const auto& check : checks) check();
  } catch (const TEditConversionError& e) {
    MsgBoxError(engine, e.what());
    return false;
  }
  return true;
}
