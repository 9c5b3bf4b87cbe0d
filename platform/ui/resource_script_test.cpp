/*
 * Checks the resource-script parser on scripts held in string literals, then the process-wide
 * lookup of resources that is built on it. The parser tests pass text straight to
 * ParseResourceScript or CollectScriptSymbols and read the result from local objects, so they do
 * not depend on each other. The ResourceLibrary tests work on state that outlives a test: what
 * AddResourceScript puts in front stays there until ClearAddedResourceScripts, so a test that adds
 * scripts has to clear them again. The last test sends a folder of script files through both the
 * library and the fuzz entry.
 */
#include "platform/ui/resource_script.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include <QKeySequence>

#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"

namespace {

// A raw string, so the parser itself receives the backslash and the t of "\t" and the doubled
// quotes of the caption, and has to decode them. The text must not contain a closing parenthesis
// directly followed by a double quote, because that would end the literal; in the file filter of
// string 562 a bar stands between them. The positions and counts in the test below follow the
// order of the lines here.
const char kScript[] = R"(// a small script with one of each
DEFINE ID_DATEI_NEU 32771
DEFINE IDD_PROBE 0x2A00

DIALOG IDD_PROBE "Probe"
SIZE 200, 100
CAPTION "Probe ""eins"""
FONT 9, "Tahoma"
BEGIN
  LTEXT         5501, "  Zeit:", 8, 18, 100, 13
  EDITTEXT      5502, "", 108, 18, 80, 13, AUTOHSCROLL
  EDITTEXT      5503, "a\tb", 8, 40, 180, 27, MULTILINE | AUTOVSCROLL | WANTRETURN
  RTEXT         IDC_STATIC, "rechts", 8, 70, 40, 8
  CUSTOM        5600, "", 8, 80, 20, 14, CLASS "CImageButton"
  PUSHBUTTON    IDCANCEL, "Abbrechen", 90, 80, 50, 14
  DEFPUSHBUTTON IDOK, "Ok", 144, 80, 50, 14
END

MENU 128 Hauptmenue
BEGIN
  POPUP "&Datei"
  BEGIN
    MENUITEM "&Neu\tStrg+N", ID_DATEI_NEU
    MENUITEM SEPARATOR
    POPUP "&Zuletzt"
    BEGIN
      MENUITEM "Eins", 32800, GRAYED | CHECKED
    END
  END
END

ACCELERATORS 128
BEGIN
  "Ctrl+N", ID_DATEI_NEU
  "O", 32772, VIRTKEY, CONTROL, SHIFT
  "F5", 32773
END

TOOLBAR 128, 16, 15, "toolbar"
BEGIN
  BUTTON ID_DATEI_NEU, "Neu"
  SEPARATOR
  BUTTON 32772, IMAGE 4
END

STRINGTABLE
BEGIN
  10156, "Paßwort und Paßwortwiederholung stimmen nicht überein"
  562, "Hilfedatei (*.chm)|*.chm||"
END
)";

