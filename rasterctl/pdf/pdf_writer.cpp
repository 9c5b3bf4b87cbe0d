/*
 * Writes a PDF one page at a time, each page a single image that fills it. PdfBegin opens a
 * temporary file and writes the fixed first objects, each PdfWritePage appends five objects, and
 * PdfEnd adds the page tree, the cross-reference table and the trailer before it commits the file.
 * The functions share a TPdfWriterState kept by the engine, where ByteCount gives the position of
 * each object and Failed remembers the first write error. Most writes ignore their result, because
 * Failed stops later output and is looked at when a page or the document ends.
 */
#include "rasterctl/pdf/pdf_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/safe_file.h"
#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/codecs/packbits.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_files.h"
#include "rasterctl/core/text_format.h"
#include "rasterctl/pixels/row_conversions.h"

TPdfWriterState::TPdfWriterState() = default;
TPdfWriterState::~TPdfWriterState() = default;

// The state belongs to the engine, so one engine has at most one document open at a time.
TPdfWriterState& PdfWriterState(TRasterEngine& Engine) {
  return Engine.State<TPdfWriterState>();
}

namespace {

// Raw bytes into the document; a failure is remembered and ends the
// document without putting it in place.
bool PutBytes(TPdfWriterState& s, const void* data, size_t count) {
  // LastWrite describes the latest call alone and stays 0 when nothing was written.
  s.LastWrite = 0;
  if (s.Failed || !s.File || !s.Buffer) return false;
  if (count == 0) return true;
  if (s.Buffer->Write(*s.File, data, count) < 0) {
    s.Failed = true;
    return false;
  }
  s.LastWrite = static_cast<int64_t>(count);
  // ByteCount is the file position used for the cross-reference table, so every byte of the
  // document has to pass through here.
  s.ByteCount += s.LastWrite;
  return true;
}

// One line: the text and a line feed.
bool PutLine(TPdfWriterState& s, const std::string& text) {
  std::string line = text;
  line.push_back('\n');
  return PutBytes(s, line.data(), line.size());
}

// Records the current position as the start of the object, so it must run before the object's
// first byte is written. The table grows as needed: object 64 extends the initial 64 entries to
// 65.
void SetOffset(TPdfWriterState& s, int32_t object) {
  if (object < 0) return;
  if (s.Offsets.size() <= static_cast<size_t>(object))
    s.Offsets.resize(static_cast<size_t>(object) + 1, 0);
  s.Offsets[static_cast<size_t>(object)] = s.ByteCount;
}

// Begins the next object: a dictionary object ("n 0 obj <<") or a plain
// one ("n 0 obj").
void BeginObject(TPdfWriterState& s, bool dictionary) {
  SetOffset(s, s.ObjectCounter);
  PutLine(s, FormatText(dictionary ? "%d 0 obj <<" : "%d 0 obj", s.ObjectCounter));
  ++s.ObjectCounter;
}

// Releases the file and the tables. PageCount, FileName and Failed keep their values until the
// next PdfBegin.
void CloseDocument(TPdfWriterState& s) {
  s.Buffer.reset();
  s.File.reset();  // without Commit the temporary file goes
  s.Offsets.clear();
  s.Offsets.shrink_to_fit();
  s.PageObjects.clear();
}

}  // namespace

void PdfAbort(TRasterEngine& Engine) {
  CloseDocument(PdfWriterState(Engine));
}

bool PdfIsOpen(TRasterEngine& Engine) {
  return PdfWriterState(Engine).File != nullptr;
}

int32_t PdfBegin(TRasterEngine& Engine, const std::string& FileName) {
  TPdfWriterState& s = PdfWriterState(Engine);
  // A second begin is refused and leaves the open document as it is.
  if (s.File) return kRasterSaveFailed;
  const int check = CheckTargetFile(FileName, 1024);
  if (check < 0) return check;
  // The writer is held locally until it has opened, so a failure here leaves the state unchanged.
  auto file = std::make_unique<CSafeFileWriter>();
  if (!file->Open(FileName)) return kRasterWriteProtected;
  s.File = std::move(file);
  s.Buffer = std::make_unique<TWriteFileBuf>(FileName);
  s.FileName = FileName;
  s.ObjectCounter = 1;
  s.Offsets.assign(64, 0);
  s.ByteCount = 0;
  s.LastWrite = 0;
  s.PageCount = 0;
  s.PageObjects.clear();
  s.Failed = false;

  PutLine(s, "%PDF-1.3");
  // The order fixes the numbers: this is object 1, named by /Info in the trailer, and the catalog
  // is object 2, named by /Root. The catalog already refers to object 3, the page tree.
  BeginObject(s, true);
  PutLine(s, "/Producer (QK Brisel)");
  PutLine(s, ">> endobj");
  BeginObject(s, true);
  PutLine(s, "/Type /Catalog");
  PutLine(s, "/Pages 3 0 R");
  PutLine(s, ">> endobj");
  s.ObjectCounter = 4;  // the page tree (3) is written at the end
  return 1;
}

