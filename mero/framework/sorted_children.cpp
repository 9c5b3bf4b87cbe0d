// Child lists kept sorted by one field of their entries: insertion and the
// archive forms. The list classes themselves live in property_sort.*.
#include "mero/framework/property_sort.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

#include <memory>

// Links this entry to its parent, list and document, then inserts and sorts it. The list is
// created when the caller has none, and the caller's pointer is updated.
BOOL CTreeEntry::InsertChildSorted(CPropertySort*& arrayRef, CTreeEntry* parent, BOOL announce) {
  SetParent(parent);
  if (!arrayRef) arrayRef = new CPropertySort;
  SetOwnerArray(arrayRef);
  AttachToDocument(parent ? parent->GetDocument() : nullptr);
  arrayRef->InsertAt(0, this);
  // The views must learn the final place, so the sort comes first.
  arrayRef->Sort();
  if (announce) AnnounceInsert(FALSE);
  return OnInserted();
}

BOOL CTreeEntry::WriteSortedChildren(CArchive& ar, CPropertySort*& arrayRef, BOOL include,
                                     BOOL asPlainArray) {
  if (!include) return TRUE;
  if (!arrayRef) arrayRef = new CPropertySort;
  if (!asPlainArray) {
    ar.WriteObject(arrayRef);
    return TRUE;
  }
  // The plain form stores the same entries as an ordinary object array, without the sort class.
  ar.WriteObject(&arrayRef->GetPlainView());
  return TRUE;
}

BOOL CTreeEntry::ReadSortedChildren(CArchive& ar, CPropertySort*& arrayRef, BOOL include) {
  if (!include) return TRUE;
  QString fieldName;
  int flags = 0;
  if (arrayRef) {
    // The field name and flags outlive the old list here, since they are put on its replacement
    // below.
    fieldName = arrayRef->GetFieldName();
    flags = arrayRef->GetFlags();
    CPropertySort* old = arrayRef;
    arrayRef = nullptr;
    old->DeleteAll();
    delete old;
  }
  std::unique_ptr<CObArray> read(CObArray::ReadOwned(ar, RUNTIME_CLASS(CTreeEntry)));
  // With no array in the archive the caller is left with a null list, the old entries are already
  // gone, and the result is still TRUE.
  if (!read) return TRUE;
  std::unique_ptr<CPropertySort> sorted;
  if (read->IsKindOf(RUNTIME_CLASS(CPropertySort))) {
    sorted.reset(static_cast<CPropertySort*>(read.release()));
  } else {
    sorted = std::make_unique<CPropertySort>();
    for (CObject* element : *read) sorted->Add(element);
    // Empties the source array, so the entries are held by the sorted list alone.
    read->RemoveAll();
  }
  sorted->SetFieldName(fieldName);
  sorted->SetFlags(flags);
  // Running backwards keeps the indexes still to be visited valid after a removal.
  for (qsizetype i = sorted->GetSize() - 1; i >= 0; --i)
    if (!sorted->GetAt(i)) sorted->RemoveAt(i);
  for (CObject* object : *sorted) {
    auto* child = static_cast<CTreeEntry*>(object);
    child->SetOwnerArray(sorted.get());
    child->SetParent(this);
    child->SetDocument(GetDocument());
  }
  arrayRef = sorted.release();
  return TRUE;
}
