// Writes the fuzz corpus of the folder-file reader: one "Ordner.inf" of
// each record version 1 to 14, built from folder and document entries made
// here and stored by the program's own writer in that version (the
// documents in the version of their time, sub-folders where the version
// carries them, texts with umlauts and one longer than 255 characters).
// A developer tool, built with the tree; the files are kept in the tree:
//
//   build/test/tools/make_folder_corpus mero/projects/corpus/folder_files
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/data_note.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/ordner.h"
#include "platform/mfc/archive.h"
#include "platform/win/safe_file.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Builds the note that each folder, document and page made here carries. The four stamps share one
// fixed time, so the clock of the run does not enter the notes; only the id and the type text
// differ between them.
CDataNote* Note(int id, const QString& type) {
  auto* note = new CDataNote;
  note->SetId(id);
  const COleDateTime stamp(2024, 1, 1, 12, 0, 0);
  note->SetStamp1(stamp);
  note->SetStamp2(stamp);
  note->SetStamp3(stamp);
  note->SetStamp4(stamp);
  note->SetTypeText(type);
  return note;
}

// Hangs a new document into the folder's document list first and fills it afterwards. The returned
// pointer lets the caller hang follow-up pages below the document; callers that need none ignore
// it.
CDokumentendatei* AddDocument(COrdner* folder, int id, int version, const QString& title,
                              const QString& file) {
  auto* document = new CDokumentendatei;
  CObArray*& list = folder->ListRef(COrdner::kDokumentendatei);
  document->AddChild(list, folder, FALSE);
  document->SetDataNote(Note(id, QStringLiteral("Dokumentendatei")));
  document->SetWriteVersion(version);
  document->SetBezeichnung(title);
  document->SetDateiname(file);
  document->SetDatum(COleDateTime(2024, 2, 1, 0, 0, 0));
  document->SetZeit(QStringLiteral("10:15:00"));
  document->SetKeywort(QStringLiteral("Miete;Übergabe"));
  // A power of two (1/16), which a binary floating-point number holds exactly, so no rounding
  // enters the value.
  document->SetFlaeche(0.0625);
  return document;
}

// Ids are fixed per entry: 1 the folder, 2 and 3 its documents, 4 the follow-up page, 5 the
// sub-folder, 6 the document in it. A version that leaves an entry out leaves a gap and does not
// renumber the rest. The caller deletes the returned folder.
COrdner* MakeFolder(int version) {
  auto* folder = new COrdner;
  folder->SetDataNote(Note(1, QStringLiteral("Ordner")));
  folder->SetWriteVersion(version);
  folder->SetBezeichner(QStringLiteral("Akten Süd"));
  folder->SetPfad(QStringLiteral("Akten_Süd"));
  folder->SetMemo(version == 14 ? QString(300, QLatin1Char('m')) : QStringLiteral("Notiz"));
  folder->SetNaechsteId(2);
  folder->SetSchnelltaste(3);
  // Odd versions store 1 and even ones 0, so the corpus holds both values.
  folder->SetAktuell(version % 2);
  // Document versions stop at 10: folder version 7 gets documents of version 7, folder version 14
  // gets documents of version 10.
  const int documentVersion = std::min(version, 10);
  CDokumentendatei* first = AddDocument(folder, 2, documentVersion, QStringLiteral("Bild0001"),
                                        QStringLiteral("Bild0001.TIF"));
  AddDocument(folder, 3, documentVersion, QStringLiteral("Brief"), QStringLiteral("Brief.DOC"));
  // The page goes into the first document's own list, not the folder's; folders of versions 1 and
  // 2 have none.
  if (documentVersion >= 3) {
    auto* page = new CDokumentendatei;
    page->AddChild(first->ListRef(CDokumentendatei::kFolgeseiten), first, FALSE);
    page->SetDataNote(Note(4, QStringLiteral("Dokumentendatei")));
    page->SetWriteVersion(documentVersion);
    page->SetBezeichnung(QStringLiteral("2"));
    page->SetDateiname(QStringLiteral("Bild0002.TIF"));
  }
  // Versions 6 to 10 get no sub-folder. Elsewhere it is written in the version of its parent.
  if (version <= 5 || version >= 11) {
    folder->SetStrukturSpeichern(TRUE);
    auto* sub = new COrdner;
    sub->AddChild(folder->ListRef(COrdner::kOrdner), folder, FALSE);
    sub->SetDataNote(Note(5, QStringLiteral("Ordner")));
    sub->SetWriteVersion(version);
    sub->SetBezeichner(QStringLiteral("Unter"));
    AddDocument(sub, 6, documentVersion, QStringLiteral("Plan"), QStringLiteral("Plan.PDF"));
  }
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  RegisterProjectClasses();
  const std::string folder = argv[1];
  for (int version = 1; version <= 14; ++version) {
    COrdner* entry = MakeFolder(version);
    char name[32];
    // The leading slash joins the name to the folder argument; version 7 gives "/ordner_v07.inf",
    // 15 characters, well within the buffer.
    std::snprintf(name, sizeof name, "/ordner_v%02d.inf", version);
    const std::string path = folder + name;
    CArchive ar = CArchive::ForStoring(QString::fromStdString(path));
    entry->Serialize(ar);
    ar.Close();
    const QByteArray bytes = ar.TakeData();
    std::string error;
    // The first failed write ends the run with status 1; files of lower versions are already
    // written by then.
    if (!WriteFileAtomically(path, std::string_view(bytes.constData(), size_t(bytes.size())),
                             &error)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
    delete entry;
  }
  return 0;
}
