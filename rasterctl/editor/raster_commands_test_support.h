// Fixtures of the tests of the edit and raster commands: TRecordingRasterOps,
// which records every engine call of a command (with the progress title
// and the area it was given) and runs it on the engine or answers a set
// status; TScriptedCommandDialogs, whose dialogs answer set values; and
// CommandFixture, an editor with both installed and a progress hook.
#pragma once

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "rasterctl/core/raster_settings.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/raster_commands.h"
#include "rasterctl/raster/file_info.h"

namespace command_test {

// One recorded engine call. The fields are shared between the calls, so their meaning depends on
// Name: Value holds the bit count for ChangeBitDepth, the direction for the quarter turns and the
// size for RemoveSpotsColor. Code starts at -1 because 0 is a real code, the one inverting uses.
struct TCall {
  std::string Name;
  int32_t Code = -1, Value = 0, Extra = 0;
  // A copy of the rectangle, so it outlives the command's own variable; none when the command
  // passed a null area.
  std::optional<TRect> Area;
  bool Polygon = false;
  std::string Caption;
  bool Progress = false;
  std::string ProgressTitle;  // the title set when the call was made with progress
  // The angle handed to a shear or turn, but for DetectSkewAngle the limit of the search, not the
  // measured result.
  double Angle = 0;
};

// Each override records its arguments first and only then answers or calls the engine, so a call
// that fails or throws is still in Calls. The base call is written with its class name; a plain
// virtual call would come straight back here and never end.
class TRecordingRasterOps : public IEditorRasterOps {
 public:
  // In call order, and growing over several commands until the test clears it.
  std::vector<TCall> Calls;
  // Calls go to the engine unless a status is set.
  std::optional<int32_t> Answer;
  // What the skew measurement answers when set.
  std::optional<double> Skew;
  // The numbered functions fail with an exception.
  bool Throw = false;

