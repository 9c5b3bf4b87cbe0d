/*
 * Implements the shared behaviour of a tree entry: identity, change reports, copies, removal and
 * request routing. An entry's number lives in its note word, and AttachToDocument enters that
 * number in the document's id map, so code that replaces or drops a note takes the key out first.
 * Field edits go through a bracket: a snapshot is taken through a memory archive, the change runs,
 * and stored bytes decide whether views and root document hear of it. Insertion links parent,
 * owner array and document before the views are told, and removal tells them while the entry
 * object still exists. A move by drop builds on these steps, lending the numbers of the dragged
 * subtree to the copy until the outcome is known.
 */
#include "mero/framework/tree_entry.h"

#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "platform/mfc/archive.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>

CTreeEntry* g_pShownEntry = nullptr;
CTreeEntry* g_pDraggedEntry = nullptr;
BOOL g_bMoveInProgress = FALSE;

IMPLEMENT_SERIAL(CTreeEntry, CObject, 1)

namespace {

// The back reference lists of the entries that have one, by entry.
struct CBackRefLists {
  // Guards the map only, not the contents of a list that GetBackRefList has handed out.
  std::mutex lock;
  // Keyed by address, so an entry has to leave the map when it is destroyed; otherwise a later
  // entry at the same address would inherit its list.
  std::unordered_map<const CTreeEntry*, std::unique_ptr<CEntryBackRefList>> lists;
  // How many there are, read without the lock when an entry goes.
  std::atomic<size_t> count{0};
};

CBackRefLists& BackRefLists() {
  // Allocated and not deleted, so entries destroyed during static destruction at program exit
  // still find a live map and mutex.
  static CBackRefLists* lists = new CBackRefLists;  // used until the very end
  return *lists;
}

}  // namespace

CTreeEntry::CTreeEntry() = default;

// The returned reference outlives the lock: the list sits on the heap behind a unique_ptr, so
// inserting other entries may rehash the map without moving it.
CEntryBackRefList& CTreeEntry::GetBackRefList() {
  CBackRefLists& all = BackRefLists();
  const std::lock_guard<std::mutex> guard(all.lock);
  std::unique_ptr<CEntryBackRefList>& list = all.lists[this];
  if (!list) {
    list = std::make_unique<CEntryBackRefList>();
    all.count.fetch_add(1, std::memory_order_relaxed);
  }
  return *list;
}

// The derived part is already gone here, so virtual calls resolve to CTreeEntry's own versions.
// The local dropBackRefs is destroyed after the body has run, which is what puts the back
// references last.
CTreeEntry::~CTreeEntry() {
  // The entry's back references go last, as a member of its own would:
  // its holders hear of it (out of the lock, since they may change other
  // entries' lists).
  struct DropBackRefs {
    const CTreeEntry* entry;
    ~DropBackRefs() {
      CBackRefLists& all = BackRefLists();
      // Spares the lock while no entry at all has a list. An entry whose list exists is itself
      // counted, so a zero means there is nothing to drop for it.
      if (all.count.load(std::memory_order_relaxed) == 0) return;
      // Declared outside the locked block: the list moves in here under the lock and is destroyed
      // only after the guard has been released. Destroying it under the lock would deadlock if a
      // holder called GetBackRefList.
      std::unique_ptr<CEntryBackRefList> list;
      {
        const std::lock_guard<std::mutex> guard(all.lock);
        const auto it = all.lists.find(entry);
        if (it == all.lists.end()) return;
        list = std::move(it->second);
        all.lists.erase(it);
        all.count.fetch_sub(1, std::memory_order_relaxed);
      }
    }
  } dropBackRefs{this};
  // Goes before the note is deleted, because the entry's key in the id map is the number in that
  // note.
  if (m_note && m_pDocument) m_pDocument->UnregisterEntry(this);
  // A folded word is no pointer and owns no heap object, so only the unfolded form is deleted.
  if (!CFoldedNote::IsFolded(m_note)) delete reinterpret_cast<CDataNote*>(m_note);
  m_note = 0;
  if (g_pShownEntry == this) g_pShownEntry = nullptr;
  if (g_pDraggedEntry == this) g_pDraggedEntry = nullptr;
}

