// The values a fresh installation starts with: before anything reads the
// key store, every value of the table that is absent gets its default, so
// that a user's own settings survive every start and a partly filled store
// gets exactly what it lacks. An integer stored as -99 or a text stored as
// "-99" counts as absent.
#pragma once

#include <QString>

#include <vector>

struct CProfileDefault {
  enum class Kind { Int, Text, Binary };
  const char* section;
  const char* entry;
  Kind kind;
  int number;        // Int
  const char* text;  // Text ("{P}" stands for the program folder without its "/")
  // Binary: the bytes (a fixed block).
  std::vector<unsigned char> bytes;
};

// The table in writing order (sections sorted by name as text).
const std::vector<CProfileDefault>& ProfileDefaultsTable();

// Writes every absent value of the table and the first-start values of the
// program options. programFolder: the program's folder (with or without
// its trailing "/"). Answers the number of values written.
int WriteProfileDefaults(const QString& programFolder);
