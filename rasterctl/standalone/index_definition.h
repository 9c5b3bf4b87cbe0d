// The index definition of the raster program's indexing ("zevind_d.txt" by
// default): a tab- or semicolon-separated text whose first row holds the
// captions of up to 34 index fields, whose second row (index version 2)
// holds a keyword cell per field, and whose further rows hold the fields'
// drop-down values. TIndexFieldDef is what a keyword cell makes of a field
// slot; TIndexDefinition is the whole definition as the indexing form and
// the batch indexer read it. Also the small text rules of the form: the key
// part of a drop-down value (CutText), the counting up of a trailing number
// and the completion of a typed date.
//
// Paths a definition names (reference tables, the selection program and its
// result file) may be stored in Windows form; they are mapped once when read
// and a relative one is taken from the definition's folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TIndexRef;

constexpr int32_t kIndexFieldSlots = 34;

struct TIndexFieldDef {
  enum : uint8_t { kChar = 0, kInteger = 1, kReal = 2, kDate = 3, kScale = 4 };
  uint8_t FieldType = kChar;
  int32_t MaxLength = 0;  // 0: unlimited
  bool Hide = false;
  bool Memo = false;
  bool Must = false;
  bool FileName = false;
  bool FileNamePdf = false;
  bool FileExt = false;
  bool Size = false;
  bool Format = false;
  bool Dpi = false;
  bool Pages = false;
  bool State = false;
  bool Combo1 = false;
  bool Combo2 = false;
  bool Incr = false;
  bool OcrPriv = false;
  bool RefReadOnly = false;   // "priv" "PLVDIN1"
  bool RefGroupList = false;  // "priv" "PLVDIN2"
  bool FillCombo = false;
  bool OcrRightBottom = false;
  // The recognition zone of a field: kept so that a definition that names
  // them loads unchanged; nothing evaluates them.
  int32_t OcrMinX = 0, OcrMinY = 0, OcrMaxX = 0, OcrMaxY = 0;
  int32_t OcrErosion = 0, OcrDilation = 0;
  std::string OcrLetters;
  std::string PrivText;
  std::string ListSeparator;  // of "combo2" and "PLVDIN2"
  char CutOpen = '[';         // of "combo1"
  char CutClose = 0;          // 0: none
  bool FromFile = false;
  std::string FromFileSpec;  // the argument of "fromfile", quotes included
  char RefTable = 0;         // '1' or '2'; 0: no reference table
  int32_t RefColumn = 0;     // the field's column in the table, from 0
  bool KeepHistory = false;  // typed values become drop-down items
};

struct TIndexDefinition {
  // Slots 1 to 34 (index 0 unused).
  std::array<TIndexFieldDef, kIndexFieldSlots + 1> Slots{};
  std::array<std::string, kIndexFieldSlots + 1> Captions{};
  // The drop-down values of the definition's rows (sorted without regard
  // to case, each once).
  std::array<std::vector<std::string>, kIndexFieldSlots + 1> Items{};
  // The slots the definition's columns fill (the others are not shown).
  int32_t ColumnCount = 1;
  int32_t FieldCount = 1;
  // The external selection: three field numbers (-1 none), the separator
  // of its answer, the program and the file it answers in.
  int32_t SelectField1 = -1, SelectField2 = -1, SelectField3 = -1;
  char SelectSeparator = '^';
  std::string SelectProgram;
  std::string SelectResultFile;
  // The folder of the definition file (relative paths are taken from it).
  std::string Folder;
};

// A path named by a definition: mapped from its Windows form, a relative
// one taken from the folder (which ends with "/" or is empty).
std::string ResolveDefinitionPath(const std::string& Folder, const std::string& Stored);

// The full path of a file a definition names, its links resolved (as far
// as it exists), for the questions that name it.
std::string DefinitionPathShown(const std::string& Path);
// Whether the file lies inside the definition's folder (its links
// resolved, ".." followed): a table outside is learned into only after
// the user allowed it.
bool LiesInDefinitionFolder(const TIndexDefinition& Def, const std::string& File);
// Whether a selection program is a shell or an interpreter (by its name
// or the name of the file it leads to, or listed in /etc/shells): such a
// program would run whatever its arguments say, and is never started.
bool IsShellOrInterpreter(const std::string& Program);

// Parses one keyword cell into the field's slot (and the descriptors of
// the two reference tables, Refs[0] and Refs[1], that a "ref" word names).
// A cell of 256 characters or more is ignored.
void ParseFieldKeywords(TIndexDefinition& Def, TIndexRef* Refs, int32_t Field,
                        const std::string& Cell);

// Reads the definition file (Windows-1252) in the index version (1 or 2):
// captions, keywords ("*" before the caption of a mandatory field), the
// drop-down values of the columns, the field count (trailing empty
// captions not counted). The reference descriptors keep what earlier
// definitions set; the tables are not read here. A missing file, or one
// whose first line has no separator, gives one field with an empty
// caption, and so does one too large to be read (false).
bool ReadIndexDefinition(const std::string& FileName, int32_t Version, TIndexDefinition& Def,
                         TIndexRef* Refs);

// The key part of a drop-down value: without a closing mark the text before
// the first opening mark; with one, the text between the first opening and
// the following closing mark. A mark at the first place, or a missing one,
// leaves the text as it is; a cut result loses its outer blanks.
std::string CutText(const std::string& Text, char Open, char Close);

// The text with the number at its end counted up, keeping at least as many
// digits ("Nr 009" -> "Nr 010", "A99" -> "A100"); a text without digits at
// its end stays as it is.
std::string IncrementTrailingNumber(const std::string& Text);

// The completion of a typed date: day, month and year (two digits below 06
// are 20yy, others 19yy) with points between, from "ddmmyy", "ddmmyyyy" or
// three groups of digits ("1.2.95", "1-2-1995"); any other text as it is.
std::string CompleteDateText(const std::string& Text);

// Lower case of a UTF-8 text (the letters of Windows-1252 and beyond).
std::string LowerText(const std::string& Text);
// Equality without regard to case.
bool SameTextNoCase(const std::string& A, const std::string& B);
// The values sorted without regard to case, each (without regard to case)
// once; the first spelling stays.
void SortUniqueNoCase(std::vector<std::string>& Values);

// Reads a Windows text file into UTF-8; false when it cannot be read.
bool ReadWindowsText(const std::string& FileName, std::string& Utf8);

// The number of characters of a UTF-8 text.
size_t Utf8Length(const std::string& Text);
// A folder as the settings keep it: ending with "/" (empty stays empty).
std::string FolderWithSlash(std::string Folder);
