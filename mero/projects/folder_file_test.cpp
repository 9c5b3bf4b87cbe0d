// The folder file "Ordner.inf": its exact bytes, the reading of every
// record version, damaged files, failed writes, and a writer killed in the
// middle of a write.
#include "mero/documents/record_bytes_test_support.h"
#include "mero/framework/stored_version.h"
#include "mero/indexing/follow_up.h"
#include "mero/panes/appointments_pane.h"
#include "mero/panes/pane_fill.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/folder_test_support.h"
#include "mero/projects/pane_services.h"
#include "mero/services/date_utils.h"
#include "platform/mfc/archive.h"
#include "platform/ui/application.h"
#include "platform/win/file_modes_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" int folder_file_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

constexpr double kStamp = 45292.5;  // 1 January 2024, 12:00
constexpr double kDatum = 45300.25;

CDataNote* FixedNote(int id, const QString& type) {
  auto* note = new CDataNote;
  note->SetId(id);
  for (auto set :
       {&CDataNote::SetStamp1, &CDataNote::SetStamp2, &CDataNote::SetStamp3, &CDataNote::SetStamp4})
    (note->*set)(COleDateTime(kStamp));
  note->SetTypeText(type);
  return note;
}

CDokumentendatei* AddDocument(COrdner* folder, const QString& title, const QString& file) {
  auto* document = new CDokumentendatei;
  document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  document->SetBezeichnung(title);
  document->SetDateiname(file);
  return document;
}

// The folder of the golden file: two documents, one with every kind of
// field set.
COrdner* MakeGoldenFolder(CFolderFixture& f) {
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetBezeichner(QStringLiteral("Akten Süd"));
  folder->SetNaechsteId(2);
  folder->SetDataNote(FixedNote(5, QStringLiteral("Ordner")));
  CDokumentendatei* scan =
      AddDocument(folder, QStringLiteral("Bild0001"), QStringLiteral("Bild0001.TIF"));
  scan->SetDataNote(FixedNote(6, QStringLiteral("Dokumentendatei")));
  scan->SetDatum(COleDateTime(kDatum));
  scan->SetZeit(QStringLiteral("10:15:00"));
  scan->SetFlaeche(0.0625);
  CDokumentendatei* letter =
      AddDocument(folder, QStringLiteral("Brief"), QStringLiteral("Brief.DOC"));
  letter->SetDataNote(FixedNote(7, QStringLiteral("Dokumentendatei")));
  letter->SetKeywort(QStringLiteral("Miete"));
  letter->SetDatumsangabe(TRUE);
  letter->SetDatum(COleDateTime(kDatum));
  letter->SetZeit(QStringLiteral("11:00:00"));
  letter->SetScandatum(COleDateTime(45301.0));
  letter->SetUeberprueft(TRUE);
  letter->SetUeberprueftVon(QStringLiteral("Jörg"));
  return folder;
}

