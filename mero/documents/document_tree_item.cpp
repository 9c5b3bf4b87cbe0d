// The document file entry in the project tree: its label
// (designation, page count with sequel pages, date), its picture by the
// icon rules (document_icon.h) and the order of its children (follow-ups,
// then sequel pages).
#include "mero/documents/document_icon.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/tree_document.h"
#include "mero/services/date_utils.h"
#include "mero/services/text_utils.h"

QString CDokumentendatei::GetDisplayName() const {
  QString suffix;
  if (const CObArray* pages = GetFolgeseiten(); pages && !pages->IsEmpty())
    suffix = QStringLiteral(" (") + FormatInt(static_cast<int>(pages->GetSize()) + 1) +
             QStringLiteral(") ");
  QString label = GetBezeichnung() + suffix;
  if (GetDatumsangabe()) label += QLatin1Char(' ') + FormatDate(GetDatum());
  return label;
}

void CDokumentendatei::BeforeEdit() {
  CPatternEntry::BeforeEdit();
  if (GetScandatum() == NoScanDate()) TakeScanDateFromFile();
}

int CDokumentendatei::GetImageIndex() const {
  // The path request and the measured area change the entry as the tree
  // asks for its picture, never what it stores.
  auto* self = const_cast<CDokumentendatei*>(this);
  CDocumentIconFacts facts;
  facts.loeschen = GetLoeschen();
  facts.nochMalPruefen = GetNochMalUeberpruefen();
  facts.markiert = GetMarkiert();
  facts.dateiname = GetDateiname();
  facts.flaeche = GetFlaeche();
  const CObArray* pages = GetFolgeseiten();
  facts.hasSequelPages = pages && !pages->IsEmpty();
  QString path;
  CDocumentPageCache::Stamp stamp;
  if (!facts.loeschen && !facts.nochMalPruefen && !facts.markiert) {
    // While the folder's listing answers, the file is found in it, and
    // its facts were looked at once for the expansion.
    CFolderFacts* listed = CFolderFacts::ForChildrenOf(GetParent());
    bool lowered = false;
    const size_t index =
        listed ? listed->FindStoredName(facts.dateiname, &lowered) : CFolderListing::kNotListed;
    if (index != CFolderListing::kNotListed) {
      path = listed->PathOf(lowered ? listed->ListedNameAt(index) : facts.dateiname);
      const CFileFacts& file = listed->FactsAt(index);
      stamp.exists = file.exists;
      if (file.exists) {
        stamp.size = file.size;
        stamp.modified = file.modifiedNs;
      }
    } else {
      path = self->GetFullPath();
      stamp = CDocumentPageCache::StampOf(path);
    }
    facts.fileExists = stamp.exists;
  }
  CDocumentPageCache& cache = CDocumentPageCache::Instance();
  const DocumentIcon icon = ChooseDocumentIcon(
      facts, [&] { return cache.ImageCount(path, stamp); },
      [&] { return cache.AreaSquareMetres(path, stamp); });
  if (facts.flaeche != GetFlaeche()) self->SetFlaeche(facts.flaeche);
  return DocumentIconImage(icon, CPatternEntry::GetImageIndex());
}
