/*
 * Implements the document reference inside a bundle: its record, its form display, drops onto it,
 * and its share of the bundle's page and mail. The bundle's requests arrive in AnswerClassRequest,
 * which hands them to WriteHtmlSection or AddToMail; both append to what earlier entries left in
 * the request. Pictures come from a replaceable maker function or, when none is set, from the
 * raster view control. A failed picture or conversion does not stop the run: the section goes
 * without a new picture, and the mail carries the original file.
 */
#include "mero/indexing/bundle_entry.h"

#include "mero/documents/document_selection.h"
#include "mero/documents/document_services.h"
#include "mero/documents/recognised_text.h"
#include "mero/framework/tree_document.h"
#include "mero/indexing/bundle_entry_form.h"
#include "mero/indexing/bundle_mail_pdf.h"
#include "mero/panes/raster_view_control.h"
#include "mero/panes/raster_view_host.h"
#include "mero/services/image_library_loader.h"
#include "mero/services/path_utils.h"
#include "mero/services/recognised_text_encoding.h"
#include "mero/services/text_encoders.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/file_move.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

IMPLEMENT_TREE_REQUEST(CBundleMailRequest)
IMPLEMENT_SERIAL(CMappeneintrag, CPatternEntry, 1)

namespace {

// The width of the published pictures in pixels.
constexpr long kPictureWidth = 800;

long PictureFromRasterView(const QString& source, const QString& target, long width) {
  IZevActiveFormX* control = GetRasterViewControl();
  // Without a control the result is 0, which the caller treats as a failure because only 1 counts
  // as made.
  if (!control) return 0;
  CZevActiveFormX view;
  view.Attach(control);
  return view.StoreJPGGray(source, target, width);
}

BundlePictureMaker& PictureMaker() {
  // A function-local static exists from its first use, so a maker can be installed at any time. An
  // empty function selects the raster view.
  static BundlePictureMaker maker;
  return maker;
}

// The memo as HTML: escaped, every line end a "<BR>".
QString MemoAsHtml(const QString& memo) {
  QString lines = memo;
  // The order matters: pairs are reduced to "\n" first, or "\r\n" would turn into two line ends.
  // "a\r\nb\rc" becomes "a\nb\nc", and then each "\n" becomes one "\r\n".
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return EscapeHtmlWithBreaks(lines);
}

}  // namespace

void SetBundlePictureMaker(BundlePictureMaker maker) {
  PictureMaker() = std::move(maker);
}

// The fields are added in the order of the Field enum, whose values the accessors and the version
// list use.
const CEntryClassInfo& CMappeneintrag::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Mappeneintrag"), QStringLiteral("Mappeneintrag"),
                      RUNTIME_CLASS(CMappeneintrag));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    // Adds a text field that the RTF output places under a group heading; the designation is added
    // without one.
    auto grouped = [&c](const char* name, const char* group) {
      CFieldDef field;
      field.name = QString::fromUtf8(name);
      field.flags = kFieldStandard | kFieldKey;
      field.rtfGroup = QString::fromUtf8(group);
      c.AddField(field);
    };
    grouped("Memo", "Kommentar");
    grouped("Dateiname", "Eigenschaften");
    // Menu 1183.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
    c.AddVersion(
        1, {StoreNote(), StoreField(kBezeichnung), StoreField(kMemo), StoreField(kDateiname)});
    // The folder whose folder file holds the entry writes it again.
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CMappeneintrag::CMappeneintrag() : CPatternEntry(Info()) {}

CMappeneintrag* CMappeneintrag::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CMappeneintrag*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

BOOL CMappeneintrag::CreateFromDataObject(const CEntryMimeData& data, DWORD keyState) {
  // The entry itself gets the first try. After that only data in the entry format is offered to
  // the parent, and an entry without a parent refuses it.
  if (CPatternEntry::CreateFromDataObject(data, keyState)) return TRUE;
  CTreeEntry* bundle = GetParent();
  return bundle && data.HasFormat(Info().GetMimeType()) &&
         bundle->CreateFromDataObject(data, keyState);
}

// Despite its name, this carries out the drop when the base class does not accept the data: the
// parent bundle inserts a copy behind this entry. For an entry at index 1 the copy goes to index
// 2. An entry without a parent or without a place in its owner's list refuses.
BOOL CMappeneintrag::CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) {
  if (CPatternEntry::CanDrop(data, effect, document)) return TRUE;
  CTreeEntry* bundle = GetParent();
  const qsizetype at = GetIndexInOwner();
  if (!bundle || at < 0 || !data.HasFormat(Info().GetMimeType())) return FALSE;
  bundle->AttachToDocument(document);
  return bundle->Drop(data, static_cast<int>(at + 1));
}

void CMappeneintrag::OnNewEntry() {
  CPatternEntry::OnNewEntry();
  CMappeneintrag_Dialog::ResetRememberedTab();
}

