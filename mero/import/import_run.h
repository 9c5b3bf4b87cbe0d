// The import run of an import definition (CImport_aus_Textdatei::RunImport):
// the delimited text file read row by row (CDelimitedReader), each import
// field's value computed per row (CImport_Feld::Evaluate), and documents
// (CDokumentendatei) created or updated in the definition's folder
// (CImportRun).
//
// How a row becomes a document: every data row (the first line is skipped
// when the definition says it is a header line; empty lines are skipped)
// gives one value per import field, which goes into the document's field
// of the import field's "Importname" (fields by name; names that documents
// do not have are reported once). The key of a row is its "Dateiname"
// value when an import field fills "Dateiname", else its "Bezeichnung"
// value when one fills that: a document of the folder with that key (file
// names compared without regard to case, designations exactly) is updated,
// any other row creates a new document, at the top of the folder's list
// with "Oben einfügen", else at its end, in file order. Without a key
// field every row creates a document. The folder is the nearest entry
// above the definition that holds documents.
//
// The file is read completely and every row evaluated before any document
// changes, so that a cancel (or a file that cannot be read) leaves the
// folder as it was; the file is deleted only after a complete run.
//
// The definition's program and the deletion of its file: when the
// definition came from a file (project, XML, clipboard) the user is asked
// before a run that would start the program or delete the file, and again
// whenever that command changed since the last confirmed run; without an
// answer (nobody to ask, or No) nothing runs.
#pragma once

#include "platform/win/win_types.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDokumentendatei;
class CImport_aus_Textdatei;
class CImport_Feld;
class CTreeEntry;
class IProgressPopup;

// Rows of a delimited text file in UTF-8, UTF-16 or Windows-1252: UTF-8
// after its byte order mark, and also without one when the first block of
// the file that holds bytes beyond ASCII is valid UTF-8 from its first such
// byte on (as spreadsheet programs and scripts write it; up to that block
// the text is ASCII, the same in both); UTF-16 after its byte order mark
// (the "Unicode text" of spreadsheet programs, converted to UTF-8 in memory
// as a whole); otherwise Windows-1252. A field that begins with a double
// quote is quoted: separators and line ends inside it belong to it, a
// doubled quote inside it stands for one quote, and the closing quote ends
// the quoting; other quotes are ordinary characters. Rows end at CR LF, LF
// or CR outside quotes; blanks are kept. With separator 0 (none) a line is
// one field.
class CDelimitedReader {
 public:
  explicit CDelimitedReader(QChar separator);
  // False (with the system's reason) when the file cannot be opened.
  bool Open(const QString& path, QString* error);
  // A row of more bytes than this ends the reading with an error (0: no
  // bound but that of a field).
  void SetLongestRow(qint64 bytes) { m_nLongestRow = bytes; }
  // The fields of the next non-empty line; false at the end of the file
  // (or when reading fails or a quote is never closed: see GetError).
  bool ReadRow(QStringList& fields);
  qint64 GetPosition() const { return m_nConsumed; }
  qint64 GetSize() const { return m_nSize; }
  // Empty unless reading failed.
  const QString& GetError() const { return m_strError; }

 private:
  bool Fill();
  // A file in UTF-16 becomes UTF-8 bytes in m_converted, which Fill then
  // reads instead of the file.
  bool ConvertUtf16(bool littleEndian);
  // Tells the encoding from the block just read, while it is undecided.
  void DecideEncoding();
  void UseUtf8();
  void EndField(QStringList& fields, qsizetype& count);
  QString Decode(const char* bytes, size_t length) const;

  QFile m_file;
  QByteArray m_converted;
  qint64 m_nConvertedRead = 0;
  bool m_bConverted = false;
  std::vector<char> m_buffer;
  size_t m_nPos = 0;
  size_t m_nEnd = 0;
  qint64 m_nConsumed = 0;
  qint64 m_nSize = 0;
  qint64 m_nLongestRow = 0;
  bool m_bEof = false;
  bool m_bUtf8 = false;
  bool m_bEncodingKnown = false;  // false while every byte so far was ASCII
  bool m_bHasSeparator = false;
  bool m_bSkipLineFeed = false;
  int m_nLine = 1;  // of the file, at the reading position
  char m_cSeparator = 0;
  std::string m_field;
  std::array<char16_t, 256> m_decode{};
  std::array<unsigned char, 256> m_special{};
  QString m_strError;
};

