// Measuring in child processes for the benchmark programs: TChildRun, the
// time, the times a job reports of its parts, and the peak resident memory
// of one run; InChild (a job of this program in a forked child) and
// RunTool (a public tool started with an argument vector, named by its
// installed path: PeerPath); Median, the
// median of a list, MedianSeconds (of calls in this process) and SizeOf
// (a file's size); RunCountingLines (a public tool whose output lines are
// counted); BenchFolder, the folder of the generated files; and
// LoadAverage, how busy the machine is.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/process.h"

namespace bench {

// Up to this many part times a job may report.
constexpr int kParts = 4;

struct TChildRun {
  double Seconds = 0;
  // User and system time of the whole child: less touched than the wall
  // time when other work shares the machine.
  double CpuSeconds = 0;
  std::array<double, kParts> Parts{};
  long MaxRssKb = 0;
  bool Ok = false;
};

inline double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The part times of the job running in this child (set by the job).
inline std::array<double, kParts>& ChildParts() {
  static std::array<double, kParts> parts{};
  return parts;
}

inline double CpuSecondsOf(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// One run of job in a child process: its time (measured in the child), the
// part times it set, its processor time and its peak resident memory, so
// that every run's peak is its own.
inline TChildRun InChild(const std::function<bool()>& job) {
  int fds[2];
  TChildRun run;
  if (pipe(fds) != 0) return run;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = job();
    double msg[2 + kParts] = {SecondsSince(t0), ok ? 1.0 : 0.0};
    for (int i = 0; i < kParts; ++i) msg[2 + i] = ChildParts()[i];
    const ssize_t written = write(fds[1], msg, sizeof msg);
    _exit(written == sizeof msg ? 0 : 1);
  }
  close(fds[1]);
  double msg[2 + kParts] = {};
  const bool got = pid > 0 && read(fds[0], msg, sizeof msg) == sizeof msg;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (pid > 0) wait4(pid, &status, 0, &usage);
  run.Seconds = msg[0];
  for (int i = 0; i < kParts; ++i) run.Parts[i] = msg[2 + i];
  run.Ok = got && msg[1] == 1.0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.MaxRssKb = usage.ru_maxrss;
  run.CpuSeconds = CpuSecondsOf(usage);
  return run;
}

// A peer is named by its installed path from Debian's packages, never
// looked up in PATH: a machine may have another program of that name first
// (a python3 without numpy, a convert that is not ImageMagick's).
// ImageMagick's tools are named by their version's own programs, which the
// alternatives of /usr/bin/convert cannot redirect. PeerPath answers the
// path once it is there; a peer that is not installed ends the benchmark
// with the name of its package (a missing peer is no result). The build's
// own programs are named by their paths and kept as they are.
inline std::string PeerPath(const std::string& path) {
  static const std::map<std::string, const char*> packages = {
      {"/usr/bin/python3", "python3-minimal"},
      {"/usr/bin/convert-im6.q16", "imagemagick-6.q16"},
      {"/usr/bin/identify-im6.q16", "imagemagick-6.q16"},
      {"/usr/bin/mogrify-im6.q16", "imagemagick-6.q16"},
      {"/usr/bin/vips", "libvips-tools"},
      {"/usr/bin/vipsthumbnail", "libvips-tools"},
      {"/usr/bin/tiffcp", "libtiff-tools"},
      {"/usr/bin/tiff2pdf", "libtiff-tools"},
      {"/usr/bin/tiffinfo", "libtiff-tools"},
      {"/usr/bin/tesseract", "tesseract-ocr"},
      {"/usr/bin/potrace", "potrace"},
      {"/usr/bin/soffice", "libreoffice-writer-nogui"},
      {"/usr/bin/gs", "ghostscript"},
      {"/usr/bin/qpdf", "qpdf"},
      {"/usr/bin/pdftoppm", "poppler-utils"},
      {"/usr/bin/pdfimages", "poppler-utils"},
      {"/usr/bin/img2pdf", "img2pdf"},
      {"/usr/bin/grep", "grep"},
      {"/usr/bin/find", "findutils"},
      {"/usr/bin/ls", "coreutils"},
      {"/usr/bin/cat", "coreutils"},
      {"/usr/bin/dd", "coreutils"},
  };
  if (path.empty() || path[0] != '/') {
    std::fprintf(stderr, "benchmark: the peer %s is not named by its installed path\n",
                 path.c_str());
    std::exit(2);
  }
  const auto it = packages.find(path);
  if (it != packages.end() && access(path.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "benchmark: the peer %s is missing (package %s)\n", path.c_str(),
                 it->second);
    std::exit(2);
  }
  return path;
}

// The name a tool is shown by: the last part of its installed path.
inline std::string ToolName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One run of a public tool (argv[0] by its installed path, PeerPath; its
// standard output into OutputFile, or thrown away): the wall time from start to end and its peak
// resident memory. Not Ok when it could not be started or did not end
// with 0.
inline TChildRun RunTool(const std::vector<std::string>& argv,
                         const std::string& OutputFile = std::string()) {
  TChildRun run;
  const std::string program = PeerPath(argv.at(0));
  const char* output = OutputFile.empty() ? "/dev/null" : OutputFile.c_str();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(stdout);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(output, "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    execv(program.c_str(), args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0) wait4(pid, &status, 0, &usage);
  run.Seconds = SecondsSince(t0);
  run.Ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.MaxRssKb = usage.ru_maxrss;
  run.CpuSeconds = CpuSecondsOf(usage);
  return run;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The median wall time of runs calls of fn in this process.
inline double MedianSeconds(const std::function<void()>& fn, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto a = std::chrono::steady_clock::now();
    fn();
    t.push_back(SecondsSince(a));
  }
  return Median(std::move(t));
}

// The size of a file in bytes, -1 when it is not there.
inline long long SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A new folder for the generated files: in /dev/shm when it may be written
// (on a disk the flushes vary by tens of milliseconds and hide the work),
// else $TMPDIR or /tmp. Empty when none could be made.
inline std::string BenchFolder(const char* prefix) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string root =
      access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp == '/' ? tmp : "/tmp");
  std::string pattern = root + "/" + prefix + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Runs the program (argv[0] by PeerPath) with its standard output read
// here into Output; true when it ran and ended with 0.
inline bool RunReadingOutput(const std::vector<std::string>& argv, std::string& Output) {
  Output.clear();
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(stdout);
  const int savedOut = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  CChildProcess child;
  std::vector<std::string> args = argv;
  args.at(0) = PeerPath(args[0]);
  const bool started = child.Start(args, ProcessOptions{});
  dup2(savedOut, STDOUT_FILENO);
  close(savedOut);
  close(fds[1]);
  char buffer[65536];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) Output.append(buffer, size_t(n));
  close(fds[0]);
  if (!started) return false;
  child.Wait();
  return child.ExitCode() == 0;
}

// Runs the program with its standard output read here; answers the number
// of lines it wrote, or -1 when it could not run.
inline long RunCountingLines(const std::vector<std::string>& argv) {
  std::string text;
  if (!RunReadingOutput(argv, text)) return -1;
  return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// Runs the program with its standard output read here; answers the lines
// it wrote (without their line ends), sorted, so that two sides' answers
// compare as sets. Ok is false when it could not run or did not end with 0.
inline std::vector<std::string> RunCollectingLines(const std::vector<std::string>& argv, bool& Ok) {
  std::vector<std::string> lines;
  std::string text;
  Ok = RunReadingOutput(argv, text);
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The angle ImageMagick's deskew (threshold 40 %) measures on the picture
// in File, by the program Convert; 65535 when it gave none.
inline double MagickDeskewAngle(const std::string& Convert, const std::string& File) {
  std::string text;
  if (!RunReadingOutput({Convert, File, "-deskew", "40%", "-format", "%[deskew:angle]", "info:"},
                        text))
    return 65535;
  char* end = nullptr;
  const double angle = std::strtod(text.c_str(), &end);
  return end != text.c_str() ? angle : 65535;
}

// The stem of a path: its last part without the extension ("/a/Bild00010.txt"
// gives "Bild00010").
inline std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// LibreOffice's headless conversion of Input to PDF into OutFolder, timed
// Runs times as whole processes after a first run that sets up its
// profile in ProfileFolder (not timed). Empty, with a line that names the
// package, when a run fails or does not make Output.
inline std::vector<TChildRun> SofficeToPdfRuns(const std::string& Input,
                                               const std::string& OutFolder,
                                               const std::string& Output,
                                               const std::string& ProfileFolder, int Runs) {
  const std::vector<std::string> argv = {"/usr/bin/soffice",
                                         "-env:UserInstallation=file://" + ProfileFolder,
                                         "--headless",
                                         "--norestore",
                                         "--convert-to",
                                         "pdf",
                                         "--outdir",
                                         OutFolder,
                                         Input};
  RunTool(argv);
  std::vector<TChildRun> runs;
  for (int r = 0; r < Runs; ++r) {
    const TChildRun run = RunTool(argv);
    if (!run.Ok || SizeOf(Output) <= 0) {
      std::printf("soffice failed (package libreoffice-writer-nogui)\n");
      return {};
    }
    runs.push_back(run);
  }
  return runs;
}

// The load averages of the last 1, 5 and 15 minutes as text.
inline std::string LoadAverage() {
  double avg[3] = {0, 0, 0};
  if (getloadavg(avg, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", avg[0], avg[1], avg[2]);
  return text;
}

// The peak resident memory of an idle child: what every child holds before
// its job.
inline long IdleChildKb() {
  long base = 0;
  for (int i = 0; i < 3; ++i) {
    const long kb = InChild([] { return true; }).MaxRssKb;
    base = i == 0 ? kb : std::min(base, kb);
  }
  return base;
}

}  // namespace bench
