// The fixtures of the PDF tests: hand-made PDF files of numbered objects
// (TPdfBuilder), zlib's code of a stream, a host that records the messages,
// and PdfReaderTest, the fixture that parses a file into a TPDFList.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/pdf/pdf_document.h"

namespace pdf_test {

inline int RunQuiet(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class RecordingHost : public IRasterHost {
 public:
  void ShowMessage(TMessageKind, const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// A PDF of numbered objects (the reader does not need a cross-reference
// table; the peers are not asked about these files).
struct TPdfBuilder {
  std::string Body = "%PDF-1.4\n";
  void Object(int n, const std::string& text) {
    Body += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
  }
  void Stream(int n, const std::string& dict, const std::string& data) {
    Body += std::to_string(n) + " 0 obj\n<< " + dict + " /Length " + std::to_string(data.size()) +
            " >>\nstream\n" + data + "\nendstream\nendobj\n";
  }
  // Catalog 1, page tree 2 with the pages given.
  void Pages(const std::vector<int>& kids, const std::string& extra = "", int count = -1) {
    std::string k;
    for (int kid : kids) k += std::to_string(kid) + " 0 R ";
    Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    Object(2, "<< /Type /Pages /Kids [" + k + "] /Count " +
                  std::to_string(count < 0 ? kids.size() : size_t(count)) + " " + extra + " >>");
  }
  std::string Save(const std::string& path, const std::string& trailer = "") const {
    WriteBytes(path, Body + "trailer\n<< /Root 1 0 R " + trailer + ">>\n%%EOF\n");
    return path;
  }
};

inline std::string Deflate(const std::string& s) {
  uLongf n = compressBound(s.size());
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
           s.size());
  out.resize(n);
  return out;
}

class PdfReaderTest : public TEngineFolderTest {
 protected:
  // Parses the file; the page count or the negative result.
  int32_t Open(const std::string& path) {
    list_ = std::make_unique<TPDFList>(engine_, path);
    return PdfTokenize(*list_, nullptr, 0, true);
  }
  // Pixel (x, y) of the page raster as grey/colour bytes.
  int Bit(int x, int y) const {
    const uint8_t* row = list_->PagePixels.data() + y * list_->PageRowBytes();
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }

  std::unique_ptr<TPDFList> list_;
};

}  // namespace pdf_test
