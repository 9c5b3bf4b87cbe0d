/*
 * Takes each page the scanner delivers to a file on disk. The inner session of CScanSession hands
 * the image to CScanIntake, which shows it, drops it if it is empty, has the tree name it and
 * writes it with the compression that fits the file and the bit depth. Grey and colour pages may
 * first pass through the grey image processor; the others are written as delivered. A rescan
 * target, when set, takes the place of the empty check and the naming for one page. The library
 * must be set before pages arrive, by Init or SetIntake, because without it no page is written.
 */
#include "mero/shell/scan_intake.h"

#include "mero/framework/requests.h"
#include "mero/framework/tree_entry.h"
#include "mero/panes/document_view_pane.h"
#include "mero/panes/grey_image_processor.h"
#include "mero/panes/page_content.h"
#include "mero/panes/pane_fill.h"
#include "mero/panes/raster_view_host.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/scan_naming.h"
#include "mero/services/error_window.h"
#include "mero/services/image_library_loader.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/scan_source_dialog.h"
#include "mero/shell/viewer_panes.h"
#include "platform/com/access_string.h"
#include "platform/registry/profile.h"
#include "platform/twain/source_manager.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_move.h"
#include "platform/win/global_memory.h"
#include "platform/win/shell_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

std::u16string Wide(const QString& text) {
  return text.toStdU16String();
}

// Converted once, at the first call; callers get a reference to the same string.
const std::u16string& Access() {
  static const std::u16string access = Wide(QString::fromLatin1(kZevAccessString));
  return access;
}

// The message comes first here, while ReportError takes the description first.
void Report(const QString& message, const QString& description = QString()) {
  ReportError(description, message, TRUE);
}

// The save options of a page of that bit depth: format, TIF index, JPEG quality.
struct PageSettings {
  int format;
  int tifIndex;
  int jpegQuality;
};

// Depths up to 2, including the 0 used when no library is set, take the black-and-white options,
// exactly 8 takes the grey ones, and every other depth, such as 4 or 24, takes the colour ones.
PageSettings SettingsForDepth(int bitDepth) {
  if (bitDepth <= 2)
    return {g_Options.GetSpeichernAls(), g_Options.GetTifKompression(),
            g_Options.GetJpgQualitatsstufe()};
  if (bitDepth == 8)
    return {g_Options.GetGraustufenSpeichernAls(), g_Options.GetGraustufenTifKompression(),
            g_Options.GetGraustufenJpgQualitatsstufe()};
  return {g_Options.GetFarbeSpeichernAls(), g_Options.GetFarbeTifKompression(),
          g_Options.GetFarbeJpgQualitatsstufe()};
}

// Where the chosen scanner is kept across runs.
constexpr const char* kScannerSection = "Settings";
constexpr const char* kScannerEntry = "Scanner";

// The running program's viewer: the document-view pane's control wrapper
// and the pane's file names. A failing member of the control is its own
// report and must not end the scanner's transfer; without a control the
// page is kept (no score).
class CPaneScanViewer : public IScanViewer {
 public:
  explicit CPaneScanViewer(CDokumentenansichtBar* pane) : m_pPane(pane) {}

  void LoadHDIB(HGLOBAL dib) override {
    Call([&](CZevActiveFormX& control) { control.LoadHDIB(dib); });
  }
  void LoadRaster(const QString& file, int image) override {
    Call([&](CZevActiveFormX& control) { control.LoadRaster(file, image); });
  }
  void ZoomTotal() override {
    Call([](CZevActiveFormX& control) { control.ZoomTotal(); });
  }
  void Redraw() override {
    Call([](CZevActiveFormX& control) { control.Redraw(); });
  }
  QString GetHDIBString(HGLOBAL dib) override {
    QString text;
    Call([&](CZevActiveFormX& control) { text = control.GetHDIBString(dib); });
    return text;
  }
  long SemantischerWert(const QString& file) override {
    // Stays -1 when there is no control or the call throws, so the caller can tell "no score" from
    // a value the control gave.
    long value = -1;
    Call([&](CZevActiveFormX& control) { value = control.SemantischerWert(file); });
    return value;
  }
  QString GetShownFile() const override {
    return m_pPane ? m_pPane->GetShownFile() : IScanViewer::GetShownFile();
  }
  // The pane shows the written file as one of its documents (caption and
  // page count included).
  void SetShownFile(const QString& path) override {
    IScanViewer::SetShownFile(path);
    // An empty path opens nothing: DirectPath passes one when the tree gave the page no file.
    if (m_pPane && !path.isEmpty()) m_pPane->OpenFile(path, 0);
  }
  void SetPendingFile(const QString& path) override {
    IScanViewer::SetPendingFile(path);
    if (m_pPane) m_pPane->SetPendingFile(path);
  }