TEST(ResourceScript, ParsesEveryKindOfResource) {
  ui::ResourceScript script;
  ui::ScriptError error;
  // ASSERT rather than EXPECT: everything below reads from the script, so there is no point in
  // going on after a failed parse. The same holds for the size checks further down, which stop the
  // test before an index could run past the end of a vector.
  ASSERT_TRUE(ui::ParseResourceScript(QString::fromUtf8(kScript), "probe.rc", script, error))
      << error.ToString().toStdString();

  ASSERT_EQ(script.dialogs.size(), 1u);
  const ui::DialogTemplate& d = script.dialogs[0];
  // The id is given through a DEFINE in hexadecimal, so this covers both the number format and the
  // use of a symbol in the DIALOG line (0x2A00 is 10752).
  EXPECT_EQ(d.id, 0x2A00);
  EXPECT_EQ(d.name, "Probe");
  EXPECT_EQ(d.caption, "Probe \"eins\"");
  EXPECT_EQ(d.fontSize, 9);
  EXPECT_EQ(d.fontName, "Tahoma");
  EXPECT_EQ(d.cx, 200);
  EXPECT_EQ(d.cy, 100);
  EXPECT_FALSE(d.child);
  ASSERT_EQ(d.controls.size(), 7u);
  const ui::ControlTemplate* edit = d.FindControl(5502);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->kind, ui::ControlKind::Edit);
  EXPECT_EQ(QRect(edit->x, edit->y, edit->cx, edit->cy), QRect(108, 18, 80, 13));
  EXPECT_TRUE(edit->Has(ui::style::AUTOHSCROLL));
  // Here the compiler turns \t into a real tab, while the script holds a backslash and a t, so the
  // two are equal only if the parser decoded the escape.
  EXPECT_EQ(d.FindControl(5503)->text, "a\tb");
  EXPECT_TRUE(d.FindControl(5503)->Has(ui::style::MULTILINE | ui::style::WANTRETURN));
  // Taken by position: counted from 0, the RTEXT line is control 3, after the LTEXT and the two
  // EDITTEXT lines.
  EXPECT_TRUE(d.controls[3].Has(ui::style::RIGHT)) << "RTEXT is a right-aligned label";
  EXPECT_EQ(d.controls[3].id, ui::IDC_STATIC);
  EXPECT_EQ(d.FindControl(5600)->className, "CImageButton");
  EXPECT_EQ(d.FindControl(ui::IDOK)->kind, ui::ControlKind::DefPushButton);
  EXPECT_EQ(d.controls[5].id, ui::IDCANCEL) << "controls keep their listed order";

  ASSERT_EQ(script.menus.size(), 1u);
  const ui::MenuTemplate& menu = script.menus[0];
  EXPECT_EQ(menu.name, "Hauptmenue");
  ASSERT_EQ(menu.items.size(), 1u);
  const ui::MenuItemTemplate& file = menu.items[0];
  EXPECT_EQ(file.kind, ui::MenuItemTemplate::Kind::Popup);
  ASSERT_EQ(file.items.size(), 3u);
  // The shortcut stays part of the item's text, behind the tab; it is not split off and creates no
  // accelerator.
  EXPECT_EQ(file.items[0].text, "&Neu\tStrg+N");
  EXPECT_EQ(file.items[0].id, 32771u);
  EXPECT_EQ(file.items[1].kind, ui::MenuItemTemplate::Kind::Separator);
  // The third entry of "&Datei" is itself a popup, so this goes one level deeper. at() throws if
  // that popup came out empty, which fails the test instead of reading past the end.
  const ui::MenuItemTemplate& recent = file.items[2].items.at(0);
  EXPECT_TRUE(recent.grayed);
  EXPECT_TRUE(recent.checked);

  ASSERT_EQ(script.accelerators.size(), 1u);
  const auto& keys = script.accelerators[0].entries;
  ASSERT_EQ(keys.size(), 3u);
  // The three entries cover the ways to write a key: portable text with its modifier inside, a
  // bare key with CONTROL and SHIFT as separate words, and a key without modifiers. VIRTKEY leaves
  // no trace in the expected sequence.
  EXPECT_EQ(keys[0].key, QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(keys[1].key, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  EXPECT_EQ(keys[2].key, QKeySequence(Qt::Key_F5));
  EXPECT_EQ(keys[2].id, 32773u);

  ASSERT_EQ(script.toolbars.size(), 1u);
  const ui::ToolbarTemplate& bar = script.toolbars[0];
  EXPECT_EQ(bar.bitmap, "toolbar");
  ASSERT_EQ(bar.buttons.size(), 3u);
  EXPECT_EQ(bar.buttons[0].text, "Neu");
  // The separator takes a place in the list with id 0, so the button with IMAGE 4 is entry 2 and
  // not entry 1.
  EXPECT_EQ(bar.buttons[1].id, 0u);
  EXPECT_EQ(bar.buttons[2].image, 4);

  EXPECT_EQ(script.strings.at(10156),
            QString::fromUtf8("Paßwort und Paßwortwiederholung stimmen nicht überein"));
  EXPECT_EQ(script.symbols.at("ID_DATEI_NEU"), 32771);
}

// Broken scripts: each names its line and what is wrong.
TEST(ResourceScript, RefusesBrokenScriptsWithClearMessages) {
  const QString head = QStringLiteral("DIALOG 100\nSIZE 100, 50\nBEGIN\n");
  struct Case {
    QString text;
    int line;
    const char* message;  // part of the message
  } cases[] = {
      {head + "  FOO 1, \"\", 0, 0, 10, 10\nEND\n", 4, "unbekannte Steuerelementart „FOO“"},
      {head + "  LTEXT 1 \"x\", 0, 0, 10, 10\nEND\n", 4, "Komma erwartet statt Zeichenkette „x“"},
      {head + "  LTEXT 1, \"x, 0, 0, 10, 10\nEND\n", 4, "Zeichenkette ohne schließendes"},
      {head + "  EDITTEXT 1, \"\", 0, 0, 10, 10, SHINY\nEND\n", 4, "unbekannter Stil „SHINY“"},
      {head + "  LTEXT 1, \"\", 0, 0, 10, 10, DROPDOWNLIST\nEND\n", 4,
       "Stil „DROPDOWNLIST“ passt nicht zu LTEXT"},
      {head + "  EDITTEXT 1, \"\", 0, 0, 10, 10\n  EDITTEXT 1, \"\", 0, 20, 10, 10\nEND\n", 5,
       "Steuerelementnummer 1 ist doppelt"},
      {head + "  EDITTEXT 1, \"\", 95, 0, 10, 10\nEND\n", 4,
       "liegt außerhalb des Dialogs (100 x 50)"},
      {head + "  EDITTEXT ID_NIRGENDS, \"\", 0, 0, 10, 10\nEND\n", 4,
       "unbekannter Bezeichner „ID_NIRGENDS“"},
      {head + "  EDITTEXT 1, \"\", 0, 0, 10, 10\n", 4, "END fehlt"},
      {head + "  CUSTOM 1, \"\", 0, 0, 10, 10\nEND\n", 4, "CUSTOM ohne CLASS"},
      {head + "  LTEXT 1, \"\", 0, 0, 10, 10, CLASS \"X\"\nEND\n", 4, "CLASS nur bei CUSTOM"},
      {head + "  EDITTEXT 1, \"\", 0, 0, -4, 10\nEND\n", 4, "Breite außerhalb des Bereichs"},
      {head + "  COMBOBOX 1, \"\", 0, 0, 10, 10, DROPDOWN | DROPDOWNLIST\nEND\n", 4,
       "widersprüchliche Kombinationsfeldart"},
      {head + "  EDITTEXT 1, \"a\\qb\", 0, 0, 10, 10\nEND\n", 4, "unbekanntes Escape-Zeichen"},
      {"DIALOG 100\nBEGIN\nEND\n", 2, "Dialog ohne SIZE"},
      {"DIALOG 100\nSIZE 10, 10\nSIZEX 1\n", 3, "unbekannte Dialogangabe „SIZEX“"},
      {"DIALOG 0\nSIZE 10, 10\nBEGIN\nEND\n", 1, "Dialognummer außerhalb des Bereichs"},
      {"DIALOG 7\nSIZE 10, 10\nBEGIN\nEND\nDIALOG 7\nSIZE 10, 10\nBEGIN\nEND\n", 5,
       "Dialog 7 ist doppelt"},
      {"WINDOW 1\n", 1, "unbekannte Anweisung „WINDOW“"},
      {"// leer\n\n\nWINDOW 1\n", 4, "unbekannte Anweisung „WINDOW“"},
      {"DEFINE A 1\nDEFINE A 2\n", 2, "„A“ ist schon mit einem anderen Wert definiert"},
      {"DEFINE IDOK 5\n", 1, "vordefinierter Bezeichner „IDOK“"},
      {"MENU 1\nBEGIN\n  MENUITEM \"x\"\nEND\n", 3, "Komma erwartet statt Zeilenende"},
      {"MENU 1\nBEGIN\n  MENUITEM \"x\", 5, BOLD\nEND\n", 3, "GRAYED oder CHECKED erwartet"},
      {"MENU 1\nBEGIN\n  POPUP \"x\"\n  BEGIN\nEND\n", 5, "END fehlt"},
      {"ACCELERATORS 1\nBEGIN\n  \"Ctrl+Nirgends\", 5\nEND\n", 3, "unbekannte Taste"},
      {"ACCELERATORS 1\nBEGIN\n  \"F5\", 5\n  \"F5\", 6\nEND\n", 4, "Taste „F5“ ist doppelt"},
      {"TOOLBAR 1, 16, 15\nBEGIN\n  KNOPF 5\nEND\n", 3, "BUTTON oder SEPARATOR erwartet"},
      {"STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", 4, "Textnummer 1 ist doppelt"},
      {"DIALOG 100 \"x\" 5\n", 1, "unerwartet: „5“"},
      {"DIALOG 100\nSIZE 10, 10\nBEGIN\n  LTEXT 1, \"\", 0, 0, 1, 1 $\nEND\n", 4,
       "unerwartetes Zeichen „$“"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Fresh objects for each case, so that no line, message or dialog of the case before can
    // satisfy the checks.
    ui::ResourceScript script;
    ui::ScriptError error;
    EXPECT_FALSE(ui::ParseResourceScript(c.text, "broken.rc", script, error));
    // The line has to match exactly, but the message only has to contain the given part, so its
    // wording around that part may change.
    EXPECT_EQ(error.line, c.line);
    EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.message)))
        << error.ToString().toStdString();
    EXPECT_EQ(error.source, "broken.rc");
    // This matters most for the case with DIALOG 7 twice: the first dialog is already complete
    // when the second one fails, and still must not show up in the result.
    EXPECT_TRUE(script.dialogs.empty() && script.menus.empty())
        << "nothing of a broken script is kept";
  }
}

