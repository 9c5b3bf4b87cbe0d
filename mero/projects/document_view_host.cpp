/*
 * Keeps what the document view is to show and passes it on to whichever panes are connected.
 */
#include "mero/projects/document_view_host.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/projects/scan_state.h"

CTreeEntry* g_pLastShownDocument = nullptr;

void CProjectDocumentViewHost::SetLastShownDocument(CDokumentendatei* document) {
  g_pLastShownDocument = document;
}

void CProjectDocumentViewHost::SetPreviewText(const QString& text) {
  m_strPreviewText = text;
  // The text is kept even without a pane.
  if (previewPane) previewPane(text);
}

void CProjectDocumentViewHost::QueueShowPendingFile() {
  ++m_nShowRequests;
  if (queueShowFile) queueShowFile(m_strPendingFile);
}

// A page is recognised by its parent, so selecting one doesn't end the collection of its first
// document.
void CProjectDocumentViewHost::OnDocumentSelected(CDokumentendatei* document) {
  // The collection goes on for its document and that document's pages.
  if (g_bMultiPageScan && g_pMultiPageFirstDocument != document &&
      g_pMultiPageFirstDocument != document->GetParent())
    ClearMultiPageScanState();
}