 private:
  // Runs one action on the pane's control, or nothing when the pane or its control is gone. A
  // CException ends here, so results that callers set beforehand keep their defaults; other
  // exceptions pass through.
  template <class Member>
  void Call(Member member) {
    if (!m_pPane || !m_pPane->GetControl().HasControl()) return;
    try {
      member(m_pPane->GetControl());
    } catch (const CException&) {
    }
  }

  // A QPointer becomes null when the pane is destroyed, so this object may outlive the pane.
  QPointer<CDokumentenansichtBar> m_pPane;
};

}  // namespace

// --- The viewer -----------------------------------------------------------------

IScanViewer::~IScanViewer() = default;

// The base class drives whatever control GetRasterViewControl returns and does nothing when there
// is none, so the intake can call the viewer without asking first. The value the control gives
// back is not used.
void IScanViewer::LoadHDIB(HGLOBAL dib) {
  if (IZevActiveFormX* control = GetRasterViewControl()) {
    int32_t value = 0;
    control->LoadHDIB(dib, Access(), &value);
  }
}

void IScanViewer::LoadRaster(const QString& file, int image) {
  if (IZevActiveFormX* control = GetRasterViewControl()) {
    int32_t value = 0;
    control->LoadRaster(Wide(file), image, Access(), &value);
  }
}

void IScanViewer::ZoomTotal() {
  if (IZevActiveFormX* control = GetRasterViewControl()) control->ZoomTotal();
}

void IScanViewer::Redraw() {
  if (IZevActiveFormX* control = GetRasterViewControl()) control->Redraw();
}

// Without a control the text stays empty, and the page then goes to the tree without a code.
QString IScanViewer::GetHDIBString(HGLOBAL dib) {
  std::u16string text;
  if (IZevActiveFormX* control = GetRasterViewControl())
    control->GetHDIBString(dib, Access(), &text);
  return QString::fromStdU16String(text);
}

long IScanViewer::SemantischerWert(const QString& file) {
  int32_t value = -1;
  if (IZevActiveFormX* control = GetRasterViewControl())
    control->SemantischerWert(Wide(file), &value);
  return value;
}

// --- Compression by file --------------------------------------------------------------

int GetSaveFormatOfFile(const QString& path) {
  // Only the extension counts, not the content. The -1 for any other extension makes
  // GetCompressionForFile return an empty string.
  const QString extension = GetExtensionUpper(path);
  if (extension == QStringLiteral(".JPG") || extension == QStringLiteral(".JPEG")) return 0;
  if (extension == QStringLiteral(".TIF") || extension == QStringLiteral(".TIFF")) return 1;
  if (extension == QStringLiteral(".PDF")) return 2;
  return -1;
}

// The extension picks the format and the bit depth picks the group of options. An 8-bit page
// written to "x.tif" takes the grey TIF index even when the grey pages are otherwise saved as JPG.
QString GetCompressionForFile(const QString& path, int bitDepth) {
  const PageSettings settings = SettingsForDepth(bitDepth);
  const int format = GetSaveFormatOfFile(path);
  if (format < 0) return QString();
  QString compression =
      GetSaveCompression(format, settings.tifIndex, FormatInt(settings.jpegQuality));
  // The options may name a TIF index for a format they do not save as.
  if (format == 1 && compression.isEmpty())
    compression = QLatin1String(bitDepth <= 2 ? "g4" : "lzw16");
  return compression;
}

// Replaces both spellings before testing, since the test looks for the replaced word: "1FB12"
// becomes "Faltblatt 12" and is kept. Text with neither "Faltblatt" nor "MAGE" gives an empty
// string, so ordinary page text is not passed on as a code.
QString CleanPageCodeText(const QString& text) {
  QString code = text;
  code.replace(QStringLiteral("1FB"), QStringLiteral("Faltblatt "));
  code.replace(QStringLiteral("IFB"), QStringLiteral("Faltblatt "));
  if (!code.contains(QStringLiteral("Faltblatt")) && !code.contains(QStringLiteral("MAGE")))
    return QString();
  return code;
}