void CMappeneintrag::OnShowForm() {
  CPatternEntry::OnShowForm();
  const QString file = GetDateiname();
  IDocumentViewHost* host = DocumentServicesOf(this).GetViewHost();
  if (file.isEmpty() || !host) return;
  // The file is set before the display is queued. The last shown document is cleared because this
  // file is shown by its path alone, with no document object behind it.
  host->SetPendingFile(file);
  host->SetLastShownDocument(nullptr);
  host->QueueShowPendingFile();
  const QString textFile = RecognisedTextFile(file);
  if (textFile.isEmpty()) return;
  try {
    QString text;
    if (ReadRecognisedTextFile(textFile, text)) host->SetPreviewText(text);
  } catch (const CException&) {
    // An unreadable text leaves the preview as it was.
  }
}

QString CMappeneintrag::PictureName() const {
  // Without a data note the id is 0, and entries for files of the same name would share one
  // picture. WriteHtmlSection therefore ensures the note before asking for the name.
  const int id = GetDataNote() ? GetDataNote()->GetId() : 0;
  return GetFileTitlePart(GetDateiname()) + QLatin1Char('_') + QString::number(id) +
         QStringLiteral(".jpg");
}

QString CMappeneintrag::WriteHtmlSection(const QString& folder) {
  EnsureDataNote();
  const QString picture = PictureName();
  const QFileInfo source(GetDateiname());
  const QString target = ResolvePath(folder, picture);
  const QFileInfo existing(target);
  // A picture is made only for an existing source, and only if the picture is missing or strictly
  // older than the document. Equal times keep the picture, so publishing again without changes
  // makes none.
  if (!GetDateiname().isEmpty() && source.isFile() &&
      (!existing.exists() || existing.lastModified() < source.lastModified())) {
    // Made beside the old picture and put in its place once complete.
    const QString fresh = ResolvePath(folder, QStringLiteral("~") + picture);
    // Removes a leftover from an interrupted run, so that it cannot pass for the new picture.
    QFile::remove(fresh);
    const BundlePictureMaker& maker = PictureMaker();
    const long made = maker ? maker(source.filePath(), fresh, kPictureWidth)
                            : PictureFromRasterView(source.filePath(), fresh, kPictureWidth);
    CFileMoveOptions over;
    over.replace = true;
    // The checks run left to right, and the old picture is replaced only if the maker reported 1
    // and the new file has content. If any step fails, the old picture stays and is still linked
    // below.
    const bool placed = made == 1 && QFileInfo(fresh).size() > 0 &&
                        MoveFileSafely(NativePath(fresh).toStdString(),
                                       NativePath(target).toStdString(), over) == 0;
    if (!placed) QFile::remove(fresh);
  }

  QString html = QStringLiteral("<b>") + EscapeHtml(GetBezeichnung()) + QStringLiteral("</b><br>") +
                 MemoAsHtml(GetMemo()) + QStringLiteral("<br>");
  // A document without a picture (missing, no raster, or its picture could
  // not be made) gets no link to one: the page would show a broken image.
  if (QFileInfo(target).isFile()) {
    // Percent-encoding comes first, since a "#" in the name would otherwise start a fragment:
    // "Bau#1_31.jpg" is linked as "Bau%231_31.jpg".
    html += QStringLiteral("<img SRC=\"") +
            EscapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(picture))) +
            QStringLiteral("\"><br>");
  }
  return html;
}

// Without a message or a file name nothing is added, and the attachment count stays as it is.
void CMappeneintrag::AddToMail(CBundleMailRequest& request) {
  CMailMessage* message = request.GetMessage();
  const QString file = GetDateiname();
  if (!message || file.isEmpty()) return;
  QString attachment = file;
  IDocumentServices& services = DocumentServicesOf(this);
  // The comparison ignores case but wants exactly this extension, so "a.tif" is converted while
  // "a.tiff" is attached unchanged.
  if (GetExtensionUpper(file) == QStringLiteral(".TIF")) {
    const ImageLibraryLoader* library = services.GetImageLibrary();
    // Preset because the conversion, which would supply its own text, may not be run at all.
    QString error = QStringLiteral("Die Umwandlungsbibliothek ist nicht geladen.");
    QString pdf;
    if (library && !request.GetWorkFolder().isEmpty()) {
      // A folder per attachment: files of the same name stay apart.
      const QString folder =
          JoinPath(request.GetWorkFolder(), QString::number(request.GetAttached() + 1));
      pdf = WriteMailPdfOfAllPages(*library, file, folder, &error);
    }
    if (!pdf.isEmpty()) {
      attachment = pdf;
    } else {
      QStringList failures = request.GetFailures();
      failures << file + QStringLiteral(": ") + error;
      request.SetFailures(failures);
    }
  }
  services.ReleaseShownDocument();
  message->attachments << attachment;
  // Counts originals attached after a failed conversion too, so each document has its own folder
  // number. Two files named Plan.tif as first and second attachment become 1/Plan.pdf and
  // 2/Plan.pdf.
  request.SetAttached(request.GetAttached() + 1);
}

// The two bundle requests end at this entry, with bContinue FALSE; every other request may go on.
BOOL CMappeneintrag::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  if (auto* html = RequestFor<CBundleHtmlRequest>(request)) {
    html->SetContent(html->GetContent() + WriteHtmlSection(html->GetOutputFolder()));
    bContinue = FALSE;
    return TRUE;
  }
  if (auto* mail = RequestFor<CBundleMailRequest>(request)) {
    AddToMail(*mail);
    bContinue = FALSE;
    return TRUE;
  }
  bContinue = TRUE;
  return TRUE;
}
