// Clean-up of texts that the text recognition read: the digit a recognised
// character stands for, the digits of a text, and dates.
#pragma once

#include <string>
#include <string_view>

// The digit a recognised character stands for, or '-'.
char OcrCharToDigit(char32_t ch);
// UTF-8 in, the digits out.
std::string DigitsOnly(std::string_view text);
// "dd.mm.yyyy" from a recognised text (UTF-8); empty when it cannot be built.
std::string NormalizeDate(std::string_view text);
