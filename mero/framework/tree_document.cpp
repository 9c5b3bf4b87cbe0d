/*
 * Numbers tree documents, finds entries by document and id, and has views commit pending edits
 * before a document is stored, tested for changes or closed. Each id operation walks the parent
 * chain to its root and works on that document's CEntryIdMap, so the documents of one chain share
 * a single map. Beside this stand a per-thread stack of tree expansions, which keeps objects alive
 * until an expansion ends, and the process-wide busy lock.
 */
#include "mero/framework/tree_document.h"

#include "mero/framework/hint.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {
// Numbers of the tree documents of this run; the first gets 0.
int g_nDocumentCounter = 0;
}  // namespace

CTreeDocument::CTreeDocument() : m_nDocumentNumber(g_nDocumentCounter++) {}

CTreeDocument::~CTreeDocument() = default;

int CTreeDocument::GetDocumentCounter() {
  return g_nDocumentCounter;
}

void CTreeDocument::SendToRoot(CTreeRequest* /*request*/) {}
void CTreeDocument::SendAlongPath(const QString& /*path*/, CTreeRequest* /*request*/) {}
void CTreeDocument::FillTree(IEntryTree* /*tree*/) {}

BOOL CTreeDocument::SetModified(CTreeEntry* /*entry*/) {
  SetModifiedFlag(TRUE);
  return TRUE;
}

// Goes through the virtual getter and setter, so a subclass may keep the number elsewhere. From 0
// the first id is 1.
int CTreeDocument::NextNoteId() {
  SetMaxNoteId(GetMaxNoteId() + 1);
  return GetMaxNoteId();
}

// Never lowers the mark: at 5, an id of 9 makes the next new id 10, while an id of 3 changes
// nothing.
void CTreeDocument::RaiseMaxNoteId(int id) {
  if (id > GetMaxNoteId()) SetMaxNoteId(id);
}

CTreeDocument* CTreeDocument::GetRootDocument() {
  CTreeDocument* doc = this;
  // A chain that loops back would never end; stop at the first repeat.
  for (int guard = 0; doc->GetParentDocument() && guard < 1 << 20; ++guard)
    doc = doc->GetParentDocument();
  // Without a loop this is the document that has no parent; with one, it is whichever document the
  // walk stands on after 1,048,576 steps.
  return doc;
}

const CTreeDocument* CTreeDocument::GetRootDocument() const {
  return const_cast<CTreeDocument*>(this)->GetRootDocument();
}

// --- Entries by key ----------------------------------------------------------

size_t CEntryIdMap::Home(CEntryKey key) const {
  // The ids of a document run one after the other: a multiplication mixes
  // them, its top bits scaled to the table pick the slot.
  const auto mixed = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
  // The result lies in 0 to m_nSlots - 1 for any slot count, not just powers of two; with 16 slots
  // it is the top four bits.
  return static_cast<size_t>((static_cast<unsigned __int128>(mixed) * m_nSlots) >> 64);
}

// Needs at least one free slot, or the search for an absent key would never end; MakeRoomForOne
// and Reserve see to that.
size_t CEntryIdMap::SlotOf(CEntryKey key) const {
  size_t i = Home(key);
  while (m_pSlots[i].entry && m_pSlots[i].key != key)
    if (++i == m_nSlots) i = 0;
  return i;
}

CTreeEntry* CEntryIdMap::Find(CEntryKey key) const {
  // Before the first insert there is no table to probe.
  if (m_nSize == 0) return nullptr;
  return m_pSlots[SlotOf(key)].entry;
}

void CEntryIdMap::Rehash(size_t slotCount) {
  std::unique_ptr<Slot[]> old = std::move(m_pSlots);
  const size_t oldSlots = m_nSlots;
  m_pSlots = std::make_unique<Slot[]>(slotCount);
  // SlotOf reads the new table and its size, so both must be in place before the old entries move
  // over.
  m_nSlots = slotCount;
  for (size_t i = 0; i < oldSlots; ++i)
    if (old[i].entry) m_pSlots[SlotOf(old[i].key)] = old[i];
}

