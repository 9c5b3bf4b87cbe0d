/*
 * Checks how the options get their values and how they reach the profile store. Values come from
 * three sources that differ on purpose in these tests: the constructor, the defaults used when
 * loading finds no entry, and the entries written at first start. The tests write raw entries and
 * load them, or save an object and read the entries back. The last ones cover the dialog hook of
 * Edit and the static helpers for compression names and extension lists.
 */
#include "mero/services/options.h"

#include <gtest/gtest.h>

#include "mero/services/file_test_support.h"
#include "mero/services/path_utils.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/win/shell_folders.h"

namespace {

using Opt = COptions::Opt;

// Each test starts with an empty key store of its own.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops before the store is redirected if there is no folder. A fatal failure in SetUp also
    // keeps the test body from running.
    ASSERT_FALSE(dir_.Path().empty());
    RegSetStoreFolder(dir_.Path().c_str());
  }
  // The redirection holds for the whole process, so it is taken back here, before dir_ is
  // destroyed along with the fixture.
  void TearDown() override { RegSetStoreFolder(nullptr); }
  TestFolder dir_;
};

TEST_F(OptionsTest, BuiltInValues) {
  // Nothing is loaded, so these are the constructor's values. Saving format 0 here becomes 1 once
  // the first start values have been written and loaded.
  COptions options;
  EXPECT_EQ(options.GetDatendateiKompremieren(), 1);
  EXPECT_EQ(options.GetLayoutBeimBeendenSpeichern(), 1);
  EXPECT_EQ(options.GetDezimaltrennzeichen(), ",");
  EXPECT_EQ(options.GetJpgQualitatsstufe(), 75);
  EXPECT_EQ(options.GetSpeichernAls(), 0);
  EXPECT_EQ(options.GetHilfedatei(), "");
  // The temporary folder is the program's private one unless set.
  EXPECT_FALSE(options.GetPfadFurTemporareDateien().isEmpty());
}

