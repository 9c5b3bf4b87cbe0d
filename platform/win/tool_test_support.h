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
      {"pdffonts", "poppler-utils"},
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

// Converts a file with LibreOffice headless (soffice --convert-to) into the
// folder out: filter is the target as soffice takes it ("xlsx", or "csv:"
// followed by the filter's name and options), and the converted file is
// out/<source's stem>.<the filter's extension>. LibreOffice's profile is
// made in the folder profile (empty or one of an earlier conversion), so
// that the conversion never meets an office the user runs. Answers the
// converted file's path, or "" after a failed test that names package (the
// office's part that converts such files: libreoffice-calc-nogui for
// tables, libreoffice-writer-nogui for texts). infilter, when given, is
// the filter that reads the source ("Text - txt - csv (StarCalc):" and its
// options, for a delimited file).
inline std::string ConvertWithLibreOffice(const std::string& source, const std::string& filter,
                                          const std::string& out, const std::string& profile,
                                          const char* package, const std::string& infilter = {}) {
  const std::string log = out + "/soffice.log";
  std::vector<std::string> arguments{"-env:UserInstallation=file://" + profile, "--headless"};
  if (!infilter.empty()) arguments.push_back("--infilter=" + infilter);
  for (const std::string& argument :
       {std::string("--convert-to"), filter, std::string("--outdir"), out, source})
    arguments.push_back(argument);
  const int code = RunPeerTool("soffice", package, arguments, log);
  const std::string extension = filter.substr(0, filter.find(':'));
  const std::string converted =
      out + "/" + std::filesystem::path(source).stem().string() + "." + extension;
  if (code != 0 || !std::filesystem::exists(converted)) {
    ADD_FAILURE() << "LibreOffice did not convert " << source << " to " << filter << " (exit "
                  << code << "; is " << package << " installed?): " << ReadText(log);
    return {};
  }
  return converted;
}

// The cells of the first sheet of an Excel workbook (.xlsx, as LibreOffice
// saves one), read with Python's zipfile and ElementTree: a JSON array of
// the rows (UTF-8, not escaped to ASCII), each an array of its cells up to
// its last one, "" for a cell the row leaves out. With typed each cell is
// "s:" and its text or "n:" and its number as the workbook holds it.
// output is the file the reader's output goes to. "" after a failed test.
inline std::string XlsxCellsAsJson(const std::string& xlsx, bool typed, const std::string& output) {
  static const char* const kScript =
      "import json, re, sys, zipfile\n"
      "import xml.etree.ElementTree as ET\n"
      "m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
      "typed = sys.argv[2] == '1'\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "shared = []\n"
      "if 'xl/sharedStrings.xml' in z.namelist():\n"
      "  for si in ET.fromstring(z.read('xl/sharedStrings.xml')).iter(m + 'si'):\n"
      "    shared.append(''.join(t.text or '' for t in si.iter(m + 't')))\n"
      "rows = []\n"
      "for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(m + 'row'):\n"
      "  cells = {}\n"
      "  for c in row.iter(m + 'c'):\n"
      "    column = 0\n"
      "    for ch in re.match('[A-Z]+', c.get('r')).group(): column = column * 26 + ord(ch) - 64\n"
      "    v, t = c.find(m + 'v'), c.get('t')\n"
      "    if t == 's': text, kind = shared[int(v.text)], 's'\n"
      "    elif t == 'inlineStr': text, kind = ''.join(x.text or '' for x in c.iter(m + 't')), "
      "'s'\n"
      "    elif t == 'str': text, kind = v.text or '', 's'\n"
      "    elif v is not None: text, kind = v.text, 'n'\n"
      "    else: continue\n"
      "    cells[column] = kind + ':' + text if typed else text\n"
      "  rows.append([cells.get(i, '') for i in range(1, max(cells, default=0) + 1)])\n"
      "print(json.dumps(rows, ensure_ascii=False))\n";
  const int code = RunPeerToolInto("/usr/bin/python3", "python3",
                                   {"-c", kScript, xlsx, typed ? "1" : "0"}, output, {});
  const std::string json = ReadText(output);
  if (code != 0 || json.empty()) {
    ADD_FAILURE() << "Python could not read the cells of " << xlsx << " (exit " << code << ")";
    return {};
  }
  return json.back() == '\n' ? json.substr(0, json.size() - 1) : json;
}

// The fonts of a PDF file as poppler's pdffonts lists them: answers their
// number (-1 when pdffonts fails, after a failed test); *unfit gets the
// line of each font that is not embedded or has no map to Unicode, whose
// text another machine could not show or a reader could not extract.
inline int PdfFontCount(const std::string& pdf, const std::string& output, std::string* unfit) {
  if (RunPeerTool("pdffonts", "poppler-utils", {pdf}, output) != 0) {
    ADD_FAILURE() << "pdffonts failed on " << pdf << ": " << ReadText(output);
    return -1;
  }
  const std::string text = ReadText(output);
  int count = 0;
  size_t at = 0;
  for (int line = 0; at < text.size(); ++line) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string row = text.substr(at, end - at);
    at = end + 1;
    // Two heading lines; then name, type, encoding, emb, sub, uni, object.
    if (line < 2 || row.empty()) continue;
    ++count;
    const std::vector<std::string> words = Words(row);
    if (words.size() < 6 || words[words.size() - 5] != "yes" || words[words.size() - 3] != "yes")
      *unfit += row + "\n";
  }
  return count;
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
