// The page recognition of the program mero-texterkennung: one page image
// read with Tesseract's page recognition (layout analysis and the LSTM
// engine) through libtesseract's C interface, and the text as the search
// reads it (Windows-1252, CR LF line ends). One recogniser is used by one
// thread at a time; each holds its own Tesseract instance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct Pix;

// The largest page the recognition takes. Tesseract's page layout keeps
// its coordinates in 16 bits and refuses a wider or taller page, but only
// after the whole page was read; and a page of more pixels than an A0
// sheet at 400 dpi (2^28, a gigabyte at 32 bits a pixel) would hold
// gigabytes with Tesseract's copies. Such a page is refused from its
// header, before anything of its size is allocated.
constexpr int64_t kMaxPageSide = 32767;
constexpr int64_t kMaxPagePixels = int64_t{1} << 28;
// The most bytes a page's decoded rows may take as the image library holds
// them (a PNG page of 16 bits a sample).
constexpr int64_t kMaxPageBytes = int64_t{1} << 30;
// The largest page file read (it is read whole into memory).
constexpr int64_t kMaxPageFileBytes = int64_t{1} << 30;

// Reads the page image's file whole into bytes: a regular file, opened
// without waiting on a pipe and without following another user's link in
// a folder others may write to. False with a German reason.
bool ReadPageFile(const std::string& image_file, std::string& bytes, std::string* error);

// The pages of an image file's bytes (TIFF, PNG, JPEG, GIF, BMP, PNM; a
// TIFF file's pages one after the other), each handed to on_page as
// Leptonica holds it (freed after the call; on_page answers false to stop).
// Every page's header is checked first against the limits above, and the
// data is checked to be there (a TIFF file's strips and tiles all decoded
// without a fault, a PNG file's chunks within the file and its compressed
// data able to hold its rows) before any page of the file is handed out.
// False with a German reason when the bytes are no such image, damaged,
// cut off or too large; a page whose decoding fails after earlier pages
// were handed out makes the whole file fail too.
bool ReadPages(std::string_view bytes, const std::function<bool(Pix*)>& on_page,
               std::string* error);

struct TRecognitionSettings {
  // Tesseract's language list ("deu+eng": German asked first).
  std::string languages = "deu+eng";
  // The folder of the language data files; empty: Tesseract's own.
  std::string data_folder;
};

class CPageRecogniser {
 public:
  CPageRecogniser();
  ~CPageRecogniser();
  CPageRecogniser(const CPageRecogniser&) = delete;
  CPageRecogniser& operator=(const CPageRecogniser&) = delete;

  // Loads the languages; false with a German reason when one of them is
  // missing.
  bool Start(const TRecognitionSettings& settings, std::string* error);
  // The settings Recognise starts with when it is not started yet (the
  // languages are loaded only for the first page that can be read).
  void StartLater(const TRecognitionSettings& settings);
  // Set when a start (at once or later) failed: the languages are missing.
  bool StartFailed() const;

  // Reads every page of the image file (a TIFF file's pages one after the
  // other) into UTF-8 text. False with a German reason when the file cannot
  // be read whole: a damaged, cut-off, too large or unknown image gives no
  // text at all.
  bool Recognise(const std::string& image_file, std::string& utf8_text, std::string* error);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// The text file of a page image: its folder and name with ".TXT" in place
// of the final extension ("a/Seite.tif" → "a/Seite.TXT").
std::string PageTextFile(const std::string& image_file);

// The recognised UTF-8 text as the text file holds it: Windows-1252, lines
// ended by CR LF, without the blank lines and blanks Tesseract leaves at
// the end; the typographic ligatures as their letters, a character the
// code page lacks as '?'.
std::string WindowsText(std::string_view utf8_text);

// Keeps Leptonica's and libtiff's own messages from being made (the
// program names what failed in its log). Called once before any page is
// read.
void QuietImageLibraries();

// Keeps the pages that the calling thread reads on that thread (Tesseract's
// OpenMP loops run without helper threads; the setting is one of each
// thread, so every worker calls it). False when the OpenMP library that
// Tesseract uses could not be told so.
bool KeepTesseractToOneThread();
