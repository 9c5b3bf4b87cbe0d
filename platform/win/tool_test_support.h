// The public tools that the comparison tests run (ImageMagick, libtiff's
// and poppler's tools, qpdf, img2pdf, ghostscript, netpbm): they are listed
// in tools/packages.txt, so a missing one is a broken set-up. A test that
// needs one fails with the tool's name instead of passing without the
// comparison. RunPeerTool runs one with an argument vector (never a shell)
// and its output in a file; PeerToolOutput answers its output as text.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/process.h"

namespace test_support {

// True when every tool is installed; otherwise a failure of the running
// test that names the missing ones, and false.
inline bool RequireTools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools)
    if (!ToolOnPath(tool)) missing += (missing.empty() ? "" : ", ") + std::string(tool);
  if (missing.empty()) return true;
  ADD_FAILURE() << "not installed: " << missing << " (tools/packages.txt; tools/setup test)";
  return false;
}

// The Debian package of a public tool that the tests run (as listed in
// tools/packages.txt), for the message when it is missing.
inline const char* PackageOfTool(std::string_view tool) {
  static const struct {
    const char* tool;
    const char* package;
  } kPackages[] = {
      {"tiffinfo", "libtiff-tools"},
      {"tiffcmp", "libtiff-tools"},
      {"tiffdump", "libtiff-tools"},
      {"tiff2rgba", "libtiff-tools"},
      {"tiffcp", "libtiff-tools"},
      {"tiff2pdf", "libtiff-tools"},
      {"qpdf", "qpdf"},
      {"pdfimages", "poppler-utils"},
      {"pdftoppm", "poppler-utils"},
      {"pdfinfo", "poppler-utils"},
      {"pdftotext", "poppler-utils"},
      {"convert", "imagemagick"},
      {"identify", "imagemagick"},
      {"compare", "imagemagick"},
      {"pcxtoppm", "netpbm"},
      {"gs", "ghostscript"},
      {"img2pdf", "img2pdf"},
      {"python3", "python3"},
      {"ssconvert", "gnumeric"},
      {"unzip", "unzip"},
      {"nm", "binutils"},
      {"readelf", "binutils"},
      {"soffice", "libreoffice-writer-nogui"},
  };
  for (const auto& entry : kPackages)
    if (tool == entry.tool) return entry.package;
  return "see tools/packages.txt";
}

// Runs a public tool through the process API (looked up in PATH unless it
// is given as an absolute path, the arguments passed as they are, no shell), its standard output
// into the file Output and its standard error into the file Errors (the same file when both are the
// same; an empty name discards it); answers its exit code (128 + the signal's number for one ended
// by a signal). A tool that is not installed fails the running test with its name and Debian
// package and answers 127; one that cannot be started answers -1.
inline int RunPeerToolInto(const char* tool, const char* package,
                           const std::vector<std::string>& arguments, const std::string& output,
                           const std::string& errors) {
  const std::string path = std::string_view(tool).find('/') == std::string_view::npos
                               ? FindProgramInPath(tool)
                               : (access(tool, X_OK) == 0 ? std::string(tool) : std::string());
  if (path.empty()) {
    ADD_FAILURE() << tool << " is not installed (Debian package " << package << ")";
    return 127;
  }
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto open_for = [](const std::string& name) {
    return open(name.empty() ? "/dev/null" : name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                0600);
  };
  const int out = open_for(output);
  const int err = errors == output ? dup(out) : open_for(errors);
  if (out < 0 || err < 0) {
    ADD_FAILURE() << "cannot write " << output << " or " << errors;
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    return -1;
  }
  // The child takes this process's standard streams: they point at the
  // files while it runs.
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  DWORD code = 0;
  const bool ran = RunProgramAndWait(argv, {}, &code);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  close(out);
  close(err);
  return ran ? static_cast<int>(code) : -1;
}

// The same with standard output and error both into the file Output.
inline int RunPeerTool(const char* tool, const char* package,
                       const std::vector<std::string>& arguments, const std::string& output) {
  return RunPeerToolInto(tool, package, arguments, output, output);
}

// The same for a tool of the table above.
inline int RunPeerTool(const char* tool, const std::vector<std::string>& arguments,
                       const std::string& output) {
  return RunPeerTool(tool, PackageOfTool(tool), arguments, output);
}

// The words of a text of options split at blanks (for options that a
// test writes as one text; none of them holds a blank of its own).
inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// What a tool of the table writes to its standard output and error, as
// text; *status (when given) gets its exit code.
inline std::string PeerToolOutput(const char* tool, const std::vector<std::string>& arguments,
                                  int* status = nullptr) {
  std::string scratch = (std::filesystem::temp_directory_path() / "mero-peer-XXXXXX").string();
  const int fd = mkstemp(scratch.data());
  if (fd < 0) {
    ADD_FAILURE() << "no scratch file for " << tool;
    if (status) *status = -1;
    return {};
  }
  close(fd);
  const int code = RunPeerTool(tool, arguments, scratch);
  if (status) *status = code;
  std::string text = ReadText(scratch);
  unlink(scratch.c_str());
  return text;
}

}  // namespace test_support
