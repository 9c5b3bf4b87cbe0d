// The program "regsvr32" (see regsvr32.h).
#include <cstdio>

#include "platform/com/regsvr32.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string message;
  const int code = RunRegsvr32(arguments, &message);
  // Success goes to stdout and failures to stderr; an empty message, as after a silent run, prints
  // nothing.
  if (!message.empty()) std::fprintf(code == 0 ? stdout : stderr, "%s\n", message.c_str());
  return code;
}
