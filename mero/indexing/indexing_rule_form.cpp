/*
 * Binds the controls of the rule's page to its fields by a table and puts the date controls on a
 * tab. The base page moves values between controls and rule along that table; the one step written
 * out here is the reaction to ticking the check box, which fills both dates. The index of the last
 * tab is static and so shared by all rule pages.
 */
#include "mero/indexing/indexing_rule_form.h"

#include "mero/indexing/indexing_rule.h"
#include "mero/services/date_utils.h"

IMPLEMENT_DYNCREATE(CAutomatische_Indizierung_Dialog, CEntryFormPage)

int CAutomatische_Indizierung_Dialog::s_nLastTab = 0;

namespace {

using K = CFormFieldBinding::Kind;

std::vector<CPageTab> IndizierungTabs() {
  using D = CAutomatische_Indizierung_Dialog;
  // The labels are listed with their fields, as the tab governs exactly the controls named here.
  return {{1289,
           "Daten",
           {D::kIdDatumsbereich, D::kIdMinimalesDatumLabel, D::kIdMinimalesDatum,
            D::kIdMaximalesDatumLabel, D::kIdMaximalesDatum}}};
}

}  // namespace

CAutomatische_Indizierung_Dialog::CAutomatische_Indizierung_Dialog()
    : CEntryFormPage(PageInfo()), m_tabs(this, kIdTabs, IndizierungTabs(), s_nLastTab) {}

const CFormPageInfo& CAutomatische_Indizierung_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using R = CAutomatische_Indizierung;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Automatische_Indizierung");
    p.titleId = kTemplate;  // "Automatische Indizierung"
    // The trailing kIdDatumsbereich ties a date to the check box: while the box is off, the date
    // is read-only.
    p.fields = {
        FormField(kIdBezeichnung, K::Text, R::kBezeichnung,
                  "CAutomatische_Indizierung_BEZEICHNUNG"),
        FormField(kIdDatumsbereich, K::Check, R::kDatumsbereich,
                  "CAutomatische_Indizierung_DATUMSBEREICH_BERUCKSICHTIGEN"),
        FormField(kIdMinimalesDatum, K::Date, R::kMinimalesDatum,
                  "CAutomatische_Indizierung_MINIMALES_DATUM", kIdDatumsbereich),
        FormField(kIdMaximalesDatum, K::Date, R::kMaximalesDatum,
                  "CAutomatische_Indizierung_MAXIMALES_DATUM", kIdDatumsbereich),
    };
    // No memo on the tab.
    p.stretch = TabbedPageStretches(kIdTabs, {kIdBezeichnung}, 8, 0, 0);
    return p;
  }();
  return info;
}

CAutomatische_Indizierung* CAutomatische_Indizierung_Dialog::GetRule() const {
  // Null when the page shows no entry or one of another class, so callers must check.
  return dynamic_cast<CAutomatische_Indizierung*>(GetEntry());
}

void CAutomatische_Indizierung_Dialog::SubclassControls() {
  CEntryFormPage::SubclassControls();
  // The tab is inserted only after the base has set up the page's controls.
  m_tabs.Insert();
}

void CAutomatische_Indizierung_Dialog::OnCheckBoxChanged(int controlId, bool checked) {
  // Ticking the box starts the range today; the set-up's own run of the
  // handler changes nothing.
  if (controlId != kIdDatumsbereich || !checked || GetInitializing()) return;
  // The box writes its flag into the rule at once; the dates go with it,
  // so that the page's reload shows them.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  // Without a rule only the two controls below change.
  if (CAutomatische_Indizierung* rule = GetRule()) {
    rule->SetMinimalesDatum(now);
    rule->SetMaximalesDatum(now);
  }
  const QString today = FormatDate(now);
  SetDlgItemText(kIdMinimalesDatum, today);
  SetDlgItemText(kIdMaximalesDatum, today);
}
