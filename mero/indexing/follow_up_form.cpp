#include "mero/indexing/follow_up_form.h"

#include "mero/indexing/follow_up.h"
#include "mero/services/date_utils.h"

IMPLEMENT_DYNCREATE(CWiedervorlage_Dialog, CEntryFormPage)

namespace {

std::vector<CPageTab> WiedervorlageTabs() {
  using D = CWiedervorlage_Dialog;
  return {{1228, "Bemerkung", {D::kIdBemerkung}},
          {1227,
           "erledigt",
           {D::kIdErledigt, D::kIdDatumErledigtLabel, D::kIdZeitErledigtLabel, D::kIdDatumErledigt,
            D::kIdZeitErledigt, D::kIdKommentarErledigt}}};
}

CFormStretch Stretch(int id, int margin, bool down = false, int minHeight = 0) {
  CFormStretch s;
  s.controlId = id;
  s.margin = margin;
  s.down = down;
  s.minHeight = minHeight;
  return s;
}

}  // namespace

CWiedervorlage_Dialog::CWiedervorlage_Dialog()
    : CEntryFormPage(PageInfo()),
      m_tabs(this, kIdTabs, WiedervorlageTabs(), CWiedervorlage::RememberedTab()) {}

const CFormPageInfo& CWiedervorlage_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using K = CFormFieldBinding::Kind;
    using E = CWiedervorlage;
    auto field = [](int id, K kind, int entryField, int by = 0) {
      CFormFieldBinding b;
      b.controlId = id;
      b.kind = kind;
      b.field = entryField;
      b.enabledBy = by;
      return b;
    };
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Wiedervorlage");
    p.titleId = 1234;  // "Wiedervorlage"
    p.fields = {
        field(kIdBezeichnung, K::Text, E::kBezeichnung),
        field(kIdDatum, K::Date, E::kDatum),
        field(kIdZeit, K::Time, E::kZeit),
        field(kIdBemerkung, K::Memo, E::kBemerkung),
        field(kIdErledigt, K::Check, E::kErledigt),
        field(kIdDatumErledigt, K::Date, E::kDatumErledigt, kIdErledigt),
        field(kIdZeitErledigt, K::Time, E::kZeitErledigt, kIdErledigt),
        field(kIdKommentarErledigt, K::Memo, E::kKommentarErledigt, kIdErledigt),
    };
    CFormStretch tabs = Stretch(kIdTabs, 8, true);
    tabs.atLeastTemplate = true;
    tabs.extent = false;
    p.stretch = {Stretch(kIdBezeichnung, 8), Stretch(kIdBemerkung, 16, true, 344),
                 Stretch(kIdKommentarErledigt, 24, true, 256), tabs};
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
  const bool wasDone = GetCopyNumber(kIdErledigt) != 0;
  CEntryFormPage::OnCheckBoxClicked(controlId);
  if (controlId != kIdErledigt || !GetWiedervorlage()) return;
  // Ticking the box dates the follow-up done now; clearing it keeps the
  // done date, time and comment.
  if (!wasDone && GetCopyNumber(kIdErledigt) != 0) {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    SetCopyDate(kIdDatumErledigt, now);
    SetCopyText(kIdZeitErledigt, now.Format(QStringLiteral("%H:%M")));
  }
}
