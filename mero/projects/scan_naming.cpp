/*
 * Picks the file name for a newly scanned page, has the page written, and files a document for it
 * in the folder. NameNewScan runs in a fixed order: save settings, free number, optional typed
 * name, write, filing. The folder's two counters move during the number search, so each failure
 * after that puts both back. The scan mode, the collection's first document and its page count are
 * globals shared between scans. ReleaseScanNumber later takes back the latest front number.
 */
#include "mero/projects/scan_naming.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/document_filing.h"
#include "mero/projects/name_dialogs.h"
#include "mero/projects/ordner.h"
#include "mero/projects/scan_state.h"
#include "mero/services/date_utils.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"

#include <limits>
#include <memory>

namespace {

// How many numbers in a row may be taken before the search gives up (a
// folder that full is not a folder to scan into).
constexpr int kMaxScanNameTries = 1000000;
// The three-digit counter of a typed name that exists.
constexpr int kMaxNameCounter = 999;

struct SaveSettings {
  int format;
  int tifCompression;
  int jpegQuality;
};

// Chooses by depth first: above 2 bits the grey flag picks grey or colour options. At 2 bits or
// fewer the black-and-white options apply, even with the grey flag set.
SaveSettings SettingsForPage(int bitDepth, int grey) {
  if (bitDepth > 2) {
    if (grey)
      return {g_Options.GetGraustufenSpeichernAls(), g_Options.GetGraustufenTifKompression(),
              g_Options.GetGraustufenJpgQualitatsstufe()};
    return {g_Options.GetFarbeSpeichernAls(), g_Options.GetFarbeTifKompression(),
            g_Options.GetFarbeJpgQualitatsstufe()};
  }
  return {g_Options.GetSpeichernAls(), g_Options.GetTifKompression(),
          g_Options.GetJpgQualitatsstufe()};
}

// The folder's files as they are now: the exact name or one that differs
// only in case counts as taken (the names were written on Windows).
struct TakenNames {
  // Collects the names once, so the loops below can test many candidates without listing the
  // folder each time.
  explicit TakenNames(const QString& folder)
      : folder(folder), names(CFolderNames::OfFolder(folder)) {}
  bool Contains(const QString& name) const {
    return names.Contains(name) || FileExists(ResolvePath(folder, name));
  }
  QString folder;
  CFolderNames names;
};

}  // namespace

QString GetSaveFormatExtension(int saveFormat) {
  switch (saveFormat) {
    case 0:
      return QStringLiteral(".JPG");
    case 2:
      return QStringLiteral(".PDF");
    default:
      return QStringLiteral(".TIF");
  }
}

QString GetSaveCompression(int saveFormat, int tifCompression, const QString& jpegQuality) {
  if (saveFormat == 0) return jpegQuality;
  if (saveFormat != 1) return QString();
  return COptions::CompressionName(tifCompression);
}

QString CleanManualScanName(const QString& text) {
  static const QString kReplaced = QStringLiteral("*.? #+\"'{}[]!\u00A7$%&/\\");
  QString name = text;
  // Replaces one for one, so the length stays: "Rechnung 12.3" becomes "Rechnung_12_3". Dots and
  // slashes go too, so typed text can add neither an extension nor a path.
  for (QChar& c : name)
    if (kReplaced.contains(c)) c = u'_';
  return name;
}

