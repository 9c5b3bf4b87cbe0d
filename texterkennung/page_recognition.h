// The page recognition of the program mero-texterkennung: one page image
// read with Tesseract's page recognition (layout analysis and the LSTM
// engine) through libtesseract's C interface, and the text as the search
// reads it (Windows-1252, CR LF line ends). One recogniser is used by one
// thread at a time; each holds its own Tesseract instance.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

  // Reads every page of the image file (a TIFF file's pages one after the
  // other) into UTF-8 text. False with a German reason when the file cannot
  // be read whole: a damaged or unknown image gives no text at all.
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

// Keeps libtiff's and Leptonica's messages off the standard error (the
// program names what failed in its log). Called once before any page is
// read.
void QuietImageLibraries();

// Keeps the pages that the calling thread reads on that thread (Tesseract's
// OpenMP loops run without helper threads; the setting is one of each
// thread, so every worker calls it). False when the OpenMP library that
// Tesseract uses could not be told so.
bool KeepTesseractToOneThread();
