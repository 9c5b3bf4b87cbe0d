#include "uninstall/install_script.h"

#include "platform/win/shell_folders.h"
#include "uninstall/script_folders.h"

namespace uninst {

// --- Parser -------------------------------------------------------------------

CInstallParser::CInstallParser() {
  SetBlankChars(QStringLiteral(" \n\t\r"));
}

bool CInstallParser::LoadScript(const QString& path) {
  const QString folder = m_strProgramFolder;
  LoadFile(path);  // a fresh parser over the file's lines
  SetBlankChars(QStringLiteral(" \n\t\r"));
  m_strProgramFolder = folder;
  m_strFailureMessage.clear();
  return true;
}

void CInstallParser::SetScriptText(const QString& text) {
  const QString folder = m_strProgramFolder;
  SetSourceText(text);
  SetBlankChars(QStringLiteral(" \n\t\r"));
  m_strProgramFolder = folder;
  m_strFailureMessage.clear();
}

void CInstallParser::RecordFailure(const QString& message) {
  if (GetPosition() <= GetErrorPosition()) return;
  SetFailure(kFailureCode, kFailureCode);
  m_strFailureMessage = message;
}

int CInstallParser::GetFailureLine() const {
  const QString& text = GetText();
  const int last = std::min(GetErrorPosition(), static_cast<int>(text.size()) - 1);
  int line = 1;
  for (int p = 1; p <= last; ++p)
    if (text[p] == u'\n') ++line;
  return line;
}

int CInstallParser::GetFailureColumn() const {
  const QString& text = GetText();
  const int position = GetErrorPosition();
  if (position <= 0) return 0;
  const int last = std::min(position, static_cast<int>(text.size()) - 1);
  int column = 0;
  for (int p = 1; p <= last; ++p) column = text[p] == u'\n' ? 0 : column + 1;
  // Positions at the end of the text count as characters after the last
  // line feed.
  if (position > last) column += position - std::max(last, 0);
  return column;
}

QString CInstallParser::ExpandVariables(const QString& text, bool double_quoted) const {
  QString result = text;
  auto replace = [&result](const char* variable, auto folder) {
    const QLatin1String name(variable);
    if (result.contains(name)) result.replace(name, folder());
  };
  replace("%PATH%", [this] {
    QString folder = m_strProgramFolder;
    if (folder.endsWith(u'/')) folder.chop(1);
    return folder;
  });
  auto shell = [](const char* name) {
    return [name] { return QString::fromStdString(GetShellFolder(name)); };
  };
  replace("%DESKTOP%", shell("Desktop"));
  replace("%STARTMENU%", shell("Start Menu"));
  if (double_quoted) replace("%STARTMENUPRG%", shell("Programs"));
  replace("%STARTUP%", shell("Startup"));
  replace("%WIN%", [] { return GetWindowsFolder(); });
  replace("%SYS%", [] { return GetSystemFolder(); });
  return result;
}

// --- Rule helpers -----------------------------------------------------------------

namespace {

// A failed token: skip the blanks, record "<rule>: "<token>" erwartet" there,
// go back to where the rule began. The caller's owning pointer frees the
// partial node.
std::nullptr_t FailToken(CInstallParser& parser, int saved, const char* rule, const char* token) {
  parser.SkipBlanks();
  parser.RecordFailure(
      QStringLiteral("%1: \"%2\" erwartet").arg(QLatin1String(rule), QString::fromUtf8(token)));
  parser.SetPosition(saved);
  return nullptr;
}

// A failed part that is a rule of its own: its message stands.
std::nullptr_t FailPart(CInstallParser& parser, int saved) {
  parser.SetPosition(saved);
  return nullptr;
}

// One rule in progress: the node, where it began, its name for messages.
template <typename Node>
struct Rule {
  Rule(CInstallParser& p, const char* rule_name)
      : parser(p), name(rule_name), node(std::make_unique<Node>()) {
    saved = BeginRule(parser, *node);
  }
  // Matches the token; false after recording the failure.
  bool Token(const char* match, const char* shown = nullptr) {
    if (parser.MatchKeyword(QString::fromUtf8(match))) return true;
    FailToken(parser, saved, name, shown ? shown : match);
    return false;
  }
  // Matches a string into the slot; false after going back.
  bool String(StringPtr& slot, void* context) {
    slot = ParseString(parser, context);
    if (slot) return true;
    FailPart(parser, saved);
    return false;
  }
  std::nullptr_t Fail() { return FailPart(parser, saved); }

