// The install-script language: a small keyword language that says which
// key-store entries are removed and added, which files and folders are
// deleted, which desktop entries are made, which yes/no questions are asked
// and which programs are started.
//
// The whole script is parsed into a node tree before anything runs. Rules
// are recursive descent over CParser; a rule that does not match records
// "<rule>: \"<token>\" erwartet" at the furthest position reached, so a
// failed parse names the rule and token where the text stopped making
// sense. Strings are expanded once, while parsing: %PATH% and the folder
// variables become the folders they stand for.
//
// Running the tree is in script_run.cpp.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/mfc/parser.h"

namespace uninst {

class CScriptRun;

// The scanner of install scripts: blanks " \n\t\r", no comments, and a
// failure record that keeps the message text itself.
class CInstallParser : public CParser {
 public:
  // Every failure of this language records this code.
  static constexpr int kFailureCode = 1;

  CInstallParser();

  // The folder %PATH% stands for (its one trailing "/" is dropped when
  // replaced). Kept across LoadFile.
  void SetProgramFolder(const QString& folder) { m_strProgramFolder = folder; }
  const QString& GetProgramFolder() const { return m_strProgramFolder; }

  // Loads the script file (see CParser::LoadFile); the program folder stays.
  bool LoadScript(const QString& path);
  void SetScriptText(const QString& text);

  // Records the message at the current position when it is further than
  // the furthest failure so far (of equal positions the first one stays).
  void RecordFailure(const QString& message);
  // The message of the furthest failure; empty when nothing failed.
  const QString& GetFailureMessage() const { return m_strFailureMessage; }
  // Line and column of the furthest failure: the line is 1 + the line feeds
  // among the characters at positions 1 up to the failure position; the
  // column counts those characters after the last line feed among them. A
  // failure at the end of the text counts the end as one more character.
  int GetFailureLine() const;
  int GetFailureColumn() const;

  // The text with %PATH%, %DESKTOP%, %STARTMENU%, %STARTMENUPRG% (only in
  // double-quoted strings), %STARTUP%, %WIN% and %SYS% replaced, in this
  // order, case-sensitively. The folders are looked up at every call.
  QString ExpandVariables(const QString& text, bool double_quoted) const;

 private:
  QString m_strProgramFolder;
  QString m_strFailureMessage;
};

// --- Nodes ---------------------------------------------------------------

// A string of the script, already expanded.
class CStringNode : public CParserNode {
 public:
  virtual QString GetValue() const { return QString(); }
};

class CStringExpr : public CStringNode {
 public:
  explicit CStringExpr(QString text = QString()) : m_strText(std::move(text)) {}
  QString GetValue() const override { return m_strText; }

 private:
  QString m_strText;
};
// "..." and '...'.
class CStringExpr1 : public CStringExpr {
  using CStringExpr::CStringExpr;
};
class CStringExpr2 : public CStringExpr {
  using CStringExpr::CStringExpr;
};

// The string rule's node: the form that matched.
class CScriptString : public CStringNode {
 public:
  QString GetValue() const override { return m_pString ? m_pString->GetValue() : QString(); }
  std::unique_ptr<CStringNode> m_pString;
};
using StringPtr = std::unique_ptr<CScriptString>;

// A node that does something when the script runs.
class CRunNode : public CParserNode {
 public:
  virtual void Run(CScriptRun& run) const;
};

// Statements (they may stand anywhere after the blocks, and inside IF).
class CStatement : public CRunNode {};
using StatementList = std::vector<std::unique_ptr<CStatement>>;

class CCreateLink : public CStatement {
 public:
  void Run(CScriptRun& run) const override;
  StringPtr m_pTarget, m_pArguments, m_pWorkingFolder, m_pDescription, m_pIconFile, m_pLinkFile;
};

class CEinzelprogramm : public CStatement {
 public:
  void Run(CScriptRun& run) const override;
  StringPtr m_pCommandLine, m_pWorkingFolder;

