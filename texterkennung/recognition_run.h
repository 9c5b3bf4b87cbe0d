// One run of the program mero-texterkennung over the hand-over folder:
// the page images that have no text beside them yet are read by a few
// workers (one page at a time each, at most one per processor core, each
// with one thread and its own recogniser), and each page's text is written
// beside its image as "<name>.TXT" through the safe writer, so that the
// text appears whole or not at all. A page that cannot be read gets no text
// and a line in the folder's log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "texterkennung/page_recognition.h"

// The log of the hand-over folder. Each line: the date and time
// ("YYYY-MM-DD HH:MM:SS"), a tab, the image's file name, a tab and the
// German reason.
constexpr const char* kRecognitionLogName = "mero-texterkennung.log";

struct TRunSettings {
  TRecognitionSettings recognition;
  // Pages read at the same time; 0: one per processor core the program may
  // use.
  int workers = 0;
};

struct TRunReport {
  int read = 0;
  // The images that could not be read, with their reasons.
  std::vector<std::pair<std::string, std::string>> failed;
  // Set when the recognition could not start at all (missing languages).
  std::string start_error;
  // Why the folder's log could not take a line (another user's log stands
  // there), once each.
  std::vector<std::string> log_errors;
};

// Whether the file name is one of a page image this program reads (by its
// extension, in any case: TIFF, PNG, JPEG, GIF, BMP, PNM).
bool IsPageImageName(const std::string& name);

// The page images of the folder that have no ".TXT" (in any case) of this
// user's own beside them (another user's file or link there does not
// count), sorted by name; hidden files (the safe writer's temporaries) and
// names beginning with "~" are left alone.
std::vector<std::string> PagesWithoutText(const std::string& folder);

// The processor cores this process may run on (at least 1).
int UsableCores();

// Reads the pages (paths) and writes their texts. Where something other
// than this user's own text or link stands under a text's name (another
// user's file or link, a pipe), it is removed first, or the page is
// skipped and named with the reason when the folder keeps it. on_page (when given) is
// called, on the worker's thread, after each page with its path and
// whether its text was written.
TRunReport RecognisePages(const std::vector<std::string>& pages, const TRunSettings& settings,
                          const std::function<void(const std::string&, bool)>& on_page = {});

// Appends a line to the log of the folder (kRecognitionLogName), a log of
// this user's own (made 0600 when missing; another user's file, a link or
// a pipe there is never written). False with the German reason when it
// cannot be written.
bool AppendRecognitionLog(const std::string& folder, const std::string& image_name,
                          const std::string& reason, std::string* error = nullptr);