// One run of a definition over its file, without the program and the
// questions (RunImport does those): the rows are read into new documents
// that stand outside the tree and into pending changes of the folder's
// documents; only a complete read puts them into the folder.
class CImportRun {
 public:
  explicit CImportRun(CImport_aus_Textdatei* definition);
  // Deletes the documents a run made but did not put into the folder.
  ~CImportRun();
  CImportRun(const CImportRun&) = delete;
  CImportRun& operator=(const CImportRun&) = delete;

  // The entry that receives the documents; without one, the nearest above
  // the definition (FindDocumentFolder).
  void SetFolder(CTreeEntry* folder) { m_pFolder = folder; }
  // Reads and applies the file; false when it failed (GetError) or was
  // cancelled through the popup (IsCancelled). popup may be null.
  // abandoned, asked after the windows were kept alive, ends the run like a
  // cancel when it answers true (an entry of the run is gone).
  bool Run(const QString& path, IProgressPopup* popup, const std::function<bool()>& abandoned = {});

  // The entry that receives the documents (null: none above the
  // definition).
  static CTreeEntry* FindDocumentFolder(CTreeEntry* definition);

  int GetRowCount() const { return m_nRows; }
  int GetCreatedCount() const { return m_nCreated; }
  int GetUpdatedCount() const { return m_nUpdated; }
  bool IsCancelled() const { return m_bCancelled; }
  const QString& GetError() const { return m_strError; }
  // The import names that no document field answered to.
  const QStringList& GetUnknownNames() const { return m_unknownNames; }

 private:
  // How a value goes into a document: straight into a text field, a date
  // in the form "2024-03-05" (as databases and scripts write dates) or by
  // the user's date input rule, a number with points between its groups of
  // thousands before its decimal comma ("1.234,50", as German spreadsheets
  // show numbers) or by the number rule, by name for the others, not at
  // all for names documents do not have.
  enum class Target { None, Text, Date, Number, ByName };
  struct Update {
    CDokumentendatei* document;
    std::vector<QString> values;
  };
  // Documents by key, without a string object per key: the characters of
  // every key in one buffer, found through an open table of their hashes.
  // Kept over std::unordered_map<QString, ...> (reserved): 2.1 s against 1.0 s for 700,000 keys.
  class CKeyIndex {
   public:
    CDokumentendatei* Find(const QString& key) const;
    // Adds a key that Find does not know.
    void Insert(const QString& key, CDokumentendatei* document);
    void Reserve(size_t count);
    void Clear();

   private:
    struct Slot {
      std::uint32_t hash = 0;
      std::uint32_t key = 0;  // 1 + the index in m_keys; 0: a free slot
    };
    struct Key {
      CDokumentendatei* document;
      size_t start;  // of its characters in m_chars, which run to the next key's
    };
    // The key's characters: a byte each while every key's characters lie
    // below U+0100 (as file names mostly do), else UTF-16 (two bytes each).
    QAnyStringView KeyText(size_t key) const;
    void Grow();
    // All characters so far as UTF-16.
    void Widen();

    std::vector<Slot> m_slots;  // a power of two, at most three quarters of them used
    std::vector<Key> m_keys;
    std::vector<unsigned char> m_chars;
    bool m_bWide = false;
  };
  void ResolveTargets();
  void Fill(CDokumentendatei& document, std::vector<QString>& values) const;
  void TakeRow(std::vector<QString>& values);
  bool ReadRows(const QString& path, IProgressPopup* popup, const std::function<bool()>& abandoned);
  void Commit();

  CImport_aus_Textdatei* m_pDefinition;
  CTreeEntry* m_pFolder = nullptr;
  std::vector<CImport_Feld*> m_fields;
  std::vector<QString> m_names;
  std::vector<Target> m_targets;
  std::vector<int> m_targetFields;
  int m_nKeyField = -1;
  bool m_bKeyIsFileName = false;
  // Documents by key: the folder's and the new ones.
  CKeyIndex m_byKey;
  std::vector<CDokumentendatei*> m_created;  // owned until the commit
  std::vector<Update> m_updates;             // in file order
  int m_nRows = 0;
  int m_nCreated = 0;
  int m_nUpdated = 0;
  bool m_bCancelled = false;
  QString m_strError;
  QStringList m_unknownNames;
};
