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
#include "platform/win/tool_test_support.h"
#include "rasterctl/formats/scan_test_support.h"

namespace scan_test {

// Peer tools.

inline bool OnPath(const std::string& tool) {
  return test_support::ToolOnPath(tool.c_str());
}

// Runs a public tool (argv[0]) with an argument vector, its standard
// output into *output (when given; else discarded), its standard error
// discarded; true when it ended with 0.
inline bool RunPeer(const std::vector<std::string>& argv, Bytes* output = nullptr) {
  if (argv.empty()) return false;
  std::string scratch;
  if (output) {
    scratch = (std::filesystem::temp_directory_path() / "mero-scan-XXXXXX").string();
    const int fd = mkstemp(scratch.data());
    if (fd < 0) return false;
    close(fd);
  }
  const int code =
      test_support::RunPeerToolInto(argv[0].c_str(), test_support::PackageOfTool(argv[0]),
                                    {argv.begin() + 1, argv.end()}, scratch, "");
  if (output) {
    *output = test_support::ReadBinaryFile(scratch);
    unlink(scratch.c_str());
  }
  return code == 0;
}

// The tool's arguments: the words of Options between the first and the
// last (see test_support::Words).
inline std::vector<std::string> WithOptions(std::vector<std::string> first,
                                            const std::string& options,
                                            const std::vector<std::string>& last) {
  for (const std::string& word : test_support::Words(options)) first.push_back(word);
  first.insert(first.end(), last.begin(), last.end());
  return first;
}

// ImageMagick's reading of a file (one frame of it), as 8-bit RGB on white.
inline Bytes MagickRgb(const std::string& file, int frame = -1) {
  Bytes out;
  const std::string name = frame < 0 ? file : file + "[" + std::to_string(frame) + "]";
  RunPeer({"convert", name, "+repage", "-background", "white", "-alpha", "remove", "-alpha", "off",
           "-depth", "8", "rgb:-"},
          &out);
  return out;
}

// The same for several files or frames ("name[i]") in one run of the tool:
// its output, all pictures one after the other, cut at the sizes given
// (width x height x 3 each). Empty pictures when the output is short.
inline std::vector<Bytes> MagickRgbAll(const std::vector<std::string>& names,
                                       const std::vector<size_t>& sizes) {
  std::vector<std::string> argv{"convert"};
  argv.insert(argv.end(), names.begin(), names.end());
  argv.insert(argv.end(), {"+repage", "-background", "white", "-alpha", "remove", "-alpha", "off",
                           "-depth", "8", "rgb:-"});
  Bytes out;
  RunPeer(argv, &out);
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
    return RunPeer(WithOptions({"convert", Path(input)}, options, {output}));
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
