/*
 * Describes the project's form page as data: one text control bound to the project's name field,
 * and the rule that stretches it. The description is built once, on first use, and passed to the
 * base page in the constructor.
 */
#include "mero/projects/projekt_dialog.h"

#include "mero/projects/projekt.h"

IMPLEMENT_DYNCREATE(CProjekt_Dialog, CEntryFormPage)

CProjekt_Dialog::CProjekt_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CProjekt_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Projekt");
    p.titleId = kTemplate;  // "Projekt"
    CFormFieldBinding name;
    name.controlId = kIdBezeichnung;
    name.kind = CFormFieldBinding::Kind::Text;
    name.field = CProjekt::kBezeichnung;
    name.key = QStringLiteral("CProjekt_BEZEICHNUNG");
    p.fields = {name};
    // The name field ends 22 pixels before the page's right edge.
    CFormStretch stretch;
    stretch.controlId = kIdBezeichnung;
    stretch.margin = 22;
    p.stretch = {stretch};
    return p;
  }();
  return info;
}

// Null when the page has no entry or its entry is not a project.
CProjekt* CProjekt_Dialog::GetProjekt() const {
  return dynamic_cast<CProjekt*>(GetEntry());
}