  int32_t MonoFunction(TCRaster& r, int32_t code, int32_t value, int32_t extra, const TRect* area,
                       const TRectList* outline, const TRectList* edges,
                       const TRasterProgress& progress, const std::string& caption, TFuncList* undo,
                       const TMonoResampleArguments* resample) override {
    // The reference points into Calls and holds only until the next Record, so the remaining
    // fields are filled in before the engine runs.
    TCall& c = Record("Mono", area, caption, progress);
    c.Code = code, c.Value = value, c.Extra = extra;
    // Counts as a polygon only when both lists are passed and there are at least three edges.
    c.Polygon = outline && edges && edges->Count() >= 3;
    if (resample) c.Angle = resample->Angle;
    // Comes after the recording and before Answer is looked at, so Throw wins over a set status.
    if (Throw) throw std::bad_alloc();
    return Answer ? *Answer
                  : IEditorRasterOps::MonoFunction(r, code, value, extra, area, outline, edges,
                                                   progress, caption, undo, resample);
  }
  int32_t InvertColor(TCRaster& r, TFuncList* undo) override {
    Record("InvertColor", nullptr, {}, {});
    return Answer ? *Answer : IEditorRasterOps::InvertColor(r, undo);
  }
  int32_t MirrorColor(TCRaster& r, const TRect* area, bool rows, TFuncList* undo) override {
    // One engine function serves both axes; the recorded name keeps them apart, rows true giving
    // MirrorColorHorizontal.
    Record(rows ? "MirrorColorHorizontal" : "MirrorColorVertical", area, {}, {});
    return Answer ? *Answer : IEditorRasterOps::MirrorColor(r, area, rows, undo);
  }
  int32_t RotateColor180(TCRaster& r, const TRect* area, TFuncList* undo) override {
    Record("RotateColor180", area, {}, {});
    return Answer ? *Answer : IEditorRasterOps::RotateColor180(r, area, undo);
  }
  int32_t RotateRaster90(TCRaster& r, int32_t direction, const TRasterProgress& progress,
                         TFuncList* undo) override {
    Record("RotateRaster90", nullptr, {}, progress).Value = direction;
    return Answer ? *Answer : IEditorRasterOps::RotateRaster90(r, direction, progress, undo);
  }
  int32_t RotateArea90(TCRaster& r, const TRect& area, TRect& turned, int32_t direction,
                       const TRasterProgress& progress, const std::string& caption,
                       TFuncList* undo) override {
    Record("RotateArea90", &area, caption, progress).Value = direction;
    // With a set status nothing writes to turned, so the caller goes on with whatever it put
    // there.
    return Answer ? *Answer
                  : IEditorRasterOps::RotateArea90(r, area, turned, direction, progress, caption,
                                                   undo);
  }
  int32_t RotateOrScale(TCRaster& r, int32_t mode, const TRasterProgress& progress, double sx,
                        double sy, double angle, const std::string& caption,
                        TFuncList* undo) override {
    TCall& c = Record("RotateOrScale", nullptr, caption, progress);
    // The factors sx and sy are not recorded; a test sees them only through the resulting raster
    // size.
    c.Code = mode, c.Angle = angle;
    return Answer
               ? *Answer
               : IEditorRasterOps::RotateOrScale(r, mode, progress, sx, sy, angle, caption, undo);
  }
  int32_t ChangeBitDepth(TCRaster& r, int32_t bits, bool grey, bool reduce, bool dither,
                         const TRasterProgress& progress, TFuncList* undo) override {
    TCall& c = Record("ChangeBitDepth", nullptr, {}, progress);
    // Packs the three switches into bits: grey 1, reduce 2, dither 4. A reduced and dithered
    // change without grey is recorded as 2 + 4 = 6.
    c.Value = bits, c.Extra = (grey ? 1 : 0) | (reduce ? 2 : 0) | (dither ? 4 : 0);
    return Answer ? *Answer
                  : IEditorRasterOps::ChangeBitDepth(r, bits, grey, reduce, dither, progress, undo);
  }
  int32_t RemoveSpotsColor(TCRaster& r, int32_t size, const TRasterProgress& progress,
                           const std::string& caption, TFuncList* undo) override {
    Record("RemoveSpotsColor", nullptr, caption, progress).Value = size;
    return Answer ? *Answer : IEditorRasterOps::RemoveSpotsColor(r, size, progress, caption, undo);
  }
  int32_t ContourColor(TCRaster& r, TFuncList* undo) override {
    Record("ContourColor", nullptr, {}, {});
    return Answer ? *Answer : IEditorRasterOps::ContourColor(r, undo);
  }
  void ReduceColours(TCRaster& r, bool make_black, TFuncList* undo) override {
    Record("ReduceColours", nullptr, {}, {}).Value = make_black;
    // There is no status to hand back, so a set Answer just keeps the colours as they are.
    if (!Answer) IEditorRasterOps::ReduceColours(r, make_black, undo);
  }
  int32_t ClearAreaColor(TCRaster& r, const TRect* area, TFuncList* undo) override {
    Record("ClearAreaColor", area, {}, {});
    return Answer ? *Answer : IEditorRasterOps::ClearAreaColor(r, area, undo);
  }
  int32_t ResizeCanvas(TCRaster& r, const TRect& rect, const TRasterProgress& progress,
                       const std::string& caption, TFuncList* undo) override {
    // Area holds the rectangle requested for the canvas here.
    Record("ResizeCanvas", &rect, caption, progress);
    return Answer ? *Answer : IEditorRasterOps::ResizeCanvas(r, rect, progress, caption, undo);
  }
  int32_t FindContentRect(TCRaster& r, TRect& rect, int32_t spot,
                          const TRasterProgress& progress) override {
    Record("FindContentRect", nullptr, {}, progress).Value = spot;
    // A set status leaves rect as the caller passed it.
    return Answer ? *Answer : IEditorRasterOps::FindContentRect(r, rect, spot, progress);
  }
  double DetectSkewAngle(TCRaster& r, const TRect& rect, double limit) override {
    Record("DetectSkewAngle", &rect, {}, {}).Angle = limit;
    // Answer plays no part in the two skew measurements: with only Answer set, the angle is still
    // measured from the pixels.
    return Skew ? *Skew : IEditorRasterOps::DetectSkewAngle(r, rect, limit);
  }
  double DetectSkewAngleGlobal(TCRaster& r) override {
    Record("DetectSkewAngleGlobal", nullptr, {}, {});
    return Skew ? *Skew : IEditorRasterOps::DetectSkewAngleGlobal(r);
  }

  // The calls of one name.
  std::vector<TCall> Named(const std::string& name) const {
    // Returns copies, so the result stays valid after Calls is cleared.
    std::vector<TCall> out;
    for (const TCall& c : Calls)
      if (c.Name == name) out.push_back(c);
    return out;
  }

