// The binding of an outside character recognition engine (Lexaro): a
// shared library in the engine folder "texterkennung" beside the control
// server, with its two language data files (A, asked first, and B) in the
// same folder. When it is there, the own text recognition lets it read
// single character candidates (character_samples.h); without it the
// feature is off. The calls are those of outside_engine_abi.h.
//
// The engine is loaded with the control server only when the recognition
// options ask for it ("Einzelzeichen mit Tesseract", off by default;
// ApplyOutsideEngineOption), and unloaded with it or when the option is
// switched off; its data files are opened on first use. The content score
// of a scanned page never asks it (TWithoutOutsideEngine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/recognition/outside_engine_abi.h"

class TRasterEngine;
class TTop;

// The engine folder below the program folder, the library and the two data
// files in it. English is asked first: on single characters its answers
// above the confident 700 are right more often than the German ones (and
// a German text has hardly a letter English lacks but the umlauts, whose
// dots the word building finds).
constexpr const char* kEngineFolder = "texterkennung";
constexpr const char* kEngineLibrary = "libtexterkennung.so";
constexpr const char* kEngineDataFileA = "eng.traineddata";
constexpr const char* kEngineDataFileB = "deu.traineddata";
// The caller's thresholds: a confident answer, and the sum of the two
// halves of a split.
constexpr int32_t kEngineConfident = 700;
constexpr int32_t kEngineSplitConfident = 2000;

class TOutsideEngine {
 public:
  TOutsideEngine() = default;
  ~TOutsideEngine();
  TOutsideEngine(const TOutsideEngine&) = delete;
  TOutsideEngine& operator=(const TOutsideEngine&) = delete;

  // Loads the library of Folder (ending with "/") + kEngineFolder; false,
  // and the engine off, when it is missing or has no open entry point.
  bool Load(const std::string& ProgramFolder);
  // Closes the open data files and unloads the library; the result of the
  // last close (0 when none).
  int32_t Unload();
  bool Loaded() const { return library_ != nullptr; }

  // A white image of W x H (+128 spare bytes).
  void PrepareImage(int32_t Width, int32_t Height);
  // Sets pixels black: with Vertical column At from row From to row To,
  // otherwise row At from column From to column To (clamped to the image).
  void MarkRun(int32_t From, int32_t To, int32_t At, bool Vertical);
  const std::vector<uint8_t>& Image() const { return image_; }
  int32_t ImageWidth() const { return image_width_; }
  int32_t ImageHeight() const { return image_height_; }

  // Reads the image with data file A or B (opened on first use); the
  // read's result, or the failed open's.
  int32_t ReadWithDataFileA();
  int32_t ReadWithDataFileB();
  // The answer of the last read: the character (0 none) and its confidence.
  uint8_t ResultChar() const;
  int32_t ResultConfidence() const;
  std::string ResultText() const;

 private:
  int32_t OpenDataFile(const char* Name, int32_t& Handle);
  int32_t ReadWith(const char* Name, int32_t& Handle);
  int32_t ReadImage(int32_t Handle);

  HMODULE library_ = nullptr;
  MeroEngineOpenFunction open_ = nullptr;
  std::string folder_;
  int32_t handle_a_ = 0;
  int32_t handle_b_ = 0;
  std::vector<uint8_t> image_;
  int32_t image_width_ = 0;
  int32_t image_height_ = 0;
  std::vector<uint8_t> blocks_[2];
};

// The engine of the raster engine context (loaded by LoadEngine).
TOutsideEngine& OutsideEngine(TRasterEngine& Engine);
// Loads the engine from the engine folder of the library's folder; whether
// it is on.
bool LoadEngine(TRasterEngine& Engine);
int32_t UnloadEngine(TRasterEngine& Engine);

// Draws the component into the engine's image: transposed (the rows become
// columns, turned so that the top of a line read downwards is up), and with
// LimitHeight a component higher than 1.5 times its width squeezed to that.
void RenderToEngine(const TTop& Top, bool Transposed, bool LimitHeight, TOutsideEngine& Engine);
