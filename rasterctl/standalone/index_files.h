// The index files of an interactive indexing run: TIndexRun holds the
// images of the run's folder and the index file, one line per image (the
// field texts joined by tabs, Windows-1252, CR LF), named after the first
// and the last image of the run ("a.tif-c.tif.txt"). It creates the file
// for the first image, extends and renames it for each new image, replaces
// an image's line when the image is left, reads it back when the image is
// visited again, and moves the finished images with their index file.
//
// Every rewrite goes through the safe writer: the new file is complete
// before it takes the old one's place, so a crash leaves the old or the new
// file, never neither. Moves never replace a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TIndexDefinition;

// The extensions of the images a run takes, in lower case with their dot.
const std::vector<std::string>& IndexImageExtensions();

// The line of a record: the texts joined by tabs (line breaks of a text
// become blanks; a multi-line field stores "^" in their place already).
std::string IndexRecordLine(const std::vector<std::string>& Values);
// A line split at tabs into at most Count values (the last keeps any
// further tabs).
std::vector<std::string> SplitIndexLine(const std::string& Line, int32_t Count);

// The lines of a Windows text file; false when it cannot be read. The
// lines an extension cut off after its rename left beside the file (its
// own lines and one more) are taken, and put in the file's place.
bool ReadIndexLines(const std::string& FileName, std::vector<std::string>& Lines);
// The lines as a Windows text file, through the safe writer.
bool WriteIndexLines(const std::string& FileName, const std::vector<std::string>& Lines);

// Moves the file to the target path, which must not exist: renamed, or
// across file systems copied completely before the source goes. False
// (the source kept) when the target exists or a step fails.
bool MoveFileNoReplace(const std::string& Source, const std::string& Target);

class TIndexRun {
 public:
  // The images of the folder: full paths, sorted by their lower-cased
  // form, which ImageKeys holds (the index file matches and is named by
  // it); the visited marks ("v") beside them.
  std::vector<std::string> ImageList;
  std::vector<std::string> ImageKeys;
  std::vector<std::string> VisitedList;
  int32_t FirstImage = 0;
  int32_t LastImage = -1;  // -1: no run
  int32_t CurrentImage = 0;
  std::string FirstPart;  // the first image's lower-cased name and "-"
  std::string LastName;   // the last image's lower-cased name
  std::string IndexFileName;
  std::string PreviousIndexFileName;
  bool MovingOn = false;

  bool Running() const { return LastImage >= 0; }
  // Lists the images of the image's folder (the eight extensions, no
  // companion of a ".pdf" file) and makes the image first, last and
  // current; false (no run) when the image is not among them.
  bool ListFolder(const std::string& Image);
  // The position of an image (its lower-cased path) in the list, -1 when
  // it is not there.
  int32_t PositionOf(const std::string& Image) const;
  const std::string& ImageAt(int32_t Position) const;

  // A question before an existing plain file other than the run's own is
  // replaced; without one the file is replaced. A link or anything but a
  // plain file under the name is never replaced or written through.
  std::function<bool(const std::string& File)> ConfirmReplace;

  // Writes the record as the only line of TargetFolder + FirstPart +
  // LastName + ".txt" (IndexFileName; the previous name kept), a file made
  // only where nothing stands unless the user let an existing one go.
  // False when the file cannot be made or the user kept an existing one.
  bool WriteNewIndexFile(const std::string& TargetFolder, const std::string& Record);
  // The run has a new last image: the index file takes the name of the
  // new last image with the record appended (the new lines written beside
  // the new name first; a kill at any moment leaves the old name with the
  // old lines or the new name with the new ones as ReadIndexLines reads
  // it, never the old and the new side by side).
  // When the new name is taken and that file stays, or the rename fails,
  // the record stays under the old name. False on a file error (nothing
  // changed).
  bool ExtendIndexFile(const std::string& TargetFolder, const std::string& Record);
  // Whether the line belongs to the current image: its lower-cased path,
  // or else its lower-cased name, at the line's start or after a tab.
  bool LineMatches(const std::string& Line) const;
  // Replaces the current image's lines by the record (the file rewritten
  // in one step); OnReplaced runs after each replacement. kNoLine when no
  // line matched (nothing written), kFailed when the file could not be
  // read or written (the old file kept).
  enum TSaveResult { kSaved, kNoLine, kFailed };
  TSaveResult SaveRecord(const std::string& Record, const std::function<void()>& OnReplaced);
  enum TLoadResult { kLoaded, kUnreadable, kNotFound };
  // The current image's line split into at most Count values.
  TLoadResult LoadRecord(int32_t Count, std::vector<std::string>& Values) const;

  // Moves the images of the run (each with a same-named ".pdf") and the
  // index file into the folder, then puts "2" into the state column of
  // the moved index file (StateColumn from 0, -1 none; the previous file
  // kept as ".~tx"). The number of failed moves; IndexFileName follows a
  // moved index file.
  int32_t MoveFiles(const std::string& Folder, int32_t StateColumn);
};

// Whether the name has the form first image, "-", last image, ".txt"
// with both images present beside it (each "-" tried from the left): the
// first image's path and the last image's full path.
bool ParseIndexFileName(const std::string& Name, std::string& First, std::string& Last);
// Whether the index file's first line names existing files of its folder
// as the definition expects: at least one cell, and the cell of every
// field marked "filename".
bool IndexFileFitsDefinition(const std::string& Name, const TIndexDefinition& Def);
