// What a document file entry does when it is shown: the document view is
// given the file to open, the preview the document's recognised text, and
// the program remembers it as the last shown document. The panes and the
// capture state that this touches belong to the program above the
// documents; they are reached through IDocumentViewHost, which the
// documents' services of the entry's document give (mero/projects has the
// one they use). Without a host a document shows nothing.
#pragma once

#include <QString>

class CDokumentendatei;

class IDocumentViewHost {
 public:
  virtual ~IDocumentViewHost();
  // The full path the document view opens next.
  virtual void SetPendingFile(const QString& path) = 0;
  virtual void SetLastShownDocument(CDokumentendatei* document) = 0;
  virtual void SetPreviewText(const QString& text) = 0;
  // Lets the document view open the pending file (a deferred job).
  virtual void QueueShowPendingFile() = 0;
  // A document was selected in the tree: a scan collection running for
  // another document (neither this one nor its parent) ends.
  virtual void OnDocumentSelected(CDokumentendatei* document) = 0;
};

// The preview of a document: the folders' caption, the line "Dateiname: "
// with the full path and, when the text file exists, its content on the
// next line.
QString DocumentPreviewText(const QString& caption, const QString& fullPath,
                            const QString& textFile);

// The number a back side page sends up: all digits of the file's name
// (without folder and extension), in order, when the name ends in a small
// "r"; -1 when it does not or has no digit.
int BackSideNumberOfFile(const QString& fileName);