CDataNote* CTreeEntry::GetDataNote() const {
  // A const call that may still write: the first request replaces the folded word by a real note,
  // and later calls return that same pointer. The type name comes from the virtual GetTypeName at
  // this moment, not from the time the number was given.
  if (CFoldedNote::IsFolded(m_note))
    m_note = reinterpret_cast<std::uintptr_t>(CFoldedNote::Unfold(m_note, GetTypeName()));
  return reinterpret_cast<CDataNote*>(m_note);
}

int CTreeEntry::GetNoteId() const {
  // Reads the number straight from the folded word, so asking for an id does not allocate a note.
  if (CFoldedNote::IsFolded(m_note)) return CFoldedNote::IdOf(m_note);
  return m_note ? reinterpret_cast<CDataNote*>(m_note)->GetId() : 0;
}

void CTreeEntry::SetDataNote(CDataNote* note) {
  const auto word = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(note));
  // Setting the note already held must stop here; going on would delete it and then store the
  // dangling pointer.
  if (word == m_note) return;
  // The key of the old note must not stay in the id map pointing here.
  if (m_note && m_pDocument) m_pDocument->UnregisterEntry(this);
  if (!CFoldedNote::IsFolded(m_note)) delete reinterpret_cast<CDataNote*>(m_note);
  m_note = word;
}

void CTreeEntry::DeleteDataNote() {
  SetDataNote(nullptr);
}

CTreeDocument* CTreeEntry::GetRootDocument() const {
  return m_pDocument ? m_pDocument->GetRootDocument() : nullptr;
}

void CTreeEntry::AttachToDocument(CTreeDocument* document) {
  // Has to run before SetDocument, while m_pDocument still names the old document whose map holds
  // the key. Attaching again to the same document skips this.
  if (m_pDocument && m_pDocument != document && m_note) m_pDocument->UnregisterEntry(this);
  SetDocument(document);
  if (!document) return;
  // Relies on m_pDocument set just above, since a new number is drawn from that document.
  EnsureDataNote();
  if (!HasDataNote()) return;
  // The answer is the entry that holds the key. If number 7 already belongs to another entry and
  // the next free one is 12, this entry's note is changed to 12 and registered under it.
  if (document->RegisterEntryIfFree(this) != this) {
    // An id clash: the entry met first keeps the number.
    GetDataNote()->SetId(document->NextNoteId());
    document->RegisterEntry(this);
  }
}

void CTreeEntry::EnsureDataNote() {
  if (!m_pDocument) return;
  if (!m_note) {
    const int id = m_pDocument->NextNoteId();
    // Made now, with the entry's type name: kept folded until asked for.
    if (const std::uint64_t folded = CFoldedNote::MakeNow(id)) {
      // Stored directly instead of through SetDataNote: m_note is 0 here, so there is no old note
      // to delete or key to remove.
      m_note = folded;
      return;
    }
    // Reached when the folded form answers 0, meaning the number could not be folded; a full note
    // then carries the same id.
    auto* note = new CDataNote;
    note->SetTypeText(GetTypeName());
    note->SetId(id);
    SetDataNote(note);
  } else {
    // An existing note keeps its number; the document is only told of it for its highest id.
    m_pDocument->RaiseMaxNoteId(GetNoteId());
  }
}

// Parents get their notes before their children. An entry without a document gets none, but the
// walk still goes down through its arrays.
void CTreeEntry::EnsureNotesDeep() {
  EnsureDataNote();
  for (int i = 0; i < GetChildArrayCount(); ++i) {
    CObArray* array = GetChildArray(i);
    if (!array) continue;
    for (CObject* child : *array)
      if (child) static_cast<CTreeEntry*>(child)->EnsureNotesDeep();
  }
}

void CTreeEntry::SetNoteIdIfUnset(int id) {
  // Only -1 counts as unset. An entry without a note reports 0 and is left alone.
  if (HasDataNote() && GetNoteId() == -1) GetDataNote()->SetId(id);
}

// --- Requests ----------------------------------------------------------

