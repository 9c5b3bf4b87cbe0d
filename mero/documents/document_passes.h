// The whole-tree passes of the document files: the run of a pass with its
// progress popup (a counting run sets the popup's range, then the pass goes
// down the tree) and the texts of the popups. The requests that only the
// panes send (the keyword index, the calendar refresh) are the panes'
// (pane_requests.h). The answers are members of CDokumentendatei.
#pragma once

#include "mero/framework/pane_requests.h"
#include "mero/framework/request.h"
#include "mero/framework/requests.h"

#include <QString>

#include <QStringList>

class CObArray;
class CTreeEntry;
class IProgressPopup;

// The terms of an indexing rule in one walk: SearchTerms (upper-cased)
// with their NewDesignations, in the order they apply. Each document's
// title and text are read once for all of them, and the result is that of
// applying the terms one after the other (a CAutoIndexRequest each).
class CAutoIndexTermsRequest : public CAutoIndexRequest {
  DECLARE_TREE_REQUEST(CAutoIndexTermsRequest)
  MERO_REQUEST_FIELD(QStringList, SearchTerms, QStringList())
  MERO_REQUEST_FIELD(QStringList, NewDesignations, QStringList())
};

// Counts the document files below the entry (the entry included) with a
// CCountDocumentsRequest, sets the popup's range to 0 .. count (step 1)
// and then sends the request into the same subtree. Answers the count.
int RunDocumentPass(CTreeEntry& start, CTreeRequest& request, IProgressPopup& popup);

// What a CFolderFileRequest sent to each entry of the list makes the
// documents enter into the map: the upper-cased "Dateiname" of every
// document in the list and below it (sequel pages), the first of a name
// keeping it; without sending the request through every entry.
void EnterDocumentFileNames(const CObArray* list, CFileNameMap& names);

// The text lines the passes show in their popups.
QString BlankPageProgressText(int examined, int blank);
QString AreaProgressText(int counted, double area);
QString SearchProgressText(int examined, int found);
QString RecognitionProgressText(int examined, int handedOver, int fetched);
