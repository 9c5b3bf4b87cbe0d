/*
 * Builds the entry classes, document and view that tree tests work with. Each entry class
 * describes its fields, child types, stored versions and menu in one static table, which its
 * constructor hands to the base class. A probe request sent to the document's root notes the
 * entries whose class answer it reaches, and the view copies what each hint says.
 */
#include "mero/framework/pattern_test_entries.h"

#include "mero/framework/hint.h"
#include "platform/mfc/archive.h"

#include <stdexcept>

IMPLEMENT_SERIAL(CFormular_Text, CPatternEntry, 1)
IMPLEMENT_SERIAL(CTest_Gruppe, CPatternEntry, 1)
IMPLEMENT_TREE_REQUEST(CTestProbeRequest)

const CEntryClassInfo& CFormular_Text::Info() {
  // The lambda runs once, at the first call, and later calls answer the same object, so references
  // to it stay valid until the program ends.
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Formular_Text"), QStringLiteral("Formular Text"),
                      RUNTIME_CLASS(CFormular_Text));
    // The Add calls must keep the order of the Field enumerators, which serve as indexes: kX is 2,
    // and "x" is the third field added. A field inserted in one place alone would shift the ones
    // after it.
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddText(QStringLiteral("Text"));
    c.AddDouble(QStringLiteral("x"));
    c.AddDouble(QStringLiteral("y"));
    c.AddText(QStringLiteral("Schriftname"));
    c.AddInt(QStringLiteral("Schriftgröße"), kFieldPlaceholder | kFieldXml, 10);
    c.AddBool(QStringLiteral("fett"));
    c.AddBool(QStringLiteral("kursiv"));
    c.AddInt(QStringLiteral("Ausrichtung"), kFieldPlaceholder | kFieldXml);
    c.AddChildType(3, QStringLiteral("Formular_Text"));
    c.AddChildType(4, QStringLiteral("Test_Gruppe"));
    c.AddVersion(1, {StoreNote(), StoreField(kBezeichnung), StoreField(kText), StoreField(kX),
                     StoreField(kY)});
    // Version 2 begins with the five items of version 1 in the same order and appends the five
    // newer fields.
    c.AddVersion(2, {StoreNote(), StoreField(kBezeichnung), StoreField(kText), StoreField(kX),
                     StoreField(kY), StoreField(kSchriftname), StoreField(kSchriftgroesse),
                     StoreField(kFett), StoreField(kKursiv), StoreField(kAusrichtung)});
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
    c.Finish();
    return c;
  }();
  return info;
}

const CEntryClassInfo& CTest_Gruppe::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Test_Gruppe"), QStringLiteral("Test Gruppe"),
                      RUNTIME_CLASS(CTest_Gruppe));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddList(QStringLiteral("Elemente"));
    c.AddList(QStringLiteral("Untergruppen"));
    // Lists are numbered apart from fields, so kElemente and kBezeichnung are both 0 without
    // clashing.
    c.AddChildType(1, QStringLiteral("Formular_Text"), kElemente);
    c.AddChildType(2, QStringLiteral("Test_Gruppe"), kUntergruppen);
    c.AddVersion(
        1, {StoreNote(), StoreField(kBezeichnung), StoreList(kElemente), StoreList(kUntergruppen)});
    // The number added to ID_ENTRY_NEW_CHILD is that of the child type above: 1 for a text, 2 for
    // a group. Both places must change together.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_ENTRY_NEW_CHILD + 1, QStringLiteral("Neuer Text")},
               {ID_ENTRY_NEW_CHILD + 2, QStringLiteral("Neue Gruppe")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
    c.Finish();
    return c;
  }();
  return info;
}

// The display name is the Bezeichnung in both test classes, so refuse is compared with the name
// given to NewText or NewGroup.
BOOL CTestProbeRequest::AppliesTo(CTreeEntry* entry) {
  return entry->GetDisplayName() != refuse;
}

BOOL CFormular_Text::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* probe = RequestFor<CTestProbeRequest>(request)) {
    // The visit is noted before the throw, so the list still shows the element that failed.
    probe->visits.push_back("own:" + GetBezeichnung().toStdString());
    if (probe->throwAt == GetBezeichnung()) throw std::runtime_error("probe");
  }
  return TRUE;
}

// A group named in stopAt still notes its visit but clears bContinue. With stopAt "G", group G
// adds "own:G" and ends the routing there, while a group "H" lets it go on.
BOOL CTest_Gruppe::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  if (auto* probe = RequestFor<CTestProbeRequest>(request)) {
    probe->visits.push_back("own:" + GetBezeichnung().toStdString());
    bContinue = probe->stopAt != GetBezeichnung();
    return TRUE;
  }
  bContinue = TRUE;
  return TRUE;
}

// The calls are made for their side effect, the building of both tables; repeating them costs
// nothing more.
void RegisterTestEntryClasses() {
  CFormular_Text::Info();
  CTest_Gruppe::Info();
}

// Registers both classes, since the constructor itself would reach just its own table. The caller
// owns the new entry until it hands it on.
CFormular_Text* NewText(const QString& name) {
  RegisterTestEntryClasses();
  auto* text = new CFormular_Text;
  text->SetBezeichnung(name);
  return text;
}

CTest_Gruppe* NewGroup(const QString& name) {
  RegisterTestEntryClasses();
  auto* group = new CTest_Gruppe;
  group->SetBezeichnung(name);
  return group;
}

CTestDocument::CTestDocument() : m_pRoot(NewGroup(QStringLiteral("Root"))) {
  // Attached in the body, when the members exist, so the entry callbacks already find their
  // vectors.
  m_pRoot->AttachToDocument(this);
}

CTestDocument::~CTestDocument() {
  // Deletes the tree while this is still a CTestDocument, so calls from dying entries would reach
  // its overrides. reset() clears the pointer first, so GetRootEntry() answers null meanwhile.
  m_pRoot.reset();
}

void CTestDocument::SendToRoot(CTreeRequest* request) {
  m_pRoot->HandleRequest(request);
}

// The hint code alone decides the cast, which is unchecked, so a sender must pass the object type
// that belongs to its code. Other codes are recorded without an entry.
void CRecordingView::OnUpdate(CView* /*sender*/, LPARAM hint, CObject* hintObject) {
  Hint h{hint, nullptr, nullptr, FALSE};
  if (hint == kHintInsertAfter) {
    auto* o = static_cast<CHintInsertAfter*>(hintObject);
    h = {hint, o->GetEntry(), o->GetSibling(), o->GetSelect()};
  } else if (hint == kHintInsertFirst) {
    auto* o = static_cast<CHintInsertFirst*>(hintObject);
    h = {hint, o->GetEntry(), nullptr, o->GetSelect()};
  } else if (hint == kHintEntryChanged) {
    h.entry = static_cast<CHintEntryChanged*>(hintObject)->GetEntry();
  } else if (hint == kHintEntryRemoved) {
    h.entry = static_cast<CHintEntryRemoved*>(hintObject)->GetEntry();
  } else if (hint == kHintShowEntry) {
    auto* o = static_cast<CHintShowEntry*>(hintObject);
    // For this hint, select holds the flag that asks for the form to be activated.
    h = {hint, o->GetEntry(), nullptr, o->GetActivateForm()};
  }
  hints.push_back(h);
}

std::vector<LPARAM> CRecordingView::Codes() const {
  std::vector<LPARAM> codes;
  for (const Hint& h : hints) codes.push_back(h.code);
  return codes;
}
