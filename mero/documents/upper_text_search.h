// The search of upper-cased texts in the bytes of a Windows-1252 text as
// in that text upper-cased as a whole ("ß" as "SS"), without making the
// upper case: the text's bytes are folded as they are compared, and a
// search text with an "S" is also looked for with "ß" where the upper case
// would make its "SS" from one (or one half of it, at the search text's
// ends). All the search texts are looked for in one pass: a filter takes
// sixteen or thirty-two bytes at a time and tells by three bytes of each
// search text (in up to eight groups, a table for each half of a byte)
// where one of them may stand; only there are they compared in full.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CUpperTextSearch {
 public:
  // The upper-cased texts to look for. A text that the bytes cannot take
  // is not answered (the caller searches the text's upper case for it):
  // an empty one, one with a line break or a character that is not its
  // own upper case in Windows-1252 or not in the code page at all, and one
  // with so many "S" that the ways "ß" could make them are too many.
  explicit CUpperTextSearch(const QStringList& upperTexts);

  const QStringList& GetTexts() const { return m_texts; }
  bool Answers(qsizetype index) const { return m_answered[size_t(index)]; }
  bool AnswersAny() const { return m_answeredCount > 0; }

  // Sets found[k] for each text it answers that the bytes (Windows-1252)
  // hold; leaves the others. Ends early once all are found.
  void Find(const unsigned char* bytes, size_t size, std::vector<bool>& found) const;

  // The upper case of each Windows-1252 byte as QString::toUpper gives it,
  // or -1 where that is not one Windows-1252 byte ("ß" becomes "SS", "µ" a
  // Greek capital, "ƒ" a capital outside the code page).
  static const std::array<int, 256>& UpperBytes();

 private:
  // One form of a search text in the bytes of the text: its own bytes, or
  // with "ß" (0xDF) for some of its "S".
  struct CForm {
    std::string bytes;
    std::uint32_t text = 0;  // the index of the search text
    std::uint32_t at = 0;    // where its three filter bytes begin
  };
  // The filter over the forms: bit b of lo[j][n] (hi[j][n]) is set when a
  // form of group b may have a byte whose low (high) half is n at its
  // filter byte j.
  struct CFilter {
    std::vector<CForm> forms;
    std::array<std::vector<std::uint32_t>, 8> groups;
    alignas(16) std::array<std::array<unsigned char, 16>, 3> lo{};
    alignas(16) std::array<std::array<unsigned char, 16>, 3> hi{};
  };

  class CVerifier;

  static void MakeFilter(CFilter& filter, std::vector<CForm> forms);
  void Scan(const CFilter& filter, const unsigned char* bytes, size_t size,
            std::vector<bool>& found, size_t left) const;

  QStringList m_texts;
  std::vector<bool> m_answered;
  size_t m_answeredCount = 0;
  // The forms for a text without "ß", and those for a text with one.
  CFilter m_plain;
  CFilter m_sharpS;
};
