/*
 * Collects the parts of one mail and hands them to the Simple MAPI call, or to a substitute set by
 * a test. The constructor binds the send function, the Add and Set methods fill members, and Send
 * builds the MAPI structures from them for a single call. The binding is shared by all living
 * messages through a reference count and dropped with the last of them. Failures leave a code in
 * m_error, which TakeError reads and clears.
 */
#include "mero/services/mail_sending.h"

#include "mero/services/error_window.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The program-wide binding of the mail support, held while a message lives.
struct MailLibrary {
  // Counts the messages that hold the binding. While it is above 0, send stays as it is; testSend
  // lies outside the count and survives it.
  int references = 0;
  LPMAPISENDMAIL send = nullptr;
  LPMAPISENDMAIL testSend = nullptr;
};

MailLibrary& Library() {
  static MailLibrary library;
  return library;
}

const QString kNoMailText = QStringLiteral(
    "Es ist kein E-Mail-Programm eingerichtet; die E-Mail kann nicht versendet werden.");
const QString kSendFailedText = QStringLiteral("Die E-Mail konnte nicht versendet werden.");

// Turns a MAPI result into the reason shown beside kSendFailedText. A result without a text of its
// own is shown by its number.
QString ReasonOf(ULONG result) {
  switch (result) {
    case MAPI_E_LOGON_FAILURE:
      return QStringLiteral(
          "Das E-Mail-Programm lässt sich nicht starten oder findet kein "
          "E-Mail-Konto.");
    case MAPI_E_ATTACHMENT_NOT_FOUND:
      return QStringLiteral("Ein Anhang ist nicht vorhanden.");
    case MAPI_E_ATTACHMENT_OPEN_FAILURE:
      return QStringLiteral("Ein Anhang lässt sich nicht lesen.");
    case MAPI_E_UNKNOWN_RECIPIENT:
    case MAPI_E_INVALID_RECIPS:
    case MAPI_E_BAD_RECIPTYPE:
      return QStringLiteral("Ein Empfänger ist keine gültige E-Mail-Adresse.");
    case MAPI_E_INSUFFICIENT_MEMORY:
      return QStringLiteral("Es ist nicht genug Speicher frei.");
    default:
      return QStringLiteral("Das E-Mail-Programm hat die Nachricht nicht angenommen (Fehler %1).")
          .arg(result);
  }
}

}  // namespace

// Looks for a mail program only when no other message holds the binding. Two messages alive
// together raise the count to 2 and share one function; once both are gone, the next message
// searches again.
CMapiMail::CMapiMail() {
  MailLibrary& library = Library();
  if (library.references == 0) {
    // Bound when the first message needs it: the test's call, else the
    // platform's when there is a mail program.
    library.send = library.testSend            ? library.testSend
                   : FindMailProgram().empty() ? nullptr
                                               : &MAPISendMail;
    // Leaves before the count is raised, so the destructor has nothing to give back and Send
    // refuses the message.
    if (!library.send) {
      ReportError(QString(), kNoMailText, TRUE);
      m_error = kNoMailLibrary;
      return;
    }
  }
  ++library.references;
  m_holdsLibrary = true;
  m_send = library.send;
}

CMapiMail::~CMapiMail() {
  if (!m_holdsLibrary) return;
  MailLibrary& library = Library();
  if (--library.references == 0) library.send = nullptr;
}

// Semicolons and commas separate names, while a line break merely becomes a blank. "A; B,,\r\nC"
// gives A, B and C, the empty part being skipped, but "A\nB" stays the one name "A B".
QStringList CMapiMail::SplitRecipients(const QString& text) {
  QString cleaned = text;
  cleaned.remove(u'\r');
  cleaned.replace(u'\n', u' ');
  QStringList names;
  for (const QString& part : cleaned.split(QRegularExpression(QStringLiteral("[;,]")))) {
    const QString name = part.trimmed();
    if (!name.isEmpty()) names << name;
  }
  return names;
}

// All names are checked before the first is stored, so one bad address leaves the list as it was.
// A text without names adds nothing and succeeds. The caller passes roomError so that To and Cc
// report different codes when memory runs out.
BOOL CMapiMail::AddRecipients(const QString& text, ULONG recipientClass, int roomError) {
  const QStringList names = SplitRecipients(text);
  for (const QString& name : names) {
    if (!IsPlainMailAddress(name.toStdString())) {
      m_error = kBadRecipient;
      return FALSE;
    }
  }
  try {
    for (const QString& name : names) m_recipients.push_back({recipientClass, name.toStdString()});
  } catch (const std::bad_alloc&) {
    m_error = roomError;
    return FALSE;
  }
  return TRUE;
}

