// The registration program "regsvr32": loads a library and calls its
// DllRegisterServer (or, with "/u", its DllUnregisterServer). The run is
// a function of its own so that the tests drive it without starting a
// process; regsvr32_main.cpp is the program.
//
//   regsvr32 [/u] [/s] <library>
//
// "/s" shows nothing; switches may start with "/" or "-" in any case. A
// relative library path is taken from the current folder.
#pragma once

#include <string>
#include <vector>

// Exit codes, as the system's tool of that name gives them.
enum TRegsvr32Exit : int {
  kRegsvr32Done = 0,
  kRegsvr32BadArguments = 1,
  kRegsvr32LoadFailed = 3,
  kRegsvr32NoEntryPoint = 4,
  kRegsvr32CallFailed = 5,
};

// Runs the program on the arguments (without the program's own name); the
// message of the outcome goes to *message (empty with "/s").
int RunRegsvr32(const std::vector<std::string>& arguments, std::string* message);
