/*
 * Ties the form layout to the entry framework: one static description supplies its fields, menu
 * and record versions, and the base class works from it. Drawing and page settings start as
 * requests on the layout, which AnswerClassRequest hands down to the elements. Field lookups
 * travel the other way and reach AnswerRequestUp, which can fall back on the report's owner. A
 * draw for a report therefore needs a CLayoutDataSourceScope around DrawPage, and the owner must
 * outlive that scope.
 */
#include "mero/layouts/form_layout.h"

#include "mero/framework/requests.h"
#include "mero/layouts/element_group.h"
#include "mero/layouts/layout_class_support.h"
#include "mero/layouts/layout_dialogs.h"
#include "mero/layouts/layout_requests.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

IMPLEMENT_SERIAL(CFormularlayout, CPatternEntry, 1)

namespace {

// The particular items of the stored form: reserved doubles of versions 2
// and 3, and the data-source reference of version 4.
enum : int { kStoreReservedDouble = 1, kStoreSevenReservedDoubles = 2, kStoreParentBericht = 3 };

// Writes zeros and drops what it reads. The count must match the record version: one double too
// few or too many shifts everything stored after it.
void ReservedDoubles(CArchive& ar, int count) {
  for (int i = 0; i < count; ++i) {
    double value = 0.0;
    if (ar.IsStoring())
      ar << value;
    else
      ar >> value;
  }
}

}  // namespace

ILayoutReport::~ILayoutReport() = default;

// Built on the first call and shared by all layouts. The Add calls pass no index, so their order
// has to follow the Field enum that the getters use.
const CEntryClassInfo& CFormularlayout::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Formularlayout"), QStringLiteral("Formularlayout"),
                      RUNTIME_CLASS(CFormularlayout));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    const char* group = "Schriftgrößen";
    // The first name serves lookups by name, the second is the XML tag. A size equal to its
    // default, here 12.0, is left out of the XML and is 12.0 again after loading.
    CFieldDef size = DoubleFieldDef("Schriftgröße", "Schriftgrose", 12.0);
    size.rtfGroup = QString::fromUtf8(group);
    c.AddField(size);
    CFieldDef heading =
        DoubleFieldDef("Schriftgröße Überschrift", "Schriftgrose_Uberschrift", 14.0);
    heading.rtfGroup = QString::fromUtf8(group);
    c.AddField(heading);
    CFieldDef table = DoubleFieldDef("Schriftgröße Tabelle", "Schriftgrose_Tabelle", 12.0);
    table.rtfGroup = QString::fromUtf8(group);
    c.AddField(table);
    c.AddList(QStringLiteral("Berichtelement"));
    c.SetListRendered(kBerichtelement);
    c.AddChildType(kChildFormularlayout, QStringLiteral("Formularlayout"));
    AddHeldElementTypes(c, kChildText, kBerichtelement);
    c.SetNewChildrenFirst();
    // Menu 10202.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {ID_ENTRY_NEW_CHILD + kChildText, QStringLiteral("Neuer &Formular Text")},
               {ID_ENTRY_NEW_CHILD + kChildLinie, QStringLiteral("Neuer &Formular Linie")},
               {ID_ENTRY_NEW_CHILD + kChildBitmap, QStringLiteral("Neuer &Formular Bitmap")},
               {ID_ENTRY_NEW_CHILD + kChildGruppe,
                QStringLiteral("Neuer &Formular Zeichenelementgruppe")},
               {ID_ENTRY_NEW_CHILD + kChildLayouteinstellungen,
                QStringLiteral("Neuer &Layouteinstellungen")}});
    const CStoreItem N = StoreNote(), B = StoreField(kBezeichnung), S = StoreField(kSchriftgroesse),
                     U = StoreField(kSchriftgroesseUeberschrift),
                     T = StoreField(kSchriftgroesseTabelle), L = StoreList(kBerichtelement);
    // Each list gives a record's items in stored order; changing an older one would misread
    // existing files. Versions 1 and 2 hold no sizes, so loading leaves 12, 14 and 12.
    c.AddVersion(1, {N, B, L});
    c.AddVersion(2, {N, B, StoreCustom(kStoreReservedDouble), L});
    c.AddVersion(3, {N, B, S, U, T, StoreCustom(kStoreSevenReservedDoubles), L});
    c.AddVersion(4, {N, StoreCustom(kStoreParentBericht), B, S, U, T, L});
    c.Finish();
    return c;
  }();
  return info;
}