// The bytes of a version-14 folder file with the two documents above,
// written out by hand from the folder record, the document record of
// version 10, the data note and the archive rules (little-endian; short
// strings with a length byte; a new class as FFFF, schema, name length,
// name; a known class as 8000 | index; classes and objects numbered from 1
// in one sequence; a list as a CObArray object with a WORD count).
TEST(FolderFile, GoldenBytesOfAVersion14File) {
  CFolderFixture f;
  COrdner* folder = MakeGoldenFolder(f);
  ASSERT_TRUE(folder->WriteFolderFile());
// clang-format off
#define STAMP 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x90, 0x1D, 0xE6, 0x40  // valid, 45292.5
#define DATUM 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x88, 0x1E, 0xE6, 0x40  // valid, 45300.25
#define NO_SCAN 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40                   // valid, 2.0 (1.1.1900)
#define SCANNED 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x1E, 0xE6, 0x40 // valid, 45301.0
#define ZERO 0, 0, 0, 0
  const std::vector<unsigned char> expected = {
      14, 0, 0, 0,                                   // folder record, version 14
      0xFF, 0xFF, 1, 0, 9, 0,                        // new class CDataNote, schema 1
      'C', 'D', 'a', 't', 'a', 'N', 'o', 't', 'e',   //   (class 1, note object 2)
      1, 0, 0, 0, 5, 0, 0, 0, ZERO, 0,               //   note version 1, id 5, value 0, text ""
      STAMP, STAMP, STAMP, STAMP,                    //   four stamps
      6, 'O', 'r', 'd', 'n', 'e', 'r',               //   type text
      9, 'A', 'k', 't', 'e', 'n', ' ', 'S', 0xFC, 'd',  // Bezeichner (Windows-1252 ü)
      5, 'A', 'k', 't', 'e', 'n',                    // Pfad
      1, 0, 0, 0,                                    // aktuell
      0,                                             // Memo ""
      4, 'B', 'i', 'l', 'd',                         // Dateibezeichnung
      4, 0, 0, 0,                                    // Anzahl Stellen
      2, 0, 0, 0,                                    // nächste ID
      ZERO,                                          // Rückseite
      ZERO, ZERO, ZERO, ZERO,                        // Struktur speichern, Erfassen mit...,
                                                     // Scan-Datum übernehmen, oben einfügen
      ZERO, ZERO, ZERO, ZERO,                        // Dateiname manuell vergeben, Ordner
                                                     // alphabetisch sortieren, Nicht bei der
                                                     // Suche einbeziehen, Verwende Indexdatei
      ZERO,                                          // Schnelltaste Strg-
      0xFF, 0xFF, 0, 0, 8, 0,                        // list "Mappe": new class CObArray
      'C', 'O', 'b', 'A', 'r', 'r', 'a', 'y',        //   (class 3, array 4)
      0, 0,                                          //   count 0
      0x03, 0x80, 0, 0,                              // list "Ordner": empty (array 5), the
                                                     //   structure is not kept
      0x03, 0x80, 2, 0,                              // list "Dokumentendatei" (array 6), 2
      0xFF, 0xFF, 1, 0, 16, 0,                       // new class CDokumentendatei, schema 1
      'C', 'D', 'o', 'k', 'u', 'm', 'e', 'n', 't', 'e', 'n', 'd', 'a', 't', 'e', 'i',
                                                     //   (class 7, document 8)
      10, 0, 0, 0,                                   //   document record, version 10
      0x01, 0x80,                                    //   known class CDataNote (note 9)
      1, 0, 0, 0, 6, 0, 0, 0, ZERO, 0, STAMP, STAMP, STAMP, STAMP,
      15, 'D', 'o', 'k', 'u', 'm', 'e', 'n', 't', 'e', 'n', 'd', 'a', 't', 'e', 'i',
      8, 'B', 'i', 'l', 'd', '0', '0', '0', '1',     //   Bezeichnung
      0, 0,                                          //   Keywort, Kommentar
      12, 'B', 'i', 'l', 'd', '0', '0', '0', '1', '.', 'T', 'I', 'F',  // Dateiname
      ZERO,                                          //   Datumsangabe
      DATUM,                                         //   Datum
      8, '1', '0', ':', '1', '5', ':', '0', '0',     //   Zeit
      NO_SCAN,                                       //   Scandatum
      ZERO, ZERO,                                    //   noch mal überprüfen, überprüft
      0,                                             //   Überprüft von
      ZERO, ZERO, ZERO,                              //   Löschen, nicht automatisch indizieren,
                                                     //   ist automatisch indiziert worden
      0, 0, 0, 0, 0, 0, 0xB0, 0x3F,                  //   Fläche 0.0625
      ZERO,                                          //   wurde mit Texterkennung bearbeitet
      0,                                             //   Texterkennungsdatei
      0x03, 0x80, 0, 0,                              //   follow-ups: empty (array 10)
      0x03, 0x80, 0, 0,                              //   sequel pages: empty (array 11)
      0x07, 0x80,                                    //   known class CDokumentendatei (12)
      10, 0, 0, 0,
      0x01, 0x80,                                    //   note 13
      1, 0, 0, 0, 7, 0, 0, 0, ZERO, 0, STAMP, STAMP, STAMP, STAMP,
      15, 'D', 'o', 'k', 'u', 'm', 'e', 'n', 't', 'e', 'n', 'd', 'a', 't', 'e', 'i',
      5, 'B', 'r', 'i', 'e', 'f',                    //   Bezeichnung
      5, 'M', 'i', 'e', 't', 'e',                    //   Keywort
      0,                                             //   Kommentar
      9, 'B', 'r', 'i', 'e', 'f', '.', 'D', 'O', 'C',  // Dateiname
      1, 0, 0, 0,                                    //   Datumsangabe
      DATUM,
      8, '1', '1', ':', '0', '0', ':', '0', '0',
      SCANNED,                                       //   Scandatum
      ZERO,                                          //   noch mal überprüfen
      1, 0, 0, 0,                                    //   überprüft
      4, 'J', 0xF6, 'r', 'g',                        //   Überprüft von (Windows-1252 ö)
      ZERO, ZERO, ZERO,
      0, 0, 0, 0, 0, 0, 0, 0,                        //   Fläche 0.0
      ZERO, 0,
      0x03, 0x80, 0, 0,                              //   follow-ups (array 14)
      0x03, 0x80, 0, 0,                              //   sequel pages (array 15)
  };
#undef STAMP
#undef DATUM
#undef NO_SCAN
#undef SCANNED
#undef ZERO
  // clang-format on
  const QByteArray bytes = ReadFileBytes(f.Path(QStringLiteral("Akten/Ordner.inf")));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(expected.data()),
                       static_cast<qsizetype>(expected.size()))
                .toHex(' '),
            bytes.toHex(' '));

  // And it reads back as it was.
  COrdner* again = f.AddFolder(QStringLiteral("Akten"));
  EXPECT_EQ(again->GetBezeichner(), QStringLiteral("Akten Süd"));
  EXPECT_EQ(again->GetNaechsteId(), 2);
  EXPECT_EQ(FileNames(again->GetDokumentendatei()),
            QStringList({QStringLiteral("Bild0001.TIF"), QStringLiteral("Brief.DOC")}));
  auto* letter = static_cast<CDokumentendatei*>(again->GetDokumentendatei()->GetAt(1));
  EXPECT_EQ(letter->GetUeberprueftVon(), QStringLiteral("Jörg"));
  EXPECT_EQ(letter->GetScandatum(), COleDateTime(45301.0));
  EXPECT_EQ(letter->GetParent(), again);
  EXPECT_EQ(letter->GetDocument(), &f.document);
  EXPECT_TRUE(again->GetFileNameMap().contains(QStringLiteral("BRIEF.DOC")));
}

// The values a folder record carries in the tests of the versions; every
// one differs from its default, so a field read from the wrong place or
// left at its default shows.
struct RecordValues {
  QString bezeichner = QStringLiteral("Akten 2024");
  QString memo = QStringLiteral("Notiz");
  QString dateibezeichnung = QStringLiteral("Scan");
  int anzahl = 5, naechste = 17, schnelltaste = 3, rueckseite = 9;
};

