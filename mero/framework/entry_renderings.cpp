// The renderings of the generic entry (RTF and plain text) and its transfer
// forms: the clipboard, drag and drop and paste.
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

namespace {

// The decimal form of the renderings: "," whatever the options say.
QString CommaDecimal(double value) {
  return FormatDecimal(value, 2, QStringLiteral(","));
}

}  // namespace

// --- Renderings and clipboard ----------------------------------------------

bool CPatternEntry::IsFieldShown(int field) const {
  const CFieldDef& def = m_pInfo->GetFields()[size_t(field)];
  if (!(def.flags & kFieldRendered)) return false;
  // A negative renderedWhen means no condition. Otherwise it is the index of another field, whose
  // value as a Bool decides whether this one is shown.
  return def.renderedWhen < 0 || GetBoolField(def.renderedWhen);
}

QString CPatternEntry::GetRtfText() {
  // The brace opened here is closed by the last append of the method, so a return in between would
  // hand out broken RTF.
  QString rtf = QStringLiteral(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0"
      " Times New Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408");
  // RTF counts font sizes in half points: the title is set in 14 point (28), the rest in 10 point
  // (20).
  rtf += QStringLiteral("\\b\\f0\\fs28 ") + RtfEscape(m_pInfo->GetDisplayName()) +
         QStringLiteral("\\b0\\fs20\\par ");
  CRtfTextRequest ancestors;
  SendRequestUp(&ancestors);
  rtf += ancestors.GetText();
  const auto& fields = m_pInfo->GetFields();
  QString group;  // the heading whose fields are being written
  for (size_t i = 0; i < fields.size(); ++i) {
    const CFieldDef& def = fields[i];
    if (!IsFieldShown(int(i))) continue;
    // Skipped fields never get this far, so a group without a shown field has no heading. The
    // comparison is with the last shown field: groups A, A, B, A give the headings A, B, A. Fields
    // of one group must therefore stand together in the class table.
    if (def.rtfGroup != group) {
      if (!group.isEmpty()) rtf += QStringLiteral("\\pard\\li0 ");
      group = def.rtfGroup;
      // \pard resets the tab stops along with the indent, so \tx3408 is set again for the values
      // of the group.
      if (!group.isEmpty())
        rtf += RtfEscape(group) + QStringLiteral("\\par \\pard\\li568\\tx3408 ");
    }
    const QString label = RtfEscape(def.label.isEmpty() ? def.name : def.label);
    // The braces confine the bold type to the label; the tab brings the value to the column of the
    // tab stop.
    const QString head = QStringLiteral("{\\b ") + label + QStringLiteral("}:\\tab ");
    switch (def.kind) {
      case FieldKind::Bool:
        rtf += head +
               (GetBoolField(int(i)) ? QStringLiteral("ja \\par ") : QStringLiteral("nein\\par "));
        break;
      case FieldKind::Double:
        rtf += head + CommaDecimal(GetDoubleField(int(i))) + QStringLiteral("\\par ");
        break;
      case FieldKind::Text:
        rtf += head + RtfEscape(GetTextField(int(i))) + QStringLiteral("\\par ");
        break;
      default:
        rtf += head + RtfEscape(NumberText(int(i))) + QStringLiteral("\\par ");
        break;
    }
  }
  // Ends the indent of the last group, so that the list headings start at the margin again.
  if (!group.isEmpty()) rtf += QStringLiteral("\\pard\\li0 ");
  for (size_t j = 0; j < GetListCount(); ++j) {
    const CObArray* list = ListAt(j);
    // A list pointer stays null until a list is made, so null and empty are both passed over
    // without a heading.
    if (!m_pInfo->IsListRendered(int(j)) || !list || list->IsEmpty()) continue;
    rtf += RtfEscape(m_pInfo->GetLists()[j]) + QStringLiteral("\\par \\pard\\li568\\tx3408 ");
    // Children appear by display name alone; their own fields are not rendered here.
    for (CObject* object : *list)
      if (object)
        rtf += RtfEscape(static_cast<CTreeEntry*>(object)->GetDisplayName()) +
               QStringLiteral("\\par ");
    rtf += QStringLiteral("\\pard\\li0 ");
  }
  rtf += QStringLiteral("\\par}");
  return rtf;
}

// Unlike the RTF form this has no title, group headings or child lists: the text from the
// ancestors, then one line for each shown field. The field loop applies the same IsFieldShown
// test, so both forms show the same fields.
QString CPatternEntry::GetPlainText() {
  CPlainTextRequest ancestors;
  SendRequestUp(&ancestors);
  QString text = ancestors.GetText();
  const auto& fields = m_pInfo->GetFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const CFieldDef& def = fields[i];
    if (!IsFieldShown(int(i))) continue;
    const QString label = def.label.isEmpty() ? def.name : def.label;
    switch (def.kind) {
      case FieldKind::Text:
        text += label + QStringLiteral(":\t") + GetTextField(int(i));
        break;
      case FieldKind::Bool:
        text += label + (GetBoolField(int(i)) ? QStringLiteral(": ja") : QStringLiteral(": nein"));
        break;
      case FieldKind::Double:
        text += label + QStringLiteral(": ") + CommaDecimal(GetDoubleField(int(i)));
        break;
      case FieldKind::Date:
        text += label + QStringLiteral(":\t") + NumberText(int(i));
        break;
      default:
        text += label + QStringLiteral(": ") + NumberText(int(i));
        break;
    }
    text += QStringLiteral("\r\n");
  }
  return text;
}

