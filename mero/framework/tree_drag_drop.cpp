// The project tree as drag source and drop target of entries.
//
// A drag hands the selected entry's clipboard renderings to the drag loop.
// A drop hands the data to the entry under the cursor, which decides what
// it takes. A move inside the tree builds the new subtree at the target
// first and removes the dragged entry only after the target has taken the
// data (MoveEntryByDrop): a drop that fails leaves the tree as it was.
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_entry.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

namespace {

constexpr DWORD kEffectLink = 4;
constexpr DWORD kKeyControl = 8;  // MK_CONTROL

QMimeData* ToQMimeData(const CEntryMimeData& data) {
  auto* mime = new QMimeData;
  for (const auto& [type, bytes] : data.GetFormats()) mime->setData(type, bytes);
  return mime;
}

CEntryMimeData FromQMimeData(const QMimeData* mime) {
  CEntryMimeData data;
  if (!mime) return data;
  for (const QString& type : mime->formats()) data.SetData(type, mime->data(type));
  return data;
}

Qt::DropActions ToDropActions(DWORD effects) {
  Qt::DropActions actions;
  if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (effects & kEffectLink) actions |= Qt::LinkAction;
  return actions;
}

Qt::DropAction ToDropAction(DWORD effect) {
  switch (effect) {
    case DROPEFFECT_COPY:
      return Qt::CopyAction;
    case DROPEFFECT_MOVE:
      return Qt::MoveAction;
    case kEffectLink:
      return Qt::LinkAction;
    default:
      return Qt::IgnoreAction;
  }
}

DWORD FromDropAction(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction:
      return DROPEFFECT_COPY;
    case Qt::MoveAction:
      return DROPEFFECT_MOVE;
    case Qt::LinkAction:
      return kEffectLink;
    default:
      return DROPEFFECT_NONE;
  }
}

DWORD KeyStateOf(Qt::KeyboardModifiers modifiers) {
  return modifiers.testFlag(Qt::ControlModifier) ? kKeyControl : 0;
}

}  // namespace

void CProjectTree::OnBeginDrag() {
  if (!m_nDragEnabled) return;
  CTreeDocument* document = GetRootEntryDocument();
  if (document && !document->IsDragAllowed()) return;
  CTreeEntry* entry = GetItemEntry(currentItem());
  if (!entry) return;
  g_pDraggedEntry = entry;
  if (!entry->CanDragItem()) return;
  // The data must carry what the page shows now.
  CommitForm(nullptr);
  std::unique_ptr<CEntryMimeData> data = entry->CreateDataSource();
  if (!data) return;
  const DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | kEffectLink;
  if (m_dragRunner) {
    m_dragRunner(*data, allowed);
  } else {
    QPointer<CProjectTree> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(ToQMimeData(*data));
    // A move is completed by the drop handler; the result is not needed here.
    drag->exec(ToDropActions(allowed), Qt::MoveAction);
  }
  // Drops belong to the loop: a later drop (from another program) must not
  // take an entry of an old drag for its source, which may be gone by then.
  g_pDraggedEntry = nullptr;
}

DWORD CProjectTree::OnDragEnter(const CEntryMimeData& data, DWORD keyState, const QPoint& point) {
  (void)data;
  (void)keyState;
  (void)point;
  return DROPEFFECT_MOVE;
}

DWORD CProjectTree::OnDragOver(const CEntryMimeData& data, DWORD keyState, const QPoint& point) {
  const bool control = (keyState & kKeyControl) != 0;
  Item item = itemAt(point);
  if (!item) {
    SetDropHighlight(nullptr);
    return control ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  CTreeEntry* entry = GetItemEntry(item);
  if (!entry) {
    SetDropHighlight(nullptr);
    return DROPEFFECT_NONE;
  }
  BOOL accepts = FALSE;
  try {
    accepts = entry->CreateFromDataObject(data, keyState);
  } catch (const std::exception&) {
    accepts = FALSE;
  }
  if (!accepts) {
    SetDropHighlight(nullptr);
    return DROPEFFECT_NONE;
  }
  SetDropHighlight(item);
  return control ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CProjectTree::OnDragLeave() {
  SetDropHighlight(nullptr);
}

void CProjectTree::SetDropHighlight(Item item) {
  if (m_pDropHighlight == item) return;
  if (m_pDropHighlight && IsLiveItem(m_pDropHighlight)) {
    m_pDropHighlight->setBackground(0, QBrush());
    m_pDropHighlight->setForeground(0, QBrush());
  }
  m_pDropHighlight = item;
  if (item) {
    item->setBackground(0, palette().highlight());
    item->setForeground(0, palette().highlightedText());
  }
}

BOOL CProjectTree::OnDrop(const CEntryMimeData& data, DWORD effect, const QPoint& point) {
  SetDropHighlight(nullptr);
  Item item = itemAt(point);
  if (!item) return FALSE;
  CTreeEntry* target = GetItemEntry(item);
  if (!target) return FALSE;
  CTreeDocument* document = GetTreeDocument();
  auto dropAsCopy = [&] {
    try {
      return target->CanDrop(data, effect, document);
    } catch (const std::exception&) {
      return FALSE;
    }
  };
  if (effect != DROPEFFECT_MOVE) return dropAsCopy();

  CTreeEntry* dragged = g_pDraggedEntry;
  // Data from another window or program, or an entry outside any list:
  // nothing to take away, the drop only inserts.
  if (!dragged || !dragged->GetOwnerArray()) return dropAsCopy();

  CFindEntryRequest find;
  find.SetTarget(target);
  dragged->HandleRequest(&find);
  if (find.GetFound() || dragged->IsSelfOrAncestorOf(target))
    return TRUE;  // onto itself: nothing moves
  if (dragged->GetIndexInOwner() < 0) return dropAsCopy();

  CMoveStartRequest moveStart;
  dragged->HandleRequest(&moveStart);
  // The copy first, then the source: a target that cannot take the data
  // leaves the dragged entry where it was.
  const BOOL moved = MoveEntryByDrop(dragged, target, data, document);
  if (moved) g_pDraggedEntry = nullptr;
  // The hint before the move made every page stale; the page shown now
  // is a live one (a page of a removed entry has let go of it).
  m_nFormStale = 0;
  return moved;
}

void CProjectTree::dragEnterEvent(QDragEnterEvent* event) {
  const DWORD effect = OnDragEnter(FromQMimeData(event->mimeData()), KeyStateOf(event->modifiers()),
                                   event->position().toPoint());
  event->setDropAction(ToDropAction(effect));
  event->accept();
}

void CProjectTree::dragMoveEvent(QDragMoveEvent* event) {
  const DWORD effect = OnDragOver(FromQMimeData(event->mimeData()), KeyStateOf(event->modifiers()),
                                  event->position().toPoint());
  if (effect == DROPEFFECT_NONE) {
    event->ignore();
    return;
  }
  event->setDropAction(ToDropAction(effect));
  event->accept();
}

void CProjectTree::dragLeaveEvent(QDragLeaveEvent* event) {
  OnDragLeave();
  event->accept();
}

void CProjectTree::dropEvent(QDropEvent* event) {
  DWORD effect = FromDropAction(event->dropAction());
  if (effect == DROPEFFECT_NONE)
    effect = KeyStateOf(event->modifiers()) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  const BOOL dropped =
      OnDrop(FromQMimeData(event->mimeData()), effect, event->position().toPoint());
  if (dropped) {
    // The move is complete here; the source must not delete anything.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}