// A folder record of a version, field by field as the record table of the
// folder entry gives it, with one document (version 4) and, where the
// version carries sub-folders, one sub-folder.
QByteArray FolderRecord(int v, bool withSubfolder) {
  const RecordValues r;
  CRecordBytes b;
  b.Int(v).Note(3, kStamp, QStringLiteral("Ordner"));
  const QString pfad = QStringLiteral("Akten");
  if (v <= 3) {
    b.Text(pfad).Text(r.memo).Text(r.dateibezeichnung).Int(r.anzahl).Int(r.naechste);
    if (v >= 2) b.Int(r.schnelltaste);
    if (v >= 3) b.Int(r.rueckseite);
  } else if (v == 4) {
    b.Text(r.bezeichner).Text(r.memo).Text(pfad).Text(r.dateibezeichnung);
    b.Int(r.anzahl).Int(r.naechste).Int(r.schnelltaste).Int(r.rueckseite);
  } else if (v <= 13) {
    b.Text(r.bezeichner).Text(pfad);
    if (v >= 7) b.Int(0);  // aktuell
    b.Text(r.memo).Text(r.dateibezeichnung);
    b.Int(r.anzahl).Int(r.naechste).Int(r.schnelltaste).Int(r.rueckseite).Int(1);  // alphabetisch
    if (v >= 9) b.Int(1);                 // Nicht bei Suche
    if (v == 10) b.Int(1).Int(1).Int(1);  // Erfassen mit..., Scan-Datum, oben
    if (v >= 11) b.Int(withSubfolder ? 1 : 0).Int(1).Int(1).Int(1);  // Struktur, Erfassen, ...
    if (v >= 12) b.Int(1);                                           // Verwende Indexdatei
  } else {
    b.Text(r.bezeichner).Text(pfad).Int(0).Text(r.memo).Text(r.dateibezeichnung);
    b.Int(r.anzahl).Int(r.naechste).Int(r.rueckseite);
    b.Int(withSubfolder ? 1 : 0).Int(1).Int(1).Int(1).Int(1).Int(1).Int(1).Int(1);
    b.Int(r.schnelltaste);
  }
  const auto document = [&b] {
    b.Object("CDokumentendatei", 1).Int(4).Note(4, kStamp, QStringLiteral("Dokumentendatei"));
    b.Text(QStringLiteral("Bild0017")).Text(QStringLiteral("Bild0017.TIF")).Int(0).Date(kDatum);
    b.Text(QStringLiteral("09:00:00")).Int(0).Int(0).Text(QString()).List(0).List(0);
  };
  const auto subfolder = [&b](int count) {
    b.List(count);
    if (count == 0) return;
    // A sub-folder of version 6: no lists of folders of its own.
    b.Object("COrdner", 1).Int(6).Note(5, kStamp, QStringLiteral("Ordner"));
    b.Text(QStringLiteral("Unter")).Text(QStringLiteral("Unter")).Text(QString());
    b.Text(QStringLiteral("Bild")).Int(4).Int(0).Int(0).Int(0).Int(0).List(0);
  };
  const int subfolders = withSubfolder ? 1 : 0;
  if (v == 1) {
    b.List(1);
    document();
    subfolder(subfolders);
  } else if (v <= 5) {
    subfolder(subfolders);
    b.List(1);
    document();
  } else if (v <= 7) {
    b.List(1);
    document();
  } else if (v <= 10) {
    b.List(0).List(1);
    document();
  } else {
    b.List(0);
    subfolder(subfolders);
    b.List(1);
    document();
  }
  return b.Bytes();
}

// One file of each version: what the version holds is read, what it lacks
// keeps the defaults of a cleared folder ("aktuell" 1, "Bild" and 4 do not
// apply here since every version stores those two).
TEST(FolderFile, ReadsOneFileOfEachVersion) {
  const RecordValues r;
  for (int v = 1; v <= 14; ++v) {
    SCOPED_TRACE(v);
    CFolderFixture f;
    const bool subfolders = v <= 5 || v >= 11;
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Ordner.inf"), FolderRecord(v, subfolders)));
    COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
    EXPECT_TRUE(f.reports.empty()) << f.reports.front().description.toStdString();
    EXPECT_FALSE(folder->IsLoadFailed());
    EXPECT_EQ(folder->GetPfad(), QStringLiteral("Akten"));
    EXPECT_EQ(folder->GetBezeichner(), v >= 4 ? r.bezeichner : QString());
    EXPECT_EQ(folder->GetMemo(), r.memo);
    EXPECT_EQ(folder->GetDateibezeichnung(), r.dateibezeichnung);
    EXPECT_EQ(folder->GetAnzahlStellen(), r.anzahl);
    EXPECT_EQ(folder->GetNaechsteId(), r.naechste);
    EXPECT_EQ(folder->GetSchnelltaste(), v >= 2 ? r.schnelltaste : 0);
    EXPECT_EQ(folder->GetRueckseite(), v >= 3 ? r.rueckseite : 0);
    EXPECT_EQ(folder->GetAlphabetischSortieren(), v >= 5);
    EXPECT_EQ(folder->GetAktuell(), v < 7);
    EXPECT_EQ(folder->GetNichtBeiSuche(), v >= 9);
    EXPECT_EQ(folder->GetErfassenMit(), v >= 10);
    EXPECT_EQ(folder->GetScanDatumUebernehmen(), v >= 10);
    EXPECT_EQ(folder->GetObenEinfuegen(), v >= 10);
    EXPECT_EQ(folder->GetStrukturSpeichern(), v >= 11);
    EXPECT_EQ(folder->GetVerwendeIndexdatei(), v >= 12);
    EXPECT_EQ(folder->GetDateinameManuell(), v >= 14);
    EXPECT_FALSE(folder->GetBereitsGetestet());
    EXPECT_EQ(FileNames(folder->GetDokumentendatei()), QStringList{QStringLiteral("Bild0017.TIF")});
    EXPECT_EQ(Names(folder->GetOrdner()),
              subfolders ? QStringList{QStringLiteral("Unter")} : QStringList());
    if (COrdner* sub = FolderAt(folder->GetOrdner(), 0)) {
      EXPECT_EQ(sub->GetParent(), folder);
    }
    // The documents read are known by their file names.
    EXPECT_TRUE(folder->GetFileNameMap().contains(QStringLiteral("BILD0017.TIF")));
    // A folder read is written back as version 14.
    EXPECT_EQ(folder->GetWriteVersion(), 14);
  }
}

