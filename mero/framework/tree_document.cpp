#include "mero/framework/tree_document.h"

#include "mero/framework/hint.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

#include <chrono>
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

int CTreeDocument::NextNoteId() {
  SetMaxNoteId(GetMaxNoteId() + 1);
  return GetMaxNoteId();
}

void CTreeDocument::RaiseMaxNoteId(int id) {
  if (id > GetMaxNoteId()) SetMaxNoteId(id);
}

CTreeDocument* CTreeDocument::GetRootDocument() {
  CTreeDocument* doc = this;
  // A chain that loops back would never end; stop at the first repeat.
  for (int guard = 0; doc->GetParentDocument() && guard < 1 << 20; ++guard)
    doc = doc->GetParentDocument();
  return doc;
}

const CTreeDocument* CTreeDocument::GetRootDocument() const {
  return const_cast<CTreeDocument*>(this)->GetRootDocument();
}

std::unordered_map<CEntryKey, CTreeEntry*>& CTreeDocument::RootMap() {
  return GetRootDocument()->m_idMap;
}

const std::unordered_map<CEntryKey, CTreeEntry*>& CTreeDocument::RootMap() const {
  return GetRootDocument()->m_idMap;
}

BOOL CTreeDocument::LookupEntry(const CTreeDocument* document, int id, CTreeEntry*& entry) const {
  const auto& map = RootMap();
  auto it = map.find(MakeKey(document, id));
  if (it == map.end()) return FALSE;
  entry = it->second;
  return TRUE;
}

void CTreeDocument::RegisterEntry(CTreeEntry* entry) {
  const CEntryKey key = EntryKey(entry);
  if (!entry || !entry->GetDocument() || !entry->GetDataNote()) return;
  RootMap()[key] = entry;
}

CTreeEntry* CTreeDocument::RegisterEntryIfFree(CTreeEntry* entry) {
  if (!entry || !entry->GetDocument() || !entry->GetDataNote()) return nullptr;
  return RootMap().try_emplace(EntryKey(entry), entry).first->second;
}

void CTreeDocument::ReserveEntries(size_t more) {
  auto& map = RootMap();
  map.reserve(map.size() + more);
}

BOOL CTreeDocument::UnregisterEntry(CTreeEntry* entry) {
  if (!entry || !entry->GetDocument() || !entry->GetDataNote()) return FALSE;
  auto& map = RootMap();
  auto it = map.find(EntryKey(entry));
  if (it == map.end() || it->second != entry) return FALSE;
  map.erase(it);
  return TRUE;
}

CTreeEntry* CTreeDocument::FindEntryById(int id) {
  CTreeEntry* entry = nullptr;
  if (LookupEntry(this, id, entry)) return entry;
  CTreeEntry* root = GetRootEntry();
  if (root && root->GetDataNote() && root->GetDataNote()->GetId() == id) return root;
  return nullptr;
}

bool CTreeDocument::IsRegisteredAnywhere(const CTreeEntry* entry) const {
  for (const auto& [key, value] : RootMap())
    if (value == entry) return true;
  return false;
}

size_t CTreeDocument::GetIdMapSize() const {
  return RootMap().size();
}

void CTreeDocument::Serialize(CArchive& ar) {
  if (ar.IsStoring()) UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
}

BOOL CTreeDocument::IsModified() {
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
  t_expansion = m_pOuter;
  while (!m_kept.empty()) m_kept.pop_back();
}

bool CTreeExpansion::Keep(std::shared_ptr<void>& thing) {
  if (!t_expansion || !thing) return false;
  t_expansion->m_kept.push_back(std::move(thing));
  return true;
}

CBusyLock& CBusyLock::Instance() {
  static CBusyLock lock;
  return lock;
}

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
