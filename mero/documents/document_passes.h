// The whole-tree passes of the document files: the requests that only the
// panes send (the index pane's keyword index, the calendar refresh), the
// term list of the keyword index, and the run of a pass with its progress
// popup (a counting run sets the popup's range, then the pass goes down
// the tree). The answers are members of CDokumentendatei.
#pragma once

#include "mero/framework/request.h"

#include <QList>
#include <QMap>
#include <QString>

class CTreeEntry;
class IProgressPopup;

// One term of the keyword index: the documents filed under it, a document
// once for every time the term occurs in its keywords.
class CIndexTerm {
 public:
  QList<CTreeEntry*> entries;  // not owned
};
using CIndexTermMap = QMap<QString, CIndexTerm>;

// The index pane's rebuild: every document files itself under the tokens
// of its keywords.
class CKeywordIndexRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CKeywordIndexRequest)

 public:
  CIndexTermMap* GetTerms() const { return m_pTerms; }
  void SetTerms(CIndexTermMap* terms) { m_pTerms = terms; }

 private:
  CIndexTermMap* m_pTerms = nullptr;  // the pane's, not owned
};

// The calendar refresh: document files and their follow-ups add their
// calendar rows (IDocumentServices::AddCalendarEntry).
class CKalenderRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CKalenderRequest)
};

// Counts the document files below the entry (the entry included) with a
// CCountDocumentsRequest, sets the popup's range to 0 .. count (step 1)
// and then sends the request into the same subtree. Answers the count.
int RunDocumentPass(CTreeEntry& start, CTreeRequest& request, IProgressPopup& popup);

// The text lines the passes show in their popups.
QString BlankPageProgressText(int examined, int blank);
QString AreaProgressText(int counted, double area);
QString SearchProgressText(int examined, int found);
QString RecognitionProgressText(int examined, int handedOver, int fetched);
