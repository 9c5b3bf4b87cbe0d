// The program mero-texterkennung: the text recognition behind Mero's
// hand-over folder (recognition_run.h). Mero starts it when it hands pages
// over; it can also be run by hand:
//
//   mero-texterkennung [--sprachen deu+eng] [--gleichzeitig N]
//                      [--sprachdaten ORDNER] (ORDNER | BILD...)
//
// With a folder it reads every page image there that has no text yet; with
// image files it reads those. Exit code 0: every page read; 1: some could
// not be read (named in the folder's log and on the standard error); 2:
// nothing was read (wrong arguments, languages missing).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "texterkennung/recognition_run.h"

namespace {

void Usage() {
  std::fputs(
      "Aufruf: mero-texterkennung [--sprachen deu+eng] [--gleichzeitig N]\n"
      "                           [--sprachdaten ORDNER] (ORDNER | BILD...)\n"
      "Liest die Seitenbilder des Ordners ohne Text (oder die genannten Bilder)\n"
      "und schreibt den Text jeder Seite als <Name>.TXT (Windows-1252) neben das Bild.\n",
      stderr);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The sanitizers' reports (in the test build) go where the program's own
// lines go.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

// What the libraries write to the standard error (libjpeg's "Premature end
// of JPEG file", libpng's "libpng error: ...", Tesseract's notes) goes
// nowhere: the program names every page it could not read in German
// itself. Its own lines go to the standard error it was started with,
// through the stream returned.
FILE* KeepLibraryMessagesOffStandardError() {
  std::fflush(stderr);
  const int own = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (own < 0 || null < 0 || ::dup2(null, 2) < 0) {
    if (own >= 0) ::close(own);
    if (null >= 0) ::close(null);
    return stderr;
  }
  ::close(null);
  if (__sanitizer_set_report_fd)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(own)));
  FILE* out = ::fdopen(own, "w");
  return out ? out : stderr;
}

}  // namespace

int main(int argc, char** argv) {
  TRunSettings settings;
  std::vector<std::string> targets;
  bool only_targets = false;  // after "--"
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (only_targets) {
      targets.push_back(arg);
      continue;
    }
    const bool has_value = i + 1 < argc;
    if (arg == "--sprachen" && has_value) {
      settings.recognition.languages = argv[++i];
    } else if (arg == "--gleichzeitig" && has_value) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (!end || *end || n < 1 || n > 1024) {
        std::fprintf(stderr, "mero-texterkennung: ungültige Anzahl \"%s\"\n", argv[i]);
        return 2;
      }
      settings.workers = static_cast<int>(n);
    } else if (arg == "--sprachdaten" && has_value) {
      settings.recognition.data_folder = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if (arg == "--") {
      only_targets = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "mero-texterkennung: unbekannte Option \"%s\"\n", arg.c_str());
      Usage();
      return 2;
    } else {
      targets.push_back(arg);
    }
  }
  if (targets.empty()) {
    Usage();
    return 2;
  }
  // No more workers than cores, whatever was asked.
  const int cores = UsableCores();
  if (settings.workers <= 0 || settings.workers > cores) settings.workers = cores;

  std::vector<std::string> pages;
  for (const std::string& target : targets) {
    if (IsFolder(target)) {
      std::string folder = target;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      for (std::string& page : PagesWithoutText(folder)) pages.push_back(std::move(page));
    } else {
      pages.push_back(target);
    }
  }
  QuietImageLibraries();
  FILE* messages = KeepLibraryMessagesOffStandardError();
  const TRunReport report = RecognisePages(pages, settings);
  for (const std::string& error : report.log_errors)
    std::fprintf(messages, "mero-texterkennung: %s\n", error.c_str());
  for (const auto& [page, reason] : report.failed)
    std::fprintf(messages, "mero-texterkennung: %s: %s\n", page.c_str(), reason.c_str());
  std::fflush(messages);
  if (!report.start_error.empty() && report.read == 0) return 2;
  return report.failed.empty() ? 0 : 1;
}
