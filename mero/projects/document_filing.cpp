/*
 * Makes a document entry, attaches it and runs its new-entry hook, then settles position and date
 * before putting it into a list. An entry found in a disk pass returns before that, with its
 * parent and owner list set but in no list yet. A sequel page goes under the page it belongs to,
 * whatever position was worked out.
 */
#include "mero/projects/document_filing.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/tree_document.h"
#include "mero/services/date_utils.h"
#include "mero/services/options.h"
#include "platform/mfc/arrays.h"

CDokumentendatei* FileNewDocument(CTreeEntry& holder, CObArray*& list,
                                  const CDocumentFiling& filing) {
  using Place = CDocumentFiling::Place;
  auto* document = new CDokumentendatei(filing.fileName, filing.title);
  document->AttachToDocument(holder.GetDocument());
  document->OnNewEntry();
  if (!list) list = new CObArray;
  if (filing.place == Place::kWithItsPass) {
    document->SetParent(&holder);
    document->SetOwnerArray(list);
    document->SetFlags(CTreeEntry::kFlagChanged);
    return document;
  }

  // These are the fallbacks; kFirst is on top whatever the option says.
  bool atTop = filing.place == Place::kFirst || g_Options.GetNeueDokumenteVorneEinfugen() != 0;
  bool scanDate = filing.scanDate && g_Options.GetBeimErfassenDatumSetzen() != 0;
  if (filing.place == Place::kByCaptureOptions) {
    // The folder itself is asked first, then the folders above it.
    CCaptureOptionsRequest capture;
    holder.HandleRequestUp(&capture);
    // Without an answer, both fallbacks stand. With one, a caller that asked for no date still
    // gets none.
    if (capture.GetAnswered()) {
      atTop = capture.GetInsertAtTop() != 0;
      scanDate = filing.scanDate && capture.GetTakeScanDate() != 0;
    }
  }
  if (scanDate) {
    document->SetDatumsangabe(TRUE);
    document->SetZeit(GetCurrentTimeText());
  }

  if (filing.pageOf)
    document->AddChild(filing.pageOf->ListRef(CDokumentendatei::kFolgeseiten), filing.pageOf, TRUE);
  else if (atTop)
    document->InsertChildAt(list, &holder, TRUE, 0);
  else
    document->AddChild(list, &holder, TRUE);
  if (filing.show != CDocumentFiling::Show::kNot)
    document->ShowEntry(filing.show == CDocumentFiling::Show::kShownAndSelected);
  document->SetFlags(CTreeEntry::kFlagChanged);
  return document;
}
