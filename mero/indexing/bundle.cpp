/*
 * Describes the bundle entry's fields and lists, handles its commands, publishes it as a page and
 * sends it as a mail. Publishing and mailing work alike: the bundle sends a request object through
 * its own subtree with HandleRequest, the entries add their part to it, and the bundle then uses
 * what was gathered. The menu commands attach the entry to the document before they act, because
 * both actions reach beyond the bundle itself.
 */
#include "mero/indexing/bundle.h"

#include "mero/documents/document_services.h"
#include "mero/framework/document.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/indexing/bundle_entry.h"
#include "mero/indexing/bundle_form.h"
#include "mero/services/disk_operation.h"
#include "mero/services/mail_sending.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_encoders.h"
#include "platform/mapi/mapi.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/ui/commands.h"

#include <QTemporaryDir>

#include <memory>

IMPLEMENT_SERIAL(CMappe, CPatternEntry, 1)

namespace {

// Points to a bundle without owning it. OnShowForm sets it and the destructor clears it, so it
// does not outlast the bundle it names.
CMappe* g_pLastShownBundle = nullptr;

}  // namespace

// Built once on first use and shared by all bundles. Fields and lists are added in the order of
// the Field and List enums, whose values address them here and in the accessors, so both orders
// must change together.
const CEntryClassInfo& CMappe::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Mappe"), QStringLiteral("Mappe"), RUNTIME_CLASS(CMappe));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    CFieldDef memo;
    memo.name = QStringLiteral("Memo");
    memo.flags = kFieldStandard | kFieldKey;
    memo.rtfGroup = QStringLiteral("Kommentar");
    c.AddField(memo);
    c.AddList(QStringLiteral("Mappeneintrag"), QStringLiteral("CMappeneintrag"));
    c.AddList(QStringLiteral("Mappe"), QStringLiteral("CMappe"));
    c.AddChildType(kChildMappeneintrag, QStringLiteral("Mappeneintrag"), kMappeneintrag);
    c.AddChildType(kChildMappe, QStringLiteral("Mappe"), kMappe);
    c.SetNewChildrenFirst();
    c.SetListRendered(kMappeneintrag);
    c.SetListRendered(kMappe);
    // Menu 1174.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {kCmdNewBundleEntry, QStringLiteral("Neuer Mappeneintrag")},
               {kCmdNewBundle, QStringLiteral("Neue Mappe")},
               {kCmdTakeOverMarked, QStringLiteral("&markierte Dokumente übernehmen")},
               {kCmdSendAsMail, QStringLiteral("&Als E-Mail versenden")}});
    // Each version lists the record's parts in stored order. A further part needs a further
    // version, since records already stored have the older layout.
    c.AddVersion(
        1, {StoreNote(), StoreField(kBezeichnung), StoreField(kMemo), StoreList(kMappeneintrag)});
    c.AddVersion(2, {StoreNote(), StoreField(kBezeichnung), StoreField(kMemo),
                     StoreList(kMappeneintrag), StoreList(kMappe)});
    // The folder whose folder file holds the entry writes it again.
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CMappe::CMappe() : CPatternEntry(Info()) {}

CMappe::~CMappe() {
  // The comparison keeps the remembered bundle when some other bundle is destroyed, such as a
  // temporary one made from clipboard data.
  if (g_pLastShownBundle == this) g_pLastShownBundle = nullptr;
}

CMappe* CMappe::GetLastShownBundle() {
  return g_pLastShownBundle;
}

// The cast is unchecked and relies on the type word passed along to yield only entries of this
// class.
CMappe* CMappe::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CMappe*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

void CMappe::OnNewEntry() {
  CPatternEntry::OnNewEntry();
  CMappe_Dialog::ResetRememberedTab();
}

void CMappe::OnShowForm() {
  CPatternEntry::OnShowForm();
  g_pLastShownBundle = this;
}

// Only the low 16 bits of the id select the command. The bundle's own commands call
// CTreeEntry::OnCommand directly, passing over the CPatternEntry handling that all other ids get.
BOOL CMappe::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  switch (id & 0xFFFF) {
    case kCmdTakeOverMarked:
      CTreeEntry::OnCommand(id, extra, document);
      // Attaching comes first because the action sends its request to the root of the tree.
      AttachToDocument(document);
      TakeOverMarkedDocuments();
      return TRUE;
    case kCmdSendAsMail:
      CTreeEntry::OnCommand(id, extra, document);
      // SendAsMail looks up the document services through this entry, so the entry has to be
      // attached by then.
      AttachToDocument(document);
      SendAsMail();
      return TRUE;
    // Has no action of its own, yet answers TRUE, so the command counts as handled and does not
    // reach CPatternEntry.
    case kCmdNothing:
      CTreeEntry::OnCommand(id, extra, document);
      AttachToDocument(document);
      return TRUE;
    default:
      return CPatternEntry::OnCommand(id, extra, document);
  }
}

BOOL CMappe::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  if (id == kCmdTakeOverMarked || id == kCmdSendAsMail || id == kCmdNothing) {
    // A null state is allowed: the caller then learns only that the command is handled here.
    if (state) state->Enable(TRUE);
    return TRUE;
  }
  return CPatternEntry::OnUpdateCommandUI(id, state);
}