TEST_F(OptionsTest, AFreshStoreGetsTheFirstStartValues) {
  // This only fills the store. The options see the values after LoadFromRegistry, so the order of
  // the two calls matters.
  COptions::WriteFirstStartDefaults();
  COptions options;
  options.LoadFromRegistry();
  const QString program = GetProgramFolderPath();
  EXPECT_EQ(options.GetGraustufenTifKompression(), 2);
  EXPECT_EQ(options.GetSpeichernAls(), 1);
  EXPECT_EQ(options.GetBeimErfassenDatumSetzen(), 1);
  EXPECT_EQ(options.GetLeereSeitenNichtSpeichern(), 1);
  EXPECT_EQ(options.GetSpalte1(), 1);
  EXPECT_EQ(options.GetSpalte2(), 2);
  EXPECT_EQ(options.GetImmerDasGesamteProjektDurchsuchen(), 0);
  // What the user keeps lies in the user's data folder, not in the
  // program's.
  const QString data = QString::fromStdString(GetShellFolder("AppData")) + "/mero/";
  EXPECT_EQ(options.GetVerzeichnisProjekte(), data + "Projekt");
  EXPECT_EQ(options.GetDokumentenverzeichnis(), data + "Dokument");
  EXPECT_EQ(options.GetVorlagenVerzeichnis(), data + "Textvorlagen");
  EXPECT_EQ(options.GetScriptverzeichnis(), data + "Script");
  EXPECT_EQ(options.GetAddonVerzeichnis(), data + "AddOn");
  // The text recognition folder and the help file keep their exact form: this one ends with a
  // slash, the folders above do not.
  EXPECT_EQ(options.GetTexterkennungsVerzeichnis(), data + "texterkennung/");
  EXPECT_TRUE(data.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << data.toStdString();
  EXPECT_EQ(options.GetHilfedatei(), program + "mero.chm");
  EXPECT_EQ(options.GetErweiterungen(), ".tif .jpg .doc .gif .pdf .htm .html .JPG .TIF");
  EXPECT_EQ(options.GetEingangsverzeichnis(),
            QString::fromStdString(GetShellFolder("Personal")) + "/Scaneingang");
  EXPECT_EQ(g_strHelpPath, program + "mero.chm");
  // Not written at first start: the load default "J" gives 1.
  EXPECT_EQ(GetProfileString("COptions", "Layout_beim_Beenden_speichern", "absent"), "absent");
  EXPECT_EQ(options.GetLayoutBeimBeendenSpeichern(), 1);

  // A value already there is kept.
  WriteProfileInt("COptions", "Speichern_als", 2);
  // The second run finds 2 where a fresh store would get 1 and must leave it, otherwise each start
  // would undo the user's choice.
  COptions::WriteFirstStartDefaults();
  options.LoadFromRegistry();
  EXPECT_EQ(options.GetSpeichernAls(), 2);
}

// Without the first start step the load falls back to its own defaults. The grey TIF compression
// is then 0 instead of 2, and the date flag 0 instead of 1.
TEST_F(OptionsTest, LoadDefaultsWhenNothingIsStored) {
  COptions options;
  options.LoadFromRegistry();
  const QString program = GetProgramFolderPath();
  EXPECT_EQ(options.GetDatendateiKompremieren(), 1);  // default "J"
  EXPECT_EQ(options.GetBeimErfassenDatumSetzen(), 0);
  EXPECT_EQ(options.GetScriptverzeichnis(), program + "Script");
  EXPECT_EQ(options.GetVerzeichnisProjekte(), program + "Script");
  EXPECT_EQ(options.GetProgrammverzeichnis(), program);
  EXPECT_EQ(options.GetGraustufenTifKompression(), 0);
}

// The comparison is exact and case-sensitive: "n", "No" and even an empty entry count as on. An
// absent entry is a different case, there the option's load default applies.
TEST_F(OptionsTest, OnlyExactlyNReadsAsOff) {
  struct Case {
    const char* stored;
    int expected;
  } cases[] = {{"N", 0}, {"Y", 1}, {"J", 1}, {"n", 1}, {"", 1}, {"No", 1}};
  for (const Case& c : cases) {
    WriteProfileString("COptions", "Drag___Drop_erlauben", c.stored);
    // A new object for each case, so that no value loaded from an earlier case can carry over.
    COptions options;
    options.LoadFromRegistry();
    EXPECT_EQ(options.GetDragDropErlauben(), c.expected) << '"' << c.stored << '"';
  }
  COptions options;
  options.SetDragDropErlauben(1);
  options.SaveToRegistry();
  // Saving writes "Y" for on, although loading accepts "J" as well.
  EXPECT_EQ(GetProfileString("COptions", "Drag___Drop_erlauben"), "Y");
  options.SetDragDropErlauben(0);
  options.SaveToRegistry();
  EXPECT_EQ(GetProfileString("COptions", "Drag___Drop_erlauben"), "N");
}

TEST_F(OptionsTest, EscapedLineBreaksInTheExtensionLists) {
  // The store holds the visible characters backslash, r, backslash, n, not a line break. Loading
  // turns the four of them into one newline for the extension list, but not for the Bearbeiter
  // text.
  WriteProfileString("COptions", "Erweiterungen", ".tif\\r\\n.jpg");
  WriteProfileString("COptions", "Bearbeiter", "a\\r\\nb");
  COptions options;
  options.LoadFromRegistry();
  EXPECT_EQ(options.GetErweiterungen(), ".tif\n.jpg");
  EXPECT_EQ(options.GetBearbeiter(), "a\\r\\nb");  // other texts stay as they are
}

TEST_F(OptionsTest, SaveAndLoadReproduceEveryValue) {
  COptions a;
  // Every option gets a value built from its index, so two options sharing one store entry would
  // show up. Option 3, for instance, gets a text ending in 3, or 1 as a flag, or -2 as a number.
  for (int i = 0; i < COptions::kCount; ++i) {
    const auto opt = static_cast<Opt>(i);
    if (COptions::KindOf(opt) == COptions::Kind::Text) {
      a.SetText(opt, QString::fromUtf16(u"/Wert ä\n") + QString::number(i));
    } else if (COptions::KindOf(opt) == COptions::Kind::Flag) {
      // A flag is stored as "Y" or "N", so only 0 and 1 can come back unchanged.
      a.SetInt(opt, i % 2);
    } else {
      a.SetInt(opt, -5 + i);
    }
  }
  ASSERT_TRUE(a.SaveToRegistry());
  COptions b;
  b.LoadFromRegistry();
  for (int i = 0; i < COptions::kCount; ++i) {
    const auto opt = static_cast<Opt>(i);
    // Both forms are compared for every option whatever its kind, so a load must not leave a stray
    // value in the form that is not used.
    EXPECT_EQ(a.Int(opt), b.Int(opt)) << COptions::RegistryName(opt);
    EXPECT_EQ(a.Text(opt), b.Text(opt)) << COptions::RegistryName(opt);
  }
}

// The drive is dropped and the backslashes become slashes while loading, so the option holds a
// path that can be used directly.
TEST_F(OptionsTest, WindowsFormPathsFromAnOlderStoreAreMapped) {
  WriteProfileString("COptions", "Scriptverzeichnis", "C:\\Mero\\Script");
  COptions options;
  options.LoadFromRegistry();
  EXPECT_EQ(options.GetScriptverzeichnis(), "/Mero/Script");
}

int g_nDialogAnswer = 0;
// Changes the options even when it answers 0. That way the tests can see that the answer alone
// decides about saving, and that the dialog was really called.
int FakeDialog(COptions& options, void*) {
  options.SetBearbeiter("Anna");
  return g_nDialogAnswer;
}

TEST_F(OptionsTest, ConfirmingTheDialogSavesAtOnce) {
  COptions options;
  EXPECT_EQ(options.Edit(nullptr), 0);  // no dialog installed
  options.SetDialog(&FakeDialog);
  g_nDialogAnswer = 0;
  EXPECT_EQ(options.Edit(nullptr), 0);
  // The object already holds "Anna" at this point, the store does not.
  EXPECT_EQ(GetProfileString("COptions", "Bearbeiter", "absent"), "absent");
  g_nDialogAnswer = 1;
  EXPECT_EQ(options.Edit(nullptr), 1);
  EXPECT_EQ(GetProfileString("COptions", "Bearbeiter", "absent"), "Anna");
  // Another options object has no dialog of its own.
  COptions other;
  // The dialog hook belongs to the single object, so an object without one answers 0 and is left
  // unchanged.
  EXPECT_EQ(other.Edit(nullptr), 0);
  EXPECT_NE(other.GetBearbeiter(), "Anna");
  // Back to the defaults, the options keep their dialog.
  options.ResetDefaults();
  EXPECT_NE(options.GetBearbeiter(), "Anna");
  g_nDialogAnswer = 0;
  // The answer 0 alone would also fit a missing dialog. The name being "Anna" again shows that the
  // hook survived the reset and ran.
  EXPECT_EQ(options.Edit(nullptr), 0);
  EXPECT_EQ(options.GetBearbeiter(), "Anna");
}

TEST_F(OptionsTest, ResetAndHelpers) {
  COptions options;
  options.SetJpgQualitatsstufe(10);
  options.ResetDefaults();
  EXPECT_EQ(options.GetJpgQualitatsstufe(), 75);
  EXPECT_EQ(COptions::CompressionName(0), "g4");
  EXPECT_EQ(COptions::CompressionName(6), "lzw16");
  // An index without a name gives an empty text instead of a failure.
  EXPECT_EQ(COptions::CompressionName(8), "");
  EXPECT_EQ(COptions::CompressionLabel(4), "nicht komprimiert");
  EXPECT_TRUE(COptions::ExtensionListed(".tif .jpg", "/a/b.TIF"));
  EXPECT_TRUE(COptions::ExtensionListed(".tif .jpg", "/a/ohne"));  // the empty extension
  // The extension only has to occur somewhere in the list, ignoring case: ".ti" is found inside
  // ".tiff". An empty extension is found in the same way.
  EXPECT_TRUE(COptions::ExtensionListed(".tiff", "/a/b.ti"));
  EXPECT_FALSE(COptions::ExtensionListed(".tif", "/a/b.pdf"));
  EXPECT_STREQ(COptions::RegistryName(Opt::Spalte3), "Spalte_3");
}

}  // namespace
