// The tree of the document tests: a small folder entry (its directory,
// caption and scan naming, answered up the tree as the real folders do),
// a bundle entry class known by the type word "Mappeneintrag", a tree
// document that owns the root folder, the services of the panes recorded,
// and fixture files on disk (TIFF pages written by libtiff's ppm2tiff).
#pragma once

#include <QFileInfo>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "mero/documents/document_services.h"
#include "mero/documents/document_services_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/services/options.h"
#include "platform/mfc/datetime.h"
#include "platform/win/common_test_support.h"

#include <gtest/gtest.h>

class CTestOrdner : public CPatternEntry {
  DECLARE_SERIAL(CTestOrdner)

 public:
  enum Field { kBezeichnung, kPfad, kDateibezeichnung, kAnzahlStellen, kNaechsteId };
  enum List { kDokumente, kOrdner, kMappeneintraege };
  CTestOrdner() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();

 protected:
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;
};

// The bundle entry as the bundles will have it: a designation and a path.
class CTestMappeneintrag : public CPatternEntry {
  DECLARE_SERIAL(CTestMappeneintrag)

 public:
  enum Field { kBezeichnung, kDateiname };
  CTestMappeneintrag() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();
};

class CDocumentsTestDocument : public CTreeDocument, public CTestServicesHolder {
 public:
  // The root folder stands for the folder path given.
  explicit CDocumentsTestDocument(const QString& rootPath);
  ~CDocumentsTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pRoot.get(); }
  CTestOrdner* Root() { return m_pRoot.get(); }

  // A sub-folder with its directory name and caption.
  CTestOrdner* AddFolder(CTestOrdner* parent, const QString& directory, const QString& caption);
  // A document of the folder (or a sequel page of a document).
  CDokumentendatei* AddDocument(CTreeEntry* parent, const QString& fileName,
                                const QString& designation = QString());

 private:
  std::unique_ptr<CTestOrdner> m_pRoot;
};

// The services of the panes, recorded.
class CRecordingDocumentServices : public IDocumentServices, public ISearchResults {
 public:
  struct Row {
    QString text;
    QString fileName;
    CTreeEntry* entry;
  };
  struct CalendarRow {
    COleDateTime date;
    QString time;
    QString type;
    CTreeEntry* entry;
    int kind;
  };
  void AddCalendarEntry(const COleDateTime& date, const QString& time, const QString& type,
                        CTreeEntry* entry, int kind) override {
    calendar.push_back({date, time, type, entry, kind});
  }
  // A search's row, with the file name as the row shows it (without its folder).
  void AddSearchResult(const QString& text, const QString& fileName, CTreeEntry* entry) override {
    results.push_back({text, QFileInfo(fileName).fileName(), entry});
  }
  long ContentScore(const QString& path) override;
  double RasterSizeQM(const QString& path, int minimum, int defaultResolution) override;

  std::vector<Row> results;
  std::vector<CalendarRow> calendar;
  // Score by file name (-1 for the others); area per existing file.
  std::vector<std::pair<QString, long>> scores;
  double areaPerFile = 0.25;
  std::vector<QString> measured;
};

// A folder below $TMPDIR removed with its contents.
class CDocumentFixtureFolder : public test_support::CTempFolder {
 public:
  CDocumentFixtureFolder() : CTempFolder("mero-documents") {}
  QString Q(const QString& name = QString()) const {
    return name.isEmpty() ? QString::fromStdString(Path())
                          : QString::fromStdString(File(name.toStdString()));
  }
  // Writes the bytes (folders made as needed).
  bool Write(const QString& name, const QByteArray& bytes) const;
  QByteArray Read(const QString& name) const;
  bool Exists(const QString& name) const;
  // A one-page black-and-white TIFF of the size in pixels, written by
  // ppm2tiff from a PBM page.
  bool WriteTiff(const QString& name, int width = 16, int height = 8) const;
};

