/*
 * Turns a message structure into one argument vector for the mail program and the program's exit
 * code back into a MAPI result. MAPISendMail checks recipients and attachments while it builds the
 * vector, so a bad entry returns before anything is started. The program path is looked up last,
 * through FindMailProgram, which reads the process-wide setting that SetMailProgram writes.
 */
#include "platform/mapi/mapi.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "platform/win/process.h"

namespace {

std::string& MailProgram() {
  static std::string program;
  return program;
}

// Symbolic links are followed, so a link to a regular file counts; a directory does not.
bool IsFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Text(const char* text) {
  return text ? std::string(text) : std::string();
}

}  // namespace

void SetMailProgram(const std::string& absolute_path) {
  MailProgram() = absolute_path;
}

std::string FindMailProgram() {
  // A path that was set but is no file gives an empty result, with no fallback to PATH; setting an
  // empty path brings the search back.
  if (!MailProgram().empty()) return IsFile(MailProgram()) ? MailProgram() : std::string();
  return FindProgramInPath("xdg-email");
}

bool IsPlainMailAddress(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= text.size()) return false;
  if (text.find('@', at + 1) != std::string::npos) return false;
  static const std::string kLocalExtra = ".!#$%'*+/=^_`{|}~-";
  for (size_t i = 0; i < at; ++i) {
    // std::isalnum needs a non-negative value, hence the cast. Bytes from 0x80 pass, which lets
    // UTF-8 addresses through.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!(std::isalnum(c) || c >= 0x80 || kLocalExtra.find(char(c)) != std::string::npos))
      return false;
  }
  // With a leading "-" the mail program could take the address for an option.
  if (text[0] == '-' || text[0] == '.') return false;
  for (size_t i = at + 1; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!(std::isalnum(c) || c >= 0x80 || c == '.' || c == '-')) return false;
  }
  return true;
}

ULONG MAPISendMail(LHANDLE /*session*/, ULONG_PTR /*uiParam*/, MapiMessage* message,
                   FLAGS /*flags*/, ULONG /*reserved*/) {
  if (!message) return MAPI_E_FAILURE;
  std::vector<std::string> argv;
  argv.push_back(std::string());  // the program, found below
  argv.push_back("--utf8");
  if (message->lpszSubject && *message->lpszSubject) {
    argv.push_back("--subject");
    argv.push_back(message->lpszSubject);
  }
  if (message->lpszNoteText && *message->lpszNoteText) {
    argv.push_back("--body");
    argv.push_back(message->lpszNoteText);
  }
  // TO addresses are plain arguments without an option name, so they are collected here and
  // appended after all options.
  std::vector<std::string> to;
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    if (!message->lpRecips) return MAPI_E_INVALID_RECIPS;
    const MapiRecipDesc& recipient = message->lpRecips[i];
    std::string address = Text(recipient.lpszAddress);
    if (address.rfind("SMTP:", 0) == 0) address = address.substr(5);
    // Without an address the name stands in, and must then pass the same check.
    if (address.empty()) address = Text(recipient.lpszName);
    if (!IsPlainMailAddress(address)) return MAPI_E_UNKNOWN_RECIPIENT;
    switch (recipient.ulRecipClass) {
      case MAPI_TO:
        to.push_back(address);
        break;
      case MAPI_CC:
        argv.push_back("--cc");
        argv.push_back(address);
        break;
      case MAPI_BCC:
        argv.push_back("--bcc");
        argv.push_back(address);
        break;
      default:
        return MAPI_E_BAD_RECIPTYPE;
    }
  }
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    if (!message->lpFiles) return MAPI_E_ATTACHMENT_NOT_FOUND;
    const std::string path = Text(message->lpFiles[i].lpszPathName);
    if (path.empty() || path[0] != '/' || !IsFile(path)) return MAPI_E_ATTACHMENT_NOT_FOUND;
    argv.push_back("--attach");
    argv.push_back(path);
  }
  for (const std::string& address : to) argv.push_back(address);

  // Looked up only now, so a faulty message reports its own error even where no mail program
  // exists.
  argv[0] = FindMailProgram();
  if (argv[0].empty()) return MAPI_E_LOGON_FAILURE;
  DWORD exitCode = 0;
  if (!RunProgramAndWait(argv, {}, &exitCode)) return MAPI_E_LOGON_FAILURE;
  // xdg-email: 0 done, 1 bad arguments, 2 a file missing, 3 no mail
  // client, 4 the client failed, 5 no permission on a file.
  switch (exitCode) {
    case 0:
      return SUCCESS_SUCCESS;
    case 2:
      return MAPI_E_ATTACHMENT_NOT_FOUND;
    case 3:
      return MAPI_E_LOGON_FAILURE;
    case 5:
      return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    default:
      return MAPI_E_FAILURE;
  }
}
