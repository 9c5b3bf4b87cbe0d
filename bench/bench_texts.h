// Generated recognised texts of the benchmark programs: words from a small
// German vocabulary in Windows-1252, as the recognition program writes
// them, the same in every program so that their figures compare.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace bench {

// A text of about `bytes` bytes; with a word, the word stands in its second
// half.
inline std::string MakeRecognisedText(std::mt19937& random, size_t bytes, const char* word) {
  static const char* const vocabulary[] = {"Rechnung",
                                           "Lieferung",
                                           "Betrag",
                                           "Datum",
                                           "Kunde",
                                           "Auftrag",
                                           "Menge",
                                           "Preis",
                                           "Summe",
                                           "Konto",
                                           "Bank",
                                           "Stra\xdf"
                                           "e",
                                           "M\xfcller",
                                           "und",
                                           "der"};
  std::string text;
  while (text.size() < bytes) {
    text += vocabulary[random() % (sizeof vocabulary / sizeof *vocabulary)];
    text += random() % 12 == 0 ? "\r\n" : " ";
    if (word && text.size() > bytes / 2 && text.find(word) == std::string::npos)
      text += std::string(word) + " ";
  }
  return text;
}

}  // namespace bench
