// Generated recognised texts of the benchmark programs: words from a small
// German vocabulary in Windows-1252, as the recognition program writes
// them, the same in every program so that their figures compare.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <functional>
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

// Makes the folder with the documents of a text benchmark: for i from 1 to
// files, "Bild<i, five digits>.tif" (a TIFF header only) and beside it its
// recognised text ".txt" of about textBytes bytes, holding the word that
// wordOf(i) names (none for null). False when a file cannot be written.
inline bool WriteRecognisedDocuments(const QString& dir, int files, size_t textBytes, unsigned seed,
                                     const std::function<const char*(int)>& wordOf) {
  if (!QDir().mkpath(dir)) return false;
  std::mt19937 random(seed);
  for (int i = 1; i <= files; ++i) {
    const QString stem = dir + QStringLiteral("/Bild%1").arg(i, 5, 10, QLatin1Char('0'));
    QFile image(stem + QStringLiteral(".tif"));
    QFile text(stem + QStringLiteral(".txt"));
    const std::string body = MakeRecognisedText(random, textBytes, wordOf(i));
    if (!image.open(QIODevice::WriteOnly) || image.write("II*\0", 4) != 4 ||
        !text.open(QIODevice::WriteOnly) ||
        text.write(body.data(), static_cast<qint64>(body.size())) !=
            static_cast<qint64>(body.size()))
      return false;
  }
  return true;
}

}  // namespace bench
