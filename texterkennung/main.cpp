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
#include <sys/stat.h>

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
  const TRunReport report = RecognisePages(pages, settings);
  for (const auto& [page, reason] : report.failed)
    std::fprintf(stderr, "mero-texterkennung: %s: %s\n", page.c_str(), reason.c_str());
  if (!report.start_error.empty() && report.read == 0) return 2;
  return report.failed.empty() ? 0 : 1;
}
