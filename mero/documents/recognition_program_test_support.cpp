/*
 * Renders text lines into a TIFF page image, and turns such an image back into a text file.
 * Reading takes two passes: the image's components go to a temporary character page, which is then
 * loaded and recognised. Both directions share one engine, set up on first use.
 */
#include "mero/documents/recognition_program_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/code_field.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/fonts/glyph_rendering.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

TRasterEngine& ProgramEngine() {
  static TRasterEngine engine;
  static bool started = false;
  if (!started) {
    StartRecognition(engine);
    // Read on the first call only, so the variable must be set before either public function runs.
    const char* fonts = std::getenv("MERO_RECOGNITION_FONTS");
    engine.LibraryFolder = fonts ? fonts : "";
    engine.SilentMessages = true;
    started = true;
  }
  return engine;
}

std::unique_ptr<TCRaster> LoadPageRaster(const std::string& file) {
  std::unique_ptr<TCRaster> r = TCRaster::CreateFromFile(ProgramEngine(), file);
  if (r->FStatus <= 0 || r->ReadImage() <= 0) return nullptr;
  return r;
}

}  // namespace

bool WriteScannedPage(const QString& file, const QStringList& lines) {
  TGreyPage page(2480, 1200);
  TGlyphRenderer font;
  if (!font.Open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) return false;
  font.SetSize(12, 300);
  int32_t y = 200;
  for (const QString& line : lines) {
    font.Draw(page, 200, y, line.toStdString());
    // 12 points at 300 dpi are 12 * 300 / 72 = 50 pixels, so a step of 90 keeps the lines apart.
    y += 90;
  }
  std::unique_ptr<TCRaster> r = PageToRaster(ProgramEngine(), page, 300);
  return SaveAs(*r, file.toStdString(), kSignatureTiff, kCompG4, nullptr, nullptr) > 0;
}

bool RunRecognitionProgram(const QString& imageFile, const QString& textFile) {
  std::unique_ptr<TCRaster> image = LoadPageRaster(imageFile.toStdString());
  if (!image) return false;
  const std::string characters = textFile.toStdString() + ".zeichen.tif";
  // Components from 0.2 mm (specks go, the dots of i and umlauts stay) to
  // 20 mm.
  if (WriteCharacterPage(*image, characters, 0.2, 20) <= 0) return false;
  std::unique_ptr<TCRaster> page = LoadPageRaster(characters);
  // Removed before the null check, so a failed load leaves no file behind; LoadPageRaster has
  // already called ReadImage.
  std::remove(characters.c_str());
  if (!page) return false;
  TTextList texts;
  if (RecogniseText(*page, nullptr, {}, texts) <= 0) return false;
  // Lines from the top, each text a line of its own here.
  std::vector<const TText*> lines;
  for (int32_t i = 0; i < texts.Count(); ++i) lines.push_back(texts.GetText(i));
  // Texts with equal Y come out in no fixed order, since std::sort is not stable.
  std::sort(lines.begin(), lines.end(), [](const TText* a, const TText* b) { return a->Y < b->Y; });
  std::string out;
  // The last line ends in CR LF too; with no texts an empty string is written.
  for (const TText* t : lines) out += Utf8ToCp1252(t->Text) + "\r\n";
  return WriteFileAtomically(textFile.toStdString(), out);
}
