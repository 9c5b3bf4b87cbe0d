// Drops and pastes onto a document file entry: a document lands beside it
// in the list that holds it (when that list's owner takes it), otherwise
// as its first sequel page; a follow-up becomes its first follow-up. Data
// that does not read as an entry of the right class (an unknown record
// version, a damaged record, a list holding entries of another class) is
// refused and nothing is inserted.
#include "mero/documents/dokumentendatei.h"
#include "platform/mfc/exception.h"

namespace {

const CChildTypeDef* ChildTypeOf(const CEntryClassInfo& info, const QString& typeWord) {
  for (const CChildTypeDef& type : info.GetChildTypes())
    if (type.typeWord == typeWord) return &type;
  return nullptr;
}

bool HasFormatOf(const CEntryMimeData& data, const QString& typeWord) {
  const CEntryClassInfo* info = FindEntryClass(typeWord);
  return info && data.HasFormat(info->GetMimeType());
}

// Whether an entry of the class reads from the data (the test copy is
// deleted again).
bool ReadsAs(const CEntryMimeData& data, const QString& typeWord) {
  CTreeEntry* trial = CPatternEntry::FromDataObject(data, typeWord);
  delete trial;
  return trial != nullptr;
}

const QString& DocumentWord() {
  static const QString word = QStringLiteral("Dokumentendatei");
  return word;
}
const QString& FollowUpWord() {
  static const QString word = QStringLiteral("Wiedervorlage");
  return word;
}

}  // namespace

BOOL CDokumentendatei::CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) {
  if (CTreeEntry::CanDrop(data, effect, document)) return TRUE;
  const bool documentData = HasFormatOf(data, DocumentWord());
  if (documentData) {
    CTreeEntry* parent = GetParent();
    const qsizetype at = GetIndexInOwner();
    if (parent && at >= 0 && parent->CreateFromDataObject(data, 0)) {
      parent->AttachToDocument(document);
      // The answer is whether the document really went in beside this one.
      return parent->Drop(data, static_cast<int>(at + 1));
    }
  }
  for (const QString* word : {&FollowUpWord(), &DocumentWord()}) {
    if (!HasFormatOf(data, *word)) continue;
    AttachToDocument(document);
    if (!ReadsAs(data, *word)) return FALSE;
    try {
      return Drop(data, 0);
    } catch (const CException&) {
      return FALSE;
    }
  }
  return FALSE;
}

BOOL CDokumentendatei::Drop(const CEntryMimeData& data, int index) {
  if (CTreeEntry::Drop(data, index)) return TRUE;
  if (HasFormatOf(data, DocumentWord()) && index < 1) {
    CTreeEntry* parent = GetParent();
    const qsizetype at = GetIndexInOwner();
    if (parent && at >= 0) {
      parent->AttachToDocument(GetDocument());
      if (parent->Drop(data, static_cast<int>(at + 1))) return TRUE;
    }
  }
  if (!IsEditable()) return FALSE;
  for (const QString* word : {&FollowUpWord(), &DocumentWord()}) {
    const CChildTypeDef* type = ChildTypeOf(Info(), *word);
    if (type && HasFormatOf(data, *word)) return InsertFromData(data, *type, index);
  }
  return FALSE;
}
