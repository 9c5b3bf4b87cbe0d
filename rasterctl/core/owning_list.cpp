/*
 * Holds heap objects by raw pointer and deletes them when their entries are freed or the list is
 * destroyed. Freeing by index works in two steps: FreeItem leaves a null entry, so the other
 * indexes stay valid during a loop, and PackList closes the gaps afterwards. The sorts share
 * SortRects, which orders by a 64-bit key that is negated for descending order.
 */
#include "rasterctl/core/owning_list.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "rasterctl/core/temp_files.h"

// Symmetric, since either box may be the left one. The gap must exceed the tolerance: edges 10 and
// 12 are separated at 1.5 but not at 2.
bool TRectObject::SeparatedInX(const TRectObject& Other, double Tolerance) const {
  return Other.XMin > XMax + Tolerance || XMin > Other.XMax + Tolerance;
}

bool TRectObject::StartsBelow(const TRectObject& Other, double Tolerance) const {
  return Other.YMin > YMax + Tolerance;
}

TAtList::TAtList(int32_t Capacity) {
  // A negative capacity would become a huge size_t and make reserve throw.
  Items.reserve(static_cast<size_t>(std::max(Capacity, 0)));
}

TAtList::~TAtList() {
  CloseSwapFile();
  FreeAll();
}

int32_t TAtList::Add(TOwnedObject* Item) {
  Items.push_back(Item);
  return Count() - 1;
}

void TAtList::Insert(int32_t Index, TOwnedObject* Item) {
  // Index equal to Count() is valid and appends. When this throws, the list has not taken Item.
  if (Index < 0 || Index > Count()) throw EListError("Listenindex überschreitet das Maximum");
  Items.insert(Items.begin() + Index, Item);
}

TOwnedObject* TAtList::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("Listenindex überschreitet das Maximum");
  return Items[static_cast<size_t>(Index)];
}

int32_t TAtList::ClampIndex(int32_t Index) const {
  // With no entries the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  if (Items.empty()) return 0;
  return std::clamp(Index, 0, Count() - 1);
}

void TAtList::DeleteItem(int32_t Index) {
  TOwnedObject* item = GetItem(Index);
  Items.erase(Items.begin() + Index);
  delete item;
}

void TAtList::FreeItem(int32_t Index) {
  TOwnedObject* item = GetItem(Index);
  // Emptied before the delete, so a later FreeAll meets null here and does not delete the item
  // twice.
  Items[static_cast<size_t>(Index)] = nullptr;
  delete item;
}

void TAtList::FreeLast(int32_t N) {
  // FreeItem keeps the count, so the loop bound holds. N = 2 of 5 items starts at index 3, and a
  // negative N frees nothing.
  for (int32_t i = std::max(0, Count() - std::max(N, 0)); i < Count(); ++i) FreeItem(i);
  PackList(*this);
}

void TAtList::FreeAll() {
  // Entries are emptied before the items go, so an item's destructor never
  // sees a half-freed list.
  std::vector<TOwnedObject*> items;
  items.swap(Items);
  for (TOwnedObject* item : items) delete item;
}

void TAtList::OpenSwapFile() {
  CloseSwapFile();
  std::string name;
  if (!TempFileName(name)) throw EStreamError("Kann Auslagerungsdatei nicht anlegen");
  // Kept before opening, so that CloseSwapFile can still remove the file if fopen fails.
  SwapFileName = name;
  SwapStream = std::fopen(name.c_str(), "w+b");
  if (!SwapStream) throw EStreamError("Kann Datei " + name + " nicht öffnen");
}

void TAtList::CloseSwapFile() {
  if (SwapStream) std::fclose(SwapStream);
  SwapStream = nullptr;
  if (OwnsSwapFile && !SwapFileName.empty()) ::unlink(SwapFileName.c_str());
}

void TAtList::Exchange(int32_t I, int32_t J) {
  if (I < 0 || J < 0 || I >= Count() || J >= Count()) return;
  std::swap(Items[static_cast<size_t>(I)], Items[static_cast<size_t>(J)]);
}

void TAtList::Reverse() {
  std::reverse(Items.begin(), Items.end());
}

void TAtList::PurgeDeleted() {
  for (int32_t i = 0; i < Count(); ++i) {
    // The cast of a null entry gives null, so items freed earlier are skipped.
    auto* r = dynamic_cast<TRectObject*>(GetItem(i));
    if (r && r->Deleted) FreeItem(i);
  }
  PackList(*this);
}

namespace {

// The keys are taken once per item and sorted with their items: the order
// is the one a sort comparing the items' keys gives.
template <class Key>
void SortRects(std::vector<TOwnedObject*>& items, Key key) {
  std::vector<std::pair<int64_t, TOwnedObject*>> keyed(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const auto* r = dynamic_cast<const TRectObject*>(items[i]);
    keyed[i] = {r ? key(*r) : int64_t{0}, items[i]};
  }
  // std::sort is not stable, so items with equal keys may change their order.
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
}

}  // namespace

void TAtList::SortByLeft() {
  SortRects(Items, [](const TRectObject& r) { return int64_t{r.XMin}; });
}

void TAtList::SortByTopDesc() {
  // Widened before the negation, because the smallest int32_t has no positive counterpart.
  SortRects(Items, [](const TRectObject& r) { return -int64_t{r.YMin}; });
}

void TAtList::SortByHeight() {
  SortRects(Items, [](const TRectObject& r) { return r.Height(); });
}

void TAtList::SortByExtentDesc() {
  SortRects(Items, [](const TRectObject& r) {
    return -std::max(int64_t{r.XMax} - r.XMin, int64_t{r.YMax} - r.YMin);
  });
}

void PackList(TAtList& List) {
  std::vector<TOwnedObject*> kept;
  kept.reserve(List.Items.size());
  for (TOwnedObject* item : List.Items)
    if (item) kept.push_back(item);
  // A fresh vector of exactly the kept entries: the capacity follows the count.
  std::vector<TOwnedObject*>(kept.begin(), kept.end()).swap(List.Items);
}

void SortByLeftDesc(TAtList& List) {
  SortRects(List.Items, [](const TRectObject& r) { return -int64_t{r.XMin}; });
}