// A popup that the user cancels after it was moved the given number of
// times.
class CCancellingPopup : public CSilentProgressPopup {
 public:
  explicit CCancellingPopup(int movesBeforeCancel) : m_nLeft(movesBeforeCancel) {}
  int SetPos(int position) override {
    if (--m_nLeft == 0) Cancel();
    return CSilentProgressPopup::SetPos(position);
  }

 private:
  int m_nLeft;
};

// Options the passes read, put back after each test.
class OptionsGuard {
 public:
  OptionsGuard() : m_saved(std::make_unique<COptions>()) { CopyInto(*m_saved, g_Options); }
  ~OptionsGuard() { CopyInto(g_Options, *m_saved); }

 private:
  static void CopyInto(COptions& to, const COptions& from) {
    to.SetBearbeiter(from.GetBearbeiter());
    to.SetScandatumImKalenderAnzeigen(from.GetScandatumImKalenderAnzeigen());
    to.SetDezimaltrennzeichen(from.GetDezimaltrennzeichen());
    to.SetDokumentenverzeichnis(from.GetDokumentenverzeichnis());
    to.SetAlternativesDokumentverzeichnis(from.GetAlternativesDokumentverzeichnis());
    to.SetTexterkennungsVerzeichnis(from.GetTexterkennungsVerzeichnis());
  }
  std::unique_ptr<COptions> m_saved;
};

// The fixture folder: a sub-folder "Eingang" with three TIFF pages (two
// with their recognised text, in either case), a JPG page and a document
// whose file is missing.
class DocumentTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.SetDocumentServices(&services);
    ASSERT_TRUE(disk.WriteTiff(QStringLiteral("eingang/Bild0001.tif")));
    ASSERT_TRUE(disk.WriteTiff(QStringLiteral("eingang/Bild0002.TIF")));
    ASSERT_TRUE(disk.WriteTiff(QStringLiteral("eingang/Bild0003.tif")));
    ASSERT_TRUE(disk.Write(QStringLiteral("eingang/Bild0001.TXT"), "Rechnung der Firma M\xfcller"));
    ASSERT_TRUE(disk.Write(QStringLiteral("eingang/bild0002.txt"), "Lieferschein Nr. 17"));
    ASSERT_TRUE(disk.Write(QStringLiteral("eingang/Brief.jpg"), "jpeg"));
    eingang = tree.AddFolder(tree.Root(), QStringLiteral("eingang"), QStringLiteral("Eingang"));
    rechnung =
        tree.AddDocument(eingang, QStringLiteral("Bild0001.tif"), QStringLiteral("Rechnung"));
    lieferschein =
        tree.AddDocument(eingang, QStringLiteral("Bild0002.TIF"), QStringLiteral("Lieferschein"));
    leer = tree.AddDocument(eingang, QStringLiteral("Bild0003.tif"), QStringLiteral("Seite drei"));
    brief =
        tree.AddDocument(eingang, QStringLiteral("Brief.jpg"), QStringLiteral("Brief an Meier"));
    fehlt = tree.AddDocument(eingang, QStringLiteral("Fehlt.tif"), QStringLiteral("Verloren"));
    rechnung->SetKeywort(QStringLiteral("Steuer;Müller"));
  }

  std::vector<CDokumentendatei*> All() const {
    return {rechnung, lieferschein, leer, brief, fehlt};
  }
  // The services go before the tree does.
  void TearDown() override { tree.SetDocumentServices(nullptr); }

  OptionsGuard options;
  CDocumentFixtureFolder disk;
  CDocumentsTestDocument tree{disk.Q()};
  CRecordingDocumentServices services;
  CTestOrdner* eingang = nullptr;
  CDokumentendatei* rechnung = nullptr;
  CDokumentendatei* lieferschein = nullptr;
  CDokumentendatei* leer = nullptr;
  CDokumentendatei* brief = nullptr;
  CDokumentendatei* fehlt = nullptr;
};