TEST(ResourceScript, EdgeCasesThatAreAllowed) {
  // A combo box's height includes its list and may reach below the dialog;
  // comments, CR LF line ends and blank lines are fine; ids may be symbols
  // of another file.
  const QString text = QStringLiteral(
      "DIALOG ID_AUSSEN // comment\r\n"
      "\r\n"
      "SIZE 100, 30\r\n"
      "STYLE CHILD\r\n"
      "BEGIN\r\n"
      "  COMBOBOX 5, \"\", 0, 0, 50, 80, DROPDOWNLIST | VSCROLL\r\n"
      "  LTEXT 6, \"//kein Kommentar\", 0, 20, 50, 8\r\n"
      "END\r\n");
  // Stands in for a DEFINE of another file; without it the DIALOG line would fail with an unknown
  // identifier.
  ui::SymbolTable known{{QStringLiteral("ID_AUSSEN"), 4711}};
  ui::ResourceScript script;
  ui::ScriptError error;
  // The combo box reaches from 0 to 80 in a dialog only 30 high and is accepted, while the label
  // ends at 28 and fits anyway.
  ASSERT_TRUE(ui::ParseResourceScript(text, "ok.rc", script, error, known))
      << error.ToString().toStdString();
  ASSERT_EQ(script.dialogs.size(), 1u);
  EXPECT_EQ(script.dialogs[0].id, 4711);
  EXPECT_TRUE(script.dialogs[0].child);
  // Two slashes inside quotes are text and do not start a comment.
  EXPECT_EQ(script.dialogs[0].FindControl(6)->text, "//kein Kommentar");
}

