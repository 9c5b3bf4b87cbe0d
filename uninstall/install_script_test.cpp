/*
 * Checks the install-script parser from script text to node tree, without running a tree, so
 * nothing is removed, asked or started here. Texts pass through ScriptText into a CInstallParser,
 * ParseInstallScript reads them, and a test then looks either at the nodes or, after a null
 * result, at the parser's failure record. A table of broken scripts pins that record, the tree
 * tests pin node types, strings and positions, and the corpus test hands whole, cut and altered
 * files to the fuzz entry. The variable tests set up folders in the test home first, because
 * strings are expanded during the parse.
 */
#include "uninstall/install_script.h"

#include <gtest/gtest.h>

#include "platform/win/common_test_support.h"
#include "uninstall/uninstall_test_support.h"

// Has the signature of the fuzz entry, so the corpus test can drive it in-process. A broken check
// in there aborts the whole test program instead of failing one expectation.
extern "C" int install_script_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace uninst {
namespace {

using test::ScriptText;

// One row of the table: a script that must not parse and the exact failure record it must leave.
struct BrokenScript {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  // UTF-8 with plain line feeds; ScriptText makes the script form of it. An empty string takes its
  // own path in the test body.
  const char* script;
  int line;
  int column;
  // Compared as a whole, so a renamed rule or another order of trying the rules shows up here.
  const char* message;
};

class BrokenScriptTest : public ::testing::TestWithParam<BrokenScript> {};

// Each broken script names the rule and token where the parse got
// furthest, with the line and column the program shows.
TEST_P(BrokenScriptTest, ReportsFurthestRuleAndToken) {
  const BrokenScript& c = GetParam();
  CInstallParser parser;
  parser.SetScriptText(c.script[0] ? ScriptText(QString::fromUtf8(c.script)) : QString());
  // Must come before the checks below, since the parse fills the failure record they read.
  EXPECT_EQ(ParseInstallScript(parser), nullptr);
  EXPECT_EQ(parser.GetFailureMessage().toStdString(), c.message);
  EXPECT_EQ(parser.GetFailureLine(), c.line);
  EXPECT_EQ(parser.GetFailureColumn(), c.column);
  EXPECT_EQ(parser.GetErrorCode(), CInstallParser::kFailureCode);
}

// Two rules decide the expected message. The furthest failure wins: "REMOVE FROM { }" names
// REGISTRY at position 12, not the FILES that the file block missed at position 7. Among equal
// positions the first one stays: with "X" the block and statement rules fail at position 0, and
// RemoveFromRegistry was tried first. Changing the order in which rules are tried therefore
// changes messages in this table even when the accepted language stays the same.
INSTANTIATE_TEST_SUITE_P(
    Grammar, BrokenScriptTest,
    ::testing::Values(
        // Nothing to parse: the first rule tried, at the very start.
        BrokenScript{"Empty", "", 1, 0, "RemoveFromRegistry: \"REMOVE\" erwartet"},
        BrokenScript{"UnknownWord", "X", 1, 0, "RemoveFromRegistry: \"REMOVE\" erwartet"},
        // Two slashes are no comment.
        BrokenScript{"SlashesAreNoComment", "// Kommentar\nEND", 1, 0,
                     "RemoveFromRegistry: \"REMOVE\" erwartet"},
        // No END: the statement rules are tried first at the end of the text.
        BrokenScript{"MissingEnd", "REMOVE FILES { }", 2, 1, "CreateLink: \"LINK\" erwartet"},
        BrokenScript{"FileWithoutSemicolon", "REMOVE FILES { FILE(\"x\") }\nEND", 1, 25,
                     "FileRemove: \";\" erwartet"},
        // A keyword matches the start of a longer word.
        BrokenScript{"KeywordPrefix", "LINKS(\"a\")\nEND", 1, 4, "CreateLink: \"(\" erwartet"},
        // A block out of order fails at its keyword, as a statement.
        BrokenScript{"BlockOutOfOrder",
                     "ADD TO REGISTRY { }\nREMOVE FILES { }\nADD TO REGISTRY { }\nEND", 3, 1,
                     "CreateLink: \"LINK\" erwartet"},
        // An open string swallows the rest; the next token fails at the end.
        BrokenScript{"OpenString", "START \"a, 'b';\nEND", 3, 1, "Einzelprogramm: \",\" erwartet"},
        BrokenScript{"StartAndWaitComma", "STARTANDWAIT 'x' 'y';\nEND", 1, 17,
                     "EinzelprogrammWait: \",\" erwartet"},
        BrokenScript{"StartSemicolon", "START 'x' , 'y'\nEND", 2, 1,
                     "Einzelprogramm: \";\" erwartet"},
        BrokenScript{"StringQuote", "START x\nEND", 1, 6, "stringExpr1: \"\"\" erwartet"},
        BrokenScript{"IfBrace", "IF 'q' START 'a', 'b'; }\nEND", 1, 7, "FrageNach: \"{\" erwartet"},
        BrokenScript{"AskIf",
                     "REMOVE FROM REGISTRY ASK 'q' EXISTS 'HKEY_CURRENT_USER' 'k' { }\nEND", 1, 29,
                     "AskRemoveRegistry: \"IF\" erwartet"},
        BrokenScript{"FolderRemoveComma",
                     "REMOVE FROM REGISTRY { FOLDER('HKEY_CURRENT_USER' 'x'); }\nEND", 1, 50,
                     "FolderRemove: \",\" erwartet"},
        BrokenScript{"EntryRemoveSemicolon", "REMOVE FROM REGISTRY { ENTRY('a','b') }\nEND", 1, 38,
                     "EntryRemove: \";\" erwartet"},
        BrokenScript{"RegistryKeyword", "REMOVE FROM { }\nEND", 1, 12,
                     "RemoveFromRegistry: \"REGISTRY\" erwartet"},
        BrokenScript{"AddTo", "ADD REGISTRY { }\nEND", 1, 4, "AddToRegistry: \"TO\" erwartet"},
        BrokenScript{"StringEntryComma", "ADD TO REGISTRY { STRINGENTRY('a','b','c') ; }\nEND", 1,
                     41, "AddStringEntry: \",\" erwartet"},
        BrokenScript{"RemoveFilesBrace", "REMOVE FILES FOLDER('x');\nEND", 1, 13,
                     "RemoveFiles: \"{\" erwartet"},
        BrokenScript{"ProgramDirSemicolon", "REMOVE FILES { PROGRAMDIR }\nEND", 1, 26,
                     "Programm-Verzeichnis: \";\" erwartet"},
        BrokenScript{"FolderByKeyComma", "REMOVE FILES { FOLDERBYKEY('a' 'b'); }\nEND", 1, 31,
                     "DirectoryRemoveByKey: \",\" erwartet"},
        BrokenScript{"FileByKeySemicolon", "REMOVE FILES { FILEBYKEY('a','b') }\nEND", 1, 34,
                     "FileRemoveByKey: \";\" erwartet"},
        BrokenScript{"LinkColon", "LINK('a','b','c','d','e') 'f';\nEND", 1, 26,
                     "CreateLink: \":\" erwartet"},
        BrokenScript{"LinkComma", "LINK('a','b','c','d') : 'f';\nEND", 1, 20,
                     "CreateLink: \",\" erwartet"},
        BrokenScript{"LinkSemicolonInIf", "IF 'q' { LINK('a','b','c','d','e') : 'f' }\nEND", 1, 41,
                     "CreateLink: \";\" erwartet"}),
    [](const ::testing::TestParamInfo<BrokenScript>& info) {
      // Without this generator the tests would be numbered, and inserting a row would rename the
      // ones after it.
      return std::string(info.param.name);
    });

// The caller owns the parser, so the failure message can still be read after a null result.
std::unique_ptr<CInstallScript> Parse(const QString& lines, CInstallParser& parser) {
  parser.SetScriptText(ScriptText(lines));
  return ParseInstallScript(parser);
}

// Looks at a node as the concrete type T without taking ownership; null when the node is of
// another type. Classes derived from T match too, so this cannot tell CEinzelprogramm from
// CEinzelprogrammWait.
template <typename T, typename Node>
const T* As(const std::unique_ptr<Node>& node) {
  return dynamic_cast<const T*>(node.get());
}

// All parts before END are optional. A block that is not in the script leaves a null pointer, not
// an empty node, so code walking the tree must test for null.
TEST(InstallScriptTest, EndAloneParsesToAnEmptyScript) {
  CInstallParser parser;
  const auto script = Parse(QStringLiteral("END"), parser);
  ASSERT_NE(script, nullptr);
  EXPECT_FALSE(script->m_pRemoveFromRegistry || script->m_pAddToRegistry || script->m_pRemoveFiles);
  EXPECT_TRUE(script->m_Statements.empty());
  EXPECT_EQ(script->m_pClosingMessage, nullptr);
}

// The open bracket pair and the unclosed quote after the message would break the parse if they
// were looked at; reading stops after the optional closing string.
TEST(InstallScriptTest, ClosingMessageAndTextAfterItIsNotRead) {
  CInstallParser parser;
  const auto script = Parse(QStringLiteral("end 'Fertig.' (( nicht gelesen \""), parser);
  ASSERT_NE(script, nullptr);
  ASSERT_NE(script->m_pClosingMessage, nullptr);
  EXPECT_EQ(script->m_pClosingMessage->GetValue(), QStringLiteral("Fertig."));
}

// Keywords in any case, with no blanks between the tokens at all.
TEST(InstallScriptTest, KeywordsIgnoreCaseAndNeedNoBlanks) {
  // The adjacent literals join into one line, so a closing "}" touches the next block's keyword
  // and the last ";" touches "end".
  CInstallParser parser;
  const auto script =
      Parse(QStringLiteral(
                "remove from registry{folder('HKEY_CURRENT_USER','a');Entry(\"HKEY_USERS\",'b');}"
                "Add To Registry{stringentry('HKEY_CLASSES_ROOT','k','n','v');}"
                "remove files{file('x');folder('y');programdir;}"
                "Link('t','a','w','d','i'):'l';end"),
            parser);
  ASSERT_NE(script, nullptr) << parser.GetFailureMessage().toStdString();
  ASSERT_NE(script->m_pRemoveFromRegistry, nullptr);
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(script->m_pRemoveFromRegistry->m_Removals.size(), 2u);
  EXPECT_NE(As<CFolderRemove>(script->m_pRemoveFromRegistry->m_Removals[0]), nullptr);
  const auto* entry = As<CEntryRemove>(script->m_pRemoveFromRegistry->m_Removals[1]);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_pRoot->GetValue(), QStringLiteral("HKEY_USERS"));
  ASSERT_NE(script->m_pAddToRegistry, nullptr);
  ASSERT_EQ(script->m_pAddToRegistry->m_Entries.size(), 1u);
  EXPECT_EQ(script->m_pAddToRegistry->m_Entries[0]->m_pValue->GetValue(), QStringLiteral("v"));
  ASSERT_NE(script->m_pRemoveFiles, nullptr);
  ASSERT_EQ(script->m_pRemoveFiles->m_Removals.size(), 3u);
  // CFileRemove and CDirectoryRemove inherit the same behaviour from CPathRemove; only the node
  // type shows which keyword was read. The nodes stand in script order.
  EXPECT_NE(As<CFileRemove>(script->m_pRemoveFiles->m_Removals[0]), nullptr);
  EXPECT_NE(As<CDirectoryRemove>(script->m_pRemoveFiles->m_Removals[1]), nullptr);
  EXPECT_NE(As<CProgrammVerzeichnis>(script->m_pRemoveFiles->m_Removals[2]), nullptr);
  ASSERT_EQ(script->m_Statements.size(), 1u);
  const auto* link = As<CCreateLink>(script->m_Statements[0]);
  ASSERT_NE(link, nullptr);
  // The strings map by place: target, arguments, working folder, description and icon inside the
  // brackets, and the link file after the colon.
  EXPECT_EQ(link->m_pTarget->GetValue(), QStringLiteral("t"));
  EXPECT_EQ(link->m_pIconFile->GetValue(), QStringLiteral("i"));
  EXPECT_EQ(link->m_pLinkFile->GetValue(), QStringLiteral("l"));
}

// The plain rules come first, yet the longer keywords are found.
TEST(InstallScriptTest, LongerKeywordsAfterTheirPrefixes) {
  // FOLDER also matches the first six letters of FOLDERBYKEY, and START the first five of
  // STARTANDWAIT. The plain rule then fails on its next token, and the parser has to go back to
  // the start of the keyword before trying the longer rule.
  CInstallParser parser;
  const auto script = Parse(QStringLiteral("REMOVE FILES {\n"
                                           "  FOLDERBYKEY('a', 'b');\n"
                                           "  FILEBYKEY(\"c\", \"d\");\n"
                                           "}\n"
                                           "START 'p', '';\n"
                                           "STARTANDWAIT 'q', 'w';\n"
                                           "END"),
                            parser);
  ASSERT_NE(script, nullptr) << parser.GetFailureMessage().toStdString();
  ASSERT_EQ(script->m_pRemoveFiles->m_Removals.size(), 2u);
  EXPECT_NE(As<CDirectoryRemoveByKey>(script->m_pRemoveFiles->m_Removals[0]), nullptr);
  EXPECT_NE(As<CFileRemoveByKey>(script->m_pRemoveFiles->m_Removals[1]), nullptr);
  ASSERT_EQ(script->m_Statements.size(), 2u);
  const CStatement& start = *script->m_Statements[0];
  const CStatement& start_and_wait = *script->m_Statements[1];
  // Compares exact types, since CEinzelprogrammWait derives from CEinzelprogramm and a
  // dynamic_cast to the base would accept both. The references give typeid a polymorphic object,
  // so it answers the dynamic type.
  EXPECT_EQ(typeid(start), typeid(CEinzelprogramm));
  EXPECT_EQ(typeid(start_and_wait), typeid(CEinzelprogrammWait));
  const auto* wait = As<CEinzelprogrammWait>(script->m_Statements[1]);
  EXPECT_EQ(wait->m_pCommandLine->GetValue(), QStringLiteral("q"));
  EXPECT_EQ(wait->m_pWorkingFolder->GetValue(), QStringLiteral("w"));
}

// The inner IF closes with its own brace, so START 'c' belongs to the outer question: two
// statements outside, one inside.
TEST(InstallScriptTest, QuestionsNestAndAskClauseIsKept) {
  CInstallParser parser;
  const auto script =
      Parse(QStringLiteral("REMOVE FROM REGISTRY ASK 'Entfernen?' IF EXISTS 'HKEY_CURRENT_USER' "
                           "'Software\\Vanto' { FOLDER('HKEY_CURRENT_USER', 'Software\\Vanto'); }\n"
                           "IF 'Außen?' { IF 'Innen?' { START 'a', 'b'; } START 'c', 'd'; }\n"
                           "END"),
            parser);
  ASSERT_NE(script, nullptr) << parser.GetFailureMessage().toStdString();
  // Borrowed from the script, which must outlive it.
  const CAskRemoveRegistry* ask = script->m_pRemoveFromRegistry->m_pAsk.get();
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->m_pQuestion->GetValue(), QStringLiteral("Entfernen?"));
  // The script holds a single backslash here, and it comes back unchanged: strings have no escape
  // sequences.
  EXPECT_EQ(ask->m_pKeyPath->GetValue(), QStringLiteral("Software\\Vanto"));
  const auto* outer = As<CFrageNach>(script->m_Statements[0]);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->m_pQuestion->GetValue(), QStringLiteral("Außen?"));
  ASSERT_EQ(outer->m_Statements.size(), 2u);
  const auto* inner = As<CFrageNach>(outer->m_Statements[0]);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->m_Statements.size(), 1u);
}

