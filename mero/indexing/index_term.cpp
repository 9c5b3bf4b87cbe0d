/*
 * Retitles document files that match a search text. A term's Apply, reached through its menu
 * command or called directly, refuses an empty search text and otherwise passes the term to
 * ApplyIndexTerms. That function turns its terms into two parallel lists and sends two requests
 * through the tree, one to count the documents for the progress range and one to examine them.
 * Several terms can be gathered with a CApplyTermsRequest, to which each term adds itself. The
 * remaining code describes the stored fields and the menu and renders the term as RTF.
 */
#include "mero/indexing/index_term.h"

#include "mero/documents/document_passes.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/indexing/index_term_form.h"
#include "mero/services/error_window.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/ui/commands.h"

IMPLEMENT_SERIAL(CIndizierung___Begriff, CPatternEntry, 1)
IMPLEMENT_TREE_REQUEST(CApplyTermsRequest)

namespace {

// A text field, also answered as "Key " + name.
CFieldDef TermText(const char* name) {
  CFieldDef f;
  f.name = QString::fromUtf8(name);
  f.flags = kFieldStandard | kFieldKey;
  return f;
}

}  // namespace

const CEntryClassInfo& CIndizierung___Begriff::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Indizierung___Begriff"),
                      QStringLiteral("Indizierung - Begriff"),
                      RUNTIME_CLASS(CIndizierung___Begriff));
    CFieldDef name = TermText("Bezeichnung");
    name.flags |= kFieldDisplayName;
    c.AddField(name);
    c.AddField(TermText("Suchtext"));
    c.AddField(TermText("Ersatztext"));
    // Menu 1298.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {kCmdApply, QStringLiteral("&Anwenden")}});
    // This list fixes the order of the stored record: the note, then the three texts. Reordering
    // it would make existing version 1 records unreadable or swap their texts.
    c.AddVersion(
        1, {StoreNote(), StoreField(kBezeichnung), StoreField(kSuchtext), StoreField(kErsatztext)});
    c.Finish();
    return c;
  }();
  return info;
}

CIndizierung___Begriff::CIndizierung___Begriff() : CPatternEntry(Info()) {}

QString CIndizierung___Begriff::GetReplacement() const {
  const QString replacement = GetErsatztext();
  return replacement.isEmpty() ? GetSuchtext() : replacement;
}

