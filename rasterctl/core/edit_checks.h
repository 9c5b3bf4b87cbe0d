// Checks of the numeric edit fields of the raster dialogs before they close.
// Each check converts the field's text and throws TEditConversionError with
// a German message that names the field when the text is no number or the
// value is out of bounds. Reals are read with "." as decimal separator.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TRasterEngine;

class TEditConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text as a 32-bit integer or real, or the platform's conversion
// message ("'x' ist kein gültiger Integerwert" / "...Gleitkommawert").
int ParseEditInt(const std::string& text);
double ParseEditFloat(const std::string& text);

// label empty: the field's own text names it in the message.
int CheckEditIntRange(const std::string& text, int minimum, int maximum, const std::string& label);
int CheckEditIntNotNegative(const std::string& text, const std::string& label);
int CheckEditIntPositive(const std::string& text, const std::string& label);
double CheckEditFloatMin(const std::string& text, const std::string& label, double minimum);

// A dialog's close query: nothing is checked when it is cancelled; else the
// checks run in order and the first failing one shows its message in an
// error box and keeps the dialog open (false). Other exceptions pass on.
bool CanCloseDialog(TRasterEngine& engine, bool cancelled,
                    const std::vector<std::function<void()>>& checks);
