// Owning lists of the raster control's model classes: TAtList owns the
// objects it holds (removing, clearing or destroying frees them), can keep a
// temporary swap file for bulk data of its items, and carries a bounding
// box. TRectObject is the base item with an inclusive integer bounding box
// and a deleted mark (vector elements, connected components, table undo
// entries derive from it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Base of everything a TAtList may own.
class TOwnedObject {
 public:
  TOwnedObject() = default;
  virtual ~TOwnedObject() = default;
  TOwnedObject(const TOwnedObject&) = delete;
  TOwnedObject& operator=(const TOwnedObject&) = delete;
};

// Checked access with an index outside the list.
class EListError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};
// The swap file cannot be made or opened.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRectObject : public TOwnedObject {
 public:
  int32_t XMin = 0;
  int32_t XMax = 0;
  int32_t YMin = 0;
  int32_t YMax = 0;
  uint8_t Deleted = 0;

  int64_t Width() const { return int64_t{XMax} - XMin + 1; }
  int64_t Height() const { return int64_t{YMax} - YMin + 1; }
  // Truncating toward zero, as integer division does.
  int32_t CenterX() const { return static_cast<int32_t>((int64_t{XMin} + XMax) / 2); }
  int32_t CenterY() const { return static_cast<int32_t>((int64_t{YMin} + YMax) / 2); }
  int64_t Area() const { return Width() * Height(); }
  bool SeparatedInX(const TRectObject& Other, double Tolerance) const;
  bool StartsBelow(const TRectObject& Other, double Tolerance) const;
};

class TAtList {
 public:
  TAtList() = default;
  explicit TAtList(int32_t Capacity);  // CreateCapacity
  virtual ~TAtList();
  TAtList(const TAtList&) = delete;
  TAtList& operator=(const TAtList&) = delete;

  // The entries; a null entry is a freed item (FreeItem) until PackList.
  std::vector<TOwnedObject*> Items;

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  int32_t Capacity() const { return static_cast<int32_t>(Items.capacity()); }
  // Appends Item (owned from now on); returns its index.
  int32_t Add(TOwnedObject* Item);
  void Insert(int32_t Index, TOwnedObject* Item);
  // Checked access; EListError for an invalid index.
  virtual TOwnedObject* GetItem(int32_t Index) const;
  // Index limited to 0 .. Count - 1 (0 for an empty list).
  int32_t ClampIndex(int32_t Index) const;
  // Frees the item and removes its entry.
  void DeleteItem(int32_t Index);
  // Frees the item and leaves null in its entry.
  void FreeItem(int32_t Index);
  // Frees the last N items, then packs the list.
  void FreeLast(int32_t N);
  void FreeAll();
  // A new temporary file ("zev..." in the private temporary folder) as
  // SwapStream for reading and writing; EStreamError when that fails.
  void OpenSwapFile();
  // Closes SwapStream and, with OwnsSwapFile, deletes the file.
  void CloseSwapFile();
  // Swaps two entries; nothing unless both indexes are valid.
  void Exchange(int32_t I, int32_t J);
  void Reverse();
  // Frees every TRectObject with Deleted set, then packs the list.
  void PurgeDeleted();
  void SortByLeft();        // XMin ascending
  void SortByTopDesc();     // YMin descending
  void SortByHeight();      // YMax - YMin + 1 ascending
  void SortByExtentDesc();  // larger of XMax - XMin and YMax - YMin, descending

  std::FILE* SwapStream = nullptr;
  std::string SwapFileName;
  uint8_t SwapError = 0;  // set by a derived list when its swap file fails
  uint8_t OwnsSwapFile = 1;
  int32_t XMin = 2147483647;
  int32_t XMax = -2147483647;
  int32_t YMin = 2147483647;
  int32_t YMax = -2147483647;
};

// Removes the null entries and trims the capacity to the count.
void PackList(TAtList& List);
// Sorts the items by XMin, descending (items that are no TRectObject count
// as XMin 0).
void SortByLeftDesc(TAtList& List);