// --- Why a page was not written ----------------------------------------------------------

namespace {

// The conversion library's codes of a full disk and of a write-protected
// target.
constexpr int kLibraryDiskFull = -22;
constexpr int kLibraryWriteProtected = -23;

// Rounds up, so 1 byte shows as 1 KB and 1025 bytes as 2 KB; negative sizes count as 0.
QString KiloBytes(qint64 bytes) {
  return QString::number((std::max<qint64>(bytes, 0) + 1023) / 1024);
}

}  // namespace

// Describes the folder at this moment, for explaining a write that has already failed. Write and
// search rights are asked together because creating a file in a folder needs both.
CPageFolderState ProbePageFolder(const QString& folder) {
  CPageFolderState state;
  const QByteArray name = QFile::encodeName(folder);
  struct statvfs space {};
  // When the folder cannot be queried, the state goes back without known being set, and
  // PageWriteFailureCause then relies on the library's result alone.
  if (statvfs(name.constData(), &space) != 0) return state;
  state.known = true;
  // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
  // of f_frsize.
  state.freeBytes = qint64(space.f_bavail) * qint64(space.f_frsize);
  state.readOnly = (space.f_flag & ST_RDONLY) != 0;
  // The effective rights this program writes with.
  state.writable = faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) == 0;
  return state;
}

// The order of the tests matters, as several causes can hold at once. A read-only medium also
// fails the check for write rights, so it is tested first; the library's bare error number comes
// last, when nothing more precise is known.
QString PageWriteFailureCause(const QString& folder, int libraryResult, qint64 pageBytes,
                              const CPageFolderState& state) {
  const QString shown = QDir::toNativeSeparators(folder);
  if (state.known && state.readOnly)
    return QStringLiteral("Der Datenträger des Verzeichnisses %1 ist schreibgeschützt.").arg(shown);
  if (state.known && !state.writable)
    return QStringLiteral("In das Verzeichnis %1 darf dieser Benutzer nicht schreiben.").arg(shown);
  // The page's size in memory stands for the space needed. A folder with less room is reported as
  // full even when the library gave another code.
  if (libraryResult == kLibraryDiskFull || (state.known && state.freeBytes < pageBytes))
    return QStringLiteral(
               "Der Datenträger des Verzeichnisses %1 ist voll (frei: %2 KB, die Seite braucht "
               "bis zu %3 KB).")
        .arg(shown, KiloBytes(state.known ? state.freeBytes : 0), KiloBytes(pageBytes));
  if (libraryResult == kLibraryWriteProtected)
    return QStringLiteral("Die Datei im Verzeichnis %1 ist schreibgeschützt.").arg(shown);
  // Zero is also what WritePageFile passes when the temporary file could not be created and the
  // library was not yet called.
  if (libraryResult == 0)
    return QStringLiteral("Im Verzeichnis %1 lässt sich keine Datei anlegen.").arg(shown);
  return QStringLiteral("Die Konvertierungsbibliothek meldet den Fehler %1.").arg(libraryResult);
}

// --- The page --------------------------------------------------------------------------

CScanPage::CScanPage() : m_image(std::make_unique<GreyImageProcessor>()) {}
CScanPage::~CScanPage() = default;

// --- The intake ------------------------------------------------------------------------

CScanIntake::CScanIntake(const ImageLibraryLoader* library, IScanViewer* viewer)
    : m_pLibrary(library), m_pViewer(viewer ? viewer : &m_standIn) {}

CScanIntake::~CScanIntake() = default;

// An entry set for the scan goes before the one shown in the tree. The result can be null, which
// NameAndWrite reports.
CTreeEntry* CScanIntake::StartEntry() const {
  return m_pStartEntry ? m_pStartEntry : g_pShownEntry;
}

