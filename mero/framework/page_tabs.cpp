/*
 * Switches the controls of a tabbed entry page. Insert fills the tab control and shows the
 * remembered tab; later the control's signal leads to OnTabChanged, which saves the page before
 * Show swaps the controls.
 */
#include "mero/framework/page_tabs.h"

#include "mero/framework/form_page.h"
#include "mero/services/res_strings.h"
#include "platform/ui/dialog_builder.h"

#include <exception>

CPageTabs::CPageTabs(CEntryFormPage* page, int tabControlId, std::vector<CPageTab> tabs,
                     int& remembered)
    : m_pPage(page),
      m_nTabControl(tabControlId),
      m_tabs(std::move(tabs)),
      m_nRemembered(remembered) {
  // The connection ends with the page, but the lambda holds this object, so it must live as long
  // as the page's tab control can signal.
  if (auto* control = m_pPage->GetDlgItemAs<ui::CTabControl>(m_nTabControl))
    QObject::connect(control, &ui::CTabControl::currentChanged, m_pPage,
                     [this](int index) { OnTabChanged(index); });
}

void CPageTabs::Insert() {
  // The value is shared between pages and may not fit this one: 5 with three tabs becomes 0.
  if (m_nRemembered < 0 || m_nRemembered >= GetCount()) m_nRemembered = 0;
  if (auto* control = m_pPage->GetDlgItemAs<ui::CTabControl>(m_nTabControl);
      control && control->GetItemCount() == 0) {
    for (int i = 0; i < GetCount(); ++i) {
      const QString text = LoadResString(m_tabs[size_t(i)].titleId);
      control->InsertItem(i, text.isEmpty() ? QString::fromUtf8(m_tabs[size_t(i)].fallback) : text);
    }
    control->SetCurSel(m_nRemembered);
  }
  // Called directly because an already filled tab control skips the block above. Outside the
  // page's initializing this returns early, as the index equals the remembered one.
  OnTabChanged(m_nRemembered);
}

void CPageTabs::OnTabChanged(int index) {
  if (index < 0 || index >= GetCount()) return;
  if (!m_pPage->GetInitializing()) {
    if (index == m_nRemembered) return;
    try {
      m_pPage->SaveToEntity();
    } catch (const std::exception&) {
      // The entry keeps its values and the user stays where the fault is.
      if (auto* control = m_pPage->GetDlgItemAs<ui::CTabControl>(m_nTabControl))
        control->SetCurSel(m_nRemembered);
      return;
    }
  }
  Show(index);
  m_nRemembered = index;
}

void CPageTabs::Show(int index) {
  // Everything is hidden before anything is shown, so a control listed on several tabs stays
  // visible on the chosen one.
  for (const CPageTab& tab : m_tabs)
    for (int id : tab.controls) m_pPage->ShowDlgItem(id, false);
  for (int id : m_tabs[size_t(index)].controls) m_pPage->ShowDlgItem(id, true);
}

std::vector<CFormStretch> TabbedPageStretches(int tabControlId, const std::vector<int>& topFields,
                                              int margin, int memoId, int memoMinHeight) {
  std::vector<CFormStretch> stretches;
  for (int id : topFields) stretches.push_back(FormStretch(id, margin));
  stretches.push_back(TabAreaStretch(tabControlId, 8));
  stretches.push_back(FormStretch(memoId, 16, true, memoMinHeight));
  return stretches;
}
