// CMapiMail, one mail handed to the user's mail program through Simple
// MAPI (platform/mapi): recipients, subject, originator, text and
// attachments, sent once. The mail support is bound once for the program
// and held while any message lives (a reference count); without a mail
// program the message reports that when it is made and sends nothing.
//
// Every text is the message's own copy. A recipient text may name several
// recipients separated by ";" or ","; each is stripped of CR and LF and
// must be a plain mail address.
#pragma once

#include "platform/mapi/mapi.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class CMapiMail {
 public:
  // The error codes of TakeError.
  enum Error : int {
    kNoError = 0,
    kNoMailLibrary = 1,     // no mail program
    kNoSendFunction = 2,    // the mail support has no send call
    kNoRecipientRoom = 3,   // a recipient could not be added
    kNoCcRoom = 4,          // a copy recipient could not be added
    kNoAttachmentRoom = 5,  // an attachment could not be added
    kUserAborted = 6,       // the user cancelled in the mail program
    kSendFailed = 7,        // the mail program did not take the mail
    kBadRecipient = 8,      // a recipient is not a mail address
  };

  // Binds the mail support (once for the program); reports its absence
  // through the error report.
  CMapiMail();
  ~CMapiMail();
  CMapiMail(const CMapiMail&) = delete;
  CMapiMail& operator=(const CMapiMail&) = delete;

  // Each address of the text as a recipient; FALSE (error 8, nothing
  // added) when one of them is not a mail address.
  BOOL AddRecipient(const QString& name);
  BOOL AddCcRecipient(const QString& name);
  // The file, and the name the receiver sees (empty: the file's).
  BOOL AddAttachment(const QString& path, const QString& fileName = QString());
  void SetSubject(const QString& text);
  void SetOriginatorName(const QString& text);
  void SetNoteText(const QString& text);

  // Sends the mail. TRUE only when the mail program took it; a user who
  // cancelled gives FALSE with error 6 and no message; any other failure
  // is reported (with its reason) and gives FALSE with error 7. A message
  // is sent at most once.
  BOOL Send(FLAGS flags = 0);
  // The error, reset to 0.
  int TakeError();
  // Whether a mail program is there (asked once per run).
  static BOOL IsMapiAvailable();

  // The texts of the message as they go out (for the callers' checks).
  QStringList GetRecipients() const;
  QString GetNoteText() const;

  // Tests: the send call bound instead of the platform's (null restores
  // it), and how many messages hold the mail support.
  static void SetSendFunction(LPMAPISENDMAIL function);
  static int GetLibraryReferences();

  // The splitting and cleaning of a recipient text.
  static QStringList SplitRecipients(const QString& text);

 private:
  BOOL AddRecipients(const QString& text, ULONG recipientClass, int roomError);

  struct Recipient {
    ULONG recipientClass;
    std::string name;
  };
  struct Attachment {
    std::string path;
    std::string fileName;
  };
  std::vector<Recipient> m_recipients;
  std::vector<Attachment> m_attachments;
  std::string m_subject;
  std::string m_originator;
  std::string m_noteText;
  LPMAPISENDMAIL m_send = nullptr;
  bool m_holdsLibrary = false;
  bool m_sent = false;
  int m_error = kNoError;
};
