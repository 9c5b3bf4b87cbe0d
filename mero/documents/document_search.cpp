// The document file's side of the search pane's search: the seven modes,
// the result row and the progress text.
#include "mero/documents/document_passes.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/recognised_text.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"

namespace {

// The order is fixed by the numbers in GetSearchKind, from 0 for the designation to 6 for the
// missing file. A new mode belongs at the end.
enum SearchMode {
  kDesignation,
  kFullText,
  kControl,
  kRecheck,
  kToDelete,
  kWithoutRecognition,
  kWithoutFile,
};

// The path as it lies below the alternative documents folder; empty when
// no alternative folder is set.
QString AlternativePath(const QString& path) {
  const QString documents = g_Options.GetDokumentenverzeichnis();
  const QString alternative = g_Options.GetAlternativesDokumentverzeichnis();
  if (alternative.isEmpty() || documents.isEmpty()) return QString();
  // A path that does not contain the documents folder comes back unchanged, so callers then look
  // at the same place twice.
  QString moved = path;
  return moved.replace(documents, alternative);
}

bool HasImageName(const QString& fileName) {
  const QString lower = fileName.toLower();
  // Searching from position 1 means a bare ".tif" is no image name. A ".tiff" counts because it
  // contains ".tif".
  for (const char* extension : {".tif", ".jpg", ".gif"})
    if (lower.indexOf(QLatin1String(extension), 1) >= 0) return true;
  return false;
}

}  // namespace

QString SearchProgressText(int examined, int found) {
  return QString::number(examined) + QStringLiteral(" untersuchte Dokumente, ") +
         QString::number(found) + QStringLiteral(" Dokumente gefunden.");
}

BOOL CDokumentendatei::MatchSearch(CSearchRequest* request, int* passOn) {
  *passOn = 1;
  IProgressPopup* popup = request->GetPopup();
  // After a cancel the remaining documents leave here, before they are counted or change the
  // popup.
  if (popup && popup->IsCancelled()) return TRUE;
  // Must arrive in capitals, since the fields are upper-cased before comparing. An empty text is
  // contained in every field.
  const QString text = request->GetSearchText();
  const auto inFields = [&] {
    return GetBezeichnung().toUpper().contains(text) || GetKeywort().toUpper().contains(text);
  };
  bool matches = false;
  switch (request->GetSearchKind()) {
    case kDesignation:
      matches = inFields();
      break;
    case kFullText:
      // The text file is read only if the fields do not match, and a hit in both gives one row.
      matches = inFields() || CSearchedText::BesideImage(GetFullPath()).Contains(text);
      break;
    case kControl:
      // Goes by the name alone, so a document whose file is missing is listed too.
      matches = HasImageName(GetDateiname()) && !GetUeberprueft() && !GetLoeschen();
      break;
    case kRecheck:
      matches = GetNochMalUeberpruefen();
      break;
    case kToDelete:
      matches = GetLoeschen();
      break;
    case kWithoutRecognition: {
      // Every page image the recognition reads, as the hand-over takes it.
      const QString path = GetFullPath();
      if (IsRecognisedPageImage(path)) {
        const QString alternative = AlternativePath(path);
        matches = RecognisedTextFile(path).isEmpty() &&
                  (alternative.isEmpty() || RecognisedTextFile(alternative).isEmpty());
      }
      break;
    }
    case kWithoutFile: {
      const QString path = GetFullPath();
      const QString alternative = AlternativePath(path);
      matches = !FileExists(path) && (alternative.isEmpty() || !FileExists(alternative));
      break;
    }
    // An unknown mode finds nothing but still counts the document.
    default:
      break;
  }
  if (matches) {
    CFolderCaptionRequest caption;
    // Asks the folders above for their captions, giving rows such as "Archiv, Eingang, Brief an
    // Meier".
    HandleRequestUp(&caption);
    // Without a result list the hits are still counted.
    if (ISearchResults* results = request->GetResults())
      results->AddSearchResult(caption.GetText() + QStringLiteral(", ") + GetBezeichnung(),
                               GetFullPath(), this);
    request->SetFound(request->GetFound() + 1);
  }
  // Counted before the popup is set, so position and text include this document.
  request->SetExamined(request->GetExamined() + 1);
  if (popup) {
    popup->SetPos(request->GetExamined());
    popup->SetText(SearchProgressText(request->GetExamined(), request->GetFound()));
  }
  return TRUE;
}
