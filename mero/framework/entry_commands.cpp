// The context menu and commands of the generic entry: editing, deleting and
// new children.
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

// --- Menu and commands -------------------------------------------------------

CEntryMenu* CPatternEntry::GetContextMenu() {
  CEntryMenu& menu = m_pInfo->GetMenu();
  // The menu belongs to the class information and keeps its items between calls, so the paste
  // items of an earlier call are cleared before the loop adds those that suit the clipboard now.
  menu.RemoveRange(ID_ENTRY_PASTE_CHILD, ID_ENTRY_PASTE_CHILD + kEntryCommandSlots - 1);
  menu.RemoveRange(ID_ENTRY_RESERVED_2, ID_ENTRY_RESERVED_2 + kEntryCommandSlots - 1);
  menu.EnableItem(ID_BEARBEITEN_KOPIEREN, true);
  const std::shared_ptr<const CEntryMimeData> clip = GetEntryClipboard().GetData();
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    // The command's offset is the type's position, not its place in the loop: a type at position 2
    // answers to ID_ENTRY_NEW_CHILD + 2 even when it is listed first. OnCommand and
    // OnUpdateCommandUI count the same way.
    const UINT k = static_cast<UINT>(type.position);
    menu.EnableItem(ID_ENTRY_NEW_CHILD + k, CanCreateChild(type.position) != FALSE);
    menu.RemoveItem(ID_ENTRY_PASTE_CHILD + k);
    // Pasting as a child is offered only for a child type equal to this entry's own type, which is
    // why the entry's own MIME type is the one looked for. A null clip means an empty clipboard.
    if (type.list >= 0 && type.typeWord == m_pInfo->GetTypeWord() && clip &&
        clip->HasFormat(m_pInfo->GetMimeType()))
      menu.InsertBefore(ID_BEARBEITEN_EINFUEGEN,
                        {ID_ENTRY_PASTE_CHILD + k, QStringLiteral("untergeordnet Einfügen"), true});
  }
  return &menu;
}

bool CPatternEntry::IsEditCommand(UINT id) const {
  // Delete always; copy and paste where the class's menu offers them.
  return id == ID_BEARBEITEN_LOESCHEN ||
         ((id == ID_BEARBEITEN_KOPIEREN || id == ID_BEARBEITEN_EINFUEGEN) &&
          m_pInfo->HasMenuItem(id));
}

BOOL CPatternEntry::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  // The base class gets the id unmasked, and its result does not stop the handling below.
  CTreeEntry::OnCommand(id, extra, document);
  // Only the low 16 bits name the command: 0x10005 is handled as 5.
  id &= 0xFFFF;
  if (IsEditCommand(id)) {
    AttachToDocument(document);
    if (id == ID_BEARBEITEN_LOESCHEN)
      DeleteWithConfirm();
    else if (id == ID_BEARBEITEN_KOPIEREN)
      Copy();
    else
      Paste();
    // TRUE says that the command was recognised, not that it changed anything: a deletion the user
    // declines ends here too.
    return TRUE;
  }
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    const UINT k = static_cast<UINT>(type.position);
    if (id == ID_ENTRY_NEW_CHILD + k) {
      AttachToDocument(document);
      NewChild(type.position);
      return TRUE;
    }
    if (id == ID_ENTRY_PASTE_CHILD + k) {
      AttachToDocument(document);
      const std::shared_ptr<const CEntryMimeData> data = GetEntryClipboard().GetData();
      if (type.list >= 0) {
        // The clipboard is read anew because it may have changed since the menu was built; without
        // a fitting format nothing is inserted.
        if (data && DataHasRegisteredFormat(*data, type)) InsertFromData(*data, type, 0);
      } else {
        NewChild(type.position);
      }
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CPatternEntry::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  bool ours = IsEditCommand(id);
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    const UINT k = static_cast<UINT>(type.position);
    if (id == ID_ENTRY_NEW_CHILD + k || id == ID_ENTRY_PASTE_CHILD + k ||
        id == ID_ENTRY_RESERVED_2 + k || id == ID_ENTRY_RESERVED_3 + k)
      ours = true;
  }
  if (!ours) return FALSE;
  // A null state only asks whether the id belongs to this entry.
  if (state) state->Enable(TRUE);
  return TRUE;
}

void CPatternEntry::DeleteWithConfirm() {
  if (!CanRemove()) {
    ReportFrameworkError(QString(), QStringLiteral("Eintrag kann nicht gelöscht werden"), TRUE);
    // The exception ends the command after the message, so OnCommand does not return TRUE for a
    // refused deletion.
    throw CUserException();
  }
  // An entry outside an owner array, or one not editable, is left alone silently, before the user
  // is asked.
  if (!GetOwnerArray() || !IsEditable()) return;
  if (AskYesNo(QStringLiteral("Eintrag wirklich löschen?")) != PromptAnswer::Yes) return;
  RemoveAndDelete();
}

// Removes without a question; the prompt belongs to DeleteWithConfirm alone.
BOOL CPatternEntry::RemoveFromParent() {
  return RemoveAndDelete();
}

BOOL CPatternEntry::NewChild(int position) {
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    // A type with a negative list has no child list to insert into, so it is passed over.
    if (type.position != position || type.list < 0) continue;
    CTreeEntry* child = CreateEntryByType(type.typeWord);
    if (!child) return FALSE;
    if (!m_pInfo->GetNewChildrenFirst()) {
      child->AddChild(ListRef(type.list), this, TRUE);
      child->OnNewEntry();
      return TRUE;
    }
    // On this path the child gets its document and OnNewEntry before it enters the list at index
    // 0; the appending path above calls OnNewEntry only after AddChild.
    child->AttachToDocument(GetDocument());
    child->OnNewEntry();
    child->InsertChildAt(ListRef(type.list), this, TRUE, 0);
    child->OnAddedToParent();
    child->ShowEntry(FALSE);
    child->SetFlags(kFlagChanged);
    // The root document can be null, and then only the child carries the change mark.
    if (CTreeDocument* root = GetRootDocument()) root->SetModifiedFlag(TRUE);
    return TRUE;
  }
  return FALSE;
}

// Takes the InsertNewChildFirst path whatever GetNewChildrenFirst says; FALSE means no type with a
// list has this position, or the child could not be created.
BOOL CPatternEntry::NewChildFirst(int position) {
  for (const CChildTypeDef& type : m_pInfo->GetChildTypes()) {
    if (type.position != position || type.list < 0) continue;
    CTreeEntry* child = CreateEntryByType(type.typeWord);
    if (!child) return FALSE;
    InsertNewChildFirst(this, child, ListRef(type.list));
    return TRUE;
  }
  return FALSE;
}