std::unique_ptr<CEntryMimeData> CPatternEntry::CreateDataSource() {
  auto data = std::make_unique<CEntryMimeData>();
  try {
    // The entry's own format is what FromDataObject reads back. If storing fails, no data source
    // is made at all, and Copy then leaves the clipboard as it was.
    data->SetData(m_pInfo->GetMimeType(), StoredBytes(QString()));
  } catch (const CException&) {
    return nullptr;
  }
  const QString rtf = GetRtfText();
  // Latin-1 has no form for characters above U+00FF, so these must already be RTF escapes when the
  // text gets here.
  if (!rtf.isEmpty()) data->SetData(kRtfMimeType, rtf.toLatin1());
  const QString plain = GetPlainText();
  if (!plain.isEmpty()) data->SetData(kPlainTextMimeType, plain.toUtf8());
  return data;
}

void CPatternEntry::Copy() {
  if (std::unique_ptr<CEntryMimeData> data = CreateDataSource())
    GetEntryClipboard().SetData(std::move(data));
}

// Makes a new entry from the stored bytes in the data; the caller owns it. The answer is null for
// an unknown type word, a missing format or bytes that cannot be read, so callers also use it as a
// trial read.
CTreeEntry* CPatternEntry::FromDataObject(const CEntryMimeData& data, const QString& typeWord) {
  const CEntryClassInfo* info = FindEntryClass(typeWord);
  if (!info || !data.HasFormat(info->GetMimeType())) return nullptr;
  CTreeEntry* entry = CreateEntryByType(typeWord);
  if (!entry) return nullptr;
  try {
    CArchive ar = CArchive::ForLoading(data.GetData(info->GetMimeType()));
    entry->Serialize(ar);
  } catch (const CException&) {
    delete entry;  // never keep a half-read entry
    return nullptr;
  }
  return entry;
}

bool CPatternEntry::DataHasRegisteredFormat(const CEntryMimeData& data,
                                            const CChildTypeDef& type) const {
  const CEntryClassInfo* info = FindEntryClass(type.typeWord);
  return info && data.HasFormat(info->GetMimeType());
}

BOOL CPatternEntry::InsertFromData(const CEntryMimeData& data, const CChildTypeDef& childType,
                                   int index) {
  // A negative list marks a child type that this entry does not hold itself; CanDrop and Drop
  // offer such data to the parent.
  if (childType.list < 0) return FALSE;
  CTreeEntry* child = FromDataObject(data, childType.typeWord);
  if (!child) return FALSE;
  CTreeDocument* document = GetDocument();
  // A reference to the entry's own list pointer, so that an array made below is at once the
  // entry's list.
  CObArray*& list = ListRef(childType.list);
  // The two flags record how far the insertion got, so that the handler at the end undoes just the
  // steps that took place.
  bool inList = false;
  bool announced = false;
  try {
    // An id already present in the document would occur twice, so the note that carries it is
    // dropped. EnsureDataNote is called further down, once the child is in the list.
    if (child->GetDataNote() && document && document->FindEntryById(child->GetDataNote()->GetId()))
      child->DeleteDataNote();
    if (!list) list = new CObArray;
    child->SetOwnerArray(list);
    child->SetParent(this);
    // A copy is renumbered, and the pairs collected on the way are then used by the second request
    // over the same subtree. A move skips both requests and is just attached to the document.
    if (!g_bMoveInProgress) {
      CRenumberRequest renumber;
      renumber.SetDocument(document);
      child->HandleRequest(&renumber);
      CRemapIdsRequest remap;
      // The second request gets the address of the pairs, so they may be cleared only after it has
      // run, and the first request must outlive it.
      remap.SetIdPairs(&renumber.GetIdPairs());
      child->HandleRequest(&remap);
      renumber.GetIdPairs().clear();
    } else {
      child->AttachToDocument(document);
    }
    // Clamps the position: -1 becomes 0, and 7 in a list of 3 becomes 3, which appends.
    qsizetype at = index < 0 ? 0 : index;
    if (at > list->GetSize()) at = list->GetSize();
    list->InsertAt(at, child);
    inList = true;
    // Can be asked only now that the child is in the list. Without a preceding sibling the views
    // get the hint for a first child.
    CTreeEntry* sibling = GetPrecedingVisibleChild(child);
    if (!g_bMoveInProgress) {
      CPastedRequest pasted;
      child->HandleRequest(&pasted);
    }
    child->EnsureDataNote();
    if (CTreeDocument* root = GetRootDocument()) {
      // Set before the views are told: if one of them throws halfway, others may already show the
      // child and need the removal hint.
      announced = true;
      if (sibling) {
        CHintInsertAfter hint(this, sibling, child);
        root->UpdateAllViews(nullptr, kHintInsertAfter, &hint);
      } else {
        CHintInsertFirst hint(this, child);
        root->UpdateAllViews(nullptr, kHintInsertFirst, &hint);
      }
    }
    child->OnInserted();
    child->NotifyRootDocument();
    child->OnNewEntry();
    CEntryAddedRequest added;
    child->HandleRequest(&added);
    child->OnAddedToParent();
    child->SetFlags(kFlagChanged);
    child->CommitChange();
  } catch (...) {
    // The insertion failed: nothing of the new subtree stays in the tree.
    if (inList) {
      // The position is asked for anew, since the calls after the insertion may have changed the
      // list; it is negative if the child is no longer in it.
      const qsizetype at = child->GetIndexInOwner();
      if (at >= 0) list->RemoveAt(at);
      if (announced) {
        if (CTreeDocument* root = GetRootDocument()) {
          // The hint carries the child's pointer, so it goes out after the removal from the list
          // but before the delete.
          CHintEntryRemoved hint(child);
          root->UpdateAllViews(nullptr, kHintEntryRemoved, &hint);
        }
      }
    }
    delete child;
    return FALSE;
  }
  return TRUE;
}

