// Simple MAPI as far as sending goes: the message, recipient and file
// structures with their fields, the result codes and MAPISendMail. The
// message is handed to the desktop's mail program (xdg-email, started with
// an argument vector, never a shell), which opens its compose window with
// the recipients, subject, text and attachments filled in. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

using LHANDLE = uintptr_t;
using FLAGS = ULONG;
using ULONG_PTR = uintptr_t;

struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;  // MAPI_ORIG, MAPI_TO, MAPI_CC, MAPI_BCC
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  LPVOID lpEntryID;
};

struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  LPVOID lpFileType;
};

struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
};

constexpr ULONG MAPI_ORIG = 0;
constexpr ULONG MAPI_TO = 1;
constexpr ULONG MAPI_CC = 2;
constexpr ULONG MAPI_BCC = 3;

constexpr FLAGS MAPI_LOGON_UI = 0x00000001;
constexpr FLAGS MAPI_DIALOG = 0x00000008;

constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_LOGON_FAILURE = 3;
constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;
constexpr ULONG MAPI_E_BAD_RECIPTYPE = 15;
constexpr ULONG MAPI_E_INVALID_RECIPS = 25;
constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;

// Hands the message to the mail program and waits for it to take it.
// SUCCESS_SUCCESS when it did; MAPI_E_LOGON_FAILURE when there is no mail
// program (or it cannot be started, or finds no mail client);
// MAPI_E_UNKNOWN_RECIPIENT for a recipient that is not a plain mail
// address (control characters, blanks, "?", "&" or a leading "-" are never
// passed on); MAPI_E_BAD_RECIPTYPE for a recipient class other than TO, CC
// and BCC; MAPI_E_ATTACHMENT_NOT_FOUND for an attachment that is not a
// file; MAPI_E_FAILURE when the program refuses the message. The session
// and window arguments are not used; the originator is the mail
// program's own.
ULONG MAPISendMail(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags,
                   ULONG reserved);
using LPMAPISENDMAIL = ULONG (*)(LHANDLE, ULONG_PTR, MapiMessage*, FLAGS, ULONG);

// The mail program's absolute path: the one set (tests put a recording
// script here), else xdg-email in PATH; empty when there is none.
void SetMailProgram(const std::string& absolute_path);
std::string FindMailProgram();

// Whether the text is a recipient address MAPISendMail passes on.
bool IsPlainMailAddress(const std::string& text);