// With "NOUPDATE" each folder keeps the version of its file, and so does
// every document in it: rewriting gives the bytes read.
TEST(FolderFile, NoUpdateWritesTheVersionRead) {
  NOUPDATE = TRUE;
  for (int v = 1; v <= 14; ++v) {
    SCOPED_TRACE(v);
    CFolderFixture f;
    const bool subfolders = v <= 5 || v >= 11;
    const QByteArray record = FolderRecord(v, subfolders);
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Ordner.inf"), record));
    COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
    ASSERT_FALSE(folder->IsLoadFailed());
    // The folder entry and its entries got new numbers in this project;
    // put the stored ones back to compare bytes.
    folder->GetDataNote()->SetId(3);
    static_cast<CTreeEntry*>(folder->GetDokumentendatei()->GetAt(0))->GetDataNote()->SetId(4);
    if (COrdner* sub = FolderAt(folder->GetOrdner(), 0)) sub->GetDataNote()->SetId(5);
    ASSERT_TRUE(folder->WriteFolderFile());
    EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/Ordner.inf"))).toHex(' '),
              record.toHex(' '));
  }
  NOUPDATE = FALSE;
}

// Where the sub-folder of an old folder file lives.
enum class SubfolderPlace {
  InRecord,  // in the parent's record (versions 1 to 5; 11 to 14 when kept)
  OwnFile,   // in its own folder file in its directory
};

// A folder record of version v with one document, and the sub-folder
// "Unter" (with its document "Lageplan") in it when place is InRecord,
// field by field as the record table of the folder entry gives it; the
// documents are of version 4. top: the record of the folder file itself
// (no class tag), else a sub-folder object in b's archive.
void OldFolderRecord(CRecordBytes& b, int v, const QString& pfad, const QString& document,
                     const QString& title, SubfolderPlace place, bool top) {
  const bool inside = place == SubfolderPlace::InRecord;
  if (!top) b.Object("COrdner", 1);
  b.Int(v).Note(top ? 3 : 5, kStamp, QStringLiteral("Ordner"));
  const QString memo = QStringLiteral("alt"), prefix = QStringLiteral("Scan");
  if (v <= 3) {
    b.Text(pfad).Text(memo).Text(prefix).Int(4).Int(7);
    if (v >= 2) b.Int(0);  // Schnelltaste
    if (v >= 3) b.Int(0);  // Rückseite
  } else if (v == 4) {
    b.Text(pfad).Text(memo).Text(pfad).Text(prefix).Int(4).Int(7).Int(0).Int(0);
  } else if (v <= 13) {
    b.Text(pfad).Text(pfad);
    if (v >= 7) b.Int(1);  // aktuell
    b.Text(memo).Text(prefix).Int(4).Int(7).Int(0).Int(0).Int(0);
    if (v >= 9) b.Int(0);                                     // Nicht bei Suche
    if (v == 10) b.Int(0).Int(0).Int(0);                      // Erfassen mit..., Scan-Datum, oben
    if (v >= 11) b.Int(inside ? 1 : 0).Int(0).Int(0).Int(0);  // Struktur, ...
    if (v >= 12) b.Int(0);                                    // Verwende Indexdatei
  } else {
    b.Text(pfad).Text(pfad).Int(1).Text(memo).Text(prefix).Int(4).Int(7).Int(0);
    b.Int(inside ? 1 : 0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0);
  }
  const auto documents = [&] {
    b.List(1)
        .Object("CDokumentendatei", 1)
        .Int(4)
        .Note(top ? 4 : 6, kStamp, QStringLiteral("Dokumentendatei"));
    b.Text(title).Text(document).Int(0).Date(kDatum).Text(QStringLiteral("09:00:00"));
    b.Int(0).Int(0).Text(QString()).List(0).List(0);
  };
  const auto subfolders = [&] {
    if (!inside || !top) {
      b.List(0);
      return;
    }
    b.List(1);
    OldFolderRecord(b, v, QStringLiteral("Unter"), QStringLiteral("Plan.PDF"),
                    QStringLiteral("Lageplan"), place, false);
  };
  if (v == 1) {
    documents();
    subfolders();
  } else if (v <= 5) {
    subfolders();
    documents();
  } else if (v <= 7) {
    documents();
  } else if (v <= 10) {
    b.List(0);
    documents();
  } else {
    b.List(0);
    subfolders();
    documents();
  }
}

// A folder file of every version with a sub-folder, where that version
// keeps it: the folder is changed and written back, and read again it
// still has the sub-folder with its document, its own or in the record.
TEST(FolderFile, OldFolderFilesKeepTheirSubfolders) {
  struct Case {
    int version;
    SubfolderPlace place;
    bool dropStructure;  // the change also clears "Struktur speichern"
  };
  std::vector<Case> cases;
  for (int v = 1; v <= 14; ++v) {
    if (v <= 5 || v >= 11) cases.push_back({v, SubfolderPlace::InRecord, false});
    if (v >= 6) cases.push_back({v, SubfolderPlace::OwnFile, false});
    if (v >= 11) cases.push_back({v, SubfolderPlace::InRecord, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version
                                    << (c.place == SubfolderPlace::OwnFile ? ", own file" : "")
                                    << (c.dropStructure ? ", structure dropped" : ""));
    CFolderFixture f;
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Unter")));
    CRecordBytes top;
    OldFolderRecord(top, c.version, QStringLiteral("Akten"), QStringLiteral("Bild0017.TIF"),
                    QStringLiteral("Vertrag"), c.place, true);
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Ordner.inf"), top.Bytes()));
    if (c.place == SubfolderPlace::OwnFile) {
      CRecordBytes own;
      OldFolderRecord(own, c.version, QStringLiteral("Unter"), QStringLiteral("Plan.PDF"),
                      QStringLiteral("Lageplan"), c.place, true);
      ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Unter/Ordner.inf"), own.Bytes()));
    }
    const auto check = [&](COrdner* folder, const QString& memo) {
      ASSERT_FALSE(folder->IsLoadFailed());
      folder->ScanDirectory(0);
      EXPECT_EQ(folder->GetMemo(), memo);
      EXPECT_EQ(FileNames(folder->GetDokumentendatei()),
                QStringList{QStringLiteral("Bild0017.TIF")});
      ASSERT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("Unter")});
      COrdner* sub = FolderAt(folder->GetOrdner(), 0);
      ASSERT_NE(sub->GetDokumentendatei(), nullptr);
      ASSERT_EQ(FileNames(sub->GetDokumentendatei()), QStringList{QStringLiteral("Plan.PDF")});
      EXPECT_EQ(
          static_cast<CDokumentendatei*>(sub->GetDokumentendatei()->GetAt(0))->GetBezeichnung(),
          QStringLiteral("Lageplan"));
    };
    COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
    check(folder, QStringLiteral("alt"));
    EXPECT_TRUE(f.reports.empty());
    folder->SetMemo(QStringLiteral("neu"));
    if (c.dropStructure) folder->SetStrukturSpeichern(FALSE);
    folder->OnChanged(folder);
    f.RunJobs();
    EXPECT_TRUE(f.reports.empty());
    // Written as version 14; a record without the sub-folder has it in its
    // own file beside.
    EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/Ordner.inf"))).left(4),
              CRecordBytes().Int(14).Bytes());
    if (!folder->GetStrukturSpeichern()) {
      EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Unter/Ordner.inf"))));
    }
    check(f.AddFolder(QStringLiteral("Akten")), QStringLiteral("neu"));
  }
}