void CScanIntake::ProcessScannedImage(HGLOBAL dib) {
  if (!dib) return;
  // Counted before the page is judged, so dropped pages count too and the message about an empty
  // page names its place in the scan. A null image is not counted.
  ++m_nPage;
  const int bitDepth = m_pLibrary ? m_pLibrary->ZEVDIBBitCount(dib) : 0;
  // With the option on, all depths above 2 go the grey way, 24-bit colour included. Without a
  // library the depth is 0, so the page goes to DirectPath, where WritePageFile reports the
  // missing library.
  if (bitDepth > 2 && g_Options.GetAutomatikverarbeitungVonGrauwertbildern())
    GreyPath(dib);
  else
    DirectPath(dib, bitDepth);
}

// Writes the page to a temporary file and moves that over the target only after the library has
// succeeded, so a failed conversion leaves an existing file as it was. Every failure except an
// empty path is reported here, and callers need not report it again. The image stays the caller's
// and is not freed.
BOOL CScanIntake::WritePageFile(const QString& path, const QString& compression, HGLOBAL dib) {
  const auto failed = [&](const QString& why) {
    Report(QStringLiteral("Die Seite konnte nicht als %1 gespeichert werden.").arg(path), why);
    return FALSE;
  };
  if (path.isEmpty()) return FALSE;
  if (!m_pLibrary || !m_pLibrary->HasExport(ImageLibraryLoader::kDibToFile))
    return failed(QStringLiteral("Die Konvertierungsbibliothek ist nicht geladen."));
  const QFileInfo target(path);
  if (!QDir().mkpath(target.absolutePath()))
    return failed(
        QStringLiteral("Das Verzeichnis %1 lässt sich nicht anlegen.").arg(target.absolutePath()));
  // Beside the target, with its extension (which picks the format); the
  // "~" keeps the folders' scans away from it.
  QTemporaryFile temp(target.absolutePath() + QStringLiteral("/~scan-XXXXXX.") + target.suffix());
  // The size of the image in memory, which the failure message gives as the most the page may
  // need.
  const qint64 pageBytes = qint64(GlobalSize(dib));
  if (!temp.open())
    return failed(PageWriteFailureCause(target.absolutePath(), 0, pageBytes,
                                        ProbePageFolder(target.absolutePath())));
  const QString tempPath = temp.fileName();
  // Only the unique name is wanted from here on. The QTemporaryFile object stays alive to the end
  // of the method.
  temp.close();
  // A page of a multi-page TIFF is added to a copy of it; any other
  // target is replaced whole.
  const bool appendToCopy =
      target.exists() && GetSaveFormatOfFile(path) == 1 && m_pLibrary->ZEVFileImageCount(path) > 1;
  // The empty file goes away first: the copy below runs with replace off, and otherwise the
  // library is to start a new file. A target with a single page is not copied, so it is replaced
  // and not extended.
  QFile::remove(tempPath);
  CFileCopyOptions once;
  once.replace = false;
  std::string why;
  if (appendToCopy && CopyFileSafely(QFile::encodeName(path).toStdString(),
                                     QFile::encodeName(tempPath).toStdString(), once, &why) != 0)
    return failed(QStringLiteral("Die Datei %1 lässt sich nicht kopieren: %2")
                      .arg(path, QString::fromStdString(why)));
  const int result = m_pLibrary->ZEVDIBToFile(tempPath, compression, kZevAccessString, dib);
  // A positive result alone is not enough: the file must also exist and hold data, or an empty one
  // would replace a good target.
  if (result <= 0 || !QFileInfo(tempPath).isFile() || QFileInfo(tempPath).size() == 0) {
    QFile::remove(tempPath);
    return failed(PageWriteFailureCause(target.absolutePath(), result, pageBytes,
                                        ProbePageFolder(target.absolutePath())));
  }
  CFileMoveOptions replace;
  replace.replace = true;
  // The first moment at which the target itself changes. If the move fails, the temporary file is
  // removed and the page is reported as not saved.
  if (MoveFileSafely(QFile::encodeName(tempPath).toStdString(),
                     QFile::encodeName(path).toStdString(), replace) != 0) {
    QFile::remove(tempPath);
    return failed(QStringLiteral("Die Datei lässt sich nicht an ihren Platz bringen."));
  }
  return TRUE;
}

// The score comes from the viewer, which judges a file; CPageContent gets that step as a callback.
// The callback reads m_pViewer when it runs, so it uses the viewer set at that time.
long CScanIntake::ScorePage(HGLOBAL dib) {
  const CPageContent content(
      m_pLibrary, [this](const QString& file) { return m_pViewer->SemantischerWert(file); });
  return content.ScoreImage(dib);
}

