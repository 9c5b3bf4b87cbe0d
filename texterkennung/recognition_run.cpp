#include "texterkennung/recognition_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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
                          const std::string& reason) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string path = folder + "/" + kRecognitionLogName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // One write a line, so that lines of two runs never interleave.
  const std::string line = std::string(stamp) + "\t" + image_name + "\t" + reason + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return ::close(fd) == 0 && ok;
}

TRunReport RecognisePages(const std::vector<std::string>& pages, const TRunSettings& settings,
                          const std::function<void(const std::string&, bool)>& on_page) {
  TRunReport report;
  if (pages.empty()) return report;
  const int wanted = settings.workers > 0 ? settings.workers : UsableCores();
  const int workers = std::max(1, std::min<int>(wanted, static_cast<int>(pages.size())));
  std::atomic<size_t> next{0};
  std::mutex mutex;
  auto work = [&] {
    // Each worker's pages on its own thread only.
    KeepTesseractToOneThread();
    CPageRecogniser recogniser;
    std::string error;
    if (!recogniser.Start(settings.recognition, &error)) {
      std::lock_guard<std::mutex> lock(mutex);
      if (report.start_error.empty()) report.start_error = error;
      return;
    }
    for (size_t i = next++; i < pages.size(); i = next++) {
      const std::string& page = pages[i];
      std::string text, reason;
      bool written = recogniser.Recognise(page, text, &reason);
      if (written) {
        std::string write_error;
        written = WriteFileAtomically(PageTextFile(page), WindowsText(text), &write_error);
        if (!written) reason = "der Text kann nicht geschrieben werden: " + write_error;
      }
      if (!written) AppendRecognitionLog(FolderOf(page), NameOf(page), reason);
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
    for (size_t i = std::min(next.load(), pages.size()); i < pages.size(); ++i) {
      AppendRecognitionLog(FolderOf(pages[i]), NameOf(pages[i]), report.start_error);
      report.failed.emplace_back(pages[i], report.start_error);
    }
  }
  std::sort(report.failed.begin(), report.failed.end());
  return report;
}
