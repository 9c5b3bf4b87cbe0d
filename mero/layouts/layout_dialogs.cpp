/*
 * Describes the form pages of the layout entries as tables and adds the behaviour that the
 * layout's own page needs. Each page has a static PageInfo() that ties control ids to fields of
 * the entry class, and its constructor hands that table to the common base, which the pages
 * without further code rely on entirely. The layout page also swaps in a preview control, keeps
 * two tabs and prints. Its preview gets the layout at the initial update and is refreshed on later
 * updates.
 */
#include "mero/layouts/layout_dialogs.h"

#include "mero/layouts/element_condition.h"
#include "mero/layouts/element_group.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_preview.h"
#include "mero/layouts/layout_print.h"
#include "mero/layouts/line_element.h"
#include "mero/layouts/page_settings.h"
#include "mero/layouts/picture_element.h"
#include "mero/layouts/text_element.h"
#include "mero/services/res_strings.h"
#include "platform/ui/dialog_builder.h"

#include <QPrinter>

// Creation by runtime class goes through the default constructor, so every page here has one
// without arguments.
IMPLEMENT_DYNCREATE(CFormularlayout_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CFormular_Text_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CFormular_Linie_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CFormular_Bitmap_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CFormular_Zeichenelementgruppe_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CFormularbedingung_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CLayouteinstellungen_Dialog, CEntryFormPage)

int CFormularlayout_Dialog::s_nLastTab = CFormularlayout_Dialog::kTabSchriftgroessen;

namespace {

using K = CFormFieldBinding::Kind;

// A field of the layouts' pages, with what an empty decimal edit gives.
CFormFieldBinding Bind(int id, K kind, int field, const char* key, double emptyValue = 0,
                       int enabledBy = 0) {
  // enabledBy names another control of the same page that switches this one on; the default 0
  // stands for none. The width of a picture uses it with the check box for free proportions.
  CFormFieldBinding b = FormField(id, kind, field, key, enabledBy);
  b.emptyValue = emptyValue;
  return b;
}

CFormPageInfo Page(int templateId, const char* typeWord) {
  CFormPageInfo p;
  p.templateId = templateId;
  p.typeWord = QString::fromUtf8(typeWord);
  // The template number serves as the id of the title as well, so both have to exist under the
  // same number.
  p.titleId = templateId;
  return p;
}

// The built-in text steps in when the resource gives an empty string, so a list does not end up
// with blank items.
QString ResString(unsigned id, const char* fallback) {
  const QString text = LoadResString(id);
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

std::vector<CPageTab> LayoutTabs() {
  using D = CFormularlayout_Dialog;
  // The order of the tabs must match kTabSchriftgroessen (0) and kTabVorschau (1). The name edit
  // is in neither list and thus belongs to no tab.
  return {{10242,
           "Schriftgrößen",
           {D::kIdSchriftgroesseLabel, D::kIdSchriftgroesse, D::kIdSchriftgroesseUeberschriftLabel,
            D::kIdSchriftgroesseUeberschrift, D::kIdSchriftgroesseTabelleLabel,
            D::kIdSchriftgroesseTabelle}},
          {10243, "Vorschau", {D::kIdDrucken, D::kIdVorschau}}};
}

}  // namespace

// --- CFormularlayout_Dialog -------------------------------------------------------

CFormularlayout_Dialog::CFormularlayout_Dialog()
    : CEntryFormPage(PageInfo()), m_tabs(this, kIdTabs, LayoutTabs(), s_nLastTab) {
  // The button is tied to OnPrint() through the page itself, so the handler must not be used
  // beyond the page's life.
  MapCommand(kIdDrucken, [this] { OnPrint(); });
}

// The table is built once, on the first call, and shared by all pages of the class. The function
// has to be static, because the constructor calls it for its base before the page itself exists.
const CFormPageInfo& CFormularlayout_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p = Page(kTemplate, "Formularlayout");
    // The last number is the value an emptied edit yields: clearing the heading size gives 14,
    // clearing either of the other two sizes gives 12, so a size does not become 0 by clearing the
    // edit.
    p.fields = {
        Bind(kIdBezeichnung, K::Text, CFormularlayout::kBezeichnung, "CFormularlayout_BEZEICHNUNG"),
        Bind(kIdSchriftgroesse, K::Decimal, CFormularlayout::kSchriftgroesse,
             "CFormularlayout_SCHRIFTGROSE", 12.0),
        Bind(kIdSchriftgroesseUeberschrift, K::Decimal,
             CFormularlayout::kSchriftgroesseUeberschrift,
             "CFormularlayout_SCHRIFTGROSE_UBERSCHRIFT", 14.0),
        Bind(kIdSchriftgroesseTabelle, K::Decimal, CFormularlayout::kSchriftgroesseTabelle,
             "CFormularlayout_SCHRIFTGROSE_TABELLE", 12.0),
    };
    p.stretch = TabbedPageStretches(kIdTabs, {kIdBezeichnung}, 8, kIdVorschau, 120);
    return p;
  }();
  return info;
}

