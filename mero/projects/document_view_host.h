// The host of the document view (IDocumentViewHost) that the folders'
// documents' services hold: a shown document becomes the last shown
// document ("&Gehe zur letzten Datei"), selecting a document ends a scan
// collection that runs for another document, and the file to open and the
// preview text are kept here for the panes of the services' frame, which
// take them through the two forward functions.
#pragma once

#include "mero/documents/document_selection.h"

#include <QString>

#include <functional>

class CTreeEntry;

class CProjectDocumentViewHost : public IDocumentViewHost {
 public:
  void SetPendingFile(const QString& path) override { m_strPendingFile = path; }
  void SetLastShownDocument(CDokumentendatei* document) override;
  void SetPreviewText(const QString& text) override;
  void QueueShowPendingFile() override;
  void OnDocumentSelected(CDokumentendatei* document) override;

  QString GetPendingFile() const { return m_strPendingFile; }
  QString GetPreviewText() const { return m_strPreviewText; }
  int GetShowRequests() const { return m_nShowRequests; }
  // The panes: the preview shows the text; the document view opens the
  // pending file (the job that lets it).
  std::function<void(const QString&)> previewPane;
  std::function<void(const QString&)> queueShowFile;

 private:
  QString m_strPendingFile;
  QString m_strPreviewText;
  int m_nShowRequests = 0;
};

// The document shown last (the project document's ForgetEntry clears it
// when it goes).
extern CTreeEntry* g_pLastShownDocument;
