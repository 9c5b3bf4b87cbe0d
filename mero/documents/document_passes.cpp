// The document file's answers to the whole-tree requests (the search and
// the recognition hand-over have files of their own), and their dispatch.
#include "mero/documents/document_passes.h"

#include "mero/documents/document_services.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/file_name_key.h"
#include "mero/documents/folder_facts.h"
#include "mero/documents/recognised_text.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/hint.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/services/date_utils.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/parser.h"
#include "platform/win/file_lookup.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <time.h>

#include <type_traits>

IMPLEMENT_TREE_REQUEST(CAutoIndexTermsRequest)

namespace {

bool Cancelled(const IProgressPopup* popup) {
  return popup && popup->IsCancelled();
}

// Clears the in-memory mark. The mark is not part of the stored form, so
// the change bracket sees no change: the views are told here, as a
// double-click tells them.
void ClearMark(CDokumentendatei& document) {
  const BOOL wasMarked = document.GetMarkiert();
  document.ChangeFields([&] { document.SetMarkiert(FALSE); });
  if (!wasMarked) return;
  if (CTreeDocument* tree = document.GetDocument()) {
    CHintEntryChanged hint(&document);
    tree->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
  }
}

// The file of the folder that matches the name without regard to case;
// empty when there is none.
QString SiblingNoCase(const QString& folder, const QString& name) {
  const std::string found = FindFileNoCase(folder.toStdString(), name.toStdString());
  return found.empty() ? QString() : JoinPath(folder, QString::fromStdString(found));
}

bool Exists(const QString& path) {
  struct stat st;
  return ::lstat(path.toLocal8Bit().constData(), &st) == 0;
}

// The stored name matched on disk as it was on Windows, whatever its case
// (the disk mirror stores the extension upper-cased): the path itself when
// it exists, else the file of the folder that differs only in case (the
// small extension tried first), else the path as it is.
// While the tree shows a folder, its listing answers for the names in it.
QString PathOnDisk(const QString& path) {
  CFolderFacts* facts = CFolderFacts::For(path);
  QString folder, name, extension;
  if (facts) {
    SplitPath(path, nullptr, &folder, &name, &extension);
    if (facts->HasName(name + extension)) return path;
  } else {
    if (Exists(path)) return path;
    SplitPath(path, nullptr, &folder, &name, &extension);
  }
  if (extension.isEmpty() && name.isEmpty()) return path;
  const QString lower = folder + name + extension.toLower();
  if (lower != path && (facts ? facts->HasName(name + extension.toLower()) : Exists(lower)))
    return lower;
  if (facts) {
    const QString listed = facts->ListedNameNoCase(name + extension);
    return listed.isNull() ? path : JoinPath(folder, listed);
  }
  const QString found = SiblingNoCase(folder, name + extension);
  return found.isEmpty() ? path : found;
}

// The day of a file's time in local time, for the seconds since 1970.
// The files of a folder are often made within the same second: the last
// conversion is kept.
bool LocalDay(time_t seconds, COleDateTime& day) {
  thread_local time_t lastSeconds = -1;
  thread_local COleDateTime lastDay;
  if (seconds != lastSeconds) {
    struct tm local {};
    if (!::localtime_r(&seconds, &local)) return false;
    lastDay = COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0);
    lastSeconds = seconds;
  }
  day = lastDay;
  return true;
}

}  // namespace

void EnterDocumentFileNames(const CObArray* list, CFileNameMap& names) {
  if (!list) return;
  for (CObject* object : *list) {
    auto* entry = static_cast<CTreeEntry*>(object);
    if (!entry) continue;
    if (entry->IsKindOf(RUNTIME_CLASS(CDokumentendatei))) {
      const QString key = FileNameKey(static_cast<CDokumentendatei*>(entry)->GetDateiname());
      if (!names.contains(key)) names.insert(key, entry);
    }
    for (int i = 0; i < entry->GetChildArrayCount(); ++i)
      EnterDocumentFileNames(entry->GetChildArray(i), names);
  }
}

