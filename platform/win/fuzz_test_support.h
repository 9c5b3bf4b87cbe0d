// The check of the fuzz entries: FuzzCheck ends the program (which the
// fuzzer, or the test program that runs a corpus, reports) when a property
// of what the code under test answered does not hold, and names the line
// of the entry that asked for it. Plain C++, for the fuzzing programs and
// the test programs alike.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace test_support {

inline void FuzzCheck(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "fuzz entry: check failed at line %d\n", line);
  std::abort();
}

}  // namespace test_support
