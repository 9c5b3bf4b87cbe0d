/*
 * Collects hatch lines as vector records in one temporary file per run and hands them over to a
 * vector list. The state sits in the engine, so the calls of a run have to name the same engine:
 * begin, write, take, end. An open Fd means that the file and its header exist, and Failed marks
 * the whole run's lines as lost until the state is forgotten.
 */
#include "rasterctl/recognition/hatch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/win/shell_folders.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_files.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

// The kind and colour of a hatch-line record.
constexpr uint8_t kHatchKind = 10;
constexpr int16_t kHatchColour = 1;

void ForgetHatchFile(THatchFileState& s) {
  if (s.Fd >= 0) ::close(s.Fd);
  if (!s.FileName.empty()) ::unlink(s.FileName.c_str());
  s.Fd = -1;
  s.FileName.clear();
  s.Failed = false;
  s.Lines = 0;
}

// The run's file, created on first use: in the private temporary folder,
// truncated, with its header.
bool OpenHatchFile(THatchFileState& s) {
  if (s.Fd >= 0) return true;
  // A failed creation is not tried again for each line, only after ForgetHatchFile has cleared the
  // flag.
  if (s.Failed) return false;
  const std::string folder = GetPrivateTempFolder();
  if (folder.empty()) {
    s.Failed = true;
    return false;
  }
  s.FileName =
      folder + (folder.back() == '/' ? "" : "/") + "QK" + std::to_string(s.Counter) + ".STM";
  // Counter rises only when a file is taken, so a run after an abandoned one reuses its name and
  // needs O_TRUNC. O_NOFOLLOW refuses a symbolic link in its place.
  s.Fd = ::open(s.FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  static const uint8_t header[4] = {'K', 'M', 'D', 0};
  if (s.Fd < 0 || !WriteAll(s.Fd, header, sizeof header)) {
    s.Failed = true;
    if (s.Fd >= 0) ::close(s.Fd);
    s.Fd = -1;
    if (!s.FileName.empty()) ::unlink(s.FileName.c_str());
    s.FileName.clear();
    return false;
  }
  return true;
}

}  // namespace

THatchFileState& HatchFileState(TRasterEngine& Engine) {
  return Engine.State<THatchFileState>();
}

void BeginHatchRun(TRasterEngine& Engine) {
  ForgetHatchFile(HatchFileState(Engine));
}

bool WriteHatchLine(TRasterEngine& Engine, double X1, double Y, double X2) {
  return WriteHatchSegment(Engine, X1, Y, X2, Y);
}

bool WriteHatchSegment(TRasterEngine& Engine, double X1, double Y1, double X2, double Y2) {
  THatchFileState& s = HatchFileState(Engine);
  if (!OpenHatchFile(s)) return false;
  std::unique_ptr<TVec> line = TVec::CreateLine(1, X1, Y1, X2, Y2, 1);
  uint8_t record[kVecRecordSize];
  line->WriteRecord(record);
  // These bytes replace the kind and the colour, low byte first, in the record of a plain line.
  record[80] = kHatchKind;
  record[84] = static_cast<uint8_t>(kHatchColour & 0xFF);
  record[85] = static_cast<uint8_t>((kHatchColour >> 8) & 0xFF);
  if (!WriteAll(s.Fd, record, sizeof record)) {
    // Fd stays open, so later lines are still attempted, but Failed keeps TakeHatchLines from
    // loading them.
    s.Failed = true;
    return false;
  }
  ++s.Lines;
  return true;
}

bool WriteHatchLines(TRasterEngine& Engine, const TTop& Character, int32_t Density,
                     int32_t TurnedPageHeight) {
  const int32_t d = Density <= 0 ? 2 : Density;
  const int32_t* r = Character.RunData();
  bool ok = true;
  for (int32_t i = 0; r && i < Character.RunCount(); ++i, r += 3) {
    if (r[2] % d != 0) continue;
    int32_t x1 = r[0], x2 = r[1];
    if (x1 == x2) ++x2;
    const int32_t y = r[2];
    if (TurnedPageHeight > 0) {
      const int32_t h = TurnedPageHeight;
      // The call stands before ok, so one failure does not stop the remaining lines. At height
      // 100, the run 10 to 20 in row 6 goes from (6, 89) to (6, 79).
      ok = WriteHatchSegment(Engine, y, h - 1 - x1, y, h - 1 - x2) && ok;
    } else {
      ok = WriteHatchLine(Engine, x1, y, x2) && ok;
    }
  }
  return ok;
}

bool HatchLinesWritten(TRasterEngine& Engine) {
  const THatchFileState& s = HatchFileState(Engine);
  return s.Fd >= 0 && !s.Failed;
}

bool TakeHatchLines(TRasterEngine& Engine, TVecList& Target) {
  THatchFileState& s = HatchFileState(Engine);
  if (s.Fd < 0) {
    ForgetHatchFile(s);
    return false;
  }
  ::close(s.Fd);
  // With -1 here, ForgetHatchFile below removes the file without closing the descriptor a second
  // time.
  s.Fd = -1;
  const bool ok = !s.Failed && Target.LoadVectorFile(s.FileName, true, false, 1.0);
  ForgetHatchFile(s);
  ++s.Counter;
  return ok;
}

void EndHatchRun(TRasterEngine& Engine) {
  ForgetHatchFile(HatchFileState(Engine));
}
