/*
 * Lets callers treat a null array pointer as an empty array, or have the array created when first
 * needed.
 */
#include "mero/services/array_helpers.h"

qsizetype SafeCount(const CObArray* array) {
  return array == nullptr ? 0 : array->GetSize();
}

qsizetype SafeCount(const CStringArray* array) {
  return array == nullptr ? 0 : array->GetSize();
}

CObArray* GetOrCreateArray(CObArray** slot) {
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) *slot = new CObArray;
  return *slot;
}
