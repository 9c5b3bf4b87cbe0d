/*
 * Lays out and binds the page on which a follow-up is edited. PageInfo ties each control to a
 * field index of CWiedervorlage, and the base page loads and saves through these bindings. The
 * page adds two things of its own: the tabs, and the dating of a follow-up at the moment its done
 * box is ticked.
 */
#include "mero/indexing/follow_up_form.h"

#include "mero/indexing/follow_up.h"
#include "mero/services/date_utils.h"

IMPLEMENT_DYNCREATE(CWiedervorlage_Dialog, CEntryFormPage)

namespace {

// The order must match kTabBemerkung and kTabErledigt. Labels are listed with their edits so that
// they hide together; the designation and due controls are in neither list and stay visible.
std::vector<CPageTab> WiedervorlageTabs() {
  using D = CWiedervorlage_Dialog;
  return {{1228, "Bemerkung", {D::kIdBemerkung}},
          {1227,
           "erledigt",
           {D::kIdErledigt, D::kIdDatumErledigtLabel, D::kIdZeitErledigtLabel, D::kIdDatumErledigt,
            D::kIdZeitErledigt, D::kIdKommentarErledigt}}};
}

}  // namespace

CWiedervorlage_Dialog::CWiedervorlage_Dialog()
    : CEntryFormPage(PageInfo()),
      m_tabs(this, kIdTabs, WiedervorlageTabs(), CWiedervorlage::RememberedTab()) {}

const CFormPageInfo& CWiedervorlage_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using K = CFormFieldBinding::Kind;
    using E = CWiedervorlage;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Wiedervorlage");
    p.titleId = 1234;  // "Wiedervorlage"
    // The trailing kIdErledigt makes the three done fields depend on the box; without it they
    // could be edited while it is clear.
    p.fields = {
        FormField(kIdBezeichnung, K::Text, E::kBezeichnung),
        FormField(kIdDatum, K::Date, E::kDatum),
        FormField(kIdZeit, K::Time, E::kZeit),
        FormField(kIdBemerkung, K::Memo, E::kBemerkung),
        FormField(kIdErledigt, K::Check, E::kErledigt),
        FormField(kIdDatumErledigt, K::Date, E::kDatumErledigt, nullptr, kIdErledigt),
        FormField(kIdZeitErledigt, K::Time, E::kZeitErledigt, nullptr, kIdErledigt),
        FormField(kIdKommentarErledigt, K::Memo, E::kKommentarErledigt, nullptr, kIdErledigt),
    };
    p.stretch = {FormStretch(kIdBezeichnung, 8), FormStretch(kIdBemerkung, 16, true, 344),
                 FormStretch(kIdKommentarErledigt, 24, true, 256), TabAreaStretch(kIdTabs, 8)};
    return p;
  }();
  return info;
}

CWiedervorlage* CWiedervorlage_Dialog::GetWiedervorlage() const {
  return dynamic_cast<CWiedervorlage*>(GetEntry());
}

void CWiedervorlage_Dialog::SubclassControls() {
  CEntryFormPage::SubclassControls();
  m_tabs.Insert();
}

void CWiedervorlage_Dialog::OnCheckBoxClicked(int controlId) {
  // Read before the base call, which takes the click into the page's copy; afterwards the old
  // state could not be told from the new.
  const bool wasDone = GetCopyNumber(kIdErledigt) != 0;
  CEntryFormPage::OnCheckBoxClicked(controlId);
  if (controlId != kIdErledigt || !GetWiedervorlage()) return;
  // Ticking the box dates the follow-up done now; clearing it keeps the
  // done date, time and comment.
  if (!wasDone && GetCopyNumber(kIdErledigt) != 0) {
    // One reading serves both fields, so date and time cannot fall on different sides of midnight.
    // They go into the page's copy and reach the follow-up with the next save.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    SetCopyDate(kIdDatumErledigt, now);
    SetCopyText(kIdZeitErledigt, now.Format(QStringLiteral("%H:%M")));
  }
}
