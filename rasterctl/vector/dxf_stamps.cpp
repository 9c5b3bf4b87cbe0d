// Stamps: a prepared DXF drawing (a room stamp, a title block) placed into
// the drawing at a table row's position, its placeholder texts filled from
// the row.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "rasterctl/core/configuration.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/dxf_reader.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A file of the library folder named by outside text: a relative name that
// stays inside the folder; empty otherwise.
std::string LibraryFile(const std::string& folder, const std::string& name) {
  if (name.empty()) return {};
  const std::filesystem::path relative(name);
  if (relative.is_absolute()) return {};
  // Compares whole path components, so "a/../b.dxf" is refused while "a..b.dxf" passes.
  for (const auto& part : relative)
    if (part == "..") return {};
  return (std::filesystem::path(folder) / relative).string();
}

// Takes the empty result of LibraryFile as "no file"; the error_code overload makes a failed
// lookup return false instead of throwing.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

int32_t CellInt(const TStringGrid& grid, int32_t column, int32_t row) {
  int32_t v = 0;
  return ParseInt32(grid.Cell(column, row), v) ? v : 0;
}

}  // namespace

void TVecList::InsertDxfBlocks(const TStringGrid& grid, int32_t row, const std::string& raster_file,
                               const TGeoRef& georef, TVecList& target) {
  const std::string& folder = GetLibraryFolder(Engine);
  int32_t anchor = -1;
  // Searches backwards, so the last matching vector wins. Its text only has to name an existing
  // file; the drawing inserted comes from the row's cell 1.
  for (int32_t i = Count() - 1; i >= 0 && anchor < 0; --i) {
    const TVec& v = *GetVec(i);
    if (v.Layer == kLayerStamps && Lower(v.Text).find(".dxf") != std::string::npos &&
        IsFile(LibraryFile(folder, v.Text)))
      anchor = i;
  }
  if (anchor < 0) return;
  const int32_t chain = GetVec(anchor)->Chain;
  GetVec(anchor)->Color = -1;
  // Stops at the first vector of another chain, so only the unbroken run before the anchor is
  // recoloured.
  for (int32_t i = anchor - 1; i >= 0 && GetVec(i)->Chain == chain; --i) GetVec(i)->Color = -1;

  const std::string stamp = LibraryFile(folder, grid.Cell(1, row));
  if (!IsFile(stamp) || ImportDxf(target, stamp) != 1) return;

  // Bounds are taken after the conversion and include the texts, so left and top are pixel values
  // of the whole stamp.
  target.WorldToPixelsAll(georef);
  target.Texts.WorldToPixel(georef);
  target.UpdateBounds();
  target.IncludeTextBounds(nullptr);
  const double left = target.XMin, top = target.YMin;
  const double scale = georef.ScaleRatio / 100;
  const double x = CellInt(grid, 9, row), y = CellInt(grid, 10, row);
  // The corner goes to the origin before scaling, so that scaling leaves it there and the last
  // move puts it exactly at x, y. With left 40, scale 0.5 and x 200, a point at 60 goes to 20, 10,
  // then 210.
  target.MoveAll(-left, -top);
  target.ScaleAll(scale);
  target.MoveAll(x, y);
  for (int32_t i = 0; i < target.Count(); ++i) {
    TVec& v = *target.GetVec(i);
    if (v.Chain == 0) v.Layer = kLayerStamps;
    v.Color = 7;
  }
  // Texts need the same three steps in the same order, or they would drift from the vectors.
  TTextList& texts = target.Texts;
  texts.MoveAll(-left, -top);
  texts.Scale(scale);
  texts.MoveAll(x, y);
  for (int32_t i = 0; i < texts.Count(); ++i) {
    TText& t = *texts.GetText(i);
    t.Layer = kLayerStamps;
    t.Color = 7;
  }
  texts.SortByY();

  // Placeholders.
  for (int32_t i = 0; i < texts.Count(); ++i) {
    TText& t = *texts.GetText(i);
    const std::string key = Lower(t.Text);
    if (key == "<filename>")
      t.Text = std::filesystem::path(raster_file).filename().string();
    else if (key == "<mst>")
      t.Text = FormatGeneral(georef.ScaleX) + ":" + FormatGeneral(georef.ScaleY);
  }
  std::vector<std::string> keys;
  for (int32_t i = 0; i < texts.Count(); ++i)
    if (!texts.GetText(i)->Text.empty() && texts.GetText(i)->Text[0] == '<')
      keys.push_back(texts.GetText(i)->Text);
  const std::string values = grid.Cell(5, row);
  if (values.empty()) return;
  // With values "<A>12<B>x", key "<A>" is found at 0, begin is 3, end is 5 and the value is "12".
  // Matching is case-sensitive here, and a key not found leaves its text unchanged.
  for (const std::string& key : keys) {
    const size_t at = values.find(key);
    if (at == std::string::npos) continue;
    const size_t begin = at + key.size();
    const size_t end = values.find('<', begin);
    const std::string value =
        values.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // Each key entry fills one text, so a placeholder used twice is listed twice and both get the
    // same value.
    for (int32_t i = texts.Count() - 1; i >= 0; --i) {
      TText& t = *texts.GetText(i);
      if (t.Text == key) {
        t.Text = value.substr(0, 255);
        break;
      }
    }
  }
}
