// The neighbours of an element in a list sorted by top (SortByTopDesc):
// the passes of the vectoriser compare each element with the elements before
// it until one starts too far below, skipping those too far to either side.
// On a wide page most elements of those rows lie to either side, so the
// walk would cost the page's width for every element. TNeighbourIndex keeps
// the list's elements in vertical strips, at a few widths (each eight times
// the one before); TNeighbourWalk visits, in the list's order, only the
// elements of the narrowest strips of which a few cover the element's reach
// (its extent widened by the tolerance, taken afresh at every step, so an
// element that grows while it is compared reaches further). The pass keeps
// its own tests: the walk skips nothing that they could take.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rasterctl/core/owning_list.h"

class TNeighbourIndex {
 public:
  // The strips of the list as it stands; the list may mark elements deleted
  // and change their extents within the ones they had, but not reorder.
  explicit TNeighbourIndex(const TAtList& List);

  static constexpr int32_t kStripWidth = 256;
  // The most strips a walk merges; a wider reach takes wider strips.
  static constexpr int32_t kMostStrips = 8;

 private:
  friend class TNeighbourWalk;
  struct TLevel {
    int32_t Width = 0;
    // The indices of the elements each strip meets, ascending.
    std::vector<std::vector<int32_t>> Strips;
    int32_t StripOf(double X, int32_t Left) const;
  };

  int32_t Left_ = 0;  // x of the first strips' left edge
  std::vector<TLevel> Levels_;
};

class TNeighbourWalk {
 public:
  // The walk from the element towards the start of the list.
  TNeighbourWalk(const TNeighbourIndex& Index, int32_t Element);

  // The next element before the last one visited that may lie within Reach
  // of E in x, or -1 when there is none.
  int32_t Next(const TRectObject& E, double Reach);
  // Starts the walk again just before the element.
  void Restart();

 private:
  // The cursor of a strip at the last element before Position_.
  int32_t CursorBelow(int32_t Strip) const;
  // Walks the strips Low..High of the level from Position_ on.
  void Walk(int32_t Level, int32_t Low, int32_t High);

  const TNeighbourIndex& Index_;
  const int32_t Element_;
  int32_t Position_;  // the last element visited
  int32_t Level_ = 0;
  int32_t Low_ = 0, High_ = -1;  // the strips walked
  // Per walked strip (from Low_), the position in its list of the next
  // element to visit, -1 when it has none left.
  std::array<int32_t, TNeighbourIndex::kMostStrips> Cursors_{};
};
