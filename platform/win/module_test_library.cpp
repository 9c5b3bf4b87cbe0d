// A small library for the tests of module.h and global_memory.h: it is
// loaded at run time and hands out and takes back global memory blocks
// across the library boundary, as the conversion library does with images.
#include <cstring>

#include "platform/win/global_memory.h"
#include "platform/win/module.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

TEST_EXPORT int TestLibraryAnswer(int x) {
  return x * 2 + 1;
}

// A moveable block holding the text, made inside this library.
TEST_EXPORT HGLOBAL TestLibraryMakeBlock(const char* text) {
  const size_t size = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  void* data = GlobalLock(block);
  std::memcpy(data, text, size);
  GlobalUnlock(block);
  return block;
}

// The size of a block made elsewhere, or 0 when this library cannot see it.
TEST_EXPORT SIZE_T TestLibraryBlockSize(HGLOBAL block) {
  return GlobalSize(block);
}

// Frees a block made elsewhere; TRUE when that worked.
TEST_EXPORT BOOL TestLibraryFreeBlock(HGLOBAL block) {
  return GlobalFree(block) == nullptr;
}

// The path of this library's own file, found from one of its addresses.
TEST_EXPORT const char* TestLibraryOwnPath() {
  static std::string path;
  path = GetModulePathOfAddress(reinterpret_cast<const void*>(&TestLibraryAnswer));
  return path.c_str();
}