 private:
  // Appends the call and returns the stored entry, so that an override can add its own fields, as
  // in Record(...).Value = size. An override without a progress argument passes {}, which is
  // recorded as no progress.
  TCall& Record(const char* name, const TRect* area, const std::string& caption,
                const TRasterProgress& progress) {
    TCall c;
    c.Name = name;
    if (area) c.Area = *area;
    c.Caption = caption;
    c.Progress = static_cast<bool>(progress);
    // The title lives in shared state that a later command overwrites, so it is copied at the
    // moment of the call.
    if (c.Progress) c.ProgressTitle = ProgressState().Title;
    Calls.push_back(c);
    return Calls.back();
  }
};

// Answers without opening a window. The choices are written to the output arguments even when
// Confirm is false, so a cancelled command that used them anyway would show up in the recorded
// calls.
class TScriptedCommandDialogs : public IEditorCommandDialogs {
 public:
  // Shared answer of Scale, PaperFormat, ShrinkBorders, ColourReduction and Dither; the other
  // dialogs have answers of their own.
  bool Confirm = true;
  double FactorX = 1, FactorY = 1;
  bool AdjustDpi = true;
  bool SetsMarking = false;
  TShrinkChoice Shrink;
  TColourChoice Colour;
  bool DitherOn = false;
  // FilterParameters' answer, which picks the command to run afterwards: 102 runs the dilation, 0
  // runs nothing.
  int32_t FilterStart = 0;
  int32_t FilterPage = 0;
  int32_t InfoShown = 0;
  std::string InfoFile, InfoGeoRef;
  int32_t InfoWidth = 0;
  int32_t RasterPart = 1;  // ChooseRasterPart's answer
  int32_t Terms = 0;       // AutoCalibration's answer
  int32_t ColourAsked = 0;
  std::optional<COLORREF> Colour1To8;  // ChooseColour's answer (none: no colour)

  bool Scale(bool, double& fx, double& fy, bool& dpi) override {
    fx = FactorX, fy = FactorY, dpi = AdjustDpi;
    return Confirm;
  }
  bool PaperFormat(bool, bool& marking) override {
    marking = SetsMarking;
    return Confirm;
  }
  bool ShrinkBorders(bool, TShrinkChoice& choice) override {
    choice = Shrink;
    return Confirm;
  }
  bool ColourReduction(TCRaster&, bool, TColourChoice& choice) override {
    choice = Colour;
    return Confirm;
  }
  bool Dither(bool, bool& dither) override {
    dither = DitherOn;
    return Confirm;
  }
  int32_t FilterParameters(int32_t page) override {
    FilterPage = page;
    return FilterStart;
  }
  bool ChooseColour(COLORREF& colour) override {
    ++ColourAsked;
    // Without a set colour the dialog counts as cancelled and colour stays untouched, though the
    // question has already been counted.
    if (!Colour1To8) return false;
    colour = *Colour1To8;
    return true;
  }
  int32_t ChooseRasterPart(const char*) override { return RasterPart; }
  int32_t AutoCalibration(bool) override { return Terms; }
  void RasterInfo(const TFileInfo& info, const std::string& georef) override {
    ++InfoShown;
    InfoFile = info.FName;
    InfoWidth = info.FWidth;
    InfoGeoRef = georef;
  }
};

// A derived fixture must call this SetUp before it changes any setting, because the engine's
// settings are saved here and put back in TearDown.
class CommandFixture : public editor_test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    SetEditorRasterOps(&ops);
    SetEditorCommandDialogs(&dialogs);
    saved_settings = RasterEngine().RasterSettings;
    // Counts phase 0 as a start and phase 2 as an end; other phases pass uncounted. The hook
    // captures this fixture, so TearDown has to remove it.
    SetEditorProgress([this](int32_t, int32_t, int32_t phase) {
      if (phase == 0) ++progress_starts;
      if (phase == 2) ++progress_ends;
      return false;
    });
  }
  void TearDown() override {
    // The base is torn down first, while the recorder, dialogs and hook are still installed; after
    // that no pointer to this fixture's members may stay behind.
    EditorFixture::TearDown();
    SetEditorRasterOps(nullptr);
    SetEditorCommandDialogs(nullptr);
    SetEditorProgress({});
    RasterEngine().RasterSettings = saved_settings;
  }
  // The engine's live settings, not a copy: a change takes effect for the next command and lasts
  // until TearDown.
  TRasterSettings& Settings() { return RasterEngine().RasterSettings; }

  TRecordingRasterOps ops;
  TScriptedCommandDialogs dialogs;
  TRasterSettings saved_settings;
  int32_t progress_starts = 0;
  int32_t progress_ends = 0;
};

}  // namespace command_test
