#include "texterkennung/recognition_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "platform/win/safe_file.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Whether the entry of the folder is a regular file of this user (a link
// is not followed).
bool IsOwnRegularFile(int folder_fd, const char* name) {
  struct stat st;
  return ::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == ::geteuid();
}

// Makes the name of the page's text free for the text to come: what stands
// there is this user's text or link (written over), nothing, or something
// else (another user's file or link, a pipe), which is removed where the
// folder allows it. False with the reason when it stays.
bool TextNameIsFree(const std::string& text_file, bool& replace, std::string* reason) {
  replace = false;
  struct stat st;
  if (::lstat(text_file.c_str(), &st) != 0) return errno == ENOENT;
  // This user's own text, or own link (written through as the safe
  // writer follows it).
  if ((S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == ::geteuid()) {
    replace = true;
    return true;
  }
  if (::unlink(text_file.c_str()) == 0 || errno == ENOENT) return true;
  if (reason)
    *reason = "die Seite wird übersprungen: unter dem Namen ihres Textes \"" + NameOf(text_file) +
              "\" steht " +
              (st.st_uid != ::geteuid() ? std::string("ein Eintrag eines anderen Benutzers")
                                        : std::string("keine gewöhnliche Datei")) +
              ", der nicht entfernt werden kann";
  return false;
}

}  // namespace

bool IsPageImageName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return false;
  static const std::set<std::string> kExtensions = {
      ".TIF", ".TIFF", ".PNG", ".JPG", ".JPEG", ".GIF", ".BMP", ".PNM", ".PBM", ".PGM", ".PPM"};
  return kExtensions.count(Upper(name.substr(dot))) > 0;
}

std::vector<std::string> PagesWithoutText(const std::string& folder) {
  std::vector<std::string> images;
  std::set<std::string> texts;  // upper-cased stems of the ".TXT" files
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return images;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || name[0] == '~') continue;
    const std::string upper = Upper(name);
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".TXT") == 0) {
      // Only this user's own text counts: another user's file or link
      // there says nothing of the page.
      if (IsOwnRegularFile(::dirfd(dir), entry->d_name))
        texts.insert(upper.substr(0, upper.size() - 4));
      continue;
    }
    if (!IsPageImageName(name)) continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    images.push_back(name);
  }
  ::closedir(dir);
  std::vector<std::string> pages;
  for (const std::string& name : images)
    if (!texts.count(Upper(StemOf(name)))) pages.push_back(folder + "/" + name);
  std::sort(pages.begin(), pages.end());
  return pages;
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

bool AppendRecognitionLog(const std::string& folder, const std::string& image_name,
                          const std::string& reason, std::string* error) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string path = folder + "/" + kRecognitionLogName;
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    if (error)
      *error = "Das Protokoll \"" + path + "\" kann nicht geschrieben werden" +
               (errno == ELOOP ? std::string(": dort steht ein Verweis") : std::string());
    return false;
  }
  // Only a log of this user's own is written: another user's file there
  // (even one everybody may write) gets none of the page names.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    if (error)
      *error = "Das Protokoll \"" + path +
               "\" wird nicht geschrieben: es gehört einem anderen Benutzer oder ist keine "
               "gewöhnliche Datei";
    return false;
  }
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // One write a line, so that lines of two runs never interleave.
  const std::string line = std::string(stamp) + "\t" + image_name + "\t" + reason + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  if (::close(fd) == 0 && ok) return true;
  if (error) *error = "Das Protokoll \"" + path + "\" kann nicht geschrieben werden";
  return false;
}

TRunReport RecognisePages(const std::vector<std::string>& pages, const TRunSettings& settings,
                          const std::function<void(const std::string&, bool)>& on_page) {
  TRunReport report;
  if (pages.empty()) return report;
  const int wanted = settings.workers > 0 ? settings.workers : UsableCores();
  const int workers = std::max(1, std::min<int>(wanted, static_cast<int>(pages.size())));
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::vector<size_t> unreached;  // pages of workers whose start failed
  auto log = [&](const std::string& page, const std::string& reason) {
    std::string error;
    if (AppendRecognitionLog(FolderOf(page), NameOf(page), reason, &error)) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(report.log_errors.begin(), report.log_errors.end(), error) ==
        report.log_errors.end())
      report.log_errors.push_back(error);
  };
  auto work = [&] {
    // Each worker's pages on its own thread only.
    KeepTesseractToOneThread();
    CPageRecogniser recogniser;
    // The languages are loaded for the first page that can be read: a page
    // refused for its file never costs a start.
    recogniser.StartLater(settings.recognition);
    for (size_t i = next++; i < pages.size(); i = next++) {
      const std::string& page = pages[i];
      const std::string text_file = PageTextFile(page);
      std::string text, reason;
      bool replace = false;
      bool written =
          TextNameIsFree(text_file, replace, &reason) && recogniser.Recognise(page, text, &reason);
      if (recogniser.StartFailed()) {
        std::lock_guard<std::mutex> lock(mutex);
        if (report.start_error.empty()) report.start_error = reason;
        // This page and those no worker reaches are named below.
        unreached.push_back(i);
        return;
      }
      if (written) {
        std::string write_error;
        const std::string windows_text = WindowsText(text);
        // A name that was free is taken only while it still is.
        written = replace ? WriteFileAtomically(text_file, windows_text, &write_error)
                          : WriteNewFileAtomically(text_file, windows_text, &write_error);
        if (!written) reason = "der Text kann nicht geschrieben werden: " + write_error;
      }
      if (!written) log(page, reason);
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (written)
          ++report.read;
        else
          report.failed.emplace_back(page, reason);
      }
      if (on_page) on_page(page, written);
    }
  };
  std::vector<std::thread> threads;
  for (int w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  // Pages that no worker reached (the languages were missing) are named
  // too.
  if (!report.start_error.empty()) {
    for (size_t i = std::min(next.load(), pages.size()); i < pages.size(); ++i)
      unreached.push_back(i);
    for (const size_t i : unreached) {
      log(pages[i], report.start_error);
      report.failed.emplace_back(pages[i], report.start_error);
    }
  }
  std::sort(report.failed.begin(), report.failed.end());
  return report;
}
