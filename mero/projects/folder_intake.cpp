// Files that come into a folder from elsewhere: a file dropped from the
// drive tree or the desktop's file manager is moved into the folder's
// directory with its recognised text and becomes a document; a template is
// copied in under a free name, becomes the first document and is opened
// with its program. A file is never lost on the way: it is moved only
// completely (file_move.h), the entry is added only when the file is
// there, and an existing file is never replaced.
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/document_filing.h"
#include "mero/projects/file_move.h"
#include "mero/projects/ordner.h"
#include "mero/services/disk_operation.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"
#include "platform/win/process.h"

#include <QFile>

#include <limits>
#include <memory>

#include <sys/stat.h>

namespace {

constexpr int kMaxNameTries = 1000000;

void Report(const QString& text, const QString& caption) {
  ReportFrameworkError(text, caption, TRUE);
}

}  // namespace

BOOL COrdner::TakeInFile(const QString& path) {
  EnsureDirectoryName();
  CTreeDocument* document = GetDocument();
  if (document && g_pShownEntry == this)
    document->UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
  const QString folder = GetFolderPath();
  const QString caption = QStringLiteral("Datei nicht übernommen");
  if (!IsDiskFolderPath(folder)) {
    Report(QStringLiteral("Der Ordner %1 hat kein Verzeichnis auf dem Datenträger.")
               .arg(GetDisplayName()),
           caption);
    return TRUE;
  }
  CreateDirectoryPath(folder, true);
  QString drive, sourceFolder, name, extension;
  SplitPath(path, &drive, &sourceFolder, &name, &extension);
  std::unique_ptr<CTreeEntry> snapshot(Snapshot());
  NotifyRootDocument();
  const int firstId = GetNaechsteId();

  // The file keeps its name while neither it nor its "a" companion is
  // taken; then the folder's naming gives the next free number.
  const CFolderNames names = CFolderNames::OfFolder(folder);
  const auto taken = [&](const QString& stem) {
    return names.Contains(stem + extension) ||
           names.Contains(stem + QStringLiteral("a") + extension) ||
           FileExists(ResolvePath(folder, stem + extension)) ||
           HasDocumentForFile(GetDokumentendatei(), stem + extension);
  };
  QString stem = name;
  bool free = !taken(stem);
  for (int tries = 0;
       !free && tries < kMaxNameTries && GetNaechsteId() < std::numeric_limits<int>::max();
       ++tries) {
    SetNaechsteId(GetNaechsteId() + 1);
    stem = GetDateibezeichnung() + FormatZeroPadded(GetNaechsteId(), GetAnzahlStellen());
    free = !taken(stem);
  }
  const QString target = ResolvePath(folder, stem + extension);
  QString error = QStringLiteral("Im Ordner %1 ist keine Nummer mehr frei.").arg(folder);
  if (!free || !MoveFileChecked(path, target, &error)) {
    // Nothing moved: the number the folder would have given is not used.
    SetNaechsteId(firstId);
    Report(error + QStringLiteral("\nDie Datei bleibt, wo sie ist."), caption);
    EndChange(snapshot.get());
    return TRUE;
  }

  // The recognised text travels with its image.
  QString textError;
  if (!MoveRecognisedText(drive + sourceFolder, name, folder, stem, &textError))
    Report(textError, QStringLiteral("Text nicht übernommen"));

  const QString fileName = stem + extension;
  CDocumentFiling filing;
  filing.fileName = fileName;
  filing.title = stem;
  filing.place = CDocumentFiling::Place::kByCaptureOptions;
  filing.show = CDocumentFiling::Show::kShown;
  FileNewDocument(*this, ListRef(kDokumentendatei), filing);
  if (document) document->SetModifiedFlag(TRUE);
  EndChange(snapshot.get());
  return TRUE;
}

BOOL COrdner::NewDocumentFromTemplate(const QString& templatePath, const QString& name) {
  const QString caption = QStringLiteral("Vorlage nicht übernommen");
  QString drive, sourceFolder, templateName, extension;
  SplitPath(templatePath, &drive, &sourceFolder, &templateName, &extension);
  const QString folder = GetFolderPath();
  if (!IsDiskFolderPath(folder)) {
    Report(QStringLiteral("Der Ordner %1 hat kein Verzeichnis auf dem Datenträger.")
               .arg(GetDisplayName()),
           caption);
    return TRUE;
  }
  CreateDirectoryPath(folder, true);
  // The name becomes a valid file name (no "/", ":" or "." that could
  // lead out of the folder), and a free one: a file of another document
  // is never overwritten.
  const QString base = MakeValidFileName(name);
  QString stem = base;
  for (int n = 2; FileExists(ResolvePath(folder, stem + extension)) ||
                  HasDocumentForFile(GetDokumentendatei(), stem + extension);
       ++n) {
    if (n > kMaxNameTries) {
      Report(QStringLiteral("Im Ordner %1 ist kein Name frei.").arg(folder), caption);
      return TRUE;
    }
    stem = base + QStringLiteral("_%1").arg(n);
  }
  const QString target = ResolvePath(folder, stem + extension);
  CDiskOperation copier;
  copier.m_bAskIfReadOnly = false;
  struct stat sourceStat;
  struct stat targetStat;
  const bool copied = ::stat(templatePath.toUtf8().constData(), &sourceStat) == 0 &&
                      copier.Copy(templatePath, target) &&
                      ::stat(target.toUtf8().constData(), &targetStat) == 0 &&
                      targetStat.st_size == sourceStat.st_size;
  if (!copied) {
    if (CDiskOperation::GetPathType(target) == 1) QFile::remove(target);
    Report(QStringLiteral("Die Vorlage %1 kann nicht nach %2 kopiert werden: %3")
               .arg(templatePath, target, copier.GetErrorText()),
           caption);
    return TRUE;
  }

  const QString fileName = stem + extension;
  CDocumentFiling filing;
  filing.fileName = fileName;
  filing.title = name;
  filing.place = CDocumentFiling::Place::kFirst;
  filing.show = CDocumentFiling::Show::kShownAndSelected;
  CDokumentendatei* entry = FileNewDocument(*this, ListRef(kDokumentendatei), filing);
  OnChanged(this);
  CFolderFileRequest map;
  map.SetFileNameMap(&GetFileNameMap());
  entry->HandleRequest(&map);
  if (CTreeDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
  ShellOpen(target.toStdString());
  return TRUE;
}