// A change of a sub-folder read from its parent's old record (versions 1
// to 5) also writes the parent anew: read again, the parent's record no
// longer brings back the sub-folder as it was before the change.
TEST(FolderFile, AChangedSubfolderOfAnOldRecordIsNotReadBackFromIt) {
  for (int v = 1; v <= 5; ++v) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    CFolderFixture f;
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Unter")));
    CRecordBytes top;
    OldFolderRecord(top, v, QStringLiteral("Akten"), QStringLiteral("Bild0017.TIF"),
                    QStringLiteral("Vertrag"), SubfolderPlace::InRecord, true);
    const QByteArray old = top.Bytes();
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Ordner.inf"), old));
    COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
    ASSERT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("Unter")});
    COrdner* sub = FolderAt(folder->GetOrdner(), 0);
    EXPECT_EQ(sub->GetMemo(), QStringLiteral("alt"));
    sub->SetMemo(QStringLiteral("geändert"));
    sub->OnChanged(sub);
    f.RunJobs();
    EXPECT_TRUE(f.reports.empty());
    EXPECT_NE(ReadFileBytes(f.Path(QStringLiteral("Akten/Ordner.inf"))), old);
    COrdner* again = f.AddFolder(QStringLiteral("Akten"));
    again->ScanDirectory(0);
    ASSERT_EQ(Names(again->GetOrdner()), QStringList{QStringLiteral("Unter")});
    COrdner* subAgain = FolderAt(again->GetOrdner(), 0);
    EXPECT_EQ(subAgain->GetMemo(), QStringLiteral("geändert"));
    ASSERT_NE(subAgain->GetDokumentendatei(), nullptr);
    EXPECT_EQ(FileNames(subAgain->GetDokumentendatei()), QStringList{QStringLiteral("Plan.PDF")});
    EXPECT_EQ(FileNames(again->GetDokumentendatei()), QStringList{QStringLiteral("Bild0017.TIF")});
  }
}

// What the folder looks like before a bad file is read: a name and one
// document, as the scan and an earlier state gave it.
struct BadFileCase {
  const char* what;
  QByteArray bytes;
};

std::vector<BadFileCase> BadFiles() {
  std::vector<BadFileCase> cases;
  const QByteArray good = FolderRecord(14, false);
  cases.push_back({"empty", QByteArray()});
  cases.push_back({"truncated in the middle", good.left(good.size() / 2)});
  cases.push_back({"truncated by one byte", good.left(good.size() - 1)});
  cases.push_back({"another program's file", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)});
  cases.push_back({"a text file", QByteArray("[Ordner]\r\nName=Akten\r\n")});
  std::mt19937 random(22);
  QByteArray noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  cases.push_back({"random bytes", noise});
  // A version the program does not know, with a sound record after it.
  QByteArray later = good;
  later.replace(0, 4, CRecordBytes().Int(15).Bytes());
  cases.push_back({"version 15", later});
  // A string that announces 2 GB.
  CRecordBytes huge;
  huge.Int(14).Note(3, kStamp, QStringLiteral("Ordner"));
  huge.Byte(0xFF).Word(0xFFFF).Int(0x7FFFFFFF).Raw(QByteArray(64, 'A'));
  cases.push_back({"a string of 2 GB", huge.Bytes()});
  // A list of 4 billion entries.
  CRecordBytes count;
  count.Raw(good.left(good.indexOf("CObArray") - 6));
  count.Object("CObArray", 0).Word(0xFFFF).Int(-1);
  cases.push_back({"a count of 4 billion", count.Bytes()});
  // A project entry where the documents stand.
  CRecordBytes project;
  project.Raw(good.left(good.indexOf("CDokumentendatei") - 6)).Object("CProjekt", 1).Int(1);
  cases.push_back({"a project among the documents", project.Bytes()});
  return cases;
}

// A bad folder file: a German message once, the folder marked not loaded
// and kept as the scan made it, the file never written over.
TEST(FolderFile, BadFilesLeaveTheFolderNotLoadedAndTheFileUntouched) {
  for (const BadFileCase& c : BadFiles()) {
    SCOPED_TRACE(c.what);
    CFolderFixture f;
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
    const QString file = f.Path(QStringLiteral("Akten/Ordner.inf"));
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Ordner.inf"), c.bytes));
    COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
    EXPECT_TRUE(folder->IsLoadFailed());
    EXPECT_EQ(folder->GetPfad(), QStringLiteral("Akten"));
    EXPECT_EQ(folder->GetDisplayName(), QStringLiteral("Akten (nicht geladen)"));
    EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].message, QStringLiteral("Ordner nicht geladen"));
    EXPECT_TRUE(f.reports[0].description.contains(file)) << f.reports[0].description.toStdString();
    EXPECT_TRUE(f.reports[0].description.contains(QStringLiteral("bleibt unverändert")));
    // Reading again says nothing more; a change writes nothing.
    EXPECT_FALSE(folder->ReadFolderFile());
    EXPECT_EQ(f.reports.size(), 1u);
    AddDocument(folder, QStringLiteral("Neu"), QStringLiteral("Neu.TIF"));
    folder->MarkChanged();
    CJobQueue::Instance().Flush();
    EXPECT_FALSE(folder->WriteFolderFile());
    EXPECT_EQ(ReadFileBytes(file), c.bytes);
  }
}

