// An add-on of the text recognition side: one object per "*.rll" file in
// the add-on folder, kept in the main frame's add-on list. Add-on
// libraries lie outside the program, and no export names of theirs are
// fixed, so loading one binds nothing: every object answers with its
// defaults (no extension, nothing read) and no library is ever opened.
#pragma once

#include "platform/win/win_types.h"

#include <QString>

#include <memory>
#include <vector>

class CReaderAddOn {
 public:
  // The three entry points an add-on library would give (caller cleans
  // the stack). Extension: the extension it reads, with its dot, upper
  // case. Read: a text for the file into the buffer, at most size
  // characters. The second operation is not called by the program.
  using ExtensionProc = const char* (*)();
  using ReadProc = unsigned char (*)(const char* path, int size, char* buffer);
  using SecondProc = unsigned char (*)(const char* first, char* second);

  CReaderAddOn() = default;
  // Frees the library when one is loaded.
  ~CReaderAddOn();
  CReaderAddOn(const CReaderAddOn&) = delete;
  CReaderAddOn& operator=(const CReaderAddOn&) = delete;

  // Accepts the add-on file (its full path) without loading anything; the
  // object stays unbound. Always TRUE.
  BOOL Load(const QString& path);
  // The file the object was made for (empty before Load).
  QString GetFile() const { return m_strFile; }

  // The extension the add-on reads; empty while unbound, so no file
  // matches it.
  QString GetExtension() const;
  // A text for the file, at most maxLength characters; FALSE (and text
  // untouched) while unbound or when the add-on does not answer.
  BOOL Read(const QString& path, int maxLength, QString& text) const;
  // The second operation of an add-on; FALSE while unbound.
  BOOL Execute(const QString& first, QString& second) const;

  bool IsBound() const { return m_pfnExtension || m_pfnRead || m_pfnSecond; }
  HMODULE GetModule() const { return m_hModule; }

 private:
  HMODULE m_hModule = nullptr;
  ExtensionProc m_pfnExtension = nullptr;
  ReadProc m_pfnRead = nullptr;
  SecondProc m_pfnSecond = nullptr;
  QString m_strFile;
};

using CReaderAddOnList = std::vector<std::unique_ptr<CReaderAddOn>>;

// One add-on per file matching "*.rll" (in any case) in the folder that is
// not itself a folder, in name order; each is asked to load itself from
// the file's full path and kept when it does. An empty or missing folder
// gives an empty list.
CReaderAddOnList LoadReaderAddOns(const QString& folder);