bool CScanIntake::DropEmptyPage(HGLOBAL dib, const QString& previous) {
  // The option is tested first, so pages are not scored when empty ones are to be kept.
  if (!g_Options.GetLeereSeitenNichtSpeichern()) return false;
  if (!CPageContent::IsEmptyScan(ScorePage(dib))) return false;
  // The previous file is shown again.
  if (!previous.isEmpty()) m_pViewer->LoadRaster(previous, 0);
  m_pViewer->ZoomTotal();
  m_pViewer->Redraw();
  // The line names the dropped page, not an entry of the tree: the page
  // never became one.
  AddMessageLine(QStringLiteral("Scan"),
                 QStringLiteral("Seite %1 dieses Scans war leer und wurde nicht gespeichert "
                                "(\"Leere Seiten nicht speichern\").")
                     .arg(m_nPage),
                 nullptr);
  return true;
}

// Sends a request up the tree from the start entry. An entry that accepts it chooses the path and
// calls the writer with it, so naming and writing happen within HandleRequestUp. The result is the
// path the request then holds, empty when there is none.
QString CScanIntake::NameAndWrite(int bitDepth, const QString& pageText,
                                  std::function<BOOL(const QString&)> writer) {
  CTreeEntry* entry = StartEntry();
  if (!entry) {
    Report(QStringLiteral("Die gescannte Seite wurde nicht gespeichert."),
           QStringLiteral("Es ist kein Ordner für neue Dokumente gewählt."));
    return QString();
  }
  CScannedImageRequest request;
  request.SetColourDepth(bitDepth);
  // Only a depth of exactly 8 is marked as grey; GreyPath passes 0 and so leaves the mark off,
  // even for pages it writes in grey.
  request.SetGrey(bitDepth == 8 ? 1 : 0);
  request.SetPageText(pageText);
  // Tells a failed write from a page that no folder accepted. Once the writer was asked, it has
  // reported its own failure, and the advice to create a folder would be wrong. The lambda holds
  // this local by reference, so it must not be called after this method returns.
  bool asked = false;
  request.SetPageWriter([&](const QString& path, const QString&) {
    asked = true;
    return writer(path);
  });
  entry->HandleRequestUp(&request);
  if (!asked && request.GetNewFilePath().isEmpty())
    Report(QStringLiteral("Die gescannte Seite wurde nicht gespeichert."),
           QStringLiteral("Kein Ordner oberhalb des gewählten Eintrags nimmt neue Dokumente auf. "
                          "Legen Sie im Verzeichnis mit \"Neuer Ordner\" (Kontextmenü) einen "
                          "Ordner an, wählen Sie ihn im Baum aus und scannen Sie noch einmal."));
  return request.GetNewFilePath();
}

// Brightness is evened out before the page is reduced to black and white, so the reduction works
// on the corrected values. The processed image is changed in place, which is why the empty check
// has to come before this call.
BOOL CScanIntake::WriteGreyPage(CScanPage& page, const QString& path) {
  GreyImageProcessor& image = page.GetImage();
  image.NormalizeBrightness();
  const bool blackAndWhite = g_Options.GetAlsSchwarzweisBildSpeichern() != 0;
  if (blackAndWhite) image.Binarize();
  QString compression = blackAndWhite ? QStringLiteral("g4") : QStringLiteral("lzw16");
  // TIF files keep the fixed choice above: g4 codes only black-and-white images, so grey pages
  // take lzw16. Other formats follow the options for depth 1 or 8, whichever the page now has.
  if (GetSaveFormatOfFile(path) != 1)
    compression = GetCompressionForFile(path, blackAndWhite ? 1 : 8);
  page.SetFileName(path);
  // A separate memory block that this method owns. WritePageFile does not free it, so it is
  // released below whether or not the write succeeds.
  HGLOBAL copy = image.CopyToGlobal();
  if (!copy) {
    Report(QStringLiteral("Die Seite konnte nicht als %1 gespeichert werden.").arg(path),
           QStringLiteral("Für die Seite ist nicht genug Speicher frei."));
    return FALSE;
  }
  const BOOL written = WritePageFile(path, compression, copy);
  GlobalFree(copy);
  // The viewer still shows the raw scan; after a successful write the processed page from the file
  // replaces it. After a failure the raw scan stays visible.
  if (written) {
    m_pViewer->LoadRaster(path, 0);
    m_pViewer->ZoomTotal();
    m_pViewer->Redraw();
  }
  return written;
}

