// Links of the install scripts are freedesktop desktop entries: a small
// text file ("[Desktop Entry]", Type=Application) that the desktop, the
// applications menu and the autostart folder all read.
#pragma once

#include <QString>

#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

namespace uninst {

// What one link starts.
class CShellLinkInfo : public CObject {
 public:
  CShellLinkInfo() = default;
  // Objects are not copied; the writer takes the fields.
  void CopyFrom(const CShellLinkInfo& other);

  QString m_strTarget;       // program file
  QString m_strArguments;    // its arguments, as a Windows command line
  QString m_strDescription;  // the entry's name
  WORD m_wHotKey = 0;        // kept; desktop entries have none
  QString m_strIconFile;
  int m_nIconIndex = 0;    // kept; an icon file holds one icon
  int m_nShowCommand = 5;  // kept; programs open their own windows
  QString m_strWorkingFolder;
};

// The text of the desktop entry for the link. The name is the description,
// or the link file's name without extension when there is none; Exec holds
// the target and its arguments quoted by the entry's rules.
QString DesktopEntryText(const CShellLinkInfo& info, const QString& link_file);

class CShellLinkWriter {
 public:
  // Always possible here; kept so that callers read as they do elsewhere.
  bool Create() { return true; }
  bool SetInfo(const CShellLinkInfo& info);
  // Writes the entry safely (temporary file, then rename) and makes it
  // executable, which desktops ask of entries they start. False, with the
  // reason in GetError(), when it cannot be written.
  bool Save(const QString& link_file);
  void Release() {}
  const QString& GetError() const { return m_strError; }

 private:
  CShellLinkInfo m_Info;
  QString m_strError;
};

}  // namespace uninst
