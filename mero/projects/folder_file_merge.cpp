// The merge of a folder file that another program wrote since this folder
// last read or wrote it: three ways, the other program's record against
// the record both started from (the file as this folder knew it, or an
// empty folder when there was none).
//
// - Documents are told apart by their file names (without regard to case;
//   a name that several documents share counts its occurrences). One added
//   or removed by the other program is added or removed here; one changed
//   by one side only keeps that side's change; one that both sides changed
//   alike stays as it is.
// - The folder's own fields likewise, each on its own; the directory name
//   stays this folder's (the directory it stands for). The bundles and the
//   import definitions count as one thing each, and so do the sub-folders
//   that a record holds.
// - What both sides changed differently is not taken from either: the
//   merge changes nothing and names those things.
// - Entries are compared by their stored form without their data notes
//   (the numbers are each project's own, not the entry's content).
#include "mero/projects/ordner.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/tree_document.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

namespace {

void DropNotes(CTreeEntry& entry) {
  entry.SetDataNote(nullptr);
  for (int i = 0; i < entry.GetChildArrayCount(); ++i)
    if (CObArray* list = entry.GetChildArray(i))
      for (CObject* child : *list)
        if (child) DropNotes(*static_cast<CTreeEntry*>(child));
}

// The stored bytes of an entry with its subtree, without the data notes.
QByteArray ContentOf(const CTreeEntry& entry) {
  std::unique_ptr<CTreeEntry> copy(entry.Clone());
  if (!copy) return QByteArray();
  DropNotes(*copy);
  return copy->StoredBytes(QString());
}

QByteArray ListContent(const COrdner& folder, int list) {
  QByteArray content;
  if (CObArray* entries = folder.GetList(list)) {
    for (CObject* object : *entries) {
      const QByteArray one = object ? ContentOf(*static_cast<CTreeEntry*>(object)) : QByteArray();
      content += QByteArray::number(one.size()) + ':' + one;
    }
  }
  return content;
}

void CopyField(CPatternEntry& to, const CPatternEntry& from, int field, FieldKind kind) {
  switch (kind) {
    case FieldKind::Text:
      to.SetTextField(field, from.GetTextField(field));
      break;
    case FieldKind::Double:
      to.SetDoubleField(field, from.GetDoubleField(field));
      break;
    case FieldKind::Date:
      to.SetDateField(field, from.GetDateField(field));
      break;
    default:
      to.SetIntField(field, from.GetIntField(field));
      break;
  }
}

// The documents of a folder by key, in list order.
struct KeyedDocuments {
  std::vector<QString> keys;
  QHash<QString, CDokumentendatei*> entries;
  QHash<QString, qsizetype> places;  // in the list
};

KeyedDocuments KeyDocuments(const COrdner& folder) {
  KeyedDocuments keyed;
  CObArray* list = folder.GetDokumentendatei();
  if (!list) return keyed;
  keyed.keys.reserve(size_t(list->GetSize()));
  keyed.entries.reserve(list->GetSize());
  QHash<QString, int> repeated;
  for (qsizetype i = 0; i < list->GetSize(); ++i) {
    auto* document = dynamic_cast<CDokumentendatei*>(list->GetAt(i));
    if (!document) continue;
    QString key = document->GetDateiname().toUpper();
    if (keyed.entries.contains(key)) {
      const int occurrence = ++repeated[key];
      key += QChar(0x1F) + QString::number(occurrence);
    }
    keyed.keys.push_back(key);
    keyed.entries.insert(key, document);
    keyed.places.insert(key, i);
  }
  return keyed;
}

// The stored forms of the documents of one side, each made once: as
// stored, and without the data notes.
class ContentCache {
 public:
  explicit ContentCache(const KeyedDocuments& documents) : m_documents(documents) {}
  const QByteArray& Stored(const QString& key) {
    auto it = m_stored.find(key);
    if (it == m_stored.end())
      it = m_stored.insert(key, m_documents.entries[key]->StoredBytes(QString()));
    return *it;
  }
  const QByteArray& Content(const QString& key) {
    auto it = m_contents.find(key);
    if (it == m_contents.end()) it = m_contents.insert(key, ContentOf(*m_documents.entries[key]));
    return *it;
  }

 private:
  const KeyedDocuments& m_documents;
  QHash<QString, QByteArray> m_stored;
  QHash<QString, QByteArray> m_contents;
};

// Whether a document is the same on both sides: the same stored bytes
// (the common case, and the quick test), or the same without the notes.
bool SameDocument(ContentCache& a, ContentCache& b, const QString& key) {
  return a.Stored(key) == b.Stored(key) || a.Content(key) == b.Content(key);
}

QString DocumentName(const QString& fileName) {
  return fileName.isEmpty() ? QStringLiteral("ein Dokument ohne Dateinamen")
                            : QStringLiteral("das Dokument „%1“").arg(fileName);
}

}  // namespace