// Strings run to the next quote of their kind, line breaks included; the
// empty strings are valid.
TEST(InstallScriptTest, StringsKeepBlanksAndLineBreaks) {
  CInstallParser parser;
  const auto script =
      Parse(QStringLiteral("START \"a 'b'\nc\", '';\nSTART '\"', \"\";\nEND"), parser);
  ASSERT_NE(script, nullptr) << parser.GetFailureMessage().toStdString();
  const auto* first = As<CEinzelprogramm>(script->m_Statements[0]);
  // ScriptText turned the line feed into "\r\n", and the string keeps both characters. The single
  // quotes are ordinary text inside double quotes.
  EXPECT_EQ(first->m_pCommandLine->GetValue(), QStringLiteral("a 'b'\r\nc"));
  EXPECT_EQ(first->m_pWorkingFolder->GetValue(), QString());
  const auto* second = As<CEinzelprogramm>(script->m_Statements[1]);
  EXPECT_EQ(second->m_pCommandLine->GetValue(), QStringLiteral("\""));
}

TEST(InstallScriptTest, NodesKnowWhereTheirRuleBegan) {
  CInstallParser parser;
  const auto script = Parse(QStringLiteral("START 'a', 'b';\n  START 'c', 'd';\nEND"), parser);
  ASSERT_NE(script, nullptr);
  // Before the blanks in front of the construct.
  EXPECT_EQ(script->m_Statements[0]->GetSourcePosition(), 0);
  // The first statement fills positions 0 to 14, so the second rule begins at 15, on the carriage
  // return. Its keyword stands only at 19, after "\r\n" and two blanks.
  EXPECT_EQ(script->m_Statements[1]->GetSourcePosition(), 15);
}