BOOL CMapiMail::AddRecipient(const QString& name) {
  return AddRecipients(name, MAPI_TO, kNoRecipientRoom);
}

BOOL CMapiMail::AddCcRecipient(const QString& name) {
  return AddRecipients(name, MAPI_CC, kNoCcRoom);
}

// The path is made absolute now, so a later change of the current folder does not matter. Whether
// the file exists is not checked here; Send reports what the mail call finds.
BOOL CMapiMail::AddAttachment(const QString& path, const QString& fileName) {
  try {
    m_attachments.push_back({QFileInfo(path).absoluteFilePath().toStdString(),
                             fileName.isEmpty() ? std::string() : fileName.toStdString()});
  } catch (const std::bad_alloc&) {
    m_error = kNoAttachmentRoom;
    return FALSE;
  }
  return TRUE;
}

void CMapiMail::SetSubject(const QString& text) {
  m_subject = text.toStdString();
}

void CMapiMail::SetOriginatorName(const QString& text) {
  m_originator = text.toStdString();
}

void CMapiMail::SetNoteText(const QString& text) {
  m_noteText = text.toStdString();
}

// A message can be sent once. m_sent is set before the call, so a failed or cancelled message
// needs a new object, and a second Send returns FALSE without setting an error.
BOOL CMapiMail::Send(FLAGS flags) {
  if (!m_send || m_sent) return FALSE;
  m_sent = true;
  // Each attachment stands at a blank after the text.
  std::string note = m_noteText;
  // Positions count bytes of the UTF-8 text. With "Hallo" and two attachments the note grows from
  // 5 to 7 bytes, and the files stand at 5 and 6. The padding goes into a copy, so GetNoteText
  // still returns the plain text.
  const ULONG start = static_cast<ULONG>(note.size());
  note.append(m_attachments.size(), ' ');

  MapiRecipDesc originator{};
  originator.ulRecipClass = MAPI_ORIG;
  // The structures hold bare pointers into the members and local vectors, so none of those may
  // change before m_send returns. The lists are therefore cleared after the call.
  originator.lpszName = m_originator.data();
  std::vector<MapiRecipDesc> recipients(m_recipients.size());
  for (size_t i = 0; i < m_recipients.size(); ++i) {
    recipients[i].ulRecipClass = m_recipients[i].recipientClass;
    recipients[i].lpszName = m_recipients[i].name.data();
  }
  std::vector<MapiFileDesc> files(m_attachments.size());
  for (size_t i = 0; i < m_attachments.size(); ++i) {
    files[i].nPosition = start + static_cast<ULONG>(i);
    files[i].lpszPathName = m_attachments[i].path.data();
    // A null name leaves the attachment to be named after its path.
    files[i].lpszFileName =
        m_attachments[i].fileName.empty() ? nullptr : m_attachments[i].fileName.data();
  }
  MapiMessage message{};
  message.lpszSubject = m_subject.data();
  message.lpszNoteText = note.data();
  message.lpOriginator = &originator;
  message.nRecipCount = static_cast<ULONG>(recipients.size());
  message.lpRecips = recipients.empty() ? nullptr : recipients.data();
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();

  const ULONG result = m_send(0, 0, &message, flags | MAPI_LOGON_UI, 0);
  m_recipients.clear();
  m_attachments.clear();
  if (result == SUCCESS_SUCCESS) return TRUE;
  // Cancelling is the user's own choice: it is recorded as an error but brings up no window.
  if (result == MAPI_USER_ABORT) {
    m_error = kUserAborted;
    return FALSE;
  }
  m_error = kSendFailed;
  ReportError(ReasonOf(result), kSendFailedText, TRUE);
  return FALSE;
}

// Reading resets the code, so a second call answers kNoError until something fails again.
int CMapiMail::TakeError() {
  const int error = m_error;
  m_error = kNoError;
  return error;
}

// The answer is found once and kept for the whole process, whereas the constructor searches
// afresh. A function set for tests has no influence on it.
BOOL CMapiMail::IsMapiAvailable() {
  static const BOOL available = FindMailProgram().empty() ? FALSE : TRUE;
  return available;
}

// Empty after Send, which clears the list whatever the result.
QStringList CMapiMail::GetRecipients() const {
  QStringList names;
  for (const Recipient& recipient : m_recipients) names << QString::fromStdString(recipient.name);
  return names;
}

QString CMapiMail::GetNoteText() const {
  return QString::fromStdString(m_noteText);
}

// Takes effect when the next message finds the count at 0; messages already alive keep their
// function. A null pointer brings back the platform's call.
void CMapiMail::SetSendFunction(LPMAPISENDMAIL function) {
  Library().testSend = function;
}

int CMapiMail::GetLibraryReferences() {
  return Library().references;
}
