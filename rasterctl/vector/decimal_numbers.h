// Numbers in the vector model's files and tables: parsing and formatting
// with an explicit decimal character, never through the process's locale
// (nothing here reads or changes a process-wide separator). The fixed form
// with a given number of decimals, the shortest general form with up to 15
// significant digits (exponent form for very small and large values, as
// "1E-7"), and strict parsing of reals and integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A real with optional blanks around it, an optional sign, digits with an
// optional decimal character and an optional exponent ("6.35E-3"). False
// for anything else (letters, two numbers, an empty text, a value beyond
// the range of a double); value is then unchanged.
bool ParseDecimal(std::string_view text, double& value, char decimal = '.');
// A whole number with optional blanks and sign that fits 32 bits; false
// (value unchanged) otherwise.
bool ParseInt32(std::string_view text, int32_t& value);

// Fixed notation with `decimals` digits after the decimal character, padded
// with leading blanks to at least min_width characters.
std::string FormatFixed(double value, int decimals, char decimal = '.', int min_width = 0);
// The shortest general form with up to 15 significant digits: fixed for
// values from 1E-5 to below 1E15, else "d.ddE-x".
std::string FormatGeneral(double value, char decimal = '.');
