// The project's form page: the project's name, on template 1097.
#pragma once

#include "mero/framework/form_page.h"

class CProjekt;

class CProjekt_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CProjekt_Dialog)

 public:
  enum : int { kTemplate = 1097, kIdLabel = 5500, kIdBezeichnung = 5501 };

  CProjekt_Dialog();
  static const CFormPageInfo& PageInfo();

  CProjekt* GetProjekt() const;
};
