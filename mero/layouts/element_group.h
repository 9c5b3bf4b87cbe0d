// The element group (CFormular_Zeichenelementgruppe) of a form layout: a
// list of conditions and a list of elements (texts, lines, pictures,
// nested groups, page settings). A draw or page-settings request reaches
// the elements only while every condition holds (all are evaluated, AND);
// a group without conditions always lets it through. A nested group checks
// its own conditions only when the request reaches it.
#pragma once

#include "mero/layouts/frame_element.h"

class CFormular_Zeichenelementgruppe : public CRahmenelement {
  DECLARE_SERIAL(CFormular_Zeichenelementgruppe)

 public:
  enum Field { kBezeichnung };
  enum List { kBedingungen, kElemente };
  enum : int {
    kChildBedingung = 3,
    kChildGruppeDanach = 4,  // a copied group pasted on a group: after it
    kChildText = 5,
    kChildLinie = 6,
    kChildBitmap = 7,
    kChildGruppe = 8,
    kChildLayouteinstellungen = 9,
  };

  CFormular_Zeichenelementgruppe();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  CObArray* GetConditionList() const { return GetList(kBedingungen); }
  CObArray* GetElementList() const { return GetList(kElemente); }

  // Runs the condition check through the conditions: TRUE when all hold.
  BOOL ConditionsHold();

  BOOL IsShownInTree() const override { return TRUE; }

  static CFormular_Zeichenelementgruppe* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};

// Hands the request to every entry of the list, in order; a framework
// exception raised by an entry ends the pass over the list and, for a
// draw request, is noted as a fault of the page.
void PassToLayoutList(CObArray* list, CTreeRequest* request);