int RunDocumentPass(CTreeEntry& start, CTreeRequest& request, IProgressPopup& popup) {
  CCountDocumentsRequest count;
  start.HandleRequest(&count);
  popup.SetRange(0, count.GetCount(), 1);
  start.HandleRequest(&request);
  return count.GetCount();
}

QString BlankPageProgressText(int examined, int blank) {
  return QString::number(examined) + QStringLiteral(" untersuchte Dokumente, ") +
         QString::number(blank) + QStringLiteral(" leere Seiten identifiziert.");
}

QString AreaProgressText(int counted, double area) {
  return QString::number(counted) + QStringLiteral(" untersuchte Dokumente, ") +
         FormatDecimal(area, 1, QString()) + QStringLiteral(" qm Gesamtfläche.");
}

// --- The document's side -------------------------------------------------

QString CDokumentendatei::GetFullPath() {
  // While the folder shows its documents it hands them its path, and its
  // listing tells the name on disk.
  if (const CFolderFacts* facts = CFolderFacts::ForChildrenOf(GetParent())) {
    const QString name = GetDateiname();
    bool lowered = false;
    const size_t index = facts->FindStoredName(name, &lowered);
    if (index != CFolderListing::kNotListed)
      return facts->PathOf(lowered ? facts->ListedNameAt(index) : name);
    const QString path = facts->PathOf(name);
    if (!path.isNull()) return PathOnDisk(path);
  }
  CFolderPathRequest folder;
  HandleRequestUp(&folder);
  return PathOnDisk(ResolvePath(folder.GetPath(), GetDateiname()));
}

QString CDokumentendatei::GetRecognisedTextFile() {
  return RecognisedTextFile(GetFullPath());
}

BOOL CDokumentendatei::AnswerPassRequest(CTreeRequest* request, BOOL& bContinue, BOOL& result) {
  int passOn = 0;
  if (auto* r = RequestFor<CCountDocumentsRequest>(request)) {
    result = CountSelf(r, &passOn);
  } else if (auto* r = RequestFor<CSearchRequest>(request)) {
    result = MatchSearch(r, &passOn);
  } else if (auto* r = RequestFor<CDocumentLookupRequest>(request)) {
    result = MatchFileName(r, &passOn);
  } else if (auto* r = RequestFor<CFolderFileRequest>(request)) {
    result = AddToFolderFileMap(r, &passOn);
  } else if (auto* r = RequestFor<CIndexRequest>(request)) {
    result = AddToKeywordIndex(r, &passOn);
  } else if (auto* r = RequestFor<CBundleDocumentsRequest>(request)) {
    result = AddToBundle(r, &passOn);
  } else if (auto* r = RequestFor<CMoveDocumentFilesRequest>(request)) {
    result = MoveFileWithParent(r, &passOn);
  } else if (auto* r = RequestFor<CFindBlankPagesRequest>(request)) {
    result = CheckBlankPage(r, &passOn);
  } else if (auto* r = RequestFor<CDocumentOkRequest>(request)) {
    result = MarkVerified(r, &passOn);
  } else if (auto* r = RequestFor<CDocumentNotOkRequest>(request)) {
    result = MarkNotVerified(r, &passOn);
  } else if (auto* r = RequestFor<CPurgeDocumentsRequest>(request)) {
    result = CollectForPurge(r, &passOn);
  } else if (auto* r = RequestFor<CAutoIndexRequest>(request)) {
    result = ApplyIndexingRule(r, &passOn);
  } else if (auto* r = RequestFor<CAutoIndexTermsRequest>(request)) {
    result = ApplyIndexingRule(r, &passOn);
  } else if (auto* r = RequestFor<CUnmarkAllRequest>(request)) {
    result = Unmark(r, &passOn);
  } else if (auto* r = RequestFor<CKalenderRequest>(request)) {
    result = AddCalendarRows(r, &passOn);
  } else if (auto* r = RequestFor<CTotalAreaRequest>(request)) {
    result = AddArea(r, &passOn);
  } else if (auto* r = RequestFor<CDocumentBatchRequest>(request)) {
    result = ExchangeWithRecognition(r, &passOn);
  } else if (auto* r = RequestFor<CRequeueOcrRequest>(request)) {
    result = RequeueForRecognition(r, &passOn);
  } else {
    return FALSE;
  }
  bContinue = passOn ? TRUE : FALSE;
  return TRUE;
}

