/*
 * Formats under the C locale, first into a 256-byte stack buffer and, when the text does not fit,
 * a second time into a string of the length the first pass reported. The locale guard covers both
 * passes and affects the calling thread alone.
 */
#include "rasterctl/core/text_format.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

namespace {

// The C locale for this thread while it lives; the thread's own comes back
// afterwards.
class TCNumbers {
 public:
  TCNumbers() : before_(uselocale(CLocale())) {}
  ~TCNumbers() { uselocale(before_); }
  TCNumbers(const TCNumbers&) = delete;
  TCNumbers& operator=(const TCNumbers&) = delete;

 private:
  static locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // uselocale given a zero locale would merely report the current one, so a failed newlocale
    // falls back to the global locale.
    return c ? c : LC_GLOBAL_LOCALE;
  }
  locale_t before_;
};

}  // namespace

std::string FormatText(const char* format, ...) {
  const TCNumbers c_numbers;
  char small[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  // One byte more for the terminator that vsnprintf writes; resize cuts it off again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  // The first pass used up the argument list, so it is started anew.
  va_start(args, format);
  std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  out.resize(static_cast<size_t>(n));
  return out;
}
