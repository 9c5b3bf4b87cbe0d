/*
 * Keeps name lists, searched by bisection while sorted and linearly otherwise, and fetches the
 * vector model's shared values from the engine.
 */
#include "rasterctl/vector/vector_state.h"

#include <algorithm>

#include "rasterctl/core/engine_context.h"

void TNameList::Clear(bool sorted) {
  Items.clear();
  sorted_ = sorted;
}

int32_t TNameList::Add(const std::string& name) {
  if (!sorted_) {
    Items.push_back(name);
    return Count() - 1;
  }
  auto it = std::lower_bound(Items.begin(), Items.end(), name);
  // Inserting shifts later names, so indices returned earlier can go stale: adding B to A, C
  // returns 1 and moves C to 2.
  if (it == Items.end() || *it != name) it = Items.insert(it, name);
  return static_cast<int32_t>(it - Items.begin());
}

int32_t TNameList::IndexOf(const std::string& name) const {
  if (sorted_) {
    auto it = std::lower_bound(Items.begin(), Items.end(), name);
    return it != Items.end() && *it == name ? static_cast<int32_t>(it - Items.begin()) : -1;
  }
  // Unsorted lists may hold duplicates; the first one wins.
  auto it = std::find(Items.begin(), Items.end(), name);
  return it != Items.end() ? static_cast<int32_t>(it - Items.begin()) : -1;
}

TVectorState::TVectorState() : Layers(BuiltInLayers()) {}

TVectorState& VectorState(TRasterEngine& engine) {
  return engine.State<TVectorState>();
}