// A folder whose earlier state is in memory keeps it when its file turns
// out bad: nothing half-read is taken.
TEST(FolderFile, AHalfReadRecordIsNeverTaken) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetMemo(QStringLiteral("vorher"));
  AddDocument(folder, QStringLiteral("Alt"), QStringLiteral("Alt.TIF"));
  const QByteArray good = FolderRecord(14, false);
  // Cut inside the document list: the folder's fields would be read by then.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Ordner.inf"), good.left(good.size() - 20)));
  EXPECT_FALSE(folder->ReadFolderFile());
  EXPECT_EQ(folder->GetMemo(), QStringLiteral("vorher"));
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), QStringList{QStringLiteral("Alt.TIF")});
}

// A fifo at the folder file (planted by someone who may write to the
// folder) never holds up the load: the folder is not loaded, and the
// message names what stands there.
TEST(FolderFile, AFifoAtTheFolderFileIsNamedAndNeverWaitedOn) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  const QString file = f.Path(QStringLiteral("Akten/Ordner.inf"));
  ASSERT_EQ(::mkfifo(file.toUtf8().constData(), 0666), 0);
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  EXPECT_TRUE(folder->IsLoadFailed());
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].message, QStringLiteral("Ordner nicht geladen"));
  EXPECT_TRUE(f.reports[0].description.contains(QStringLiteral("benannte Pipe (FIFO)")))
      << f.reports[0].description.toStdString();
  EXPECT_TRUE(f.reports[0].description.contains(file));
}

// Every cut length and many changed bytes of a good file through the fuzz
// entry (the sanitizers watch every read).
TEST(FolderFile, CorpusRunsThroughTheFuzzEntry) {
  const std::filesystem::path corpus = test_support::FolderCorpus("folder_files");
  const std::vector<test_support::CorpusFile> files = test_support::ReadCorpusFolder(corpus);
  ASSERT_GE(files.size(), 14u) << corpus;
  for (const test_support::CorpusFile& file : files) {
    const QByteArray bytes(reinterpret_cast<const char*>(file.data.data()),
                           static_cast<qsizetype>(file.data.size()));
    // Every cut of the newest file; a sample of cuts and changed bytes of
    // each older one (the sanitized run stays short).
    const bool newest = file.path.filename() == "ordner_v14.inf";
    for (qsizetype length = 0; length <= bytes.size(); length += newest ? 1 : 5) {
      const QByteArray cut = bytes.left(length);
      folder_file_fuzz_FuzzOne(reinterpret_cast<const uint8_t*>(cut.constData()),
                               static_cast<size_t>(cut.size()));
    }
    for (qsizetype at = 0; at < bytes.size(); at += newest ? 2 : 9) {
      for (int value : {0x00, 0x80, 0xFF}) {
        QByteArray changed = bytes;
        changed[at] = static_cast<char>(value);
        folder_file_fuzz_FuzzOne(reinterpret_cast<const uint8_t*>(changed.constData()),
                                 static_cast<size_t>(changed.size()));
      }
    }
  }
}

// The corpus holds a real file of each version, and each reads.
TEST(FolderFile, CorpusHasAReadableFileOfEachVersion) {
  const std::filesystem::path corpus = test_support::FolderCorpus("folder_files");
  for (int v = 1; v <= 14; ++v) {
    SCOPED_TRACE(v);
    const std::filesystem::path path =
        corpus / QStringLiteral("ordner_v%1.inf").arg(v, 2, 10, QLatin1Char('0')).toStdString();
    const QByteArray bytes = ReadFileBytes(QString::fromStdString(path.string()));
    ASSERT_FALSE(bytes.isEmpty());
    COrdner folder;
    CArchive ar = CArchive::ForLoading(bytes, QString::fromStdString(path.string()));
    folder.Serialize(ar);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
    ASSERT_NE(folder.GetDokumentendatei(), nullptr);
    EXPECT_FALSE(folder.GetDokumentendatei()->IsEmpty());
  }
}

// Three changes in a row write the file once, 100 ms after the last.
TEST(FolderFile, ABurstOfChangesWritesOnce) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  const QString file = f.Path(QStringLiteral("Akten/Ordner.inf"));
  for (int i = 0; i < 3; ++i) {
    folder->SetMemo(QString::number(i));
    folder->OnChanged(folder);
    f.clock.Advance(50);
    CJobQueue::Instance().Step();
  }
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 1);
  EXPECT_FALSE(QFileInfo::exists(file));
  f.RunJobs(100);
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_TRUE(CJobQueue::Instance().IsEmpty());
  COrdner* again = f.AddFolder(QStringLiteral("Akten"));
  EXPECT_EQ(again->GetMemo(), QStringLiteral("2"));
}