// The corpus parses; its cut and changed forms end in a parse or in a
// message of the right form (the fuzz entry aborts otherwise).
TEST(InstallScriptTest, CorpusAndItsMutationsParseOrFailCleanly) {
  const QDir corpus(QString::fromStdString(test_support::FolderCorpus().string()));
  const QStringList names = corpus.entryList(QDir::Files);
  // A wrong or empty corpus folder would otherwise pass, because the loop would have nothing to
  // check.
  ASSERT_FALSE(names.isEmpty()) << corpus.path().toStdString();
  for (const QString& name : names) {
    const QString path = corpus.filePath(name);
    CInstallParser parser;
    parser.LoadScript(path);
    EXPECT_NE(ParseInstallScript(parser), nullptr)
        << name.toStdString() << ": " << parser.GetFailureMessage().toStdString();
    // Raw bytes, because the fuzz entry does its own decoding from Windows-1252.
    const QByteArray bytes = test::HomeTest::ReadFile(path);
    auto fuzz = [](const QByteArray& b) {
      install_script_fuzz_FuzzOne(reinterpret_cast<const uint8_t*>(b.constData()),
                                  static_cast<size_t>(b.size()));
    };
    // Runs from the empty text up to and including the whole file, hence "<=".
    for (qsizetype n = 0; n <= bytes.size(); ++n) fuzz(bytes.left(n));
    // The work grows with the square of the file size, as every run parses a whole text: a file of
    // 10 bytes means 11 cuts and 40 changed copies. Keep corpus files small.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      // The quotes open or close strings in the wrong place, the brace ends a block early, and
      // 0xFC is a letter outside ASCII in Windows-1252, which takes two bytes in UTF-8.
      for (char c : {'"', '\'', '}', '\xfc'}) {
        // A fresh copy each time, so exactly one position is overwritten per run.
        QByteArray changed = bytes;
        changed[i] = c;
        fuzz(changed);
      }
    }
  }
}

