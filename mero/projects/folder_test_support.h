// Helpers of the folder tests: a document directory on a temporary folder
// with folders below it, the deferred jobs on a clock the test moves, the
// error reports recorded instead of shown, the options the disk mirror
// reads set to known values, small file helpers, a tree that counts what
// it shows and a limit on the file size (a full disk).
#pragma once

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projects_test_support.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/error_window.h"
#include "mero/services/options.h"
#include "platform/win/common_test_support.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <memory>

#include <sys/resource.h>

// One error report as the error window would show it.
struct CRecordedReport {
  QString message;
  QString description;
};

// A project whose one document directory lies on a temporary folder
// ("daten" inside it), with the options of the disk mirror set: the files
// are taken, appended, the default extension list.
class CFolderFixture {
 public:
  CFolderFixture() {
    RegisterProjectClasses();
    SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
      reports.push_back({record.GetMeldung(), record.GetBeschreibung()});
      return TRUE;
    });
    CJobQueue::Instance().Clear();
    CJobQueue::Instance().SetClock(&clock);
    g_Options.SetErweiterungen(QStringLiteral(".tif .jpg .doc .gif .pdf .htm .html .JPG .TIF"));
    g_Options.SetNeueDokumenteVorneEinfugen(0);
    g_Options.SetBeimOffnenNeueDokumenteSuchen(1);
    g_Options.SetNurAktuelleOrdnerAnzeigen(0);
    QDir().mkpath(Root());
    document.OnNewDocument();
    CJobQueue::Instance().Clear();
    directory = static_cast<CVerzeichnis*>(document.GetProjekt()->GetVerzeichnis()->GetAt(0));
    directory->SetVerzeichnis(Root());
    directory->SetLookupGeschickt(FALSE);
  }
  ~CFolderFixture() {
    CJobQueue::Instance().Clear();
    CJobQueue::Instance().SetClock(nullptr);
    SetErrorWindowFunction(nullptr);
    g_Options.ResetDefaults();
  }

  // The directory's folder on disk, and paths inside it.
  QString Root() const { return temp.Q("daten"); }
  QString Path(const QString& relative) const { return Root() + u'/' + relative; }
  bool MakeDir(const QString& relative) const { return QDir().mkpath(Path(relative)); }
  // The file with its folders.
  bool MakeFile(const QString& relative, const QByteArray& bytes = QByteArray("x")) const {
    const QString path = Path(relative);
    return QDir().mkpath(path.left(path.lastIndexOf(u'/'))) && WriteFileBytes(path, bytes);
  }

  // A folder entry for the directory "name" of the document directory,
  // appended without hints as the scans do it.
  COrdner* AddFolder(const QString& name) {
    return AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner), name,
                                    true);
  }

  // Runs every job that is due after the time has moved on.
  void RunJobs(DWORD milliseconds = 200) {
    clock.Advance(milliseconds);
    for (int i = 0; i < 1000 && !CJobQueue::Instance().IsEmpty(); ++i) CJobQueue::Instance().Step();
  }

  ProjectsTestFolder temp;
  CManualTickClock clock{1000};
  CMero_Dokument document;
  CVerzeichnis* directory = nullptr;
  std::vector<CRecordedReport> reports;
};

// The names of the entries of a list, in order (display names).
inline QStringList Names(CObArray* list) {
  QStringList names;
  if (!list) return names;
  for (CObject* object : *list)
    if (object) names << static_cast<CTreeEntry*>(object)->GetDisplayName();
  return names;
}

// The "Dateiname" of the documents of a list, in order.
inline QStringList FileNames(CObArray* list) {
  QStringList names;
  if (!list) return names;
  for (CObject* object : *list)
    if (object) names << static_cast<CDokumentendatei*>(object)->GetDateiname();
  return names;
}

inline COrdner* FolderAt(CObArray* list, int index) {
  return list && index < list->GetSize() ? static_cast<COrdner*>(list->GetAt(index)) : nullptr;
}

// A tree that counts what is inserted into it: one label per entry, the
// children of an item indented.
class CountingTree : public IEntryTree {
 public:
  Item InsertItem(const QString& text, int, int, Item parent, CTreeEntry* entry) override {
    if (entry) labels << QString(parent ? QStringLiteral("  ") : QString()) + text;
    return entry;
  }
  QStringList labels;
};

// A full disk as a writer meets it.
using ScopedFileSizeLimit = test_support::TFileSizeLimit;