// A write that fails (here: the disk is full) keeps the old file whole and
// the folder's changes in memory, says so once, and the next change writes
// them.
TEST(FolderFile, AFailedWriteIsReportedOnceAndRetriedByTheNextChange) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetMemo(QStringLiteral("alt"));
  ASSERT_TRUE(folder->WriteFolderFile());
  const QString file = f.Path(QStringLiteral("Akten/Ordner.inf"));
  const QByteArray old = ReadFileBytes(file);
  for (int i = 0; i < 200; ++i)
    AddDocument(folder, QStringLiteral("Seite %1").arg(i), QStringLiteral("S%1.TIF").arg(i));
  {
    ScopedFileSizeLimit full(4096);
    ASSERT_TRUE(full.IsSet());
    folder->SetMemo(QStringLiteral("neu"));
    folder->OnChanged(folder);
    f.RunJobs();
    folder->SetMemo(QStringLiteral("neuer"));
    folder->OnChanged(folder);
    f.RunJobs();
  }
  EXPECT_EQ(ReadFileBytes(file), old);
  EXPECT_TRUE(folder->IsWritePending());
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].message, QStringLiteral("Ordnerdatei nicht geschrieben"));
  EXPECT_TRUE(f.reports[0].description.contains(file));
  EXPECT_TRUE(f.reports[0].description.contains(QStringLiteral("unverändert")));
  folder->OnChanged(folder);
  f.RunJobs();
  EXPECT_FALSE(folder->IsWritePending());
  COrdner* again = f.AddFolder(QStringLiteral("Akten"));
  EXPECT_EQ(again->GetMemo(), QStringLiteral("neuer"));
  EXPECT_EQ(again->GetDokumentendatei()->GetSize(), 200);
}

// A directory that cannot be written to keeps the old file as well (root
// too is bound by the directory's mode here).
TEST(FolderFile, AReadOnlyDirectoryLeavesTheOldFile) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  ASSERT_TRUE(folder->WriteFolderFile());
  const QString file = f.Path(QStringLiteral("Akten/Ordner.inf"));
  const QByteArray old = ReadFileBytes(file);
  const QString dir = f.Path(QStringLiteral("Akten"));
  ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
  folder->SetMemo(QStringLiteral("neu"));
  {
    const test_support::TFileModesBind modes;
    ASSERT_TRUE(modes.Binds());
    EXPECT_FALSE(folder->WriteFolderFileReported());
  }
  ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  EXPECT_EQ(ReadFileBytes(file), old);
  EXPECT_EQ(f.reports.size(), 1u);
}

// Whether the process holds a file without a name in the folder: the
// temporary of a write under way where the file system has such files.
bool HoldsUnnamedFileIn(pid_t process, const QString& folder) {
  const std::string prefix = folder.toStdString() + "/#";
  std::error_code error;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    std::error_code unread;
    const std::string target = std::filesystem::read_symlink(fd.path(), unread).string();
    if (!unread && target.starts_with(prefix) && target.ends_with(" (deleted)")) return true;
  }
  return false;
}

// The writer killed at many points of a write: the file on disk is always
// the old record or the new one, never a mix or a stump.
TEST(FolderFile, AWriterKilledDuringTheWriteLeavesTheOldOrTheNewFile) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  const QString folderPath = f.Path(QStringLiteral("Akten"));
  const QString file = f.Path(QStringLiteral("Akten/Ordner.inf"));
  // Two states of a folder whose file is large (a few megabytes in a few
  // long texts), so that the writing to disk, not the building of the
  // record, takes most of each write; and their bytes.
  for (int i = 0; i < 40; ++i) {
    CDokumentendatei* document =
        AddDocument(folder, QStringLiteral("Seite %1").arg(i), QStringLiteral("S%1.TIF").arg(i));
    document->SetKommentar(QString(100000, QLatin1Char('a' + i % 26)));
  }
  folder->SetMemo(QStringLiteral("A"));
  ASSERT_TRUE(folder->WriteFolderFile());
  const QByteArray stateA = ReadFileBytes(file);
  folder->SetMemo(QStringLiteral("B"));
  ASSERT_TRUE(folder->WriteFolderFile());
  const QByteArray stateB = ReadFileBytes(file);
  ASSERT_NE(stateA, stateB);
  ASSERT_TRUE(WriteFileBytes(file, stateA));

  const auto leftovers = [&folderPath] {
    return QDir(folderPath)
        .entryList({QStringLiteral(".Ordner.inf.tmp*")}, QDir::Files | QDir::Hidden)
        .size();
  };
  // A writer's temporary has no name until its commit where the file
  // system has unnamed files; a killed write then leaves nothing.
  const bool unnamed = test_support::FolderHasUnnamedFiles(folderPath.toStdString());
  std::mt19937 random(7);
  int killedWhileOld = 0;
  int killedWhileNew = 0;
  int killedInsideWrite = 0;
  int round = 0;
  // Kills the child in one of its first few writes, chosen at random,
  // until some kills fell inside a write (while the writer held its
  // temporary file) and both states were seen, and at least 20 times.
  // The child tells through a pipe when it begins each write; after the
  // news of the chosen one the kill waits for that write's temporary file
  // (or the news of the next write, when this one was done first), so it
  // lands while the write is under way.
  for (; round < 400; ++round) {
    if (round >= 20 && killedInsideWrite > 0 && killedWhileOld > 0 && killedWhileNew > 0) break;
    int begun[2];
    ASSERT_EQ(pipe(begun), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(begun[0]);
      // The child writes the two states in turn until it is killed.
      for (int i = 0;; ++i) {
        folder->SetMemo(i % 2 ? QStringLiteral("A") : QStringLiteral("B"));
        const char tick = 1;
        if (write(begun[1], &tick, 1) != 1) _exit(1);
        folder->WriteFolderFile();
      }
    }
    close(begun[1]);
    const int writes = 1 + static_cast<int>(random() % 4);
    // A child forked while another thread of this process held a lock of
    // the allocator never gets going: after 10 s without news it is killed
    // and the round does not count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto newsWithin = [&](int timeoutMs) {
      pollfd news{begun[0], POLLIN, 0};
      return poll(&news, 1, timeoutMs) == 1;
    };
    bool going = true;
    char tick = 0;
    for (int i = 0; going && i < writes; ++i) {
      going = newsWithin(10000);
      if (going) {
        ASSERT_EQ(read(begun[0], &tick, 1), 1);
      }
    }
    const int before = leftovers();
    const auto writing = [&] {
      return unnamed ? HoldsUnnamedFileIn(child, folderPath) : leftovers() > before;
    };
    bool inside = false;
    while (going && !(inside = writing()) && !newsWithin(0))
      going = std::chrono::steady_clock::now() < deadline;
    kill(child, SIGKILL);
    close(begun[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!going) continue;
    EXPECT_TRUE(WIFSIGNALED(status));
    const QByteArray now = ReadFileBytes(file);
    ASSERT_TRUE(now == stateA || now == stateB)
        << "round " << round << ": " << now.size() << " bytes, neither state";
    (now == stateA ? killedWhileOld : killedWhileNew)++;
    if (inside) ++killedInsideWrite;
  }
  EXPECT_LT(round, 400) << "no kill fell inside a write";
  EXPECT_GT(killedInsideWrite, 0);
  // Named temporaries stay behind (the next write in another process
  // removes them); unnamed ones go with the killed writer.
  if (!unnamed) {
    EXPECT_GT(leftovers(), 0);
  }
  // The scan never takes the temporary files a killed writer leaves.
  std::vector<CDirectoryEntry> entries;
  ASSERT_TRUE(ListDirectory(folderPath, entries));
  for (const CDirectoryEntry& entry : entries) EXPECT_FALSE(entry.name.startsWith(u'.'));
}