// Works on a page object loaded from the image, while the viewer and the empty check use the
// scanner's image itself.
void CScanIntake::GreyPath(HGLOBAL dib) {
  CScanPage page;
  if (!page.GetImage().LoadFromGlobal(dib)) {
    Report(QStringLiteral("Die gescannte Seite kann nicht übernommen werden."),
           QStringLiteral("Der Scanner hat kein lesbares Bild geliefert."));
    return;
  }
  m_pViewer->LoadHDIB(dib);
  m_pViewer->ZoomTotal();
  if (!m_strRescanTarget.isEmpty()) {
    // The target is cleared before writing, so it serves one page even if the write fails; the
    // next page of the same scan is named by the tree. A rescan is not checked for emptiness.
    const QString path = std::exchange(m_strRescanTarget, QString());
    WriteGreyPage(page, path);
    return;
  }
  // The page as the scanner gave it is scored, before the brightness
  // normalisation spreads its paper's noise.
  if (DropEmptyPage(dib, m_pViewer->GetShownFile())) return;
  // The folder names the page as one of 1 or 2 bits: it is written so.
  NameAndWrite(0, QString(), [&](const QString& path) { return WriteGreyPage(page, path); });
}

// Writes the image without processing it. Unlike GreyPath, it also has the viewer read the page's
// text, so that the tree can use a code found there when it names the file.
void CScanIntake::DirectPath(HGLOBAL dib, int bitDepth) {
  m_pViewer->LoadHDIB(dib);
  m_pViewer->ZoomTotal();
  if (!m_strRescanTarget.isEmpty()) {
    const QString path = std::exchange(m_strRescanTarget, QString());
    // The pending name is dropped before the write, so it is gone even when the write fails.
    m_pViewer->SetPendingFile(QString());
    WritePageFile(path, GetCompressionForFile(path, bitDepth), dib);
    return;
  }
  if (DropEmptyPage(dib, m_pViewer->GetShownFile())) return;
  const QString code = CleanPageCodeText(m_pViewer->GetHDIBString(dib));
  const QString path = NameAndWrite(bitDepth, code, [&](const QString& target) {
    return WritePageFile(target, GetCompressionForFile(target, bitDepth), dib);
  });
  // Runs after the file is in place, because the pane opens the path it is given.
  m_pViewer->SetShownFile(path);
}

// --- The session --------------------------------------------------------------------

class CScanSession::CSession : public CTwainSession {
 public:
  // The intake starts without a library or a viewer from outside; Init or SetIntake supplies them
  // later.
  CSession() : intake(nullptr) {}
  // The image information is ignored, since the intake asks the library for the bit depth.
  void CopyImage(HGLOBAL dib, const TW_IMAGEINFO&) override { intake.ProcessScannedImage(dib); }
  void TransferFailed(const QString& text) override {
    Report(QStringLiteral("Der Scan wurde abgebrochen."), text);
  }
  CScanIntake intake;
  // Owned here because the intake is given only a plain pointer to it.
  std::unique_ptr<IScanViewer> paneViewer;
  // Set by SetIntake, so that a later Init does not replace the library and viewer chosen there.
  bool libraryChosen = false;
};

CScanSession::CScanSession() : m_pSession(std::make_unique<CSession>()) {}

CScanSession::~CScanSession() {
  // Released while the object is still whole: the callbacks above use the intake, and once the
  // base class destructor runs, the overrides are no longer reached.
  m_pSession->Release();
}

void CScanSession::Init(QWidget* frame) {
  m_pWindow = frame;
  if (!m_pSession->libraryChosen) {
    // With any other kind of window the cast gives null, and the intake keeps the library and
    // viewer it has.
    if (auto* main = qobject_cast<CMainFrame*>(frame)) {
      m_pSession->intake.SetLibrary(main->GetImageLibrary());
      CViewerPanes* panes = main->GetViewerPanes();
      if (CDokumentenansichtBar* view = panes ? panes->GetDocumentView() : nullptr) {
        m_pSession->paneViewer = std::make_unique<CPaneScanViewer>(view);
        m_pSession->intake.SetViewer(m_pSession->paneViewer.get());
      }
    }
  }
  m_pSession->Init(frame);
}