CIndizierung___Begriff* CIndizierung___Begriff::FromDataObject(const CEntryMimeData& data) {
  // The cast checks nothing itself; it relies on the type word given to the base function.
  return static_cast<CIndizierung___Begriff*>(
      CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

void CIndizierung___Begriff::OnNewEntry() {
  CTreeEntry::OnNewEntry();
  CIndizierung___Begriff_Dialog::ResetRememberedTab();
}

QString WithDataSection(const QString& rtf, const QString& firstHead, const QString& listTitle) {
  static const QString kOpen = QStringLiteral("Daten\\par \\pard\\li568\\tx3408 ");
  static const QString kClose = QStringLiteral("\\pard\\li0 ");
  static const QString kEnd = QStringLiteral("\\par}");
  QString out = rtf;
  const qsizetype open = out.indexOf(firstHead);
  // Without the first head there is nothing to indent, and the text goes back unchanged.
  if (open < 0) return out;
  out.insert(open, kOpen);
  qsizetype close = -1;
  // The title must be followed by the list's own paragraph codes, so the same words inside a
  // field's text do not end the section.
  if (!listTitle.isEmpty())
    close = out.indexOf(listTitle + QStringLiteral("\\par \\pard\\li568\\tx3408 "), open);
  // The fallback position lies just before the final "\par}", with which the text must end. It is
  // computed after kOpen went in, so it already allows for the inserted length.
  if (close < 0) close = out.size() - kEnd.size();
  out.insert(close, kClose);
  return out;
}

QString CIndizierung___Begriff::GetRtfText() {
  // The head is searched with its bold group, so the bare word "Suchtext" in the designation above
  // it does not open the section.
  return WithDataSection(CPatternEntry::GetRtfText(), QStringLiteral("{\\b Suchtext}"), QString());
}

std::unique_ptr<CEntryMimeData> CIndizierung___Begriff::CreateDataSource() {
  std::unique_ptr<CEntryMimeData> data = CPatternEntry::CreateDataSource();
  if (data) data->SetData(kRtfMimeType, GetRtfText().toLatin1());
  return data;
}

QString EmptySearchTextMessage(const QStringList& termNames) {
  QStringList quoted;
  // Two terms A and B are listed as „A“, „B“ and the sentence is closed with a full stop.
  for (const QString& name : termNames)
    quoted << QStringLiteral("\u201E") + name + QStringLiteral("\u201C");
  return QStringLiteral("Ohne Suchtext würde jedes Dokument umbenannt. Nicht angewendet: ") +
         quoted.join(QStringLiteral(", ")) + QLatin1Char('.');
}

int CIndizierung___Begriff::Apply() {
  // The refusal comes before any popup is created or request sent.
  if (!CanApply()) {
    ReportError(QString(), EmptySearchTextMessage({GetBezeichnung()}), FALSE);
    return -1;
  }
  return ApplyIndexTerms(*this, {this});
}

int ApplyIndexTerms(CTreeEntry& sender, const std::vector<const CIndizierung___Begriff*>& terms) {
  std::unique_ptr<IProgressPopup> popup =
      CreateProgressPopup(QStringLiteral("Erstelle automatische Indizierung"));
  CAutoIndexTermsRequest request;
  // Entry i of one list belongs to entry i of the other, so both are filled in the same loop.
  QStringList keys, replacements;
  for (const CIndizierung___Begriff* term : terms) {
    keys << term->GetSearchKey();
    replacements << term->GetReplacement();
  }
  request.SetSearchTerms(keys);
  request.SetNewDesignations(replacements);
  try {
    // The count must be known before the range is set. It includes documents that the second walk
    // leaves out, so the range can be larger than the number examined.
    CCountDocumentsRequest count;
    sender.SendToRoot(&count);
    if (popup) {
      popup->SetRange(0, count.GetCount(), 1);
      popup->ShowIfHidden();
    }
    // The request only borrows the popup, which may be null. The popup is declared before the
    // request and so outlives it.
    request.SetPopup(popup.get());
    sender.SendToRoot(&request);
  } catch (const CUserException&) {
    // This handler has to stand first: a CUserException is also a CException, and the next handler
    // would report it a second time.
    return -1;  // the user was told
  } catch (const CException& e) {
    // Titles changed before the failure are not put back here.
    ReportError(
        QString(),
        QStringLiteral("Die automatische Indizierung wurde abgebrochen: ") + e.GetErrorMessage(),
        FALSE);
    return -1;
  }
  return request.GetExamined();
}

BOOL CIndizierung___Begriff::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* apply = RequestFor<CApplyTermsRequest>(request)) {
    // The pointers are borrowed, and their order in the list becomes the order in which the terms
    // are applied.
    apply->GetTerms().push_back(this);
    bContinue = FALSE;
  }
  return TRUE;
}

BOOL CIndizierung___Begriff::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  // Only the low 16 bits hold the command number; the high bits can carry a notification code, as
  // in WM_COMMAND.
  if ((id & 0xFFFF) == kCmdApply) {
    CTreeEntry::OnCommand(id, extra, document);
    // Apply reaches the documents through the term's own SendToRoot, so the term must be attached
    // first.
    AttachToDocument(document);
    Apply();
    return TRUE;
  }
  return CPatternEntry::OnCommand(id, extra, document);
}

BOOL CIndizierung___Begriff::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  if (id == kCmdApply) {
    // The command stays enabled for an empty search text too, since Apply answers that case with a
    // message.
    if (state) state->Enable(TRUE);
    return TRUE;
  }
  return CPatternEntry::OnUpdateCommandUI(id, state);
}
