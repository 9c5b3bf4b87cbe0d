/*
 * Tests loading a shared library at run time, from refused paths and unusable files to lookup,
 * counted loads and the final free. The loading tests use a small library built beside the test
 * program, reached through its absolute path, and call its exports through typed pointers. Most
 * failure checks read the last error right after the call, since a later call may overwrite it.
 * The last test passes memory blocks both ways between program and library, to show that the two
 * work on the same block bookkeeping.
 */
#include "platform/win/module.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"
#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"

namespace {

// Beside the test program, put there by the build.
std::string TestLibraryPath() {
  // Absolute because GetProgramFolder is, so LoadLibrary accepts it and GetModulePath can be
  // compared with it as text.
  return GetProgramFolder() + "/platform_win_test_library.so";
}

// The cast is unchecked: Fn must match the exported function's real signature, or the call through
// it is undefined behaviour. A failed lookup stays null, so test the result before calling.
template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

// Only its address is used, as a piece of code that lies in the test program itself.
int SomeFunctionOfTheProgram() {
  return 7;
}

}  // namespace

TEST(Module, OnlyAbsolutePathsAreLoaded) {
  // "libc.so.6" is the telling case: dlopen alone would find it through the system's search path.
  for (const char* name : {"platform_win_test_library.so", "./platform_win_test_library.so",
                           "libc.so.6", "sub/lib.so", ""}) {
    // Reset on each turn, so that the code left by the previous name cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << name;
    EXPECT_FALSE(GetModuleErrorText().empty());
  }
}

TEST(Module, MissingAndBrokenFilesFailClearly) {
  EXPECT_EQ(LoadLibrary("/nonexistent-folder/zevv.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  const test_support::CTempFolder tmp("module_test");
  ASSERT_TRUE(tmp.IsValid());
  const std::string& dir = tmp.Path();
  const std::string fake = tmp.File("kaputt.so");
  // The file exists but holds plain text, which separates "cannot be loaded" from "not found"
  // above.
  ASSERT_TRUE(WriteFileAtomically(fake, "kein ELF"));
  EXPECT_EQ(LoadLibrary(fake), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  EXPECT_FALSE(GetModuleErrorText().empty());
  EXPECT_EQ(LoadLibrary(dir), nullptr) << "a folder is no library";
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST(Module, LoadsLooksUpAndFrees) {
  const std::string path = TestLibraryPath();
  HMODULE module = LoadLibrary(path);
  ASSERT_NE(module, nullptr) << GetModuleErrorText();
  auto answer = Lookup<int (*)(int)>(module, "TestLibraryAnswer");
  ASSERT_NE(answer, nullptr);
  // The library computes x * 2 + 1, so 20 gives 41; this proves a real call through the pointer.
  EXPECT_EQ(answer(20), 41);

  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(module, ""), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  EXPECT_EQ(GetModulePath(module), path);
  // The library finds its own file from one of its addresses.
  auto own_path = Lookup<const char* (*)()>(module, "TestLibraryOwnPath");
  ASSERT_NE(own_path, nullptr);
  EXPECT_EQ(std::string(own_path()), path);

  // Loads are counted; the handle stays valid until the last free.
  HMODULE again = LoadLibrary(path);
  EXPECT_EQ(again, module);
  // Two loads are open here; this takes back one, so the lookup below must still work, and the
  // next free unloads the library.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_NE(GetProcAddress(module, "TestLibraryAnswer"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));

  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The freed handle keeps its old non-null value, so it must be refused as no longer loaded, not
  // merely as null.
  EXPECT_EQ(GetProcAddress(module, "TestLibraryAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Module, ForeignHandlesAreRefused) {
  int not_a_module = 0;
  // The second handle is a valid address that LoadLibrary never gave out.
  const HMODULE bogus[] = {nullptr, reinterpret_cast<HMODULE>(&not_a_module)};
  for (HMODULE h : bogus) {
    // In glibc a null handle is RTLD_DEFAULT, with which dlsym would find malloc; null must
    // therefore be refused before dlsym is asked.
    EXPECT_EQ(GetProcAddress(h, "malloc"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetModulePath(h), "");
  }
}

TEST(Module, ProgramPathAndFolder) {
  const std::string program = GetProgramPath();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program[0], '/');
  EXPECT_TRUE(program.ends_with("/platform_win_test")) << program;
  EXPECT_EQ(GetProgramFolder() + "/platform_win_test", program);
  struct stat st;
  EXPECT_EQ(stat(program.c_str(), &st), 0);

  EXPECT_EQ(GetModulePathOfAddress(reinterpret_cast<const void*>(&SomeFunctionOfTheProgram)),
            program);
  // getpid comes from the C library, so its address must lead to a file other than the program.
  const std::string libc = GetModulePathOfAddress(reinterpret_cast<const void*>(&getpid));
  ASSERT_FALSE(libc.empty());
  EXPECT_EQ(libc[0], '/');
  EXPECT_NE(libc, program);
  EXPECT_EQ(GetModulePathOfAddress(nullptr), "");
}

// The program and a library each link this folder; a block made in one is
// used and freed in the other, as images travel between the program and
// the conversion library.
TEST(Module, GlobalMemoryBlocksCrossTheLibraryBoundary) {
  HMODULE module = LoadLibrary(TestLibraryPath());
  ASSERT_NE(module, nullptr) << GetModuleErrorText();
  auto make = Lookup<HGLOBAL (*)(const char*)>(module, "TestLibraryMakeBlock");
  auto size = Lookup<SIZE_T (*)(HGLOBAL)>(module, "TestLibraryBlockSize");
  auto release = Lookup<BOOL (*)(HGLOBAL)>(module, "TestLibraryFreeBlock");
  ASSERT_TRUE(make && size && release);
  // Taken as a baseline, since other blocks may be alive already; only the difference counts.
  const size_t live = GlobalLiveBlockCount();

  HGLOBAL from_library = make("Bild aus der Bibliothek");
  ASSERT_NE(from_library, nullptr);
  // 23 characters and the closing zero make 24 bytes.
  EXPECT_EQ(GlobalSize(from_library), 24u);
  const char* text = static_cast<const char*>(GlobalLock(from_library));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Bild aus der Bibliothek");
  GlobalUnlock(from_library);
  EXPECT_EQ(GlobalFree(from_library), nullptr);

  HGLOBAL from_program = GlobalAlloc(GHND, 300);
  ASSERT_NE(from_program, nullptr);
  EXPECT_EQ(size(from_program), 300u);
  EXPECT_TRUE(release(from_program));
  // The program sees size 0 after the library's free, so both sides share the record of live
  // blocks.
  EXPECT_EQ(GlobalSize(from_program), 0u) << "freed by the library";

  EXPECT_EQ(GlobalLiveBlockCount(), live);
  EXPECT_TRUE(FreeLibrary(module));
}