BOOL COrdner::NameNewScan(CScannedImageRequest* request) {
  EnsureDirectoryName();
  const QString folder = GetFolderPath();
  // An empty path in the request, together with FALSE, tells the caller that the page got no name.
  const auto refuse = [&](const QString& why) {
    request->SetNewFilePath(QString());
    ReportFrameworkError(why, QStringLiteral("Kein Dateiname für die neue Seite"), TRUE);
    return FALSE;
  };
  if (!IsDiskFolderPath(folder))
    return refuse(QStringLiteral("Der Ordner %1 hat kein Verzeichnis.").arg(GetDisplayName()));
  CreateDirectoryPath(folder, true);

  const SaveSettings settings = SettingsForPage(request->GetColourDepth(), request->GetGrey());
  const QString extension = GetSaveFormatExtension(settings.format);
  request->SetCompression(GetSaveCompression(settings.format, settings.tifCompression,
                                             FormatInt(settings.jpegQuality)));

  // Must be taken before the counters move, because EndChange is handed this earlier state once
  // the page is written.
  std::unique_ptr<CTreeEntry> snapshot(Snapshot());
  const int oldNext = GetNaechsteId();
  const int oldBack = GetRueckseite();
  NotifyRootDocument();

  // A free number: neither the file nor its "a" companion may exist.
  const TakenNames taken(folder);
  QString name;
  bool found = false;
  for (int tries = 0; tries < kMaxScanNameTries; ++tries) {
    QString candidate;
    QString companion;
    if (g_bBackSideScan) {
      const int number = GetRueckseite();
      if (number < 0) break;  // counted down below the first page
      // The back counter holds the next number to use, so it is read first and then lowered. From
      // 1 the scans get 0001r and 0000r, and the counter rests at -1, where the next scan is
      // refused.
      SetRueckseite(number - 1);
      const QString stem = GetDateibezeichnung() + FormatZeroPadded(number, GetAnzahlStellen());
      candidate = stem + QStringLiteral("r");
      companion = stem + QStringLiteral("ar");
    } else {
      // Stops before the increment, since going past the largest int would be undefined behaviour.
      if (GetNaechsteId() == std::numeric_limits<int>::max()) break;
      // The front counter holds the last number used, so it is raised before use: 0 gives 0001
      // with four digits.
      SetNaechsteId(GetNaechsteId() + 1);
      candidate = GetDateibezeichnung() + FormatZeroPadded(GetNaechsteId(), GetAnzahlStellen());
      companion = candidate + QStringLiteral("a");
    }
    if (!taken.Contains(candidate + extension) && !taken.Contains(companion + extension)) {
      name = candidate;
      found = true;
      break;
    }
  }
  if (!found) {
    SetNaechsteId(oldNext);
    SetRueckseite(oldBack);
    AskRootDocument();
    return refuse(QStringLiteral("Im Verzeichnis %1 ist keine Nummer mehr frei.").arg(folder));
  }

  // The generated name is the suggestion, and cancelling keeps it. Its number stays used up even
  // if another name is typed.
  if (GetDateinameManuell()) {
    CEingabe_Dateiname input;
    input.SetText(name);
    if (input.Edit(nullptr)) {
      // Trimming comes first, so outer blanks vanish instead of turning into underscores.
      const QString typed = CleanManualScanName(input.GetText().trimmed());
      // An empty name would make a file of the extension alone.
      if (!typed.isEmpty()) name = typed;
    }
    if (taken.Contains(name + extension)) {
      bool free = false;
      // Counts from 002, appended without a separator: a taken "Rechnung_12_3" becomes
      // "Rechnung_12_3002".
      for (int counter = 2; counter <= kMaxNameCounter && !free; ++counter) {
        const QString numbered = name + FormatZeroPadded(counter, 3);
        if (!taken.Contains(numbered + extension)) {
          name = numbered;
          free = true;
        }
      }
      if (!free) {
        SetNaechsteId(oldNext);
        SetRueckseite(oldBack);
        AskRootDocument();
        return refuse(QStringLiteral("Der Name %1 ist im Verzeichnis %2 schon %3-mal vergeben.")
                          .arg(name + extension, folder)
                          .arg(kMaxNameCounter));
      }
    }
  }
  // Has to be set before WritePage, which passes this path on to the page writer.
  request->SetNewFilePath(ResolvePath(folder, name + extension));
  // The page is written first: a document is filed only for a file that
  // is there. A failed write (the writer told why) leaves the counters.
  if (!request->WritePage()) {
    SetNaechsteId(oldNext);
    SetRueckseite(oldBack);
    AskRootDocument();
    request->SetNewFilePath(QString());
    return FALSE;
  }

  EndChange(snapshot.get());
  snapshot.reset();

  // In the scan collection mode a further page becomes a sub-document of
  // the collection's first, named by its page number.
  CTreeEntry* first = g_pMultiPageFirstDocument;
  // Stays null outside the collection mode and for the collection's first page, which is then
  // filed as an ordinary document.
  CDokumentendatei* collection =
      g_bMultiPageScan && first && first->IsKindOf(RUNTIME_CLASS(CDokumentendatei))
          ? static_cast<CDokumentendatei*>(first)
          : nullptr;
  // Raised before the title is built, so the first page counts as 1 and the second is titled "2".
  ++g_nMultiPageCount;
  const QString fileName = name + extension;
  const QString title = collection                         ? QString::number(g_nMultiPageCount)
                        : request->GetPageText().isEmpty() ? name
                                                           : request->GetPageText();
  CDocumentFiling filing;
  filing.fileName = fileName;
  filing.title = title;
  filing.place = CDocumentFiling::Place::kByCaptureOptions;
  filing.scanDate = true;
  filing.pageOf = collection;
  filing.show = CDocumentFiling::Show::kShownAndSelected;
  CDokumentendatei* document = FileNewDocument(*this, ListRef(kDokumentendatei), filing);
  // Remembers the first page's document, so the following pages are filed under it.
  if (g_bMultiPageScan && !collection) g_pMultiPageFirstDocument = document;
  // Keys are upper case, so a lookup has to convert its name the same way.
  GetFileNameMap().insert(fileName.toUpper(), document);
  return TRUE;
}

// The next back-side scan tries this number itself and then counts down from it.
void COrdner::SetBackSideNumber(int number) {
  SetRueckseite(number);
}

// Gives a number back only if the file carries the latest one. With the counter at 7, prefix
// "Bild" and four digits, "Bild0007.TIF" lowers it to 6, while "Bild0005.TIF" changes nothing, as
// later numbers were handed out since.
void COrdner::ReleaseScanNumber(const QString& fileName) {
  const QString last =
      GetDateibezeichnung() + FormatZeroPadded(GetNaechsteId(), GetAnzahlStellen());
  if (fileName.isEmpty() || GetFileTitlePart(fileName).compare(last, Qt::CaseInsensitive) != 0)
    return;
  ChangeFields([this] { SetNaechsteId(GetNaechsteId() - 1); });
}
