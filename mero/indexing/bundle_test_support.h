// What the bundle tests share: a stand-in folder (CTest_Mappenordner) that
// holds bundles and document files in the lists a folder has, a document
// over it, the stored bytes of an entry with a loader that reports a
// refused record as null, a recording stand-in of the documents' services
// (the e-mail dialog's answer, the sent mails with copies of their
// attachments as they were at sending), the conversion library loaded from
// the build, a picture maker that writes small grey JPEG files, TIFF
// files of several pages written with libtiff, and public tools run with an
// argument vector.
#pragma once

#include "mero/documents/document_services.h"
#include "mero/documents/document_services_test_support.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/tree_document.h"
#include "mero/services/image_library_loader.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CMappe;
class CMappeneintrag;

class CTest_Mappenordner : public CPatternEntry {
  DECLARE_SERIAL(CTest_Mappenordner)

 public:
  enum List { kMappe, kDokumentendatei };
  CTest_Mappenordner() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();
  void Append(CTreeEntry* child, List list);
};

class CBundleTestDocument : public CTreeDocument, public CTestServicesHolder {
 public:
  CBundleTestDocument();
  ~CBundleTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pFolder.get(); }
  void SendToRoot(CTreeRequest* request) override { m_pFolder->HandleRequest(request); }
  void FillTree(IEntryTree* tree) override { m_pFolder->InsertIntoTree(tree, nullptr, TRUE); }
  CTest_Mappenordner* Folder() { return m_pFolder.get(); }
  // A bundle appended to the folder, and an entry appended to a bundle.
  CMappe* AddBundle(const QString& name, CMappe* parent = nullptr);
  CMappeneintrag* AddEntry(CMappe* bundle, const QString& name, const QString& file,
                           const QString& memo = QString());

 private:
  std::unique_ptr<CTest_Mappenordner> m_pFolder;
};

QByteArray StoreBundleRecord(CTreeEntry& entry);
template <class T>
std::unique_ptr<T> LoadBundleRecord(const QByteArray& bytes) {
  auto entry = std::make_unique<T>();
  try {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    entry->Serialize(ar);
  } catch (const CException&) {
    return nullptr;
  }
  return entry;
}

// The documents' services of a test, handed to its documents.
class CRecordingMailServices : public IDocumentServices {
 public:
  // keepFolder: where the attachments are copied when a mail is sent.
  explicit CRecordingMailServices(const QString& keepFolder);

  BOOL EditMail(CMailMessage& message) override;
  BOOL SendMail(const CMailMessage& message, QString* error) override;
  void ReleaseShownDocument() override { ++released; }
  const ImageLibraryLoader* GetImageLibrary() const override { return library; }

  // What the e-mail dialog answers.
  bool editAnswer = true;
  CMailMessage typed;
  // What sending answers.
  bool sendAnswer = true;
  const ImageLibraryLoader* library = nullptr;

  std::vector<CMailMessage> sent;
  // Per sent attachment: whether it existed at sending, and its copy.
  std::vector<bool> existed;
  QStringList copies;
  int released = 0;

 private:
  QString m_keepFolder;
};

// The conversion library of the build, linked into folder as the program
// folder's libzevv.so and loaded from there.
std::unique_ptr<ImageLibraryLoader> LoadBuiltZevv(const QString& folder);

// Installs a picture maker that writes a grey JPEG of width x 10 pixels
// and counts its calls (status: what it answers; 1 writes the file).
class CFakePictureMaker {
 public:
  CFakePictureMaker();
  ~CFakePictureMaker();
  int calls = 0;
  long status = 1;
  QStringList sources;
};

struct CTestTiffPage {
  int width;
  int height;
  int bits;  // 1 (G4), 8 (grey, LZW) or 24 (RGB, LZW)
};
// Writes the pages into one TIFF file (300 dpi); false on failure.
bool WriteTestTiff(const QString& path, const std::vector<CTestTiffPage>& pages);

// Runs the program (found in PATH) with the arguments; its standard output
// into *output. False when it cannot be started or does not end with 0.
bool RunPublicTool(const QString& program, const QStringList& arguments, QString* output);
