#include "mero/documents/document_selection.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/services/path_utils.h"
#include "platform/win/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

IDocumentViewHost* g_pViewHost = nullptr;

// Larger text files are not shown whole in the preview.
constexpr qint64 kMaxPreviewBytes = 16 * 1024 * 1024;

// The recognised text of an image: its name with ".TXT" in place of a
// final ".tif", ".jpg" or ".gif" (in any case), looked for in the image's
// folder without regard to case; empty when there is none.
QString RecognisedTextFileOf(const QString& imagePath) {
  const qsizetype dot = imagePath.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = imagePath.lastIndexOf(QLatin1Char('/'));
  if (dot <= slash + 1) return QString();
  const QString extension = imagePath.mid(dot).toUpper();
  if (extension != QLatin1String(".TIF") && extension != QLatin1String(".JPG") &&
      extension != QLatin1String(".GIF"))
    return QString();
  const QString stem = imagePath.left(dot);
  for (const char* txt : {".TXT", ".txt"}) {
    const QString candidate = stem + QLatin1String(txt);
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  const QString wanted = stem.mid(slash + 1) + QStringLiteral(".txt");
  QDir folder(slash >= 0 ? imagePath.left(slash + 1) : QStringLiteral("."));
  for (const QString& name : folder.entryList(QDir::Files))
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return folder.filePath(name);
  return QString();
}

}  // namespace

IDocumentViewHost::~IDocumentViewHost() = default;

void SetDocumentViewHost(IDocumentViewHost* host) {
  g_pViewHost = host;
}

IDocumentViewHost* GetDocumentViewHost() {
  return g_pViewHost;
}

QString DocumentPreviewText(const QString& caption, const QString& fullPath,
                            const QString& textFile) {
  QString text = caption + QStringLiteral("\r\nDateiname: ") + fullPath;
  if (textFile.isEmpty()) return text;
  QFile file(textFile);
  if (!file.open(QIODevice::ReadOnly)) return text;
  const qint64 size = file.size();
  const QByteArray bytes = file.read(size < kMaxPreviewBytes ? size : kMaxPreviewBytes);
  // Recognised texts are Windows texts (Windows-1252 bytes).
  const std::string utf8 = Cp1252ToUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
  return text + QStringLiteral("\r\n") + QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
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
    if (number > std::numeric_limits<int>::max()) number = std::numeric_limits<int>::max();
  }
  return any ? static_cast<int>(number) : -1;
}

// --- The document's part --------------------------------------------------

QString CDokumentendatei::GetCaption() const {
  CFolderCaptionRequest caption;
  const_cast<CDokumentendatei*>(this)->HandleRequestUp(&caption);
  return caption.GetText() + QStringLiteral(", ") + GetBezeichnung();
}

void CDokumentendatei::ShowTextInPreview() {
  IDocumentViewHost* host = GetDocumentViewHost();
  if (!host) return;
  CFolderCaptionRequest caption;
  HandleRequestUp(&caption);
  const QString path = GetFullPath();
  host->SetPreviewText(DocumentPreviewText(caption.GetText(), path, RecognisedTextFileOf(path)));
}

void CDokumentendatei::OnShowForm() {
  CPatternEntry::OnShowForm();
  IDocumentViewHost* host = GetDocumentViewHost();
  if (host) {
    host->SetPendingFile(GetFullPath());
    host->SetLastShownDocument(this);
  }
  ShowTextInPreview();
  const int backSide = BackSideNumberOfFile(GetDateiname());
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
  if (IDocumentViewHost* host = GetDocumentViewHost()) {
    host->SetPendingFile(GetFullPath());
    host->SetLastShownDocument(this);
    ShowTextInPreview();
    host->QueueShowPendingFile();
  }
  bContinue = TRUE;
  return TRUE;
}
