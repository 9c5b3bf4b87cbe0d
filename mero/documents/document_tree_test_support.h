// Helpers of the tree item, drop and selection tests: a holder entry that stands for the folder
// above a document (it answers the folder path, the caption and the back
// side number, and keeps its documents in a list as a folder does), and a
// page source that counts what it is asked.
#pragma once

#include "mero/documents/document_icon.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/requests.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

#include <memory>

class CTestFolderEntry : public CTreeEntry {
 public:
  ~CTestFolderEntry() override {
    if (!m_pDocuments) return;
    m_pDocuments->DeleteAll();
    delete m_pDocuments;
  }
  BOOL HandleRequestUp(CTreeUpRequest* request) override {
    if (auto* path = RequestAs<CFolderPathRequest>(request)) {
      path->SetPath(folderPath);
      return TRUE;
    }
    if (auto* caption = RequestAs<CFolderCaptionRequest>(request)) {
      caption->SetText(caption->GetText().isEmpty() ? captionText
                                                    : captionText + ", " + caption->GetText());
      return TRUE;
    }
    if (auto* back = RequestAs<CBackSideNumberRequest>(request)) {
      backSide = back->GetNumber();
      return TRUE;
    }
    if (RequestAs<CContentChangedRequest>(request)) ++contentChanged;
    return CTreeEntry::HandleRequestUp(request);
  }
  // With acceptDocuments, a document of the data is taken into the list
  // at the index, as a folder takes it.
  BOOL CreateFromDataObject(const CEntryMimeData& data, DWORD) override {
    if (!acceptDocuments) return FALSE;
    std::unique_ptr<CDokumentendatei> trial(CDokumentendatei::FromDataObject(data));
    return trial != nullptr;
  }
  BOOL Drop(const CEntryMimeData& data, int index) override {
    if (!acceptDocuments) return FALSE;
    CDokumentendatei* document = CDokumentendatei::FromDataObject(data);
    if (!document) return FALSE;
    document->InsertChildAt(m_pDocuments, this, FALSE, index);
    return TRUE;
  }
  int GetChildArrayCount() const override { return 1; }
  CObArray* GetChildArray(int) const override { return m_pDocuments; }

  // Appends the document as the folder's child.
  CDokumentendatei* Add(CDokumentendatei* document) {
    document->AddChild(m_pDocuments, this, FALSE);
    return document;
  }
  CObArray*& Documents() { return m_pDocuments; }

  QString folderPath;
  QString captionText = QStringLiteral("Akten");
  int backSide = -1;
  int contentChanged = 0;
  bool acceptDocuments = false;

 private:
  CObArray* m_pDocuments = nullptr;
};

// Answers page counts and areas from tables by path and counts the calls.
class CCountingPageSource : public IDocumentPageSource {
 public:
  int ImageCount(const QString& path) override {
    ++countCalls;
    return counts.value(path, 1);
  }
  double AreaSquareMetres(const QString& path) override {
    ++areaCalls;
    return areas.value(path, 0.0);
  }
  QMap<QString, int> counts;
  QMap<QString, double> areas;
  int countCalls = 0;
  int areaCalls = 0;
};

// Installs the source for the test's lifetime (with a fresh cache).
class CScopedPageSource {
 public:
  explicit CScopedPageSource(IDocumentPageSource* source) { SetDocumentPageSource(source); }
  ~CScopedPageSource() { SetDocumentPageSource(nullptr); }
};

// Writes a small file; true when every byte was written.
inline bool WriteFile(const QString& path, const QByteArray& bytes = "x") {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
