// The stored form of the generic entry: its archive form with the versions
// of its class, the reading of its lists and the taking over of contents.
#include "mero/framework/entry_class.h"

#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/xml_element_writer.h"
#include "mero/services/date_utils.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"
#include "platform/win/codepage.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <type_traits>

// --- Stored form -------------------------------------------------------

void CPatternEntry::SerializeCustom(CArchive& ar, int /*tag*/) {
  // A table that names a custom item must come with its class's code.
  throw CArchiveException(CArchiveException::generic, ar.GetFileName());
}

// The record is a version number followed by the items that this version lists, with nothing in
// the stream to name them. The storing and loading halves must therefore handle each item kind and
// field kind with the same type and in the same order.
void CPatternEntry::Serialize(CArchive& ar) {
  const auto& fields = m_pInfo->GetFields();
  if (ar.IsStoring()) {
    // Runs before the items, so that the Note item finds the note to write.
    EnsureDataNote();
    // The version to write depends on the entry's remembered version and on its lists, so it can
    // differ between entries of one class.
    const CStoredVersion* version =
        m_pInfo->FindVersion(m_pInfo->GetVersionToWrite(m_nWriteVersion, m_pLists, GetListCount()));
    if (!version) ThrowUnknownVersion(ar);
    ar << LONG{version->version};
    const CEntryFieldStore::CReader values(m_store, Layout());
    for (const CStoreItem& item : version->items) {
      switch (item.kind) {
        case CStoreItem::Note:
          ar.WriteObject(GetDataNote());
          break;
        case CStoreItem::Field: {
          const int field = item.index;
          switch (fields[size_t(field)].kind) {
            case FieldKind::Text:
              values.Text(field).visit([&ar](auto text) {
                // The text arrives as a view of its stored encoding. A UTF-8 view is turned into a
                // QString first, other views are streamed as they are; loading reads a QString in
                // either case.
                if constexpr (std::is_same_v<decltype(text), QUtf8StringView>)
                  ar << text.toString();
                else
                  ar << text;
              });
              break;
            case FieldKind::Double:
              ar << values.Number(field);
              break;
            case FieldKind::Date:
              ar << values.Date(field);
              break;
            default:
              // Whole numbers, choices and Bools share this form. The cast cuts off a fraction:
              // 2.9 would be stored as 2.
              ar << LONG{static_cast<LONG>(values.Number(field))};
              break;
          }
          break;
        }
        case CStoreItem::List:
          WriteChildren(ar, ListRef(item.index), IncludeChildren(ar));
          break;
        case CStoreItem::ReservedInt:
          // Holds the place of a reserved item; loading reads and drops it, so the items behind it
          // stay in step.
          ar << LONG{0};
          break;
        case CStoreItem::Custom:
          SerializeCustom(ar, item.index);
          break;
      }
    }
    return;
  }

  DeleteDataNote();
  LONG stored = 0;
  ar >> stored;
  // Fields that the stored version does not list end up with their defaults, except in a memory
  // copy, where they keep their present values. As this precedes the version check, a refused
  // record from a file still leaves the entry cleared.
  if (!IsMemoryCopyArchive(ar)) ClearFields();
  // An unknown version cannot be skipped: refuse it before anything of the
  // record is taken for a field.
  const CStoredVersion* version = m_pInfo->FindVersion(stored);
  if (!version) ThrowUnknownVersion(ar);
  for (const CStoreItem& item : version->items) {
    switch (item.kind) {
      case CStoreItem::Note:
        SetDataNote(ar.ReadOwnedObjectOf<CDataNote>());
        break;
      case CStoreItem::Field: {
        const int field = item.index;
        switch (fields[size_t(field)].kind) {
          case FieldKind::Text: {
            QString text;
            ar >> text;
            SetTextField(field, text);
            break;
          }
          case FieldKind::Double: {
            double number = 0;
            ar >> number;
            SetDoubleField(field, number);
            break;
          }
          case FieldKind::Date: {
            COleDateTime date;
            ar >> date;
            SetDateField(field, date);
            break;
          }
          default: {
            LONG n = 0;
            ar >> n;
            SetDoubleField(field, n);
            break;
          }
        }
        break;
      }
      case CStoreItem::List:
        ReadList(ar, item.index);
        break;
      case CStoreItem::ReservedInt: {
        LONG ignored = 0;
        ar >> ignored;
        break;
      }
      case CStoreItem::Custom:
        SerializeCustom(ar, item.index);
        break;
    }
  }
  // Reached only after the whole record was read; an exception on the way leaves the remembered
  // version as it was.
  m_nWriteVersion = VersionAfterLoad(m_nWriteVersion, stored);
}