bool CScanSession::IsDriverLoaded() const {
  return m_pSession->IsDriverLoaded();
}

// True only when a source was chosen and accepted. Cancelling the dialog gives false without a
// message, while a closed interface or a refused source is reported.
bool CScanSession::SelectSource() {
  if (!m_pSession->IsManagerOpen()) {
    Report(QStringLiteral("Es ist kein Scanner angeschlossen."),
           QStringLiteral("Die Scanner-Schnittstelle ist nicht geöffnet."));
    return false;
  }
  // The sources are asked on a worker thread while the dialog shows;
  // nothing else uses the session while the dialog is open.
  CTwainSession* twain = m_pSession.get();
  // The dialog starts from the current source, or from the stored name when none has been chosen
  // in this run.
  const QString current = m_pSession->GetSourceName();
  CScanSourceDialog dialog([twain] { return twain->GetSources(); },
                           current.isEmpty() ? StoredSourceName() : current, m_pWindow);
  if (dialog.exec() != QDialog::Accepted || dialog.GetSelectedName().isEmpty()) return false;
  if (SelectSourceByName(dialog.GetSelectedName())) return true;
  Report(QStringLiteral("Der Scanner %1 lässt sich nicht wählen.").arg(dialog.GetSelectedName()),
         QString::fromStdString(GetTwainErrorText()));
  return false;
}

// True means that the scan was started, not that pages were saved: problems with single pages are
// reported by the intake while they are handled.
bool CScanSession::Acquire(int count) {
  CTwainSession& twain = *m_pSession;
  if (!twain.IsManagerOpen()) {
    Report(QStringLiteral("Es ist kein Scanner angeschlossen."),
           QStringLiteral("Die Scanner-Schnittstelle ist nicht geöffnet."));
    return false;
  }
  m_pSession->intake.BeginScan();
  // The scanner chosen last time, also in an earlier run of the program;
  // one that is gone leaves the choice to the source manager.
  if (twain.GetSourceName().isEmpty() && !StoredSourceName().isEmpty())
    twain.SelectSourceByName(StoredSourceName());
  if (!twain.Acquire(count)) {
    // Taken right after the failure, before the session is asked about its sources below.
    const QString reason = QString::fromStdString(GetTwainErrorText());
    // Only the folder source: there is no scanner.
    const bool noScanner = !twain.IsSourceOpen() && twain.GetSourceNames().size() <= 1;
    Report(
        noScanner
            ? QStringLiteral("Es ist kein Scanner angeschlossen.")
            : QStringLiteral("Der Scanner %1 lässt sich nicht starten.").arg(twain.GetSourceName()),
        reason);
    return false;
  }
  twain.PumpEvents();
  return true;
}

void CScanSession::Release() {
  m_pSession->Release();
}

QStringList CScanSession::GetSourceNames() {
  return m_pSession->GetSourceNames();
}

// The name is stored only after the session has accepted it, so a refused scanner does not
// overwrite the last good choice. Acquire calls the session directly and leaves the stored name
// alone.
bool CScanSession::SelectSourceByName(const QString& name) {
  if (!m_pSession->SelectSourceByName(name)) return false;
  WriteProfileString(kScannerSection, kScannerEntry, name.toUtf8().constData());
  return true;
}

QString CScanSession::StoredSourceName() {
  return QString::fromUtf8(GetProfileString(kScannerSection, kScannerEntry, "").c_str());
}

QString CScanSession::GetSourceName() const {
  return m_pSession->GetSourceName();
}

// The path is used for the next page only; an empty one means that the tree names the page.
void CScanSession::SetRescanTarget(const QString& path) {
  m_pSession->intake.SetRescanTarget(path);
}

CTwainSession& CScanSession::Twain() {
  return *m_pSession;
}

CScanIntake& CScanSession::Intake() {
  return m_pSession->intake;
}

// The viewer stays the caller's and must live as long as the intake uses it. Call this before
// Init, which otherwise takes both from the main frame.
void CScanSession::SetIntake(const ImageLibraryLoader* library, IScanViewer* viewer) {
  m_pSession->intake.SetLibrary(library);
  m_pSession->intake.SetViewer(viewer);
  m_pSession->libraryChosen = true;
}
