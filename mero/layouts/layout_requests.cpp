/*
 * Registers the three layout requests with the tree framework and passes drawing faults to the
 * canvas, if one is set.
 */
#include "mero/layouts/layout_requests.h"

#include "mero/framework/layout_canvas.h"

IMPLEMENT_TREE_REQUEST(CLayoutDrawRequest)
IMPLEMENT_TREE_REQUEST(CConditionCheckRequest)
IMPLEMENT_TREE_REQUEST(CPageSettingsRequest)

void CLayoutDrawRequest::NoteFault(const QString& message) const {
  if (m_pCanvas) m_pCanvas->NoteFault(message);
}