// Gives null when the page has no entry or one of another class, so callers that use the layout
// directly have to check, as OnPrint() does.
CFormularlayout* CFormularlayout_Dialog::GetLayout() const {
  return dynamic_cast<CFormularlayout*>(GetEntry());
}

// Callers test the result, since the control is a CLayoutPreview only after SubclassControls() has
// replaced it.
CLayoutPreview* CFormularlayout_Dialog::GetPreview() const {
  return GetDlgItemAs<CLayoutPreview>(kIdVorschau);
}

void CFormularlayout_Dialog::SubclassControls() {
  CEntryFormPage::SubclassControls();
  // The second test keeps a preview that is already in place, so a repeated call does not create
  // another one.
  if (GetDlgItem(kIdVorschau) && !GetPreview()) SubclassDlgItem(kIdVorschau, new CLayoutPreview);
  // The tabs come last, when the preview control has its final type.
  m_tabs.Insert();
}

void CFormularlayout_Dialog::OnInitialUpdate() {
  CEntryFormPage::OnInitialUpdate();
  // The base runs first; the preview then receives the layout, which may be null if the entry is
  // of another class.
  if (CLayoutPreview* preview = GetPreview()) preview->SetLayout(GetLayout());
}

void CFormularlayout_Dialog::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
  CEntryFormPage::OnUpdate(sender, hint, hintObject);
  // Any change in the tree may change what the page shows.
  if (CLayoutPreview* preview = GetPreview(); preview && IsInitialised()) preview->Refresh();
}

void CFormularlayout_Dialog::OnTabChanged(int index) {
  m_tabs.OnTabChanged(index);
}

void CFormularlayout_Dialog::EnableEditing(BOOL enable) {
  // The base has to run first, because it may disable the print button along with the rest; the
  // next step turns it on again.
  CEntryFormPage::EnableEditing(enable);
  // Printing changes nothing: it stays offered.
  if (QWidget* print = GetDlgItem(kIdDrucken)) print->setEnabled(true);
}

// Prints the layout of the page after asking for a printer. Paper size and document name are set
// before the choice, so the chooser starts from them, and a choice that is declined ends the
// method with nothing printed.
void CFormularlayout_Dialog::OnPrint() {
  CFormularlayout* layout = GetLayout();
  if (!layout) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // A layout without a name still gets a document name for the print queue.
  printer.setDocName(layout->GetBezeichnung().isEmpty() ? QStringLiteral("Formularlayout")
                                                        : layout->GetBezeichnung());
  if (!ChooseLayoutPrinter(printer, this)) return;
  PrintLayout(*layout, printer);
}

// --- The element pages ------------------------------------------------------------

CFormular_Text_Dialog::CFormular_Text_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CFormular_Text_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using T = CFormular_Text;
    CFormPageInfo p = Page(kTemplate, "Formular_Text");
    // The alignment binding is made on its own because its items must be added before it is copied
    // into the field list.
    CFormFieldBinding align =
        Bind(kIdAusrichtung, K::List, T::kAusrichtung, "CFormular_Text_AUSRICHTUNG");
    align.items << ResString(10239, "Linksbündig") << ResString(10240, "Rechtsbündig")
                << ResString(10241, "Zentriert");
    p.fields = {
        Bind(kIdBezeichnung, K::Text, T::kBezeichnung, "CFormular_Text_BEZEICHNUNG"),
        Bind(kIdText, K::Text, T::kText, "CFormular_Text_TEXT"),
        Bind(kIdX, K::Decimal, T::kX, "CFormular_Text_X"),
        Bind(kIdY, K::Decimal, T::kY, "CFormular_Text_Y"),
        Bind(kIdSchriftname, K::Text, T::kSchriftname, "CFormular_Text_SCHRIFTNAME"),
        Bind(kIdSchriftgroesse, K::Integer, T::kSchriftgroesse, "CFormular_Text_SCHRIFTGROSE"),
        align,
        Bind(kIdFett, K::Check, T::kFett, "CFormular_Text_FETT"),
        Bind(kIdKursiv, K::Check, T::kKursiv, "CFormular_Text_KURSIV"),
    };
    p.stretch = {{kIdBezeichnung, 8}, {kIdText, 8}};
    return p;
  }();
  return info;
}

CFormular_Linie_Dialog::CFormular_Linie_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CFormular_Linie_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using L = CFormular_Linie;
    CFormPageInfo p = Page(kTemplate, "Formular_Linie");
    // The two points and the line width have no empty value of their own, so Bind's default of 0
    // applies to the decimal edits.
    p.fields = {
        Bind(kIdBezeichnung, K::Text, L::kBezeichnung, "CFormular_Linie_BEZEICHNUNG"),
        Bind(kIdX, K::Decimal, L::kX, "CFormular_Linie_X"),
        Bind(kIdY, K::Decimal, L::kY, "CFormular_Linie_Y"),
        Bind(kIdX2, K::Decimal, L::kX2, "CFormular_Linie_X2"),
        Bind(kIdY2, K::Decimal, L::kY2, "CFormular_Linie_Y2"),
        Bind(kIdStrichstaerke, K::Integer, L::kStrichstaerke, "CFormular_Linie_STRICHSTARKE"),
        Bind(kIdRechteck, K::Check, L::kRechteck, "CFormular_Linie_RECHTECK"),
    };
    p.stretch = {{kIdBezeichnung, 8}};
    return p;
  }();
  return info;
}