// Tells whether the data could be taken in, without changing the tree: the entry read on trial is
// deleted again. The first type whose format is present decides, even if a later one would match
// too.
BOOL CPatternEntry::CreateFromDataObject(const CEntryMimeData& data, DWORD keyState) {
  if (CTreeEntry::CreateFromDataObject(data, keyState)) return TRUE;
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    if (!DataHasRegisteredFormat(data, type) || !IsEditable()) continue;
    CTreeEntry* trial = FromDataObject(data, type.typeWord);
    if (!trial) return FALSE;
    delete trial;
    return TRUE;
  }
  return FALSE;
}

// Below the base class's answer, TRUE means that the entry has been inserted, not just that it
// would fit. Calling Drop afterwards with the same data would insert it a second time.
BOOL CPatternEntry::CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) {
  if (CTreeEntry::CanDrop(data, effect, document)) return TRUE;
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    if (!DataHasRegisteredFormat(data, type)) continue;
    if (type.list >= 0) {
      // InsertFromData takes the document from GetDocument, so the entry is attached before the
      // drop.
      AttachToDocument(document);
      CTreeEntry* trial = FromDataObject(data, type.typeWord);
      if (!trial) return FALSE;
      delete trial;
      try {
        return Drop(data, 0);
      } catch (const CException&) {
        return FALSE;
      }
    }
    // This type has no list here, so the parent is asked to take the data right behind this entry:
    // from position 2 it goes to 3.
    CTreeEntry* parent = GetParent();
    const qsizetype at = GetIndexInOwner();
    if (parent && at >= 0 && parent->CreateFromDataObject(data, 0)) {
      parent->AttachToDocument(document);
      // The answer is whether the entry really went in.
      return parent->Drop(data, static_cast<int>(at + 1));
    }
  }
  return FALSE;
}

BOOL CPatternEntry::Drop(const CEntryMimeData& data, int index) {
  if (CTreeEntry::Drop(data, index)) return TRUE;
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    if (!DataHasRegisteredFormat(data, type)) continue;
    // On an editable entry the first matching type with a list settles the result, even when the
    // insertion fails. An entry that is not editable goes on to try its parent.
    if (type.list >= 0 && IsEditable()) return InsertFromData(data, type, index);
    CTreeEntry* parent = GetParent();
    // The parent is given at + 1, which is at least 1, so a parent running this same method does
    // not pass the data further up.
    if (index <= 0 && parent) {
      const qsizetype at = GetIndexInOwner();
      if (at < 0) continue;
      parent->AttachToDocument(GetDocument());
      if (parent->Drop(data, static_cast<int>(at + 1))) return TRUE;
    }
  }
  return FALSE;
}

void CPatternEntry::Paste() {
  // The shared pointer keeps the data alive during the drop, even if the clipboard is given new
  // contents meanwhile.
  const std::shared_ptr<const CEntryMimeData> data = GetEntryClipboard().GetData();
  if (!data) return;
  CTreeEntry* parent = GetParent();
  // An entry of the same class is first offered to the parent as the next sibling. Only if that
  // fails is it tried as a child, at the front of a list.
  if (data->HasFormat(m_pInfo->GetMimeType()) && parent) {
    const qsizetype at = GetIndexInOwner();
    if (at >= 0) {
      parent->AttachToDocument(GetDocument());
      if (parent->Drop(*data, static_cast<int>(at + 1))) return;
    }
  }
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    if (!DataHasRegisteredFormat(*data, type)) continue;
    // Stops at the first success, so that one paste does not insert the data twice.
    if (Drop(*data, 0)) return;
  }
}