// A folder that keeps its structure holds its sub-folders' records: a
// change of a sub-folder writes both files, so the parent's copy never
// falls behind and wins at the next open.
TEST(FolderFile, ASubfolderChangeRewritesTheFilesThatHoldIt) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Unter/Tief")));
  COrdner* top = f.AddFolder(QStringLiteral("Akten"));
  top->SetStrukturSpeichern(TRUE);
  COrdner* sub =
      AppendFolderForDirectory(top, top->ListRef(COrdner::kOrdner), QStringLiteral("Unter"), true);
  sub->SetStrukturSpeichern(TRUE);
  COrdner* deep =
      AppendFolderForDirectory(sub, sub->ListRef(COrdner::kOrdner), QStringLiteral("Tief"), true);
  CJobQueue::Instance().Clear();
  deep->SetMemo(QStringLiteral("geändert"));
  deep->OnChanged(deep);
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 3);
  f.RunJobs();
  // Opened again, the top folder's file brings the change.
  COrdner* reopened = f.AddFolder(QStringLiteral("Akten"));
  COrdner* reSub = FolderAt(reopened->GetOrdner(), 0);
  ASSERT_NE(reSub, nullptr);
  COrdner* reDeep = FolderAt(reSub->GetOrdner(), 0);
  ASSERT_NE(reDeep, nullptr);
  EXPECT_EQ(reDeep->GetMemo(), QStringLiteral("geändert"));
  // Without the flag on the middle folder the chain ends there.
  CJobQueue::Instance().Clear();
  sub->SetStrukturSpeichern(FALSE);
  deep->OnChanged(deep);
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 1);
}

// Removing a folder writes its pending file first.
TEST(FolderFile, ARemovedFolderWritesItsPendingFileFirst) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetMemo(QStringLiteral("zuletzt"));
  folder->OnChanged(folder);
  EXPECT_TRUE(folder->RemoveFromParent());
  COrdner* again = f.AddFolder(QStringLiteral("Akten"));
  EXPECT_EQ(again->GetMemo(), QStringLiteral("zuletzt"));
}

// Nothing to write: no name, no directory name and no documents.
TEST(FolderFile, AnEmptyNewFolderWritesNothing) {
  CFolderFixture f;
  auto* folder = new COrdner;
  folder->AddChild(f.directory->ListRef(CVerzeichnis::kOrdner), f.directory, FALSE);
  EXPECT_FALSE(folder->WriteFolderFile());
  EXPECT_TRUE(folder->GetPfad().isEmpty());
  // A folder with blanks around its directory name loses them when written.
  folder->SetPfad(QStringLiteral("  Akten "));
  EXPECT_TRUE(folder->WriteFolderFile());
  EXPECT_EQ(folder->GetPfad(), QStringLiteral("Akten"));
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Ordner.inf"))));
}

}  // namespace

namespace {

// The panes as a folder read meets them: the calendar shown or not.
class CCalendarPaneServices : public IPaneServices {
 public:
  bool shown = true;
  bool IsCalendarShown() const override { return shown; }
};

}  // namespace

// A folder read from disk puts the follow-ups of its documents into the
// calendar at once when the calendar is shown (no refresh needed), and
// nothing when it is hidden.
TEST(FolderFile, AFolderReadFromDiskPutsItsFollowUpsIntoTheCalendar) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  CDokumentendatei* letter =
      AddDocument(folder, QStringLiteral("Mahnung"), QStringLiteral("Mahnung.TIF"));
  auto* followUp = new CWiedervorlage;
  followUp->AddChild(letter->ListRef(CDokumentendatei::kWiedervorlage), letter, FALSE);
  followUp->SetBezeichnung(QStringLiteral("nachfassen"));
  const COleDateTime due = TruncatedDate(COleDateTime::GetCurrentTime()) + 4.0;
  followUp->SetDatum(due);
  followUp->SetZeit(QStringLiteral("10:00"));
  ASSERT_TRUE(folder->WriteFolderFile());

  CKalenderBar calendar;
  ASSERT_TRUE(calendar.Create());
  CCalendarPaneServices panes;
  f.document.SetPanes(&panes);
  const auto rowsOnDue = [&] {
    QStringList rows;
    CTerminListctrl& list = *calendar.GetTerminList();
    const int day = list.FindDayRow(due);
    for (int r = day + 1; day >= 0 && r < list.GetItemCount() && list.GetRowKey(r).isEmpty(); ++r)
      if (!list.GetItemText(r, 1).startsWith(QLatin1String("KW")))
        rows << list.GetItemText(r, 3) + u'|' + list.GetItemText(r, 2);
    return rows;
  };
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    FillCalendarDays();
    panes.shown = shown;
    COrdner* read = f.AddFolder(QStringLiteral("Akten"));
    ASSERT_EQ(FileNames(read->GetDokumentendatei()), QStringList{QStringLiteral("Mahnung.TIF")});
    EXPECT_EQ(rowsOnDue(),
              shown ? QStringList{QStringLiteral("Wiedervorlage|10:00")} : QStringList());
  }
}