TEST(ResourceScript, SymbolsOfOneFileServeAnother) {
  ui::SymbolTable symbols;
  ui::ScriptError error;
  // ID_B is defined nowhere, yet the pass has to succeed: it reads only the DEFINE lines, so files
  // that refer to each other can be collected in any order.
  ASSERT_TRUE(ui::CollectScriptSymbols(
      QStringLiteral("DEFINE ID_A 40001\nMENU 1\nBEGIN\n MENUITEM \"a\", ID_B\nEND\n"), "a.rc",
      symbols, error));
  EXPECT_EQ(symbols.at("ID_A"), 40001);
  ui::ResourceScript script;
  // The table collected from the first script goes in as the known symbols; this script has no
  // DEFINE of its own.
  ASSERT_TRUE(ui::ParseResourceScript(QStringLiteral("MENU 2\nBEGIN\n MENUITEM \"b\", ID_A\nEND\n"),
                                      "b.rc", script, error, symbols));
  EXPECT_EQ(script.menus[0].items[0].id, 40001u);
}

// The program's own resource files must all parse: a broken file would
// leave its dialogs out at run time.
TEST(ResourceLibrary, EmbeddedScriptsAllParse) {
  // ADD_FAILURE does not end the test, so one run lists every file that failed.
  for (const ui::ScriptError& error : ui::EmbeddedScriptErrors())
    ADD_FAILURE() << error.ToString().toStdString();
}