  CInstallParser& parser;
  const char* name;
  std::unique_ptr<Node> node;
  int saved = 0;
};

template <typename Node>
std::unique_ptr<CStringNode> StringExpr(CInstallParser& parser, const char* rule_name, QChar quote,
                                        bool double_quoted) {
  Rule<Node> rule(parser, rule_name);
  const char token[2] = {static_cast<char>(quote.unicode()), 0};
  if (!rule.Token(token)) return nullptr;
  QString text;
  parser.ReadUntil(text, quote);
  auto node = std::make_unique<Node>(parser.ExpandVariables(text, double_quoted));
  node->SetSourcePosition(rule.node->GetSourcePosition());
  return node;
}

// "(" S "," S ... ")" ";" of the registry and by-key statements.
template <typename Node>
bool StringArguments(Rule<Node>& rule, std::initializer_list<StringPtr*> parts, void* context) {
  if (!rule.Token("(")) return false;
  bool first = true;
  for (StringPtr* slot : parts) {
    if (!first && !rule.Token(",")) return false;
    first = false;
    if (!rule.String(*slot, context)) return false;
  }
  return rule.Token(")") && rule.Token(";");
}

// Repeats the element until it does not match.
template <typename List, typename Parse>
void ParseList(List& list, CInstallParser& parser, void* context, Parse parse) {
  for (;;) {
    auto element = parse(parser, context);
    if (!element) return;
    list.push_back(std::move(element));
  }
}

std::unique_ptr<CCreateLink> CreateLink(CInstallParser& parser, void* context) {
  Rule<CCreateLink> rule(parser, "CreateLink");
  CCreateLink& n = *rule.node;
  if (!rule.Token("LINK") || !rule.Token("(")) return nullptr;
  StringPtr* parts[] = {&n.m_pTarget, &n.m_pArguments, &n.m_pWorkingFolder, &n.m_pDescription,
                        &n.m_pIconFile};
  for (size_t i = 0; i < std::size(parts); ++i) {
    if (i > 0 && !rule.Token(",")) return nullptr;
    if (!rule.String(*parts[i], context)) return nullptr;
  }
  if (!rule.Token(")") || !rule.Token(":")) return nullptr;
  if (!rule.String(n.m_pLinkFile, context)) return nullptr;
  if (!rule.Token(";")) return nullptr;
  return std::move(rule.node);
}

template <typename Node>
std::unique_ptr<Node> ProgramStart(CInstallParser& parser, void* context, const char* rule_name,
                                   const char* keyword, const char* shown) {
  Rule<Node> rule(parser, rule_name);
  if (!rule.Token(keyword, shown)) return nullptr;
  if (!rule.String(rule.node->m_pCommandLine, context)) return nullptr;
  if (!rule.Token(",")) return nullptr;
  if (!rule.String(rule.node->m_pWorkingFolder, context)) return nullptr;
  if (!rule.Token(";")) return nullptr;
  return std::move(rule.node);
}

std::unique_ptr<CFrageNach> FrageNach(CInstallParser& parser, void* context) {
  Rule<CFrageNach> rule(parser, "FrageNach");
  if (!rule.Token("IF")) return nullptr;
  if (!rule.String(rule.node->m_pQuestion, context)) return nullptr;
  if (!rule.Token("{")) return nullptr;
  ParseList(rule.node->m_Statements, parser, context, ParseStatement);
  if (!rule.Token("}")) return nullptr;
  return std::move(rule.node);
}

template <typename Node>
std::unique_ptr<Node> TwoStringStatement(CInstallParser& parser, void* context,
                                         const char* rule_name, const char* keyword,
                                         StringPtr Node::*first, StringPtr Node::*second) {
  Rule<Node> rule(parser, rule_name);
  if (!rule.Token(keyword)) return nullptr;
  Node& n = *rule.node;
  if (!StringArguments(rule, {&(n.*first), &(n.*second)}, context)) return nullptr;
  return std::move(rule.node);
}

std::unique_ptr<CRegistryRemoval> RegistryRemoval(CInstallParser& parser, void* context) {
  if (auto folder =
          TwoStringStatement<CFolderRemove>(parser, context, "FolderRemove", "FOLDER",
                                            &CFolderRemove::m_pRoot, &CFolderRemove::m_pKeyPath))
    return folder;
  return TwoStringStatement<CEntryRemove>(parser, context, "EntryRemove", "ENTRY",
                                          &CEntryRemove::m_pRoot, &CEntryRemove::m_pValueName);
}

std::unique_ptr<CAskRemoveRegistry> AskRemoveRegistry(CInstallParser& parser, void* context) {
  Rule<CAskRemoveRegistry> rule(parser, "AskRemoveRegistry");
  CAskRemoveRegistry& n = *rule.node;
  if (!rule.Token("ASK")) return nullptr;
  if (!rule.String(n.m_pQuestion, context)) return nullptr;
  if (!rule.Token("IF") || !rule.Token("EXISTS")) return nullptr;
  if (!rule.String(n.m_pRoot, context) || !rule.String(n.m_pKeyPath, context)) return nullptr;
  return std::move(rule.node);
}

std::unique_ptr<CRemoveFromRegistry> RemoveFromRegistry(CInstallParser& parser, void* context) {
  Rule<CRemoveFromRegistry> rule(parser, "RemoveFromRegistry");
  if (!rule.Token("REMOVE") || !rule.Token("FROM") || !rule.Token("REGISTRY")) return nullptr;
  rule.node->m_pAsk = AskRemoveRegistry(parser, context);  // optional
  if (!rule.Token("{")) return nullptr;
  ParseList(rule.node->m_Removals, parser, context, RegistryRemoval);
  if (!rule.Token("}")) return nullptr;
  return std::move(rule.node);
}

std::unique_ptr<CAddStringEntry> AddStringEntry(CInstallParser& parser, void* context) {
  Rule<CAddStringEntry> rule(parser, "AddStringEntry");
  CAddStringEntry& n = *rule.node;
  if (!rule.Token("STRINGENTRY")) return nullptr;
  if (!StringArguments(rule, {&n.m_pRoot, &n.m_pKeyPath, &n.m_pValueName, &n.m_pValue}, context))
    return nullptr;
  return std::move(rule.node);
}

std::unique_ptr<CAddToRegistry> AddToRegistry(CInstallParser& parser, void* context) {
  Rule<CAddToRegistry> rule(parser, "AddToRegistry");
  if (!rule.Token("ADD") || !rule.Token("TO") || !rule.Token("REGISTRY") || !rule.Token("{"))
    return nullptr;
  ParseList(rule.node->m_Entries, parser, context, AddStringEntry);
  if (!rule.Token("}")) return nullptr;
  return std::move(rule.node);
}

std::unique_ptr<CFileRemoval> ProgrammVerzeichnis(CInstallParser& parser, void*) {
  Rule<CProgrammVerzeichnis> rule(parser, "Programm-Verzeichnis");
  if (!rule.Token("PROGRAMDIR") || !rule.Token(";")) return nullptr;
  return std::move(rule.node);
}

template <typename Node>
std::unique_ptr<Node> PathRemove(CInstallParser& parser, void* context, const char* rule_name,
                                 const char* keyword) {
  Rule<Node> rule(parser, rule_name);
  if (!rule.Token(keyword)) return nullptr;
  if (!StringArguments(rule, {&rule.node->m_pPath}, context)) return nullptr;
  return std::move(rule.node);
}

std::unique_ptr<CFileRemoval> FileRemoval(CInstallParser& parser, void* context) {
  if (auto node = ProgrammVerzeichnis(parser, context)) return node;
  if (auto node = PathRemove<CDirectoryRemove>(parser, context, "DirectoryRemove", "FOLDER"))
    return node;
  if (auto node = TwoStringStatement<CDirectoryRemoveByKey>(parser, context, "DirectoryRemoveByKey",
                                                            "FOLDERBYKEY", &CRemoveByKey::m_pFirst,
                                                            &CRemoveByKey::m_pSecond))
    return node;
  if (auto node = PathRemove<CFileRemove>(parser, context, "FileRemove", "FILE")) return node;
  return TwoStringStatement<CFileRemoveByKey>(parser, context, "FileRemoveByKey", "FILEBYKEY",
                                              &CRemoveByKey::m_pFirst, &CRemoveByKey::m_pSecond);
}

std::unique_ptr<CRemoveFiles> RemoveFiles(CInstallParser& parser, void* context) {
  Rule<CRemoveFiles> rule(parser, "RemoveFiles");
  if (!rule.Token("REMOVE") || !rule.Token("FILES") || !rule.Token("{")) return nullptr;
  ParseList(rule.node->m_Removals, parser, context, FileRemoval);
  if (!rule.Token("}")) return nullptr;
  return std::move(rule.node);
}

}  // namespace

// --- Public rules ------------------------------------------------------------------

StringPtr ParseString(CInstallParser& parser, void* context) {
  (void)context;
  auto node = std::make_unique<CScriptString>();
  const int saved = BeginRule(parser, *node);
  node->m_pString = StringExpr<CStringExpr1>(parser, "stringExpr1", u'"', true);
  if (!node->m_pString)
    node->m_pString = StringExpr<CStringExpr2>(parser, "stringExpr2", u'\'', false);
  if (!node->m_pString) return FailPart(parser, saved);
  return node;
}

std::unique_ptr<CStatement> ParseStatement(CInstallParser& parser, void* context) {
  if (auto node = CreateLink(parser, context)) return node;
  if (auto node =
          ProgramStart<CEinzelprogramm>(parser, context, "Einzelprogramm", "START", "Start"))
    return node;
  if (auto node = ProgramStart<CEinzelprogrammWait>(parser, context, "EinzelprogrammWait",
                                                    "STARTANDWAIT", "StartAndWait"))
    return node;
  return FrageNach(parser, context);
}

std::unique_ptr<CInstallScript> InstallScript(CInstallParser& parser, void* context) {
  Rule<CInstallScript> rule(parser, "InstallScript");
  CInstallScript& n = *rule.node;
  n.m_pRemoveFromRegistry = RemoveFromRegistry(parser, context);
  n.m_pAddToRegistry = AddToRegistry(parser, context);
  n.m_pRemoveFiles = RemoveFiles(parser, context);
  ParseList(n.m_Statements, parser, context, ParseStatement);
  if (!rule.Token("END")) return nullptr;
  n.m_pClosingMessage = ParseString(parser, context);  // optional
  return std::move(rule.node);
}

std::unique_ptr<CInstallScript> ParseInstallScript(CInstallParser& parser) {
  parser.SetPosition(0);
  return InstallScript(parser, nullptr);
}

// Nodes without an operation of their own do nothing.
void CRunNode::Run(CScriptRun&) const {}

}  // namespace uninst