CFormular_Bitmap_Dialog::CFormular_Bitmap_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CFormular_Bitmap_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using B = CFormular_Bitmap;
    CFormPageInfo p = Page(kTemplate, "Formular_Bitmap");
    // The width is tied to the check box kIdNichtIsometrisch and can be edited when that is set.
    // Its 0.0 repeats the default just to reach the parameter after it.
    p.fields = {
        Bind(kIdBezeichnung, K::Text, B::kBezeichnung, "CFormular_Bitmap_BEZEICHNUNG"),
        Bind(kIdDateiname, K::Text, B::kDateiname, "CFormular_Bitmap_DATEINAME"),
        Bind(kIdX, K::Decimal, B::kX, "CFormular_Bitmap_X"),
        Bind(kIdY, K::Decimal, B::kY, "CFormular_Bitmap_Y"),
        Bind(kIdHoehe, K::Decimal, B::kHoehe, "CFormular_Bitmap_HOHE"),
        Bind(kIdNichtIsometrisch, K::Check, B::kNichtIsometrisch,
             "CFormular_Bitmap_NICHT_ISOMETRISCH"),
        Bind(kIdBreite, K::Decimal, B::kBreite, "CFormular_Bitmap_BREITE", 0.0,
             kIdNichtIsometrisch),
    };
    p.stretch = {{kIdBezeichnung, 8}};
    return p;
  }();
  return info;
}

CFormular_Zeichenelementgruppe_Dialog::CFormular_Zeichenelementgruppe_Dialog()
    : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CFormular_Zeichenelementgruppe_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p = Page(kTemplate, "Formular_Zeichenelementgruppe");
    // The name is the one field on this page; the elements of the group are entries of their own.
    p.fields = {Bind(kIdBezeichnung, K::Text, CFormular_Zeichenelementgruppe::kBezeichnung,
                     "CFormular_Zeichenelementgruppe_BEZEICHNUNG")};
    p.stretch = {{kIdBezeichnung, 8}};
    return p;
  }();
  return info;
}

CFormularbedingung_Dialog::CFormularbedingung_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CFormularbedingung_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using C = CFormularbedingung;
    CFormPageInfo p = Page(kTemplate, "Formularbedingung");
    // The relation offers two comparisons, equal and unequal, whose signs are fixed texts and not
    // resources. Its key is cleared, unlike those of the two texts being compared.
    CFormFieldBinding relation = Bind(kIdRelation, K::List, C::kRelation, "");
    relation.key.clear();
    relation.items << QStringLiteral("=") << QStringLiteral("<>");
    p.fields = {
        Bind(kIdText1, K::Text, C::kText1, "CFormularbedingung_TEXT1"),
        relation,
        Bind(kIdText2, K::Text, C::kText2, "CFormularbedingung_TEXT2"),
    };
    p.stretch = {{kIdText1, 8}, {kIdText2, 8}};
    return p;
  }();
  return info;
}

CLayouteinstellungen_Dialog::CLayouteinstellungen_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CLayouteinstellungen_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using S = CLayouteinstellungen;
    CFormPageInfo p = Page(kTemplate, "Layouteinstellungen");
    // The empty values form a usable page by themselves: 5 for the start, 3 for the bottom margin
    // and 2 for each side, with 0 for the column indents and the line spacing. A cleared edit
    // therefore falls back to these and not always to zero.
    p.fields = {
        Bind(kIdStartY, K::Decimal, S::kStartY, "CLayouteinstellungen_START_Y", 5.0),
        Bind(kIdAbstandUnten, K::Decimal, S::kAbstandUnten, "CLayouteinstellungen_ABSTAND_UNTEN",
             3.0),
        Bind(kIdAbstandLinks, K::Decimal, S::kAbstandLinks, "CLayouteinstellungen_ABSTAND_LINKS",
             2.0),
        Bind(kIdAbstandRechts, K::Decimal, S::kAbstandRechts, "CLayouteinstellungen_ABSTAND_RECHTS",
             2.0),
        Bind(kIdSpalteneinzugLinks, K::Decimal, S::kSpalteneinzugLinks,
             "CLayouteinstellungen_SPALTENEINZUG_LINKS", 0.0),
        Bind(kIdSpalteneinzugRechts, K::Decimal, S::kSpalteneinzugRechts,
             "CLayouteinstellungen_SPALTENEINZUG_RECHTS", 0.0),
        Bind(kIdZeilenabstand, K::Decimal, S::kZeilenabstand, "CLayouteinstellungen_ZEILENABSTAND",
             0.0),
    };
    return p;
  }();
  return info;
}