TEST(ResourceLibrary, AddedScriptsComeFirstAndCanBeCleared) {
  ui::ClearAddedResourceScripts();
  // Makes sure that no embedded dialog uses this number; otherwise the lookup after the final
  // clearing would find that one.
  EXPECT_EQ(ui::FindDialogTemplate(31999), nullptr);
  ui::ScriptError error;
  ASSERT_TRUE(
      ui::AddResourceScript(QStringLiteral("DIALOG 31999 \"Eins\"\nSIZE 10, 10\nBEGIN\nEND\n"
                                           "STRINGTABLE\nBEGIN\n 31999, \"alt\"\nEND\n"),
                            "first", &error));
  ASSERT_TRUE(ui::AddResourceScript(
      QStringLiteral("DIALOG 31999 \"Zwei\"\nSIZE 20, 10\nBEGIN\nEND\n"), "second", &error));
  const ui::DialogTemplate* found = ui::FindDialogTemplate(31999);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "Zwei") << "the newest script wins";
  // The newer script hides the older one only for keys they share. Both have dialog 31999, but
  // only the first has the name "Eins", and its width of 10 tells it from the newer one with 20.
  EXPECT_EQ(ui::FindDialogTemplate(u"Eins")->cx, 10) << "by name the older one is still found";
  // The second script has no string table, so the lookup goes on to the first.
  EXPECT_EQ(ui::FindResourceString(31999).value_or(QString()), "alt");

  // The dialog line alone, without SIZE and BEGIN, does not parse. The error object was used for
  // the calls before, so the check of its source also shows that it is filled anew.
  EXPECT_FALSE(ui::AddResourceScript(QStringLiteral("DIALOG 31998\n"), "broken", &error));
  EXPECT_EQ(error.source, "broken");
  EXPECT_EQ(ui::FindDialogTemplate(31998), nullptr);

  ui::ClearAddedResourceScripts();
  EXPECT_EQ(ui::FindDialogTemplate(31999), nullptr);
  EXPECT_FALSE(ui::FindResourceString(31999).has_value());
}

TEST(ResourceLibrary, BuiltInSymbolsAreKnown) {
  // value_or turns an unknown symbol into 0, which then shows up as a plain mismatch.
  EXPECT_EQ(ui::FindResourceSymbol(u"IDOK").value_or(0), ui::IDOK);
  EXPECT_EQ(ui::FindResourceSymbol(u"IDCANCEL").value_or(0), ui::IDCANCEL);
  EXPECT_FALSE(ui::FindResourceSymbol(u"ID_GIBT_ES_NICHT").has_value());
}

// The corpus of the fuzz entry (the program's own scripts) through the
// entry; every script of it is added without an error.
extern "C" int resource_script_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(ResourceLibrary, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunCorpusFiles(
      test_support::FolderCorpus("scripts"),
      [](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        ui::ScriptError error;
        // Added directly first, because the fuzz entry also accepts a script that does not parse,
        // as long as the error carries a message. The file name serves as the source, so a failure
        // says which file is broken.
        EXPECT_TRUE(ui::AddResourceScript(
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            QString::fromStdString(path.filename().string()), &error))
            << error.ToString().toStdString();
        // Cleared before the entry runs, so that it starts without this copy of the script in
        // front and its lookups can only be answered by what it adds itself or by the embedded
        // scripts.
        ui::ClearAddedResourceScripts();
        EXPECT_EQ(resource_script_fuzz_FuzzOne(data, size), 0);
      });
}

}  // namespace