BOOL CMappe::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  // The page is written before the request goes on, so a bundle takes its page number ahead of its
  // nested bundles: with the counter at 1, the outer bundle becomes T1.htm and its first nested
  // one T2.htm.
  if (auto* publish = RequestFor<CPublishRequest>(request)) WritePage(*publish);
  // Every request goes on to the entries, then to the nested bundles.
  bContinue = TRUE;
  return TRUE;
}

// The page number is taken only once the template has been read, so an unreadable template uses
// none up. A page that fails to be written has already used its number: with the counter at 3,
// T3.htm is then absent and the next page is T4.htm.
void CMappe::WritePage(CPublishRequest& request) {
  QString page;
  try {
    // A FALSE result ends the page without a message; only an exception is reported.
    if (!ReadTextFile(request.GetThemeTemplate(), page)) return;
  } catch (const CException& e) {
    // A template that cannot be read gives no page; the nested bundles
    // still get theirs.
    ReportFrameworkError(QString(), e.GetErrorMessage(), TRUE);
    return;
  }
  CBundleHtmlRequest html;
  html.SetOutputFolder(request.GetTargetFolder());
  // Comes back through this bundle's own AnswerClassRequest, which takes no action on this kind of
  // request and lets it go on to the entries. Each entry appends its section, so the content
  // follows list order.
  HandleRequest(&html);
  // Replaces every occurrence of the marker. A marker typed into a memo is not expanded, as
  // inserted text is not searched again.
  page.replace(QStringLiteral("[Inhalt]"), html.GetContent());

  const int number = request.GetPageCounter();
  request.SetPageCounter(number + 1);
  const QString name = QStringLiteral("T") + QString::number(number) + QStringLiteral(".htm");
  const QString path = ResolvePath(request.GetTargetFolder(), name);
  if (!WriteTextFile(path, page)) {
    // A page that is not there gets no line in the list.
    ReportFrameworkError(QString(),
                         QStringLiteral("Die Seite ") + path + QStringLiteral(" der Mappe \"") +
                             GetBezeichnung() +
                             QStringLiteral("\" konnte nicht geschrieben werden."),
                         TRUE);
    return;
  }
  // Appends to the list built so far, since all bundles of one publishing run share the request.
  request.SetPageList(request.GetPageList() + QStringLiteral("<li><a href=\"") + EscapeHtml(name) +
                      QStringLiteral("\">") + EscapeHtml(GetBezeichnung()) +
                      QStringLiteral("</a></li>\r\n"));
}

void CMappe::TakeOverMarkedDocuments() {
  // A reference to the entry's own list pointer: an array created here becomes the bundle's list,
  // and the request fills that array directly.
  CObArray*& entries = ListRef(kMappeneintrag);
  if (!entries) entries = new CObArray;
  CBundleDocumentsRequest request;
  request.SetBundleEntries(entries);
  request.SetBundle(this);
  SendToRoot(&request);
}

// Runs in a fixed order: let the user edit the mail, check the recipients, collect the
// attachments, send. Cancelling or a single bad address ends it before any document is converted.
void CMappe::SendAsMail() {
  IDocumentServices& services = DocumentServicesOf(this);
  CMailMessage message;
  if (!services.EditMail(message)) return;
  // The recipients as the mail program gets them: split at ";" and ",",
  // without line breaks, each a plain mail address.
  const QStringList recipients = CMapiMail::SplitRecipients(message.to);
  for (const QString& recipient : recipients) {
    if (IsPlainMailAddress(recipient.toStdString())) continue;
    ReportFrameworkError(QString(),
                         QStringLiteral("Die E-Mail-Adresse \"") + recipient +
                             QStringLiteral("\" ist ungültig. Die E-Mail wurde nicht versendet."),
                         TRUE);
    return;
  }
  message.to = recipients.join(QStringLiteral("; "));
  message.originator = g_Options.GetEMailAdresse();

  // The converted documents live in a private folder until the mail
  // program has read them.
  const QString base = CDiskOperation::GetTemporaryFolder();
  // Declared at function level so that the folder outlives SendMail; its destructor then deletes
  // the folder with the converted files. Without a temporary folder it stays null, the request
  // keeps an empty work folder, and TIFF documents go out as originals with a failure noted.
  std::unique_ptr<QTemporaryDir> work;
  if (!base.isEmpty())
    work = std::make_unique<QTemporaryDir>(base + QStringLiteral("/mail-XXXXXX"));
  CBundleMailRequest request;
  request.SetMessage(&message);
  if (work && work->isValid()) request.SetWorkFolder(work->path());
  HandleRequest(&request);
  // Failed conversions are reported but do not stop the mail, because the originals are already
  // attached in their place.
  if (!request.GetFailures().isEmpty())
    ReportFrameworkError(request.GetFailures().join(QLatin1Char('\n')),
                         QStringLiteral("Nicht jedes Dokument konnte als PDF-Datei angehängt "
                                        "werden; es wird als Originaldatei versendet."),
                         TRUE);
  QString error;
  if (!services.SendMail(message, &error))
    ReportFrameworkError(error, QStringLiteral("Die E-Mail wurde nicht versendet."), TRUE);
}