void COrdner::MergeRecords(const COrdner& base, COrdner& theirs, QStringList& conflicts) {
  conflicts.clear();
  const std::vector<CFieldDef>& defs = GetClassInfo().GetFields();

  // The folder's fields.
  std::vector<int> takenFields;
  for (int field = 0; field < static_cast<int>(defs.size()); ++field) {
    if (field == kPfad || field == kBereitsGetestet) continue;
    if (base.SameFieldValue(theirs, field)) continue;
    if (SameFieldValue(base, field))
      takenFields.push_back(field);
    else if (!SameFieldValue(theirs, field))
      conflicts << QStringLiteral("das Feld „%1“ des Ordners").arg(defs[size_t(field)].name);
  }

  // The lists that count as one thing each.
  std::vector<int> takenLists;
  const std::pair<int, const char*> wholeLists[] = {
      {kMappe, "die Mappen"}, {kImport, "die Importdefinitionen"}, {kOrdner, "die Unterordner"}};
  for (const auto& [list, name] : wholeLists) {
    const QByteArray before = ListContent(base, list);
    const QByteArray other = ListContent(theirs, list);
    if (before == other) continue;
    const QByteArray own = ListContent(*this, list);
    if (own == other) continue;
    // The sub-folders held in a record are entries of the tree with their
    // own directories and files: they are never exchanged.
    if (own == before && list != kOrdner)
      takenLists.push_back(list);
    else
      conflicts << QString::fromUtf8(name);
  }

  // The documents.
  const KeyedDocuments mine = KeyDocuments(*this);
  const KeyedDocuments before = KeyDocuments(base);
  const KeyedDocuments other = KeyDocuments(theirs);
  ContentCache mineContent(mine), beforeContent(before), otherContent(other);
  std::vector<QString> replaced;
  std::vector<QString> removed;
  std::vector<QString> added;
  QStringList keys;
  for (const QString& key : mine.keys) keys << key;
  for (const QString& key : before.keys)
    if (!mine.entries.contains(key)) keys << key;
  for (const QString& key : other.keys)
    if (!mine.entries.contains(key) && !before.entries.contains(key)) keys << key;
  for (const QString& key : keys) {
    const bool inBase = before.entries.contains(key);
    const bool inOther = other.entries.contains(key);
    const bool inMine = mine.entries.contains(key);
    const bool otherChanged =
        inBase != inOther || (inBase && !SameDocument(beforeContent, otherContent, key));
    if (!otherChanged) continue;
    const bool mineChanged =
        inBase != inMine || (inBase && !SameDocument(beforeContent, mineContent, key));
    if (mineChanged) {
      // Both changed it: alike, or a conflict.
      if (inMine == inOther && (!inMine || SameDocument(mineContent, otherContent, key))) continue;
      conflicts << DocumentName((inMine ? mine : other).entries[key]->GetDateiname());
      continue;
    }
    if (inMine && inOther)
      replaced.push_back(key);
    else if (inMine)
      removed.push_back(key);
    else
      added.push_back(key);
  }
  if (!conflicts.isEmpty()) return;
  if (takenFields.empty() && takenLists.empty() && replaced.empty() && removed.empty() &&
      added.empty())
    return;

  // Taking the other program's changes in is no change of this program:
  // no write is queued for them and the project stays as modified as it
  // was.
  CTreeDocument* document = GetDocument();
  CTreeDocument* root = document ? document->GetRootDocument() : nullptr;
  const BOOL documentModified = document ? document->CDocument::IsModified() : FALSE;
  const BOOL rootModified = root ? root->CDocument::IsModified() : FALSE;
  m_bTakingInChanges = TRUE;
  struct TakingEnds {
    COrdner* folder;
    ~TakingEnds() { folder->m_bTakingInChanges = FALSE; }
  } ends{this};

  // An entry taken from the other record leaves it before it goes into
  // this folder, so that it always has one owner.
  const auto take = [&theirs](int list, qsizetype place) {
    CObArray* entries = theirs.GetList(list);
    auto* entry = static_cast<CTreeEntry*>(entries->GetAt(place));
    entries->SetAt(place, nullptr);
    return entry;
  };

  for (const int field : takenFields) CopyField(*this, theirs, field, defs[size_t(field)].kind);

  for (const int list : takenLists) {
    if (CObArray* own = GetList(list))
      while (!own->IsEmpty()) {
        auto* entry = static_cast<CTreeEntry*>(own->GetAt(own->GetSize() - 1));
        if (!entry || !entry->RemoveAndDelete()) own->RemoveAt(own->GetSize() - 1);
      }
    qsizetype index = 0;
    if (CObArray* others = theirs.GetList(list))
      for (qsizetype i = 0; i < others->GetSize(); ++i)
        if (others->GetAt(i)) take(list, i)->InsertChildAt(ListRef(list), this, TRUE, index++);
  }

  // The documents: changed ones in their places, then the removed ones, then
  // the added ones after the document they follow in the other record.
  QHash<QString, CDokumentendatei*> merged = mine.entries;
  for (const QString& key : replaced) {
    CDokumentendatei* own = merged[key];
    const qsizetype index = own->GetIndexInOwner();
    own->RemoveAndDelete();
    take(kDokumentendatei, other.places[key])
        ->InsertChildAt(ListRef(kDokumentendatei), this, TRUE, index);
    merged[key] = other.entries[key];
  }
  for (const QString& key : removed) merged.take(key)->RemoveAndDelete();
  const QSet<QString> adding(added.begin(), added.end());
  CTreeEntry* previous = nullptr;
  CTreeEntry* lastAdded = nullptr;
  qsizetype lastIndex = -1;
  for (const QString& key : other.keys) {
    if (adding.contains(key)) {
      CDokumentendatei* entry = other.entries[key];
      // A run of added documents goes in one after the other.
      const qsizetype index = !previous               ? 0
                              : previous == lastAdded ? lastIndex + 1
                                                      : previous->GetIndexInOwner() + 1;
      take(kDokumentendatei, other.places[key])
          ->InsertChildAt(ListRef(kDokumentendatei), this, TRUE, index);
      merged.insert(key, entry);
      lastAdded = entry;
      lastIndex = index;
    }
    if (auto it = merged.constFind(key); it != merged.constEnd()) previous = *it;
  }
  RebuildFileNameMap();

  if (document) document->SetModifiedFlag(documentModified);
  if (root) root->SetModifiedFlag(rootModified);
  if (!takenFields.empty()) NotifyChanged(nullptr);
  // Files that hold this folder's record as well get its new state.
  QueueHolderWrites();
}