// Ends the document and closes it whatever the outcome. Any earlier write error, a failed flush or
// a failed commit gives kRasterDiskFull.
int32_t PdfEnd(TRasterEngine& Engine) {
  TPdfWriterState& s = PdfWriterState(Engine);
  if (!s.File) return kRasterSaveFailed;
  const int32_t counter = s.ObjectCounter;
  // The page tree takes the reserved number 3, so the counter is set back for this one object and
  // then restored; the table below needs the full count.
  s.ObjectCounter = 3;
  BeginObject(s, true);
  s.ObjectCounter = counter;
  PutLine(s, "/Type /Pages");
  PutLine(s, "/Kids [");
  for (int32_t page : s.PageObjects) PutLine(s, FormatText("%d 0 R", page));
  PutLine(s, "]");
  PutLine(s, FormatText("/Count %d", s.PageCount));
  PutLine(s, ">> endobj");

  SetOffset(s, counter);
  // Taken before the table is written, since startxref must give the position of the word xref.
  const int64_t xref = s.ByteCount;
  std::string table = "xref\r\n" + FormatText("0 %d\r\n", counter) + "0000000000 65535 f\r\n";
  table.reserve(table.size() + static_cast<size_t>(counter) * 20);
  // An entry is exactly 20 bytes, as the format demands: ten digits, five digits, a letter, two
  // spaces and CR LF. Object 1 follows the 9-byte header line and gets 0000000009. After one page
  // the counter is 9 and the table covers objects 0 to 8.
  for (int32_t i = 1; i < counter; ++i)
    table += FormatText("%.10lld 00000 n\r\n",
                        static_cast<long long>(s.Offsets[static_cast<size_t>(i)]));
  PutBytes(s, table.data(), table.size());
  PutLine(s, "trailer");
  PutLine(s, "<<");
  PutLine(s, FormatText("/Size %d", counter));
  PutLine(s, "/Root 2 0 R");
  PutLine(s, "/Info 1 0 R");
  PutLine(s, ">>");
  PutLine(s, "startxref");
  PutLine(s, FormatText("%lld", static_cast<long long>(xref)));
  PutLine(s, "%%EOF");

  // Commit runs only after the buffer has reached the file without error; otherwise closing
  // discards the temporary file.
  bool ok = !s.Failed && s.Buffer->Flush(*s.File) >= 0;
  ok = ok && s.File->Commit();
  CloseDocument(s);
  return ok ? 1 : kRasterDiskFull;
}