void CEntryIdMap::Reserve(size_t count) {
  // At most four fifths used.
  const size_t slotCount = count + count / 4 + 1;
  // The count is the total, not an addition: 1000 entries get 1251 slots, and 1000 * 5 = 5000
  // stays within 1251 * 4 = 5004. The table never shrinks.
  if (slotCount > m_nSlots && count > m_nSize) Rehash(slotCount);
}

void CEntryIdMap::MakeRoomForOne() {
  // With 16 slots the 13th entry triggers the growth to 32, as 13 * 5 = 65 exceeds 64. An empty
  // map starts at 16.
  if ((m_nSize + 1) * 5 > m_nSlots * 4) Rehash(std::max<size_t>(16, m_nSlots * 2));
}

CTreeEntry* CEntryIdMap::InsertIfFree(CEntryKey key, CTreeEntry* entry) {
  MakeRoomForOne();
  Slot& slot = m_pSlots[SlotOf(key)];
  if (slot.entry) return slot.entry;
  slot = {key, entry};
  ++m_nSize;
  return entry;
}

void CEntryIdMap::Set(CEntryKey key, CTreeEntry* entry) {
  MakeRoomForOne();
  Slot& slot = m_pSlots[SlotOf(key)];
  if (!slot.entry) ++m_nSize;
  slot = {key, entry};
}

bool CEntryIdMap::Erase(CEntryKey key, const CTreeEntry* entry) {
  if (m_nSize == 0) return false;
  size_t hole = SlotOf(key);
  if (!m_pSlots[hole].entry || m_pSlots[hole].entry != entry) return false;
  m_pSlots[hole] = {};
  --m_nSize;
  // The slots after the hole move back into it where their probe passed
  // it, so that no search stops short at the hole.
  for (size_t i = hole + 1 == m_nSlots ? 0 : hole + 1; m_pSlots[i].entry;
       i = i + 1 == m_nSlots ? 0 : i + 1) {
    const size_t home = Home(m_pSlots[i].key);
    const size_t fromHome = (i + m_nSlots - home) % m_nSlots;
    const size_t fromHole = (i + m_nSlots - hole) % m_nSlots;
    // True when the entry's home is not after the hole. With 16 slots, the hole at 15 and an entry
    // at 1: home 14 gives 3 >= 2 and it moves; home 0 gives 1 < 2 and it stays, since its search
    // never crosses the hole.
    if (fromHome >= fromHole) {
      m_pSlots[hole] = m_pSlots[i];
      m_pSlots[i] = {};
      hole = i;
    }
  }
  return true;
}

// Scans every slot, because the entry may stand under a key other than the one it would have now.
bool CEntryIdMap::Holds(const CTreeEntry* entry) const {
  for (size_t i = 0; i < m_nSlots; ++i)
    if (m_pSlots[i].entry == entry) return true;
  return false;
}

// The root is found anew on each call, so an entry must leave the map under the same root it was
// registered with.
CEntryIdMap& CTreeDocument::RootMap() {
  return GetRootDocument()->m_idMap;
}

const CEntryIdMap& CTreeDocument::RootMap() const {
  return GetRootDocument()->m_idMap;
}

BOOL CTreeDocument::LookupEntry(const CTreeDocument* document, int id, CTreeEntry*& entry) const {
  CTreeEntry* found = RootMap().Find(MakeKey(document, id));
  if (!found) return FALSE;
  entry = found;
  return TRUE;
}

void CTreeDocument::RegisterEntry(CTreeEntry* entry) {
  const CEntryKey key = EntryKey(entry);
  if (!entry || !entry->GetDocument() || !entry->HasDataNote()) return;
  RootMap().Set(key, entry);
}

CTreeEntry* CTreeDocument::RegisterEntryIfFree(CTreeEntry* entry) {
  if (!entry || !entry->GetDocument() || !entry->HasDataNote()) return nullptr;
  return RootMap().InsertIfFree(EntryKey(entry), entry);
}