BOOL CDokumentendatei::AddToKeywordIndex(CIndexRequest* request, int* passOn) {
  *passOn = 1;
  CIndexTermMap* terms = request->GetTerms();
  const QString keywords = GetKeywort();
  if (!terms || keywords.isEmpty()) return TRUE;
  CParser parser(keywords);
  parser.SetBlankChars(QStringLiteral(";"));
  while (!parser.AtEnd()) {
    QString token;
    parser.ReadToken(token);
    (*terms)[token].entries.append(this);
  }
  return TRUE;
}

BOOL CDokumentendatei::AddToBundle(CBundleDocumentsRequest* request, int* passOn) {
  *passOn = 1;
  if (!GetMarkiert()) return TRUE;
  CObArray* list = request->GetBundleEntries();
  CTreeEntry* bundle = request->GetBundle();
  if (!list || !bundle) return TRUE;
  // The bundle's entries are a class of their own, known by type word once
  // the bundles are built into the program.
  CTreeEntry* entry = CreateEntryByType(QStringLiteral("Mappeneintrag"));
  if (!entry) return TRUE;
  entry->SetFieldValue(QStringLiteral("Bezeichnung"), GetBezeichnung());
  entry->SetFieldValue(QStringLiteral("Dateiname"), GetFullPath());
  entry->OnNewEntry();
  entry->AddChild(list, bundle, TRUE);
  entry->SetFlags(kFlagChanged);
  ClearMark(*this);
  if (CTreeDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
  return TRUE;
}

BOOL CDokumentendatei::MoveFileWithParent(CMoveDocumentFilesRequest* request, int* passOn) {
  *passOn = 1;
  CTreeEntry* target = request->GetTargetFolder();
  if (!target) return TRUE;
  const QString oldPath = GetFullPath();
  QString folder, name, extension;
  SplitPath(oldPath, nullptr, &folder, &name, &extension);
  CFolderPathRequest targetPath;
  target->HandleRequestUp(&targetPath);
  const QString targetFolder = targetPath.GetPath();

  // The next free number of the target folder's naming.
  QString candidate;
  target->ChangeFields([&] {
    const QString prefix = target->GetFieldValue(QStringLiteral("Dateibezeichnung"));
    const int digits = LeadingInt(target->GetFieldValue(QStringLiteral("Anzahl Stellen")));
    int next = LeadingInt(target->GetFieldValue(QStringLiteral("nächste ID")));
    for (;;) {
      ++next;
      candidate = prefix + FormatZeroPadded(next, digits);
      if (!FileExists(ResolvePath(targetFolder, candidate + extension)) &&
          !FileExists(ResolvePath(targetFolder, candidate + QStringLiteral("a") + extension)))
        break;
    }
    target->SetFieldValue(QStringLiteral("nächste ID"), QString::number(next));
  });

  const QString newPath = ResolvePath(targetFolder, candidate + extension);
  CreateDirectoryPath(newPath);
  MovePath(oldPath, newPath);
  for (const QString& companion : {QStringLiteral(".txt"), QStringLiteral(".doc")}) {
    const QString source = SiblingNoCase(folder, name + companion);
    if (!source.isEmpty()) MovePath(source, ResolvePath(targetFolder, candidate + companion));
  }
  SetDateiname(candidate + extension);
  return TRUE;
}

BOOL CDokumentendatei::CheckBlankPage(CFindBlankPagesRequest* request, int* passOn) {
  *passOn = 1;
  IProgressPopup* popup = request->GetPopup();
  if (Cancelled(popup)) return TRUE;
  if (popup) popup->SetPos(request->GetExamined());
  request->SetExamined(request->GetExamined() + 1);
  if (popup)
    popup->SetText(BlankPageProgressText(request->GetExamined(), request->GetBlankPages()));
  if (IDocumentServices::IsBlankScore(DocumentServicesOf(this).ContentScore(GetFullPath()))) {
    request->SetBlankPages(request->GetBlankPages() + 1);
    ChangeFields([&] { SetLoeschen(TRUE); });
  }
  return TRUE;
}

BOOL CDokumentendatei::MarkVerified(CDocumentOkRequest* /*request*/, int* passOn) {
  *passOn = 1;
  ChangeFields([&] {
    SetUeberprueft(TRUE);
    SetUeberprueftVon(g_Options.GetBearbeiter());
    SetNochMalUeberpruefen(FALSE);
  });
  return TRUE;
}

BOOL CDokumentendatei::MarkNotVerified(CDocumentNotOkRequest* /*request*/, int* passOn) {
  *passOn = 1;
  ChangeFields([&] {
    SetUeberprueft(FALSE);
    SetUeberprueftVon(QString());
    SetNochMalUeberpruefen(TRUE);
  });
  return TRUE;
}

BOOL CDokumentendatei::CollectForPurge(CPurgeDocumentsRequest* request, int* passOn) {
  *passOn = 1;
  if (GetLoeschen()) request->GetCollected().Add(this);
  return TRUE;
}

BOOL CDokumentendatei::CountSelf(CCountDocumentsRequest* request, int* passOn) {
  *passOn = 1;
  request->SetCount(request->GetCount() + 1);
  return TRUE;
}

BOOL CDokumentendatei::ApplyIndexingRule(CAutoIndexRequest* request, int* passOn) {
  *passOn = 1;
  IProgressPopup* popup = request->GetPopup();
  if (GetNichtAutomatischIndizieren() || Cancelled(popup)) return TRUE;
  if (popup) popup->SetPos(request->GetExamined());
  request->SetExamined(request->GetExamined() + 1);
  QStringList terms{request->GetSearchTerm()};
  QStringList designations{request->GetNewDesignation()};
  if (auto* list = RequestAs<CAutoIndexTermsRequest>(static_cast<CTreeRequest*>(request))) {
    terms = list->GetSearchTerms();
    designations = list->GetNewDesignations();
  }
  // The terms apply one after the other: each looks at the title the
  // terms before it left; the text is read once, and only when a title
  // does not match.
  // A page's text is looked up beside it whatever the case of either name;
  // only another document needs its own file matched on disk first.
  CFolderPathRequest folder;
  HandleRequestUp(&folder);
  const QString stored = ResolvePath(folder.GetPath(), GetDateiname());
  const bool page = IsRecognisedPageImage(stored);
  CSearchedText text = CSearchedText::ForDocument(page ? stored : PathOnDisk(stored));
  std::vector<bool> inText;  // for all the terms, once the text is needed
  QString title = GetBezeichnung();
  QString upperTitle = title.toUpper();
  bool matched = false;
  for (qsizetype i = 0; i < terms.size(); ++i) {
    if (!upperTitle.contains(terms[i])) {
      if (inText.empty()) inText = text.ContainsEach(terms);
      if (!inText[size_t(i)]) continue;
    }
    title = i < designations.size() ? designations[i] : QString();
    upperTitle = title.toUpper();
    matched = true;
  }
  if (matched) {
    ChangeFields([&] {
      SetBezeichnung(title);
      SetIstAutomatischIndiziert(TRUE);
    });
  }
  return TRUE;
}

BOOL CDokumentendatei::Unmark(CUnmarkAllRequest* /*request*/, int* passOn) {
  *passOn = 1;
  ClearMark(*this);
  return TRUE;
}

BOOL CDokumentendatei::AddCalendarRows(CKalenderRequest* /*request*/, int* passOn) {
  *passOn = 1;
  const QString type = QStringLiteral("Dokument");
  IDocumentServices& services = DocumentServicesOf(this);
  if (GetDatumsangabe()) services.AddCalendarEntry(GetDatum(), GetZeit(), type, this, 1);
  if (g_Options.GetScandatumImKalenderAnzeigen()) {
    if (GetScandatum() == NoScanDate()) TakeScanDateFromFile();
    if (!GetDatumsangabe() || GetDatum() != GetScandatum())
      services.AddCalendarEntry(GetScandatum(), QString(), type, this, 1);
  }
  return TRUE;
}

void CDokumentendatei::TakeScanDateFromFacts(const CFileFacts& file) {
  if (!file.exists) return;
  // The creation day where the file system keeps one, else the day of the
  // last change, in local time.
  COleDateTime scanDate;
  if (!LocalDay(static_cast<time_t>(file.hasBirth ? file.birthSecs : file.modifiedSecs), scanDate))
    return;
  if (scanDate != GetScandatum()) SetScandatum(scanDate);
}

void CDokumentendatei::TakeScanDateFromFile() {
  // The file straight from the listing of the folder that shows the
  // document, else by its path.
  CFolderFacts* facts = CFolderFacts::ForChildrenOf(GetParent());
  size_t index = CFolderListing::kNotListed;
  if (facts) {
    QString wide;
    const QStringView name = GetTextFieldView(kDateiname).visit([&wide](auto text) {
      if constexpr (std::is_same_v<decltype(text), QStringView>) {
        return text;
      } else {
        wide = text.toString();
        return QStringView(wide);
      }
    });
    index = facts->FindStoredName(name, nullptr);
  }
  QString path;
  if (index == CFolderListing::kNotListed) {
    path = GetFullPath();
    facts = CFolderFacts::For(path);
  }
  if (facts) {
    TakeScanDateFromFacts(index != CFolderListing::kNotListed
                              ? facts->FactsAt(index)
                              : facts->FactsOf(GetFileNamePart(path)));
    return;
  }
  const QFileInfo info(path);
  if (!info.exists()) return;
  // The creation day where the file system keeps one, else the day of the
  // last change.
  QDateTime when = info.birthTime();
  if (!when.isValid()) when = info.lastModified();
  if (!when.isValid()) return;
  const QDate day = when.date();
  const COleDateTime scanDate(day.year(), day.month(), day.day(), 0, 0, 0);
  if (scanDate != GetScandatum()) SetScandatum(scanDate);
}

BOOL CDokumentendatei::MatchFileName(CDocumentLookupRequest* request, int* passOn) {
  if (FileNameKey(GetDateiname()) == FileNameKey(request->GetFileName())) {
    request->SetFound(1);
    return TRUE;  // the search ends in this document
  }
  *passOn = 1;
  return TRUE;
}

BOOL CDokumentendatei::AddArea(CTotalAreaRequest* request, int* passOn) {
  *passOn = 1;
  IProgressPopup* popup = request->GetPopup();
  if (Cancelled(popup)) return TRUE;
  const QString path = GetFullPath();
  if (!FileExists(path)) return TRUE;
  request->SetArea(request->GetArea() + DocumentServicesOf(this).RasterSizeQM(path, 1, 200));
  request->SetCounted(request->GetCounted() + 1);
  if (popup) {
    popup->SetPos(request->GetCounted());
    popup->SetText(AreaProgressText(request->GetCounted(), request->GetArea()));
  }
  return TRUE;
}

BOOL CDokumentendatei::AddToFolderFileMap(CFolderFileRequest* request, int* passOn) {
  *passOn = 1;
  if (CFileNameMap* names = request->GetFileNameMap()) {
    const QString key = FileNameKey(GetDateiname());
    if (!names->contains(key)) names->insert(key, this);
  }
  return TRUE;
}