CFormularlayout::CFormularlayout() : CPatternEntry(Info()) {}

void CFormularlayout::OnNewEntry() {
  CPatternEntry::OnNewEntry();
  CFormularlayout_Dialog::ResetRememberedTab();
}

void CFormularlayout::ClearFields() {
  CPatternEntry::ClearFields();
  m_pParentBericht = nullptr;
}

BOOL CFormularlayout::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  // The low word decides: ID_ENTRY_PASTE_CHILD + 5 becomes ID_ENTRY_NEW_CHILD + 5, while an id
  // that matches nothing goes on with its high bits intact.
  const UINT command = id & 0xFFFF;
  for (const int k : {int(kChildFormularlayout), int(kChildText), int(kChildLinie),
                      int(kChildBitmap), int(kChildGruppe), int(kChildLayouteinstellungen)})
    if (command == ID_ENTRY_PASTE_CHILD + UINT(k))
      return CPatternEntry::OnCommand(ID_ENTRY_NEW_CHILD + UINT(k), extra, document);
  return CPatternEntry::OnCommand(id, extra, document);
}

void CFormularlayout::SerializeCustom(CArchive& ar, int tag) {
  switch (tag) {
    case kStoreReservedDouble:
      ReservedDoubles(ar, 1);
      return;
    case kStoreSevenReservedDoubles:
      ReservedDoubles(ar, 7);
      return;
    case kStoreParentBericht: {
      if (ar.IsStoring()) {
        // The report's owner belongs to the run of a draw, never to the
        // project: the reference is always the null object.
        ar.WriteObject(nullptr);
        return;
      }
      // Taken before the read, so that whatever the read registers with the archive, nested
      // objects included, can be forgotten again.
      const size_t mark = ar.GetLoadMark();
      bool created = false;
      CObject* stored = ar.ReadObject(RUNTIME_CLASS(CTreeEntry), &created);
      // An entry stored here is no part of the tree: it is not taken.
      if (created && stored) {
        // An object that was not created by this read belongs to someone else and stays.
        // Forgetting the new ones keeps a later back reference from resolving to a deleted object.
        delete stored;
        ar.ForgetLoadedSince(mark);
      }
      return;
    }
    default:
      CPatternEntry::SerializeCustom(ar, tag);
  }
}

void CFormularlayout::DrawPage(ILayoutCanvas* canvas, ILayoutReport* report) {
  CLayoutDrawRequest request;
  request.SetValueMap(GetValueMap());
  request.SetLayout(this);
  request.SetDC(canvas);
  HandleRequest(&request);
  if (report) report->SetCurrentY(report->GetTopStart());
}

void CFormularlayout::CollectPageSettings(CPageSettingsRequest& request) {
  HandleRequest(&request);
}

BOOL CFormularlayout::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (RequestFor<CLayoutDrawRequest>(request) || RequestFor<CPageSettingsRequest>(request)) {
    bContinue = FALSE;
    PassToLayoutList(GetElementList(), request);
    return CTreeEntry::HandleRequest(request);
  }
  return TRUE;
}

BOOL CFormularlayout::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  CTreeEntry* owner = m_pParentBericht;
  if (!owner) return TRUE;
  bContinue = FALSE;
  // The layout's own fields and its ancestors first; the report's owner
  // answers only what none of them knows.
  const BOOL result = CTreeEntry::HandleRequestUp(request);
  // A field request records whether it was answered, and an empty value counts as an answer. Other
  // requests reach the owner in every case, but the result returned is the tree's.
  if (auto* field = RequestAs<CFieldValueRequest>(request)) {
    if (!field->GetAnswered()) owner->HandleRequestUp(request);
    return result;
  }
  owner->HandleRequestUp(request);
  return result;
}

CFormularlayout* CFormularlayout::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CFormularlayout*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

// The previous entry is saved before it is replaced, so scopes nest: with A set, scopes for B and
// then C give back B and then A.
CLayoutDataSourceScope::CLayoutDataSourceScope(CFormularlayout& layout, CTreeEntry* owner)
    : m_layout(layout), m_pPrevious(layout.GetParentBericht()) {
  m_layout.SetParentBericht(owner);
}

CLayoutDataSourceScope::~CLayoutDataSourceScope() {
  m_layout.SetParentBericht(m_pPrevious);
}
