// The recognised-text file of a document image: the text that the outside
// recognition program wrote beside the image under the image's name with
// the extension ".TXT" (in any case).
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Whether the file is a page image whose recognised text lies beside it:
// every kind the recognition program reads (TIFF, JPEG, PNG, GIF, BMP,
// PNM), told by the final extension in any case.
bool IsRecognisedPageImage(const QString& file);

// The recognised-text file that lies beside the image: the image's path
// with its final extension (only that one) replaced by ".txt", matched on
// disk without regard to the case of the name ("Bild.TXT", "BILD.txt").
// A name without an extension gets ".txt" appended. Empty when no such
// file exists, or when the image path is empty.
QString RecognisedTextFile(const QString& imageFile);

// The path the recognised text of the image would have when written now:
// the image's path with its final extension replaced by ".TXT" or ".txt"
// after the case of the image's extension ("Bild.TIF" → "Bild.TXT").
QString RecognisedTextTarget(const QString& imageFile);

// True when the text file (Windows-1252, as the recognition program
// writes it, or UTF-8: recognised_text_encoding.h), upper-cased, contains the text, which the
// caller gives upper-cased. A file that is missing or cannot be read, or a binary one, contains
// nothing; an empty text is contained in every readable file. The file is read as CSearchedText
// reads it.
bool TextFileContains(const QString& path, const QString& upperText);

// The text of one file, read once and searched for several texts (the
// terms of an indexing rule). The file is read on the first search, at
// most kMaxBytes of it; a file with a zero byte in its first kBinaryProbe
// bytes is binary and contains nothing; in a text file a later zero byte
// ends the text. A missing or unreadable file contains nothing. The texts
// are found without regard to case as in the text upper-cased as a whole
// ("ß" as "SS"), in one pass over the bytes for all of them.
class CSearchedText {
 public:
  static constexpr long long kMaxBytes = 16LL * 1024 * 1024;
  static constexpr long long kBinaryProbe = 8192;

  // The text of that file.
  explicit CSearchedText(QString path);
  // The recognised text beside the image (the file RecognisedTextFile
  // finds), found when it is first searched.
  static CSearchedText BesideImage(QString imageFile);
  // The text an indexing rule searches for a document: for a page image
  // (IsRecognisedPageImage) its recognised text beside it, for any other
  // document its own file.
  static CSearchedText ForDocument(QString documentFile);
  ~CSearchedText();
  CSearchedText(const CSearchedText&) = delete;
  CSearchedText& operator=(const CSearchedText&) = delete;

  // Whether the upper-cased text holds the text, which the caller gives
  // upper-cased.
  bool Contains(const QString& upperText);
  // Contains for each of the texts, in one pass over the text.
  std::vector<bool> ContainsEach(const QStringList& upperTexts);
  // Whether the file was opened and read (the first search reads it).
  bool WasRead() const { return m_bLoaded; }

 private:
  CSearchedText(QString path, bool besideImage);
  void Load();
  // The file opened (read only, a regular file) with its size, or -1.
  int Open(long long& size) const;
  void Read(int fd, long long size);
  // The pass for the texts it can take (answered), setting found.
  void FindInBytes(const QStringList& upperTexts, std::vector<bool>& found,
                   std::vector<bool>& answered);

  QString m_path;
  // Set when m_path is the image whose recognised text is searched.
  bool m_bBesideImage = false;
  bool m_bLoaded = false;
  bool m_bReadable = false;
  // Set when the file is UTF-8 with a character Windows-1252 lacks: the
  // text then holds the UTF-8 bytes and the search takes Qt's upper case.
  bool m_bUtf8 = false;
  // The bytes as read, in a buffer that the thread's next text takes over
  // (m_buffer, m_capacity); m_recoded instead where a UTF-8 file was made
  // Windows-1252 bytes. m_text and m_size are the bytes searched.
  char* m_buffer = nullptr;
  size_t m_capacity = 0;
  std::string m_recoded;
  const char* m_text = nullptr;
  size_t m_size = 0;
  // The upper-cased text as Qt makes it, for the texts the bytes cannot
  // take; made on first need.
  QString m_upperText;
  bool m_bUpperText = false;
};
