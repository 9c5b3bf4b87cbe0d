#include "mero/indexing/bundle_test_support.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/indexing/bundle.h"
#include "mero/indexing/bundle_entry.h"
#include "mero/indexing/indexing_classes.h"
#include "mero/services/file_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <tiffio.h>

IMPLEMENT_SERIAL(CTest_Mappenordner, CPatternEntry, 1)

const CEntryClassInfo& CTest_Mappenordner::Info() {
  // Built once, on first use. The indexing classes and the document class are registered before
  // the lists name them as texts.
  static const CEntryClassInfo info = [] {
    RegisterIndexingClasses();
    CDokumentendatei::Info();
    CEntryClassInfo c(QStringLiteral("Test_Mappenordner"), QStringLiteral("Ordner"),
                      RUNTIME_CLASS(CTest_Mappenordner));
    c.AddList(QStringLiteral("Mappe"), QStringLiteral("CMappe"));
    c.AddList(QStringLiteral("Dokumentendatei"), QStringLiteral("CDokumentendatei"));
    c.AddChildType(4, QStringLiteral("Mappe"), kMappe);
    // The order given here is the order in the record: note, bundles, documents.
    c.AddVersion(1, {StoreNote(), StoreList(kMappe), StoreList(kDokumentendatei)});
    c.Finish();
    return c;
  }();
  return info;
}

void CTest_Mappenordner::Append(CTreeEntry* child, List list) {
  child->AddChild(ListRef(list), this, FALSE);
}

CBundleTestDocument::CBundleTestDocument() : m_pFolder(std::make_unique<CTest_Mappenordner>()) {
  m_pFolder->AttachToDocument(this);
}

CBundleTestDocument::~CBundleTestDocument() = default;

// Without a parent the bundle goes into the document's folder, otherwise into the parent's nested
// list. In both cases it is added at the end.
CMappe* CBundleTestDocument::AddBundle(const QString& name, CMappe* parent) {
  auto* bundle = new CMappe;
  bundle->SetBezeichnung(name);
  if (parent) {
    bundle->AddChild(parent->ListRef(CMappe::kMappe), parent, FALSE);
  } else {
    m_pFolder->Append(bundle, CTest_Mappenordner::kMappe);
  }
  return bundle;
}

CMappeneintrag* CBundleTestDocument::AddEntry(CMappe* bundle, const QString& name,
                                              const QString& file, const QString& memo) {
  auto* entry = new CMappeneintrag;
  entry->SetBezeichnung(name);
  entry->SetDateiname(file);
  entry->SetMemo(memo);
  entry->AddChild(bundle->ListRef(CMappe::kMappeneintrag), bundle, FALSE);
  return entry;
}

QByteArray StoreBundleRecord(CTreeEntry& entry) {
  return entry.StoredBytes(QStringLiteral("test.qrf"));
}

CRecordingMailServices::CRecordingMailServices(const QString& keepFolder)
    : m_keepFolder(keepFolder) {
  QDir().mkpath(keepFolder);
}

BOOL CRecordingMailServices::EditMail(CMailMessage& message) {
  // A cancelled edit leaves the message untouched.
  if (!editAnswer) return FALSE;
  message.to = typed.to;
  message.subject = typed.subject;
  message.text = typed.text;
  return TRUE;
}

// Records the mail even when it is set to refuse it. Existence is checked and the files copied
// right here, because the sender removes its PDFs after the call.
BOOL CRecordingMailServices::SendMail(const CMailMessage& message, QString* error) {
  sent.push_back(message);
  for (const QString& file : message.attachments) {
    existed.push_back(QFileInfo(file).isFile());
    // The running number keeps equal names apart: two files Akte.pdf at positions 0 and 2 become
    // 0_Akte.pdf and 2_Akte.pdf.
    const QString copy =
        m_keepFolder + QStringLiteral("/%1_").arg(copies.size()) + QFileInfo(file).fileName();
    QFile::copy(file, copy);
    copies << copy;
  }
  if (!sendAnswer && error) *error = QStringLiteral("abgelehnt");
  return sendAnswer ? TRUE : FALSE;
}

std::unique_ptr<ImageLibraryLoader> LoadBuiltZevv(const QString& folder) {
  QDir().mkpath(folder);
  // Links the library named by the environment variable into the folder, so the loader finds it
  // there under the name it is given here.
  QFile::link(qEnvironmentVariable("MERO_ZEVV_LIBRARY"), folder + QStringLiteral("/libzevv.so"));
  return std::make_unique<ImageLibraryLoader>(folder);
}

CFakePictureMaker::CFakePictureMaker() {
  // The callback keeps a pointer to this object, so the destructor must take it out again before
  // the object goes.
  SetBundlePictureMaker([this](const QString& source, const QString& target, long width) {
    ++calls;
    sources << source;
    // Any status but 1 is answered without writing a file, after the call has been counted.
    if (status != 1) return status;
    QImage image(int(width), 10, QImage::Format_Grayscale8);
    image.fill(128);
    return image.save(target, "JPEG") ? 1L : 0L;
  });
}

CFakePictureMaker::~CFakePictureMaker() {
  SetBundlePictureMaker(nullptr);
}

bool WriteTestTiff(const QString& path, const std::vector<CTestTiffPage>& pages) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  bool ok = true;
  for (const CTestTiffPage& page : pages) {
    // The page's bits are per pixel: 24 becomes 3 samples of 8 bits, while 1 and 8 stay one
    // sample.
    const int samples = page.bits == 24 ? 3 : 1;
    const int bits = page.bits == 24 ? 8 : page.bits;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 page.bits == 24  ? PHOTOMETRIC_RGB
                 : page.bits == 1 ? PHOTOMETRIC_MINISWHITE
                                  : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION,
                 page.bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    // The whole page is one strip, which for bilevel pages gives the single G4 strip that
    // CopyTiffPage can take over as it is.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // Depends on the fields set above: 200 pixels of 1 bit take 25 bytes, 240 pixels of 24 bits
    // take 720.
    const tmsize_t line = TIFFScanlineSize(tif);
    std::vector<unsigned char> row(size_t(line), 0);
    // For bilevel pages two bytes, 16 pixels, are black per 16 rows: rows 0 to 15 fill bytes 0 and
    // 1, rows 16 to 31 bytes 2 and 3.
    for (int y = 0; y < page.height && ok; ++y) {
      // A diagonal stripe, so that every page has something on it.
      for (tmsize_t i = 0; i < line; ++i)
        row[size_t(i)] = (page.bits == 1) ? ((i * 8 / 16 == y / 16) ? 0xFF : 0)
                                          : static_cast<unsigned char>((i + y) & 0xFF);
      ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    // Ends this page; the next fields belong to a new one.
    ok = ok && TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return ok;
}

// Answers false when the program is not installed, leaving output unchanged, and when it ends with
// a status other than 0, with its text in output.
bool RunPublicTool(const QString& program, const QStringList& arguments, QString* output) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return false;
  std::vector<std::string> argv{path.toStdString()};
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  int status = 0;
  const std::string text = RunTool(argv, &status);
  if (output) *output = QString::fromStdString(text);
  return status == 0;
}