 protected:
  virtual bool Waits() const { return false; }
};

class CEinzelprogrammWait : public CEinzelprogramm {
 protected:
  bool Waits() const override { return true; }
};

class CFrageNach : public CStatement {
 public:
  void Run(CScriptRun& run) const override;
  StringPtr m_pQuestion;
  StatementList m_Statements;
};

// Key-store removals.
class CRegistryRemoval : public CRunNode {};

class CFolderRemove : public CRegistryRemoval {
 public:
  void Run(CScriptRun& run) const override;
  StringPtr m_pRoot, m_pKeyPath;
};

class CEntryRemove : public CRegistryRemoval {
 public:
  void Run(CScriptRun& run) const override;
  StringPtr m_pRoot, m_pValueName;
};

class CAskRemoveRegistry : public CParserNode {
 public:
  // True when the block may run: the key is missing, or the user said Yes.
  bool Confirm(CScriptRun& run) const;
  StringPtr m_pQuestion, m_pRoot, m_pKeyPath;
};

class CRemoveFromRegistry : public CRunNode {
 public:
  void Run(CScriptRun& run) const override;
  std::unique_ptr<CAskRemoveRegistry> m_pAsk;
  std::vector<std::unique_ptr<CRegistryRemoval>> m_Removals;
};

class CAddStringEntry : public CRunNode {
 public:
  void Run(CScriptRun& run) const override;
  StringPtr m_pRoot, m_pKeyPath, m_pValueName, m_pValue;
};

class CAddToRegistry : public CRunNode {
 public:
  void Run(CScriptRun& run) const override;
  std::vector<std::unique_ptr<CAddStringEntry>> m_Entries;
};

// File removals.
class CFileRemoval : public CRunNode {};

class CProgrammVerzeichnis : public CFileRemoval {
 public:
  void Run(CScriptRun& run) const override;
};

// FOLDER and FILE do the same: delete a file or a folder tree.
class CPathRemove : public CFileRemoval {
 public:
  void Run(CScriptRun& run) const override;
  StringPtr m_pPath;
};
class CDirectoryRemove : public CPathRemove {};
class CFileRemove : public CPathRemove {};

// FOLDERBYKEY and FILEBYKEY only show a message.
class CRemoveByKey : public CFileRemoval {
 public:
  void Run(CScriptRun& run) const override;
  StringPtr m_pFirst, m_pSecond;

 protected:
  virtual QString Announcement() const = 0;
};
class CDirectoryRemoveByKey : public CRemoveByKey {
 protected:
  QString Announcement() const override;
};
class CFileRemoveByKey : public CRemoveByKey {
 protected:
  QString Announcement() const override;
};

class CRemoveFiles : public CRunNode {
 public:
  void Run(CScriptRun& run) const override;
  std::vector<std::unique_ptr<CFileRemoval>> m_Removals;
};

class CInstallScript : public CRunNode {
 public:
  void Run(CScriptRun& run) const override;
  std::unique_ptr<CRemoveFromRegistry> m_pRemoveFromRegistry;
  std::unique_ptr<CAddToRegistry> m_pAddToRegistry;
  std::unique_ptr<CRemoveFiles> m_pRemoveFiles;
  StatementList m_Statements;
  StringPtr m_pClosingMessage;
};

// --- Rules -----------------------------------------------------------------
// Each rule answers its node or null; the context is only passed on.

std::unique_ptr<CInstallScript> InstallScript(CInstallParser& parser, void* context = nullptr);
StringPtr ParseString(CInstallParser& parser, void* context = nullptr);
std::unique_ptr<CStatement> ParseStatement(CInstallParser& parser, void* context = nullptr);

// Parses the text whole. Null when it does not parse; then the parser's
// failure record tells where and why.
std::unique_ptr<CInstallScript> ParseInstallScript(CInstallParser& parser);

}  // namespace uninst