void CTreeDocument::ReserveEntries(size_t more) {
  auto& map = RootMap();
  map.Reserve(map.Size() + more);
}

// The key comes from the entry's present document and note, so call this before either changes.
BOOL CTreeDocument::UnregisterEntry(CTreeEntry* entry) {
  if (!entry || !entry->GetDocument() || !entry->HasDataNote()) return FALSE;
  return RootMap().Erase(EntryKey(entry), entry) ? TRUE : FALSE;
}

CTreeEntry* CTreeDocument::FindEntryById(int id) {
  CTreeEntry* entry = nullptr;
  if (LookupEntry(this, id, entry)) return entry;
  CTreeEntry* root = GetRootEntry();
  if (root && root->HasDataNote() && root->GetNoteId() == id) return root;
  return nullptr;
}

bool CTreeDocument::IsRegisteredAnywhere(const CTreeEntry* entry) const {
  return RootMap().Holds(entry);
}

size_t CTreeDocument::GetIdMapSize() const {
  return RootMap().Size();
}

void CTreeDocument::Serialize(CArchive& ar) {
  if (ar.IsStoring()) UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
}

BOOL CTreeDocument::IsModified() {
  // Asking has a side effect: an edit that a view commits now can still set the flag read next.
  UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
  return CDocument::IsModified();
}

void CTreeDocument::DeleteContents() {
  CDocument::DeleteContents();
  SetMaxNoteId(0);
}

BOOL CTreeDocument::CanCloseFrame(CFrameWnd* frame) {
  UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
  if (!CDocument::CanCloseFrame(frame)) return FALSE;
  // Enter waits until nobody holds the lock; leaving at once means the close only waits and keeps
  // nothing.
  CBusyLock::Instance().Enter();
  CBusyLock::Instance().Leave();
  return TRUE;
}

BOOL CTreeDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  QString name = GetPathName();
  if (name.isEmpty()) name = GetTitle();
  if (name.isEmpty()) name = QStringLiteral("Unbenannt");  // string 10192
  // String 10191; 0xF103 is the help context of the save prompt.
  const QString prompt = QStringLiteral("Änderungen in %1 speichern?").arg(name);
  switch (AskYesNoCancel(prompt, 0xF103)) {
    case PromptAnswer::Yes:
      // A failed save answers FALSE like Cancel, so the caller does not go on and lose the
      // changes.
      return DoFileSave() ? TRUE : FALSE;
    case PromptAnswer::No:
      return TRUE;
    case PromptAnswer::Cancel:
      break;
  }
  return FALSE;
}

IEntryTree::~IEntryTree() = default;

IEntryTree::Item IEntryTree::InsertEntryItem(Item parent, CTreeEntry* entry) {
  const int image = entry->GetImageIndex();
  return InsertItem(entry->GetDisplayName(), image, image, parent, entry);
}

namespace {

thread_local CTreeExpansion* t_expansion = nullptr;

}  // namespace

CTreeExpansion::CTreeExpansion() : m_pOuter(t_expansion) {
  t_expansion = this;
}

CTreeExpansion::~CTreeExpansion() {
  // Reset first, so that a Keep called while the things below are destroyed goes to the outer
  // expansion and not into the vector being emptied.
  t_expansion = m_pOuter;
  while (!m_kept.empty()) m_kept.pop_back();
}

bool CTreeExpansion::Keep(std::shared_ptr<void>& thing) {
  if (!t_expansion || !thing) return false;
  // The caller's pointer is empty afterwards; on false it is left untouched.
  t_expansion->m_kept.push_back(std::move(thing));
  return true;
}

CBusyLock& CBusyLock::Instance() {
  static CBusyLock lock;
  return lock;
}

// Not recursive: a second Enter by the holder waits for a Leave that it can no longer reach.
BOOL CBusyLock::Enter() {
  ++m_nWaiting;
  while (m_nActive > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  --m_nWaiting;
  ++m_nActive;
  return TRUE;
}

void CBusyLock::Leave() {
  --m_nActive;
  if (m_nWaiting > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void CBusyLock::WaitIdle() {
  Enter();
  Leave();
}
