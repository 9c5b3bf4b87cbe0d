/*
 * Registers the runtime classes of the layout entries and of their form pages in one call, then
 * touches the class info of each entry. The frame element is listed without a page, as it has
 * none.
 */
#include "mero/layouts/layout_classes.h"

#include "mero/layouts/element_condition.h"
#include "mero/layouts/element_group.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/frame_element.h"
#include "mero/layouts/layout_dialogs.h"
#include "mero/layouts/line_element.h"
#include "mero/layouts/page_settings.h"
#include "mero/layouts/picture_element.h"
#include "mero/layouts/text_element.h"

void RegisterLayoutClasses() {
  RegisterRuntimeClasses(
      {RUNTIME_CLASS(CFormularlayout), RUNTIME_CLASS(CRahmenelement), RUNTIME_CLASS(CFormular_Text),
       RUNTIME_CLASS(CFormular_Linie), RUNTIME_CLASS(CFormular_Bitmap),
       RUNTIME_CLASS(CFormular_Zeichenelementgruppe), RUNTIME_CLASS(CFormularbedingung),
       RUNTIME_CLASS(CLayouteinstellungen), RUNTIME_CLASS(CFormularlayout_Dialog),
       RUNTIME_CLASS(CFormular_Text_Dialog), RUNTIME_CLASS(CFormular_Linie_Dialog),
       RUNTIME_CLASS(CFormular_Bitmap_Dialog), RUNTIME_CLASS(CFormular_Zeichenelementgruppe_Dialog),
       RUNTIME_CLASS(CFormularbedingung_Dialog), RUNTIME_CLASS(CLayouteinstellungen_Dialog)});
  // The results are dropped on purpose: each Info() builds its table in a function-local static on
  // the first call, so these calls make the tables exist now and not at some later first use.
  CFormularlayout::Info();
  CRahmenelement::Info();
  CFormular_Text::Info();
  CFormular_Linie::Info();
  CFormular_Bitmap::Info();
  CFormular_Zeichenelementgruppe::Info();
  CFormularbedingung::Info();
  CLayouteinstellungen::Info();
}
