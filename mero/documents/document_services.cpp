#include "mero/documents/document_services.h"

#include "mero/documents/document_icon.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/services/image_library_loader.h"

#include "mero/services/mail_sending.h"
#include "mero/services/process_utils.h"
#include "platform/win/process.h"

IDocumentServices::~IDocumentServices() = default;
IDocumentServicesHolder::~IDocumentServicesHolder() = default;

const ImageLibraryLoader* IDocumentServices::GetImageLibrary() const {
  return GetDocumentImageLibrary();
}

double IDocumentServices::RasterSizeQM(const QString& path, int minimum, int defaultResolution) {
  const ImageLibraryLoader* library = GetImageLibrary();
  return library ? library->ZEVRasterSizeQM(path, minimum, defaultResolution) : 0.0;
}

BOOL IDocumentServices::EditMail(CMailMessage& /*message*/) {
  return TRUE;
}

BOOL IDocumentServices::SendMail(const CMailMessage& message, QString* error) {
  QStringList argv = MailProgramArguments(message);
  argv.prepend(QStringLiteral("xdg-email"));
  bool started = false;
  const DWORD code = StartProcess(argv, QString(), 1, true, &started);
  // The exit code counts only if the program was started. The two failures get different messages
  // below, and a caller that passes null for error gets just FALSE.
  if (started && code == 0) return TRUE;
  if (error)
    *error = started ? QStringLiteral("Das E-Mail-Programm hat die Nachricht nicht angenommen.")
                     : QStringLiteral("Es ist kein E-Mail-Programm eingerichtet (xdg-email).");
  return FALSE;
}

BOOL IDocumentServices::OpenFile(const QString& path) {
  // Follows the ShellExecute convention, where values up to 32 are errors.
  return ShellOpen(path.toStdString()) > 32 ? TRUE : FALSE;
}

IDocumentServices& DocumentServicesOf(const CTreeEntry* entry) {
  // One static object for all callers, so the returned reference stays valid after the call.
  static IDocumentServices standIn;
  const CTreeDocument* root = entry ? entry->GetRootDocument() : nullptr;
  // A cast across to the interface. It gives null both for a null root and for a document that
  // holds no services, so one check covers both.
  const auto* holder = dynamic_cast<const IDocumentServicesHolder*>(root);
  return holder ? holder->GetDocumentServices() : standIn;
}

QStringList MailProgramArguments(const CMailMessage& message) {
  QStringList arguments;
  arguments << QStringLiteral("--utf8");
  // An empty subject or text leaves out its option as well, so no option stands without a value.
  if (!message.subject.isEmpty()) arguments << QStringLiteral("--subject") << message.subject;
  if (!message.text.isEmpty()) arguments << QStringLiteral("--body") << message.text;
  for (const QString& file : message.attachments) arguments << QStringLiteral("--attach") << file;
  // The recipients of the text (split at ";" and ",", without CR and LF);
  // only plain mail addresses, so that none reads as an option.
  for (const QString& to : CMapiMail::SplitRecipients(message.to))
    if (IsPlainMailAddress(to.toStdString())) arguments << to;
  return arguments;
}