// Unsuitable input is refused before anything is written. A later failure, such as a missing row,
// still completes the five objects but leaves the page out of the page tree.
int32_t PdfWritePage(TRasterEngine& Engine, const TPdfPageImage& Page, TSaveRowSource& Rows,
                     bool UseJpeg, const TPdfJpegWriter& WriteJpeg,
                     const TRasterProgress& Progress) {
  TPdfWriterState& s = PdfWriterState(Engine);
  if (!s.File) return kRasterSaveFailed;
  const int32_t bits = Page.BitCount;
  if (bits != 1 && bits != 8 && bits != 24) return kRasterSaveFailed;
  if (Page.Width <= 0 || Page.Height <= 0) return kRasterSaveFailed;
  if (bits == 8 && !Page.Grey8 && !Page.Palette) return kRasterSaveFailed;
  const int32_t width = Page.Width;
  const int32_t height = Page.Height;
  // A missing resolution is taken from the other direction, then 72: 0 and 300 give 300 both ways.
  // At 300 dpi 2480 pixels make a page 595.2 points wide.
  const int32_t x_dpi = Page.XDpi > 0 ? Page.XDpi : Page.YDpi > 0 ? Page.YDpi : 72;
  const int32_t y_dpi = Page.YDpi > 0 ? Page.YDpi : x_dpi;
  const double page_w = static_cast<double>(width) / x_dpi * 72.0;
  const double page_h = static_cast<double>(height) / y_dpi * 72.0;

  // The page refers to objects that come later, so their numbers are fixed in advance. The five
  // BeginObject calls below must keep this order. The stream lengths are objects of their own
  // because the image's length is known only after its data is written.
  const int32_t page_obj = s.ObjectCounter;
  const int32_t image_obj = page_obj + 1;
  const int32_t content_obj = page_obj + 2;
  const int32_t image_len_obj = page_obj + 3;
  const int32_t content_len_obj = page_obj + 4;
  // Pages start at objects 4, 9, 14 and so on, which gives Im1, Im2, Im3.
  const std::string name = FormatText("Im%d", page_obj / 5 + 1);

  const bool grey = bits == 8 && Page.Grey8;
  const bool jpeg = bits != 1 && UseJpeg;
  std::string colour_space = "/ColorSpace /DeviceGray";
  // A palette image sent as JPEG is declared RGB, so WriteJpeg has to deliver three components for
  // it. Without JPEG the indices are stored and the palette becomes an /Indexed table of 256
  // hexadecimal colours.
  if (bits == 24 || (bits == 8 && !grey && jpeg)) {
    colour_space = "/ColorSpace /DeviceRGB";
  } else if (bits == 8 && !grey) {
    colour_space = "/ColorSpace [ /Indexed /DeviceRGB 255 <\n";
    const RGBQUAD* pal = Page.Palette;
    std::string colours;
    colours.reserve(256 * 7);
    for (int i = 0; i < 256; ++i)
      colours += FormatText("%.2x%.2x%.2x ", pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
    colour_space += colours + "\n> ]";
  }
  const char* filter = bits == 1 ? "/Filter /CCITTFaxDecode"
                       : jpeg    ? "/Filter /DCTDecode"
                                 : "/Filter /RunLengthDecode";

  // Page object.
  BeginObject(s, true);
  PutLine(s, "/Type /Page");
  PutLine(s, FormatText("/MediaBox [0 0 %.5f %.5f]", page_w, page_h));
  PutLine(s, "/Parent 3 0 R");
  PutLine(s, "/Resources <<");
  PutLine(s, "/ProcSet [/PDF /ImageB]");
  PutLine(s, FormatText("/XObject << /%s %d 0 R >>", name.c_str(), image_obj));
  PutLine(s, ">>");
  PutLine(s, FormatText("/Contents %d 0 R", content_obj));
  PutLine(s, ">> endobj");

  // Image object.
  BeginObject(s, true);
  PutLine(s, "/Type /XObject");
  PutLine(s, "/Subtype /Image");
  PutLine(s, "/Name /" + name);
  PutLine(s, FormatText("/Length %d 0 R", image_len_obj));
  PutLine(s, FormatText("/Width %d", width));
  PutLine(s, FormatText("/Height %d", height));
  PutLine(s, FormatText("/BitsPerComponent %d", std::min(bits, 8)));
  PutLine(s, colour_space);
  PutLine(s, filter);
  // Existing G4 data is copied as it stands, so its own polarity has to be declared. Rows encoded
  // here use the default, in which 0 is black.
  const bool stored_g4 = bits == 1 && Page.StoredG4 && !Page.StoredG4->empty();
  PutLine(s, "/DecodeParms <<");
  PutLine(s, bits == 1 ? FormatText("/K -1 /Columns %d /Rows %d%s", width, height,
                                    stored_g4 && Page.StoredG4BlackIs1 ? " /BlackIs1 true" : "")
                       : FormatText("/Columns %d /Rows %d", width, height));
  PutLine(s, ">>");
  PutLine(s, ">>");
  // With the line feed of PutLine this ends the line in CR LF; the data starts right after it.
  PutLine(s, "stream\r");

  int64_t image_bytes = 0;
  int32_t result = 1;
  // Counts the stream's data alone, for the length object written at the end.
  auto put_image = [&](const void* data, size_t count) {
    if (!PutBytes(s, data, count)) return false;
    image_bytes += static_cast<int64_t>(count);
    return true;
  };
  // The JPEG arrives through a temporary file that WriteJpeg fills; Rows and Progress are not used
  // on this path. A result of 0 or less from WriteJpeg is returned to the caller, and the
  // temporary file is removed in either case.
  if (jpeg) {
    std::string temp;
    result = kRasterSaveFailed;
    if (WriteJpeg && TempFileName(temp)) {
      result = WriteJpeg(temp);
      std::string data;
      if (result > 0 && ReadWholeFile(temp, data)) {
        if (!put_image(data.data(), data.size())) result = kRasterSaveFailed;
      } else if (result > 0) {
        result = kRasterSaveFailed;
      }
      unlink(temp.c_str());
    }
  } else {
    if (Progress) Progress(0, height, 0);
    if (stored_g4) {
      if (!put_image(Page.StoredG4->data(), Page.StoredG4->size())) result = kRasterSaveFailed;
    } else if (bits == 1) {
      const size_t row_bytes = static_cast<size_t>(width + 7) / 8;
      // G4 codes each row against the one above; the first row is compared with an imaginary white
      // one.
      std::vector<uint8_t> ref(row_bytes + 8, 0xFF);
      std::vector<uint8_t> out(CCITTMaxRowBytes(width) + 16, 0);
      int bit_pos = 0;
      for (int32_t y = 0; y < height && result == 1; ++y) {
        const uint8_t* row = Rows.Row(y);
        if (!row) {
          result = kRasterSaveFailed;
          break;
        }
        const int n = CCITTEncodeRowG4(row, ref.data(), out.data(), bit_pos, width);
        if (n > 0 && !put_image(out.data(), static_cast<size_t>(n))) result = kRasterSaveFailed;
        // Only whole bytes go out. If 21 bits are pending, 2 bytes are written and the last 5
        // bits, in out[2], move to the front for the next row to continue. The used part of the
        // buffer is zeroed first so that no old code bits remain.
        const uint8_t partial = out[static_cast<size_t>(n)];
        std::memset(out.data(), 0, static_cast<size_t>(n) + 2);
        out[0] = partial;
        std::memcpy(ref.data(), row, row_bytes);
        if (Progress) Progress(y, height, 1);
      }
      // The end mark continues in the last row's unfinished byte, which is written out with it.
      if (result == 1) {
        const int n = CCITTWriteEOFB(out.data(), bit_pos);
        if (!put_image(out.data(), static_cast<size_t>(n))) result = kRasterSaveFailed;
      }
    } else {
      const int32_t row_bytes = bits == 24 ? width * 3 : width;
      std::vector<uint8_t> swapped(static_cast<size_t>(row_bytes));
      std::vector<uint8_t> code(PackBitsBound(static_cast<size_t>(row_bytes)) + 16);
      for (int32_t y = 0; y < height && result == 1; ++y) {
        const uint8_t* row = Rows.Row(y);
        if (!row) {
          result = kRasterSaveFailed;
          break;
        }
        if (bits == 24) {
          // The rows hold blue first and PDF expects red first. The swap goes into a separate
          // buffer, so the source row stays unchanged.
          SwapRedBlue(swapped.data(), row, width);
          row = swapped.data();
        }
        const int32_t n = PackBitsEncode(code.data(), row, row_bytes);
        if (n < 0 || !put_image(code.data(), static_cast<size_t>(n))) result = kRasterSaveFailed;
        if (Progress) Progress(y, height, 1);
      }
      // 128 is the end-of-data mark of RunLengthDecode. It follows the last row once, since the
      // rows are packed separately but form one stream.
      const uint8_t end_of_data = 128;
      if (result == 1 && !put_image(&end_of_data, 1)) result = kRasterSaveFailed;
    }
    if (Progress) Progress(height, height, 2);
  }
  // The line feed before endstream is not part of the counted length.
  PutLine(s, "");
  PutLine(s, "endstream");
  PutLine(s, "endobj");

  // Content object.
  BeginObject(s, true);
  PutLine(s, FormatText("/Length %d 0 R", content_len_obj));
  PutLine(s, ">>");
  PutLine(s, "stream\r");
  // An image is drawn into the unit square, so the matrix scales it to the page's size in points.
  const std::string content =
      FormatText("q\n%.5f 0 0 %.5f 0 0 cm\n/%s Do\nQ\n", page_w, page_h, name.c_str());
  PutBytes(s, content.data(), content.size());
  PutLine(s, "endstream");
  PutLine(s, "endobj");

  BeginObject(s, false);
  PutLine(s, FormatText("%lld", static_cast<long long>(image_bytes)));
  PutLine(s, "endobj");
  BeginObject(s, false);
  PutLine(s, FormatText("%d", static_cast<int>(content.size())));
  PutLine(s, "endobj");

  // Catches write errors of the lines above whose results were ignored.
  if (s.Failed) result = kRasterSaveFailed;
  if (result > 0) {
    ++s.PageCount;
    s.PageObjects.push_back(page_obj);
  }
  return result;
}
