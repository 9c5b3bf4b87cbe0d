// The AddressSanitizer defaults of a program that runs Qt WebEngine's
// browser in its process (built into such programs of a sanitized build
// only, by mero_program_runs_web_engine). The engine's own library deletes
// some of its objects through a type of another size (new-delete-type-
// mismatch, every frame inside libQt6WebEngineCore): that one check is left
// out, so that the program can be used with the browser; every other check
// stays, and ASAN_OPTIONS still adds to these or overrides them.
#if defined(__SANITIZE_ADDRESS__)
#define MERO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef MERO_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options();

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
#endif
