// ScanFixture, the fixture of the format reader tests: one temporary folder
// for the whole program with the test picture, and ImageMagick (convert) as
// the peer that writes and reads the files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/formats/scan_test_support.h"

namespace scan_test {

// Peer tools.

inline bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string rest = path;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    const std::filesystem::path candidate =
        std::filesystem::path(rest.substr(start, end - start)) / tool;
    if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline bool Shell(const std::string& command, Bytes* output = nullptr) {
  FILE* p = popen((command + (output ? "" : " >/dev/null") + " 2>/dev/null").c_str(), "r");
  if (!p) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    if (output) output->insert(output->end(), buffer, buffer + n);
  return pclose(p) == 0;
}

// ImageMagick's reading of a file (one frame of it), as 8-bit RGB on white.
inline Bytes MagickRgb(const std::string& file, int frame = -1) {
  Bytes out;
  const std::string name = frame < 0 ? file : file + "[" + std::to_string(frame) + "]";
  Shell("convert " + Quote(name) +
            " +repage -background white -alpha remove -alpha off -depth 8 rgb:-",
        &out);
  return out;
}

// The same for several files or frames ("name[i]") in one run of the tool:
// its output, all pictures one after the other, cut at the sizes given
// (width x height x 3 each). Empty pictures when the output is short.
inline std::vector<Bytes> MagickRgbAll(const std::vector<std::string>& names,
                                       const std::vector<size_t>& sizes) {
  std::string command = "convert";
  for (const std::string& name : names) command += " " + Quote(name);
  Bytes out;
  Shell(command + " +repage -background white -alpha remove -alpha off -depth 8 rgb:-", &out);
  std::vector<Bytes> pictures(names.size());
  size_t at = 0;
  for (size_t i = 0; i < names.size() && at + sizes[i] <= out.size(); at += sizes[i], ++i)
    pictures[i].assign(out.begin() + static_cast<long>(at),
                       out.begin() + static_cast<long>(at + sizes[i]));
  return pictures;
}

// One temporary folder for the whole program, with the pictures ImageMagick
// writes made once.
class ScanFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new test_support::CTempFolder("rascan");
    dir_ = tmp_->Path();
    magick_ = OnPath("convert");
    const Bytes rgb = SourcePixels();
    Bytes ppm;
    const std::string head = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    test_support::WriteBinaryFile(Path("src.ppm"), ppm);
  }
  static void TearDownTestSuite() {
    delete tmp_;
    tmp_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(tmp_ && tmp_->IsValid()); }

  static std::string Path(const std::string& name) { return dir_ + "/" + name; }
  // convert src.ppm <options> <output>; false when it failed.
  static bool Magick(const std::string& options, const std::string& output,
                     const std::string& input = "src.ppm") {
    return Shell("convert " + Quote(Path(input)) + " " + options + " " + Quote(output));
  }
  static std::string Write(const std::string& name, const Bytes& data) {
    test_support::WriteBinaryFile(Path(name), data);
    return Path(name);
  }

  inline static test_support::CTempFolder* tmp_ = nullptr;
  inline static std::string dir_;
  inline static bool magick_ = false;
};

// The peer is in tools/packages.txt: without it the test fails.
#define NEED_MAGICK()                                                             \
  ASSERT_TRUE(magick_) << "ImageMagick's convert is not installed (imagemagick, " \
                          "tools/packages.txt)"

}  // namespace scan_test