BOOL CTreeEntry::HandleRequestUp(CTreeUpRequest* request) {
  if (auto* field = RequestAs<CFieldValueRequest>(request)) {
    const QString value = GetFieldValue(field->GetFieldName());
    // An empty value means the field is unknown here, and the search goes on at the parent. A
    // field that exists but is empty says so with "leerwert", which is answered as an empty string
    // and stops the search.
    if (!value.isEmpty()) {
      field->SetValue(value == QLatin1String("leerwert") ? QString() : value);
      field->SetAnswered(TRUE);
      return TRUE;
    }
  } else if (auto* expand = RequestAs<CExpandPlaceholdersRequest>(request)) {
    QString text = expand->GetText();
    // Does not end the request: the partly expanded text travels on, so each ancestor in turn can
    // replace placeholders that the entries below it left standing.
    ExpandPlaceholders(text);
    expand->SetText(text);
  }
  if (m_pParent) return m_pParent->HandleRequestUp(request);
  // Only the topmost entry gets this far. It turns the path request into a named one going down,
  // along the path or, with an empty path, to itself.
  if (auto* path = RequestAs<CPathRequest>(request)) {
    CNamedRequest named;
    named.SetName(path->GetName());
    named.SetValue(path->GetValue());
    if (!path->GetPath().isEmpty())
      SendAlongPath(path->GetPath(), &named);
    else
      HandleRequest(&named);
  }
  // TRUE also comes back when no entry knew the field, so a caller has to check the answered flag
  // or the value, not this result.
  return TRUE;
}

BOOL CTreeEntry::SendRequestUp(CTreeUpRequest* request) {
  return m_pParent ? m_pParent->HandleRequestUp(request) : TRUE;
}

BOOL CTreeEntry::SendAlongPathFromRoot(const QString& path, CTreeRequest* request) {
  if (!m_pDocument) return FALSE;
  // The document's own result is dropped: FALSE from this method means only that there is no
  // document.
  m_pDocument->SendAlongPath(path, request);
  return TRUE;
}

BOOL CTreeEntry::SendToRoot(CTreeRequest* request) {
  if (!m_pDocument) return FALSE;
  m_pDocument->SendToRoot(request);
  return TRUE;
}

BOOL CTreeEntry::HandleRequest(CTreeRequest* request) {
  if (RequestAs<CProjectOpenedRequest>(request)) {
    OnEdited(0);
  } else if (RequestAs<CBeforeEditRequest>(request)) {
    BeforeEdit();
  } else if (RequestAs<CMoveStartRequest>(request)) {
    OnMoveStart();
  } else if (auto* renumber = RequestAs<CRenumberRequest>(request)) {
    // The old number must be read before the note goes. Attaching then draws a fresh one; going
    // from 5 to 31 records the pair {5, 31}, while an entry that had no note (0) records nothing.
    const int oldId = GetNoteId();
    DeleteDataNote();
    AttachToDocument(renumber->GetDocument());
    EnsureDataNote();
    const int newId = GetNoteId();
    if (oldId != 0 && oldId != newId) renumber->GetIdPairs().push_back({oldId, newId});
  } else if (RequestAs<CDropNoteRequest>(request)) {
    DeleteDataNote();
  } else if (auto* find = RequestAs<CFindEntryRequest>(request)) {
    if (find->GetTarget() == this) find->SetFound(1);
  } else if (RequestAs<CPastedRequest>(request)) {
    OnPasted();
  }
  return TRUE;
}

