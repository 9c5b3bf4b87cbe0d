/*
 * Describes and stores an entry that acts both as a bare type and as the base of other layout
 * entries. A bare entry is recognised by the address of its class info, and the display overrides
 * use that test to hide it. When it is part of a derived entry, its stored form is written and
 * read by tag, and the frame part must come before the repeated note because the second is checked
 * against the first.
 */
#include "mero/layouts/frame_element.h"

#include "mero/framework/stored_version.h"
#include "mero/layouts/layout_class_support.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

IMPLEMENT_SERIAL(CRahmenelement, CPatternEntry, 1)

namespace {
// The version of the frame element's part of the stored form.
constexpr LONG kFramePartVersion = 1;
}  // namespace

const CEntryClassInfo& CRahmenelement::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Rahmenelement"), QStringLiteral("Rahmenelement"),
                      RUNTIME_CLASS(CRahmenelement));
    c.AddVersion(1, {StoreNote()});
    c.Finish();
    return c;
  }();
  return info;
}

CRahmenelement::CRahmenelement() : CPatternEntry(Info()) {}

CRahmenelement::CRahmenelement(const CEntryClassInfo& info) : CPatternEntry(info) {}

BOOL CRahmenelement::IsShownInTree() const {
  // A derived class hands its own class info to the protected constructor, so the addresses differ
  // and the entry is shown.
  return &GetClassInfo() != &Info();
}

QString CRahmenelement::GetDisplayName() const {
  if (&GetClassInfo() == &Info()) return QString();
  return CPatternEntry::GetDisplayName();
}

QString CRahmenelement::GetHtmlFormName() const {
  if (&GetClassInfo() == &Info()) return QStringLiteral(".htm");
  return CPatternEntry::GetHtmlFormName();
}

std::unique_ptr<CEntryMimeData> CRahmenelement::CreateDataSource() {
  if (&GetClassInfo() == &Info()) return nullptr;
  return CPatternEntry::CreateDataSource();
}

void CRahmenelement::SerializeCustom(CArchive& ar, int tag) {
  if (tag == kStoreFramePart) {
    if (ar.IsStoring()) {
      ar << kFramePartVersion;
      ar.WriteObject(GetDataNote());
      return;
    }
    LONG version = 0;
    ar >> version;
    // A part of another version cannot be skipped: what follows it would be
    // read from the wrong place.
    if (version != kFramePartVersion) ThrowUnknownVersion(ar);
    SetDataNote(ar.ReadOwnedObjectOf<CDataNote>());
    return;
  }
  if (tag == kStoreNoteAgain) {
    if (ar.IsStoring()) {
      ar.WriteObject(GetDataNote());
      return;
    }
    bool created = false;
    const size_t mark = ar.GetLoadMark();
    CObject* note = ar.ReadObject(RUNTIME_CLASS(CDataNote), &created);
    // Only the reference to the note of the frame part fits here.
    if (created || note != GetDataNote()) {
      if (created) {
        // The archive must also forget the rejected note, or it would keep a pointer to a deleted
        // object.
        delete note;
        ar.ForgetLoadedSince(mark);
      }
      throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
    }
    return;
  }
  CPatternEntry::SerializeCustom(ar, tag);
}