void CPatternEntry::ReadList(CArchive& ar, int list) {
  const QString& className = m_pInfo->GetListClass(list);
  // A list without a class name takes any tree entry. For a named class that the program lacks,
  // FromName answers null.
  const CRuntimeClass* expected =
      className.isEmpty() ? RUNTIME_CLASS(CTreeEntry) : CRuntimeClass::FromName(className);
  CObArray*& ref = ListRef(list);
  // With an unknown class the list is still read, as plain tree entries. That way an empty list
  // passes and the items behind it can be read; only a list with entries is refused below.
  ReadChildren(ar, ref, IncludeChildren(ar), expected ? expected : RUNTIME_CLASS(CTreeEntry));
  if (!expected && ref && !ref->IsEmpty()) {
    // Entries of a class the program does not have cannot be taken in.
    CObArray* doomed = ref;
    // The entry lets go of the list before it is deleted, so no dangling pointer is left behind
    // when the exception passes through.
    ref = nullptr;
    doomed->DeleteAll();
    delete doomed;
    throw CArchiveException(CArchiveException::badClass, ar.GetFileName());
  }
}

void CPatternEntry::TakeContentsOf(CPatternEntry& source) {
  // Fields and lists are addressed by index, so contents can move only between entries that share
  // one class description.
  if (&source == this || source.m_pInfo != m_pInfo) return;
  DeleteLists();
  m_store = std::move(source.m_store);
  delete[] m_pLists;
  m_pLists = source.m_pLists;
  // The lists now belong to this entry; without this, the ClearFields on the source at the end
  // would delete them.
  source.m_pLists = nullptr;
  m_nWriteVersion = source.m_nWriteVersion;
  // The note is copied, not moved, and this must come before the source is cleared, which deletes
  // the original.
  SetDataNote(source.GetDataNote() ? CDataNote::CopyOf(*source.GetDataNote()) : nullptr);
  for (size_t j = 0; j < GetListCount(); ++j) {
    CObArray* list = ListAt(j);
    if (!list) continue;
    for (CObject* object : *list) {
      auto* child = static_cast<CTreeEntry*>(object);
      if (!child) continue;
      // The children still name the source as their parent and must be turned to this entry before
      // the source goes away.
      child->SetParent(this);
      child->SetOwnerArray(list);
      child->SetDocument(GetDocument());
    }
  }
  source.ClearFields();
}

void CPatternEntry::ClearFields() {
  CTreeEntry::ClearFields();
  SetDefaults();
  DeleteLists();
  DeleteDataNote();
}

void CPatternEntry::AttachToDocument(CTreeDocument* document) {
  CTreeEntry::AttachToDocument(document);
  for (size_t j = 0; j < GetListCount(); ++j) {
    CObArray* list = ListAt(j);
    if (!list) continue;
    try {
      // The size is read again on each pass, so the loop stays within the list if attaching a
      // child changes it.
      for (qsizetype i = 0; i < list->GetSize(); ++i)
        if (CObject* child = list->GetAt(i))
          static_cast<CTreeEntry*>(child)->AttachToDocument(document);
    } catch (...) {
      // One failing child ends this list only.
    }
  }
}
