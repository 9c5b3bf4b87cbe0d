/*
 * Makes a set of layout elements appear or vanish together, depending on conditions that are
 * evaluated afresh for each draw or page-settings request. Such a request stops at the group,
 * which first sends a check of its own through its condition list and walks the elements only if
 * that comes back unbroken. The check enters by the same request handler as the draw, so the
 * handler has to tell the two apart. Errors raised by an entry are caught in the list walk and go
 * no further up.
 */
#include "mero/layouts/element_group.h"

#include "mero/layouts/layout_class_support.h"
#include "mero/layouts/layout_requests.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

IMPLEMENT_SERIAL(CFormular_Zeichenelementgruppe, CRahmenelement, 1)

void PassToLayoutList(CObArray* list, CTreeRequest* request) {
  if (!list) return;
  // Declared outside the try block so that the handler can still tell which entry failed.
  CTreeEntry* current = nullptr;
  try {
    for (qsizetype i = 0; i < list->GetSize(); ++i) {
      current = static_cast<CTreeEntry*>(list->GetAt(i));
      if (current) current->HandleRequest(request);
    }
  } catch (const CException& e) {
    // What was drawn stays drawn; the rest of the list is left out, and
    // the page says so at the end of its job.
    if (auto* draw = RequestAs<CLayoutDrawRequest>(request)) {
      // A pattern entry lets the message name the element at fault; any other entry leaves just
      // the text of the exception.
      auto* pattern = dynamic_cast<CPatternEntry*>(current);
      draw->NoteFault(pattern ? LayoutFaultText(*pattern, e) : e.GetErrorMessage());
    }
  }
}

const CEntryClassInfo& CFormular_Zeichenelementgruppe::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Formular_Zeichenelementgruppe"),
                      QStringLiteral("Formular Zeichenelementgruppe"),
                      RUNTIME_CLASS(CFormular_Zeichenelementgruppe));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddList(QStringLiteral("Formularbedingung"));
    c.AddList(QStringLiteral("Berichtelement"));
    c.SetListRendered(kBedingungen);
    c.SetListRendered(kElemente);
    c.AddChildType(kChildBedingung, QStringLiteral("Formularbedingung"), kBedingungen);
    // Registered without a list and left out of the menu below: it serves pasting beside the
    // group, while kChildGruppe creates a group inside it.
    c.AddChildType(kChildGruppeDanach, QStringLiteral("Formular_Zeichenelementgruppe"));
    // The held types are numbered from kChildText on, and the menu adds the same kChild values to
    // ID_ENTRY_NEW_CHILD. The enum, these registrations and the menu have to stay in step, or a
    // menu item would create another type than it names.
    AddHeldElementTypes(c, kChildText, kElemente);
    c.SetNewChildrenFirst();
    // Menu 10259.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {ID_ENTRY_NEW_CHILD + kChildBedingung, QStringLiteral("Neuer &Formularbedingung")},
               {ID_ENTRY_NEW_CHILD + kChildText, QStringLiteral("Neuer &Formular Text")},
               {ID_ENTRY_NEW_CHILD + kChildLinie, QStringLiteral("Neuer &Formular Linie")},
               {ID_ENTRY_NEW_CHILD + kChildBitmap, QStringLiteral("Neuer &Formular Bitmap")},
               {ID_ENTRY_NEW_CHILD + kChildGruppe,
                QStringLiteral("Neuer &Formular Zeichenelementgruppe")},
               {ID_ENTRY_NEW_CHILD + kChildLayouteinstellungen,
                QStringLiteral("Neuer &Layouteinstellungen")}});
    // The order of a version 1 record: the frame part with its own version and the note, the note
    // again, then the name and both lists. Stored data depends on it.
    c.AddVersion(1, {StoreCustom(kStoreFramePart), StoreCustom(kStoreNoteAgain),
                     StoreField(kBezeichnung), StoreList(kBedingungen), StoreList(kElemente)});
    c.Finish();
    return c;
  }();
  return info;
}

CFormular_Zeichenelementgruppe::CFormular_Zeichenelementgruppe() : CRahmenelement(Info()) {}

// The result can only be cleared on the way, so it stays TRUE for a group without conditions.
// HandleRequest leads back into AnswerClassRequest of this same group, where the check branch
// takes it.
BOOL CFormular_Zeichenelementgruppe::ConditionsHold() {
  CConditionCheckRequest check;
  HandleRequest(&check);
  return check.Holds();
}

BOOL CFormular_Zeichenelementgruppe::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  const bool draw = RequestFor<CLayoutDrawRequest>(request) != nullptr;
  const bool settings = RequestFor<CPageSettingsRequest>(request) != nullptr;
  if (draw || settings) {
    // The gate: the elements see the request only while every condition
    // holds; a failing group keeps it from its nested groups as well.
    bContinue = FALSE;
    // Nothing is remembered between requests: a field that changed since the last draw counts at
    // once.
    if (!ConditionsHold()) return FALSE;
    // The conditions get the request too, but they react to nothing except a check, so they draw
    // nothing and change no settings.
    PassToLayoutList(GetConditionList(), request);
    PassToLayoutList(GetElementList(), request);
    return CTreeEntry::HandleRequest(request);
  }
  if (RequestFor<CConditionCheckRequest>(request)) {
    // Every condition is asked; the elements never are.
    bContinue = FALSE;
    // A nested group sits in the element list and so is not reached; its conditions have no say in
    // whether this group is shown.
    PassToLayoutList(GetConditionList(), request);
    return FALSE;
  }
  // Any other request takes the usual way through the tree, whether the conditions hold or not.
  return TRUE;
}

CFormular_Zeichenelementgruppe* CFormular_Zeichenelementgruppe::FromDataObject(
    const CEntryMimeData& data) {
  return static_cast<CFormular_Zeichenelementgruppe*>(
      CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