// --- variables -----------------------------------------------------------------

class VariableTest : public test::HomeTest {};

struct Expansion {
  const char* string;  // as written in the script, with its quotes
  const char* expected;
};

TEST_F(VariableTest, FolderVariablesAreReplacedInOrder) {
  // Written before the first parse, since the desktop folder is looked up while a string is being
  // parsed.
  WriteFile(Home() + QStringLiteral("/.config/user-dirs.dirs"),
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  const QString h = Home();
  // The left side is a script string with its quotes, as the kind of quote decides whether
  // %STARTMENUPRG% is replaced. Replacing %STARTMENU% earlier does not damage that longer name,
  // because the closing "%" is part of what is matched.
  const std::vector<std::pair<QString, QString>> cases = {
      {"\"%PATH%\"", "/opt/vanto mero"},
      {"'%PATH%/mero'", "/opt/vanto mero/mero"},
      {"\"%DESKTOP%/Mero.desktop\"", h + "/Schreibtisch/Mero.desktop"},
      {"'%STARTMENU%'", h + "/.local/share/applications"},
      {"\"%STARTMENUPRG%/Vanto\"", h + "/.local/share/applications/Vanto"},
      // Single-quoted strings keep %STARTMENUPRG% as written.
      {"'%STARTMENUPRG%/Vanto'", "%STARTMENUPRG%/Vanto"},
      {"'%STARTUP%'", h + "/.config/autostart"},
      {"\"%WIN%|%SYS%\"", h + "/.config|" + h + "/.local/lib"},
      // Case matters; unknown names stay.
      {"'%path% %Desktop% %HOME%'", "%path% %Desktop% %HOME%"},
      {"\"%PATH%%PATH%\"", "/opt/vanto mero/opt/vanto mero"},
  };
  for (const auto& [string, expected] : cases) {
    CInstallParser parser;
    // The trailing slash is deliberate: it is dropped on replacement, so '%PATH%/mero' gives one
    // slash, not two.
    parser.SetProgramFolder(QStringLiteral("/opt/vanto mero/"));
    // The closing message is the shortest place in the grammar where a string can stand, and it
    // keeps the expanded text.
    const auto script = Parse(QStringLiteral("END ") + string, parser);
    ASSERT_NE(script, nullptr) << string.toStdString();
    ASSERT_NE(script->m_pClosingMessage, nullptr);
    EXPECT_EQ(script->m_pClosingMessage->GetValue(), expected) << string.toStdString();
  }
}

// The folders are read while parsing: a later change does not reach the
// strings already parsed.
TEST_F(VariableTest, StringsKeepTheFolderOfParseTime) {
  CInstallParser parser;
  const auto script = Parse(QStringLiteral("END '%DESKTOP%'"), parser);
  ASSERT_NE(script, nullptr);
  // Comes after the parse on purpose. If GetValue did the lookup, the check below would see
  // "Anders" instead of the "Desktop" folder that applied before this file was written.
  WriteFile(Home() + QStringLiteral("/.config/user-dirs.dirs"),
            "XDG_DESKTOP_DIR=\"$HOME/Anders\"\n");
  EXPECT_EQ(script->m_pClosingMessage->GetValue(), Home() + QStringLiteral("/Desktop"));
}

// Dropping the one trailing slash of "/" leaves nothing, so "%PATH%/x" becomes "/x" and still
// starts at the root.
TEST_F(VariableTest, RootProgramFolderGivesAnEmptyPath) {
  CInstallParser parser;
  parser.SetProgramFolder(QStringLiteral("/"));
  EXPECT_EQ(parser.ExpandVariables(QStringLiteral("%PATH%/x"), true), QStringLiteral("/x"));
}

}  // namespace
}  // namespace uninst
