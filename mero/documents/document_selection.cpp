/*
 * Shows a document in the view and the preview, either when its form is shown or when it is opened
 * from a pane. Both ways take the view host from the entry's services, set the pending file, fill
 * the preview and then queue the job that opens the file. Only OnShowForm also sends a back side
 * number up and reports the selection to the host.
 */
#include "mero/documents/document_selection.h"

#include "mero/documents/document_services.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/recognised_text.h"
#include "mero/services/path_utils.h"
#include "mero/services/recognised_text_encoding.h"
#include "platform/win/codepage.h"

#include <QFile>

#include <limits>

namespace {

// Larger text files are not shown whole in the preview.
constexpr qint64 kMaxPreviewBytes = 16 * 1024 * 1024;

}  // namespace

IDocumentViewHost::~IDocumentViewHost() = default;

QString DocumentPreviewText(const QString& caption, const QString& fullPath,
                            const QString& textFile) {
  QString text = caption + QStringLiteral("\r\nDateiname: ") + fullPath;
  if (textFile.isEmpty()) return text;
  QFile file(textFile);
  if (!file.open(QIODevice::ReadOnly)) return text;
  const qint64 size = file.size();
  // Reads at most the first 16 MiB. For a 20 MiB file bytes.size() is below size, and that
  // comparison tells the decoder that the text was cut and may end inside a character.
  const QByteArray bytes = file.read(size < kMaxPreviewBytes ? size : kMaxPreviewBytes);
  // Recognised texts are Windows texts (Windows-1252 bytes) or UTF-8.
  return text + QStringLiteral("\r\n") +
         DecodeRecognisedText(std::string_view(bytes.constData(), size_t(bytes.size())),
                              bytes.size() < size);
}

int BackSideNumberOfFile(const QString& fileName) {
  if (fileName.isEmpty()) return -1;
  QString name;
  SplitPath(fileName, nullptr, nullptr, &name, nullptr);
  if (name.isEmpty() || !name.endsWith(QLatin1Char('r'))) return -1;
  long long number = 0;
  bool any = false;
  for (QChar c : name) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
    any = true;
    number = number * 10 + (c.unicode() - '0');
    // Clamping after each digit keeps the next multiplication within long long, however many
    // digits the name has. Once at the limit, the number stays there.
    if (number > std::numeric_limits<int>::max()) number = std::numeric_limits<int>::max();
  }
  return any ? static_cast<int>(number) : -1;
}

// --- The document's part --------------------------------------------------

QString CDokumentendatei::GetCaption() const {
  CFolderCaptionRequest caption;
  // HandleRequestUp is not const, hence the cast. If no folder answers, the caption starts with ",
  // ".
  const_cast<CDokumentendatei*>(this)->HandleRequestUp(&caption);
  return caption.GetText() + QStringLiteral(", ") + GetBezeichnung();
}

void CDokumentendatei::ShowTextInPreview() {
  IDocumentViewHost* host = DocumentServicesOf(this).GetViewHost();
  if (!host) return;
  CFolderCaptionRequest caption;
  HandleRequestUp(&caption);
  const QString path = GetFullPath();
  // Only images have a recognised text.
  const bool image = IsRecognisedPageImage(path);
  host->SetPreviewText(
      DocumentPreviewText(caption.GetText(), path, image ? RecognisedTextFile(path) : QString()));
}

void CDokumentendatei::OnShowForm() {
  CPatternEntry::OnShowForm();
  IDocumentViewHost* host = DocumentServicesOf(this).GetViewHost();
  if (host) {
    host->SetPendingFile(GetFullPath());
    host->SetLastShownDocument(this);
  }
  ShowTextInPreview();
  const int backSide = BackSideNumberOfFile(GetDateiname());
  // Zero is a number too: "Bild0r.tif" sends 0, and only -1 sends nothing. The request goes up
  // even without a host.
  if (backSide >= 0) {
    CBackSideNumberRequest request;
    request.SetNumber(backSide);
    HandleRequestUp(&request);
  }
  if (host) {
    host->QueueShowPendingFile();
    host->OnDocumentSelected(this);
  }
}

BOOL CDokumentendatei::ShowFromPane(CPaneOpenRequest* /*request*/, BOOL& bContinue) {
  if (IDocumentViewHost* host = DocumentServicesOf(this).GetViewHost()) {
    host->SetPendingFile(GetFullPath());
    host->SetLastShownDocument(this);
    ShowTextInPreview();
    host->QueueShowPendingFile();
  }
  // Lets the request go on to the entries above after this one has handled it.
  bContinue = TRUE;
  return TRUE;
}
