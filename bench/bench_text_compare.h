// What the recognition benchmarks share to score a text read against its
// source: the text as code points with its lines and blanks made plain
// (Normalised), the edit distance of two such texts and the whole of a
// file read as bytes.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/codepage.h"

namespace bench {

// Lines without empty ones, runs of blanks as one, as code points.
inline std::u32string Normalised(const std::string& utf8) {
  std::u32string out;
  bool blank = false, line_start = true;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = DecodeUtf8(utf8, pos);
    if (c == '\n' || c == '\r') {
      if (!line_start) out.push_back('\n');
      line_start = true;
      blank = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == 0x0C) {
      blank = !line_start;
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    line_start = false;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The number of insertions, deletions and replacements that make a into b.
inline size_t EditDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace bench