BOOL CTreeEntry::PreHandleRequest(CTreeRequest* request) {
  if (auto* hook = RequestAs<CDocumentHookRequest>(request)) {
    // TRUE lets the request continue to the entry's own answers and its children.
    if (m_pDocument) m_pDocument->OnDocumentHookRequest(hook->GetValue(), this);
    return TRUE;
  }
  if (auto* line = RequestAs<CTreeExportRequest>(request)) {
    if (HasDataNote()) {
      const QChar q = QLatin1Char('"');
      line->SetText(line->GetText() + QStringLiteral("\n  {ID: ") + q +
                    QString::number(GetNoteId()) + q + QStringLiteral(", Bezeichnung: ") + q +
                    GetDisplayName() + q + QStringLiteral(", icon:") + q + GetImageFileName() + q +
                    QStringLiteral(", NumberChilds:") +
                    (HasChildren() ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral("},"));
    }
    // FALSE ends the dispatch here, with or without a line written, so the children add none;
    // NumberChilds is a 1 or 0 flag, not a count.
    return FALSE;
  }
  return TRUE;
}

namespace {

// Hands the request to every entry of the array, in array order, inside an
// exception guard: a failing child ends this array's loop and nothing
// more. The index is checked on every step because an answer may remove
// entries from the array.
template <class Visit>
void VisitGuarded(CObArray* array, Visit visit) {
  // A list that was never created counts as empty.
  if (!array) return;
  try {
    for (qsizetype i = 0; i < array->GetSize(); ++i) {
      CObject* child = array->GetAt(i);
      if (child) visit(static_cast<CTreeEntry*>(child));
    }
  } catch (...) {
    // Swallowed on purpose: the walk must not stop the caller.
  }
}

}  // namespace

// Each step takes one list name off the front. "A\B" sends "B" to every child in list A, and each
// of those hands the request to the children in its own list B. An empty rest reaches the entry
// itself, so "A\" acts like "A".
BOOL CTreeEntry::SendAlongPath(const QString& path, CTreeRequest* request) {
  if (path.isEmpty()) return HandleRequest(request);
  const qsizetype slash = path.indexOf(QLatin1Char('\\'));
  if (slash >= 0) {
    CObArray* list = GetChildList(path.left(slash));
    if (!list) return FALSE;
    const QString rest = path.mid(slash + 1);
    VisitGuarded(list, [&](CTreeEntry* child) { child->SendAlongPath(rest, request); });
    // Says only that the first list exists; what the children answer, even a missing list further
    // down, is not passed back.
    return TRUE;
  }
  CObArray* list = GetChildList(path);
  if (!list) return FALSE;
  VisitGuarded(list, [&](CTreeEntry* child) { child->HandleRequest(request); });
  return TRUE;
}

BOOL CTreeEntry::RunRequestWithProgress(CProgressRequest* request) {
  if (!request) return FALSE;
  // Goes through the virtual HandleRequest, so the entry class's own dispatch, children included,
  // runs on each call.
  return RunProgressRequest(*request, [this](CTreeRequest& r) { return HandleRequest(&r); });
}

BOOL CTreeEntry::RouteRequest(CTreeRequest* request) {
  for (int i = 0; i < GetChildArrayCount(); ++i)
    VisitGuarded(GetChildArray(i), [&](CTreeEntry* child) { child->HandleRequest(request); });
  return TRUE;
}

BOOL CTreeEntry::DispatchRequest(CTreeRequest* request) {
  if (!PreHandleRequest(request)) return TRUE;
  BOOL bContinue = FALSE;
  const BOOL result = AnswerRequest(request, bContinue);
  if (!bContinue) return result;
  for (int i = 0; i < GetChildArrayCount(); ++i)
    VisitGuarded(GetChildArray(i), [&](CTreeEntry* child) { child->HandleRequest(request); });
  // The class name in front matters: a plain call would reach the entry class's override, which
  // calls DispatchRequest again without end. Since this comes after the children, a renumbering,
  // for example, gives children their new numbers before the parent.
  return CTreeEntry::HandleRequest(request);
}

BOOL CTreeEntry::DispatchRequestUp(CTreeUpRequest* request) {
  BOOL bContinue = FALSE;
  const BOOL result = AnswerRequestUp(request, bContinue);
  if (!bContinue) return result;
  // Qualified for the same reason as in DispatchRequest.
  return CTreeEntry::HandleRequestUp(request);
}

BOOL CTreeEntry::OnCommand(UINT /*id*/, LPARAM /*extra*/, CTreeDocument* /*document*/) {
  return FALSE;
}

BOOL CTreeEntry::OnUpdateCommandUI(UINT /*id*/, ui::CCmdUI* /*state*/) {
  return FALSE;
}

// --- Changes -----------------------------------------------------------

void CTreeEntry::ApplyChange(int value) {
  // Taken before the document hook, which may already alter the entry, and freed on return, so
  // OnChanged must not keep the pointer. Unlike ChangeFields, this path neither compares nor
  // commits.
  std::unique_ptr<CTreeEntry> snapshot(Snapshot());
  if (m_pDocument) m_pDocument->OnApplyChange(this, value);
  OnChanged(snapshot.get());
  if (m_pDocument) {
    CHintEntryChanged hint(this);
    m_pDocument->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
    m_pDocument->SetModifiedFlag(TRUE);
  }
}

int CTreeEntry::ForwardToDocument(int value) {
  return m_pDocument ? m_pDocument->OnEntryForwarded(this, value) : 0;
}

BOOL CTreeEntry::OnChanged(CTreeEntry* /*snapshot*/) {
  if (m_pDocument) m_pDocument->OnEntryChanged();
  return TRUE;
}

void CTreeEntry::OnRemoving() {
  if (m_pDocument) m_pDocument->OnEntryChanged();
  CEntryChangedUpRequest changed;
  // Starts at this entry itself and climbs by m_pParent, so the entry must still be linked to its
  // parent when this runs.
  HandleRequestUp(&changed);
}

int CTreeEntry::CommitChange() {
  CTreeDocument* root = GetRootDocument();
  if (!root) return TRUE;
  EnsureDataNote();
  const BOOL result = root->SetModified(this);
  // The changed flag is cleared whatever SetModified answered; that answer goes back to the
  // caller.
  SetFlags(0);
  CEntryChangedUpRequest changed;
  HandleRequestUp(&changed);
  return result;
}

BOOL CTreeEntry::NotifyRootDocument() {
  if (CTreeDocument* root = GetRootDocument()) root->OnEntryNotified(this);
  return TRUE;
}

void CTreeEntry::ChangeFields(const std::function<void()>& change) {
  std::unique_ptr<CTreeEntry> snapshot(Snapshot());
  NotifyRootDocument();
  change();
  EndChange(snapshot.get());
}

void CTreeEntry::EndChange(CTreeEntry* snapshot) {
  // A missing snapshot counts as a change, so a failed copy leads to one report too many rather
  // than a lost edit.
  if (snapshot && IsEqualTo(*snapshot)) {
    AskRootDocument();
    return;
  }
  OnChanged(snapshot);
  if (m_pDocument) {
    CHintEntryChanged hint(this);
    m_pDocument->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
    m_pDocument->SetModifiedFlag(TRUE);
  }
  CommitChange();
}

BOOL CTreeEntry::AskRootDocument() {
  CTreeDocument* root = GetRootDocument();
  return root ? root->AskEntry(this) : TRUE;
}

void CTreeEntry::DeleteSelf() {
  if (!m_pOwnerArray) return;
  const qsizetype index = GetIndexInOwner();
  if (index < 0) return;
  OnRemoving();
  m_pOwnerArray->RemoveAt(index);
  if (m_pDocument) {
    // Here the views hear of the removal after the entry has left its array but before it is
    // deleted; RemoveAndDelete sends the same hint while the entry still stands in it.
    CHintEntryRemoved hint(this);
    m_pDocument->UpdateAllViews(nullptr, kHintEntryRemoved, &hint);
  }
  delete this;
}

BOOL CTreeEntry::RemoveAndDelete() {
  if (!m_pOwnerArray) return FALSE;
  if (GetIndexInOwner() < 0) return FALSE;
  if (m_pDocument) m_pDocument->OnEntryDeleting(this);
  OnRemoving();
  if (m_pDocument) {
    CHintEntryRemoved hint(this);
    m_pDocument->UpdateAllViews(nullptr, kHintEntryRemoved, &hint);
    m_pDocument->SetModifiedFlag(TRUE);
    if (CTreeDocument* root = GetRootDocument()) root->SetModifiedFlag(TRUE);
  }
  // The hooks above may have moved the entry; find it again.
  const qsizetype index = GetIndexInOwner();
  // When a hook has already taken the entry out, nothing is removed, but the entry is deleted all
  // the same.
  if (index >= 0) m_pOwnerArray->RemoveAt(index);
  if (g_pShownEntry == this) g_pShownEntry = nullptr;
  BeforeDelete();
  // Callers must not touch the entry after a TRUE answer.
  delete this;
  return TRUE;
}

// --- Copies ------------------------------------------------------------

QByteArray CTreeEntry::StoredBytes(const QString& fileName) const {
  CArchive ar = CArchive::ForStoring(fileName);
  // Serialize is not const because it also loads; with a storing archive it is used here only to
  // write.
  const_cast<CTreeEntry*>(this)->Serialize(ar);
  ar.Close();
  return ar.TakeData();
}

namespace {

// Writing the entry as an object records its runtime class, so loading builds the derived class
// and not a bare CTreeEntry. The caller owns the result and must expect null.
CTreeEntry* CopyThroughArchive(const CTreeEntry& entry, const QString& fileName) {
  CArchive store = CArchive::ForStoring(fileName);
  store.WriteObject(&entry);
  store.Close();
  CArchive load = CArchive::ForLoading(store.TakeData(), fileName);
  return load.ReadOwnedObjectOf<CTreeEntry>();
}

}  // namespace

CTreeEntry* CTreeEntry::Snapshot() const {
  // The name "." is what makes IncludeChildren answer FALSE, so the copy stays without children.
  CTreeEntry* copy = CopyThroughArchive(*this, QStringLiteral("."));
  if (copy) copy->SetFlags(GetFlags());
  return copy;
}

CTreeEntry* CTreeEntry::Clone() const {
  // With an empty name IncludeChildren answers TRUE, and the whole subtree is copied.
  CTreeEntry* copy = CopyThroughArchive(*this, QString());
  if (copy) copy->SetFlags(GetFlags());
  return copy;
}

BOOL CTreeEntry::IsEqual(const CTreeEntry* other) const {
  return other ? IsEqualTo(*other) : FALSE;
}

BOOL CTreeEntry::IsEqualTo(const CTreeEntry& other) const {
  // Different classes can store identical bytes, so the class is compared first.
  if (GetRuntimeClass() != other.GetRuntimeClass()) return FALSE;
  return StoredBytes(QStringLiteral(".")) == other.StoredBytes(QStringLiteral(".")) ? TRUE : FALSE;
}

// The topmost entry clears the path, then each level appends on the way back down: a root numbered
// 1 holding entry 5 in a list named "X" gives "1", "X", "5". The result speaks only for this
// entry's own note.
BOOL CTreeEntry::BuildPath(CStringArray& path) {
  if (m_pParent)
    m_pParent->BuildPath(path);
  else
    path.RemoveAll();
  if (m_pOwnerArray && m_pParent) path.Add(m_pParent->GetChildListName(m_pOwnerArray));
  EnsureDataNote();
  if (!HasDataNote()) return FALSE;
  path.Add(QString::number(GetNoteId()));
  return TRUE;
}

std::unique_ptr<CEntryMimeData> CTreeEntry::CreateDataSource() {
  return nullptr;
}

// --- Children ------------------------------------------------------------

BOOL CTreeEntry::InsertChildAt(CObArray*& arrayRef, CTreeEntry* parent, BOOL announce,
                               qsizetype index) {
  // Parent, owner array and document are set before the entry enters the array, so it already has
  // its number when the views hear of it.
  SetParent(parent);
  if (!arrayRef) arrayRef = new CObArray;
  SetOwnerArray(arrayRef);
  AttachToDocument(parent ? parent->GetDocument() : nullptr);
  // Out-of-range positions are clamped: with three children, -2 becomes 0 and 9 becomes 3.
  if (index < 0) index = 0;
  if (index > arrayRef->GetSize()) index = arrayRef->GetSize();
  arrayRef->InsertAt(index, this);
  // Comes after InsertAt so that the search for the preceding visible sibling finds the entry in
  // its list.
  if (announce) AnnounceInsert(FALSE);
  return OnInserted();
}

BOOL CTreeEntry::AddChild(CObArray*& arrayRef, CTreeEntry* parent, BOOL announce) {
  return InsertChildAt(arrayRef, parent, announce, arrayRef ? arrayRef->GetSize() : 0);
}

void CTreeEntry::AnnounceInsert(BOOL select) {
  CTreeDocument* root = GetRootDocument();
  if (!root) return;
  CTreeEntry* sibling = m_pParent ? m_pParent->GetPrecedingVisibleChild(this) : nullptr;
  if (sibling) {
    CHintInsertAfter hint(m_pParent, sibling, this);
    hint.SetSelect(select);
    root->UpdateAllViews(nullptr, kHintInsertAfter, &hint);
  } else {
    CHintInsertFirst hint(m_pParent, this);
    hint.SetSelect(select);
    root->UpdateAllViews(nullptr, kHintInsertFirst, &hint);
  }
}

void CTreeEntry::RemoveFromArray(CObArray*& arrayRef, BOOL announce) {
  if (!arrayRef) return;
  for (qsizetype i = 0; i < arrayRef->GetSize(); ++i) {
    if (arrayRef->GetAt(i) != this) continue;
    // Only the array slot goes. Parent, owner array, document and id key stay as they were, which
    // is why the root document can still be found below, and the caller is left to delete or
    // reinsert the entry.
    arrayRef->RemoveAt(i);
    CTreeDocument* root = GetRootDocument();
    if (announce && root) {
      CHintEntryRemoved hint(this);
      root->UpdateAllViews(nullptr, kHintEntryRemoved, &hint);
    }
    return;
  }
}

void CTreeEntry::ShowEntry(BOOL activateForm) {
  CTreeDocument* root = GetRootDocument();
  if (!root) return;
  CHintShowEntry hint(this);
  hint.SetActivateForm(activateForm);
  root->UpdateAllViews(nullptr, kHintShowEntry, &hint);
}

void CTreeEntry::NotifyChanged(CView* view) {
  if (!m_pDocument && view) {
    // Stores only the pointer; unlike AttachToDocument it gives no note and registers nothing.
    if (auto* document = dynamic_cast<CTreeDocument*>(view->GetDocument())) SetDocument(document);
  }
  if (m_pDocument) {
    CHintEntryChanged hint(this);
    m_pDocument->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
  }
}

BOOL CTreeEntry::IncludeChildren(const CArchive& ar) {
  const QString& name = ar.GetFileName();
  // Only the exact name "." leaves children out: an empty name or ".x" includes them.
  return name.size() != 1 || name.front() != u'.';
}

BOOL CTreeEntry::WriteChildren(CArchive& ar, CObArray*& arrayRef, BOOL include) {
  if (!include) return TRUE;
  // An absent list is stored as an empty array, since ReadChildren with the flag set expects one
  // array object in the stream.
  if (!arrayRef) arrayRef = new CObArray;
  ar.WriteObject(arrayRef);
  return TRUE;
}

BOOL CTreeEntry::ReadChildren(CArchive& ar, CObArray*& arrayRef, BOOL include,
                              const CRuntimeClass* elementClass) {
  // The flag must match the one used when writing; otherwise the archive would be read at the
  // wrong position from here on.
  if (!include) return TRUE;
  // Whatever the list held before gives way to what the archive holds.
  if (arrayRef) {
    // The reference is cleared before the old entries are deleted, so code run by their
    // destructors does not meet a half-deleted list through it.
    CObArray* old = arrayRef;
    arrayRef = nullptr;
    old->DeleteAll();
    delete old;
  }
  CObArray* array =
      CObArray::ReadOwned(ar, elementClass ? elementClass : RUNTIME_CLASS(CTreeEntry));
  if (!array) return TRUE;
  // Runs backwards so that a removal does not shift the slots still to be checked.
  for (qsizetype i = array->GetSize() - 1; i >= 0; --i)
    if (!array->GetAt(i)) array->RemoveAt(i);
  for (CObject* object : *array) {
    auto* child = static_cast<CTreeEntry*>(object);
    // Links only. The children are neither numbered nor entered in the id map here; that waits for
    // AttachToDocument.
    child->SetOwnerArray(array);
    child->SetParent(this);
    child->SetDocument(GetDocument());
  }
  arrayRef = array;
  return TRUE;
}

qsizetype CTreeEntry::GetIndexInOwner() const {
  // -1 also covers an entry whose owner pointer is set but which has already left that array.
  if (!m_pOwnerArray) return -1;
  for (qsizetype i = 0; i < m_pOwnerArray->GetSize(); ++i)
    if (m_pOwnerArray->GetAt(i) == this) return i;
  return -1;
}

bool CTreeEntry::IsSelfOrAncestorOf(const CTreeEntry* other) const {
  for (const CTreeEntry* e = other; e; e = e->GetParent())
    if (e == this) return true;
  return false;
}

QString CTreeEntry::LookupFieldUp(const QString& name) {
  CFieldValueRequest request(name);
  // The search begins with this entry's own fields and only then climbs to the parents.
  HandleRequestUp(&request);
  return request.GetValue();
}

void CTreeEntry::UnregisterSubtree() {
  // The note keeps its number; only the map entry goes, so RegisterSubtree can put it back.
  if (m_pDocument && m_note) m_pDocument->UnregisterEntry(this);
  for (int i = 0; i < GetChildArrayCount(); ++i) {
    CObArray* array = GetChildArray(i);
    if (!array) continue;
    for (CObject* child : *array)
      if (child) static_cast<CTreeEntry*>(child)->UnregisterSubtree();
  }
}

void CTreeEntry::RegisterSubtree() {
  if (m_pDocument && m_note) {
    // Unlike AttachToDocument, a clash draws no new number: a key taken meanwhile stays with its
    // holder.
    m_pDocument->RegisterEntryIfFree(this);
  }
  for (int i = 0; i < GetChildArrayCount(); ++i) {
    CObArray* array = GetChildArray(i);
    if (!array) continue;
    for (CObject* child : *array)
      if (child) static_cast<CTreeEntry*>(child)->RegisterSubtree();
  }
}

BOOL MoveEntryByDrop(CTreeEntry* dragged, CTreeEntry* target, const CEntryMimeData& data,
                     CTreeDocument* document) {
  // Dropping a group onto itself or an entry inside it would delete the target along with the
  // source, so this is refused before any state changes.
  if (!dragged || !target || dragged->IsSelfOrAncestorOf(target)) return FALSE;
  if (!dragged->GetOwnerArray() || dragged->GetIndexInOwner() < 0) return FALSE;
  if (CTreeDocument* root = dragged->GetRootDocument())
    root->UpdateAllViews(nullptr, kHintBeforeMove, nullptr);

  // Kept and restored because the drag loop may already have set both globals.
  CTreeEntry* const previousDragged = g_pDraggedEntry;
  const BOOL previousMove = g_bMoveInProgress;
  g_pDraggedEntry = dragged;
  g_bMoveInProgress = TRUE;
  // The copy takes over the numbers of the moved subtree; the source gives
  // its keys up only for as long as the copy is being built.
  dragged->UnregisterSubtree();
  BOOL inserted = FALSE;
  try {
    inserted = target->CanDrop(data, DROPEFFECT_MOVE, document);
  } catch (...) {
    // An exception counts as a refusal, so the globals and keys below are restored on this path
    // too.
    inserted = FALSE;
  }
  g_bMoveInProgress = previousMove;
  // Restored before the source is deleted: if this names the dragged entry again, its destructor
  // sets the global to null.
  g_pDraggedEntry = previousDragged;
  if (!inserted) {
    // The notes were left untouched, so the source gets its old keys back wherever they are still
    // free.
    dragged->RegisterSubtree();
    return FALSE;
  }
  // Runs only once the copy stands in the target; until then the source is still complete in its
  // list.
  dragged->RemoveAndDelete();
  return TRUE;
}

void InsertNewChildFirst(CTreeEntry* parent, CTreeEntry* child, CObArray*& list) {
  CTreeDocument* document = parent->GetDocument();
  // Attached ahead of the insertion, so OnNewEntry can already use the document and the number.
  // InsertChildAt attaches a second time, which keeps the existing note.
  child->AttachToDocument(document);
  child->OnNewEntry();
  child->InsertChildAt(list, parent, TRUE, 0);
  child->OnAddedToParent();
  // Must follow the insertion, whose announcement lets the views create the item that is to be
  // selected.
  child->ShowEntry(TRUE);
  child->SetFlags(CTreeEntry::kFlagChanged);
  if (document) document->SetModifiedFlag(TRUE);
}
