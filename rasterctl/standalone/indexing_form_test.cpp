// The indexing form on a pretended editor: the drop-down aids (cut and
// appended values), the multi-line fields, the field states, the external
// selection program started with its arguments as they are, the answers
// split at the separator, the live lookup in a reference table, and a run
// through the images of a folder with its index file, counting up, learning
// and moving.
#include "rasterctl/standalone/indexing_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "platform/win/codepage.h"
#include "platform/win/other_user_test_support.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/standalone/index_dialogs.h"
#include "rasterctl/standalone/standalone_test_support.h"

namespace indexing_form_test {

namespace fs = std::filesystem;

class IndexingFormTest : public standalone_test::StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    engine_.RasterSettings = TRasterSettings();
    engine_.RasterSettings.IndexVersion = 2;
    engine_.RasterSettings.IndexTargetFolder = dir + "/";
  }
  void TearDown() override {
    form.reset();
    StandaloneTest::TearDown();
  }
  // The definition (Windows-1252) and the form on it.
  void Make(const std::string& definition) {
    engine_.RasterSettings.IndexTemplateFile = Write("zevind_d.txt", Utf8ToCp1252(definition));
    TIndexingHooks hooks;
    hooks.EditorImage = [this](TIndexingImage& image) {
      if (shown.empty()) return false;
      image.FileName = shown;
      image.Width = 2480;
      image.Height = 3508;
      image.Dpi = 300;
      return true;
    };
    hooks.OpenImage = [this](const std::string& file) {
      shown = file;
      opened.push_back(fs::path(file).filename().string());
      return 1;
    };
    hooks.CloseEditor = [this] { shown.clear(); };
    hooks.SetIndexingMode = [this](bool on) { indexing_mode = on; };
    hooks.MainClientArea = [] { return QRect(0, 0, 800, 700); };
    form = std::make_unique<TDlg_ComboEdit>(engine_, hooks);
  }
  void Check(int32_t field) { form->FieldCheck(field)->setChecked(true); }
  void Focus(int32_t field) {
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->FieldBox(field)->setFocus();
    ASSERT_EQ(form->FocusedFieldNumber(), field);
  }
  std::string Text(int32_t field) { return form->FieldText(field); }

  ui::CScriptedPrompt prompt;
  std::unique_ptr<TDlg_ComboEdit> form;
  std::string shown;
  std::vector<std::string> opened;
  bool indexing_mode = false;
};

TEST_F(IndexingFormTest, DropDownValuesAreCutOrAppended) {
  Make(
      "Name\tListe\tBeides\r\ncombo1\"\"\tcombo2\"; \"\tcombo1\"[]\" combo2\"/\"\r\n"
      "Meier [1234]\tB\tA [7]\r\n");
  QComboBox* name = form->FieldBox(1);
  name->setCurrentIndex(0);
  form->ComboChange(1);
  form->TimerComboTimer();
  EXPECT_EQ(Text(1), "Meier");

  form->SetFieldText(2, "A");
  form->ComboDropDown(2);
  form->FieldBox(2)->setCurrentIndex(0);
  form->ComboChange(2);
  form->TimerComboTimer();
  EXPECT_EQ(Text(2), "A; B");
  form->SetFieldText(2, "");
  form->ComboDropDown(2);
  form->FieldBox(2)->setCurrentIndex(0);
  form->ComboChange(2);
  form->TimerComboTimer();
  EXPECT_EQ(Text(2), "B");

  form->SetFieldText(3, "x");
  form->ComboDropDown(3);
  form->FieldBox(3)->setCurrentIndex(0);
  form->ComboChange(3);
  form->TimerComboTimer();
  EXPECT_EQ(Text(3), "x/7");
}

TEST_F(IndexingFormTest, FieldStatesFollowTheCheckBoxes) {
  Make("Nr\tTitel\tDatum\r\nmust\t\tDate\r\n");
  EXPECT_EQ(form->FieldCaption(1)->text(), QStringLiteral("*Nr"));
  EXPECT_FALSE(form->FieldBox(1)->isEnabled());
  form->MasterCheck()->click();
  EXPECT_TRUE(form->FieldBox(1)->isEnabled() && form->FieldBox(3)->isEnabled());
  EXPECT_EQ(form->LastEnabledField, 3);
  EXPECT_EQ(form->FieldBox(1)->palette().color(QPalette::Base), QColor(160, 255, 160));
  EXPECT_EQ(form->FieldBox(2)->palette().color(QPalette::Base), QColor(Qt::white));
  form->MasterCheck()->click();
  EXPECT_FALSE(form->FieldBox(2)->isEnabled());
  EXPECT_EQ(form->LastEnabledField, 0);
  EXPECT_EQ(form->FieldBox(1)->palette().color(QPalette::Base), QColor(190, 255, 190));
  EXPECT_EQ(form->FieldBox(2)->palette().color(QPalette::Base), QColor(230, 230, 230));
  // A field beyond 34 is field 34, one below 1 field 1.
  EXPECT_EQ(form->FieldBox(40), form->FieldBox(34));
  EXPECT_EQ(form->FieldCheck(0), form->FieldCheck(1));
  // Enter completes a date in a date field.
  Check(3);
  form->UpdateFieldStates();
  Focus(3);
  form->SetFieldText(3, "010295");
  form->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ(Text(3), "01.02.1995");
}

TEST_F(IndexingFormTest, AMultiLineValueRoundTripsThroughTheMemo) {
  Make("Titel\tBemerkung\r\n\tmemo\r\n");
  Check(1);
  Check(2);
  form->UpdateFieldStates();
  form->SetFieldText(2, "Erste Zeile^Zweite Zeile");
  Focus(2);
  form->TimerMemoTimer();
  EXPECT_EQ(form->MemoField, 2);
  EXPECT_TRUE(form->Memo()->isVisible());
  EXPECT_EQ(form->Memo()->toPlainText(), QStringLiteral("Erste Zeile\nZweite Zeile"));
  EXPECT_FALSE(form->FieldBox(2)->isEnabled());
  form->TimerMemoTimer();  // the memo has the focus: written back as it was
  EXPECT_EQ(Text(2), "Erste Zeile^Zweite Zeile");
  form->Memo()->setPlainText(QStringLiteral("Eins\nZwei\nDrei"));
  form->TimerMemoTimer();
  EXPECT_EQ(Text(2), "Eins^Zwei^Drei");
  form->FieldBox(1)->setFocus();
  form->TimerMemoTimer();
  EXPECT_EQ(form->MemoField, -1);
  EXPECT_FALSE(form->Memo()->isVisible());
  EXPECT_TRUE(form->FieldBox(2)->isEnabled());
}

TEST_F(IndexingFormTest, TheSelectionProgramGetsTheFieldsAsTheyAre) {
  const std::string record = Path("args.txt");
  const std::string program = Write("auswahl.sh",
                                    "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; "
                                    "done > '" +
                                        record + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  Make("Nr\tName\tWahl\r\nprivPLV1\tprivPLV2\"antwort.txt\"\tprivPLV3\"auswahl.sh\"\r\n");
  EXPECT_TRUE(form->SelectionButton()->isVisibleTo(form.get()));
  for (int n = 1; n <= 3; ++n) Check(n);
  form->UpdateFieldStates();
  form->SetFieldText(1, "-rf \"x\"; ls");
  form->SetFieldText(2, "a\"b");
  // Only from the third selection field.
  Focus(2);
  form->StartSelection();
  EXPECT_FALSE(form->SelectPending);
  // The program starts only once the user agreed to it; asked once.
  Focus(3);
  prompt.AnswerMessage(ui::IDNO);
  form->StartSelection();
  EXPECT_FALSE(form->SelectPending);
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_TRUE(prompt.Questions()[0].text.contains(QString::fromStdString(program)));
  prompt.AnswerMessage(ui::IDYES);
  form->StartSelection();
  ASSERT_TRUE(form->SelectPending);
  QTRY_COMPARE_WITH_TIMEOUT(Read("args.txt"), std::string("[-rf \"x\"; ls]\n[a\"b]\n"), 10000);
  fs::remove(Path("args.txt"));
  form->StartSelection();
  ASSERT_TRUE(form->SelectPending);
  QTRY_COMPARE_WITH_TIMEOUT(Read("args.txt"), std::string("[-rf \"x\"; ls]\n[a\"b]\n"), 10000);
  EXPECT_EQ(prompt.Questions().size(), 2u);
  // The answer: three parts for the three fields.
  Write("antwort.txt", "4711^Meier^Plan A\r\nzweite Zeile\r\n");
  form->ReadSelection();
  EXPECT_FALSE(form->SelectPending);
  EXPECT_EQ(Text(1), "4711");
  EXPECT_EQ(Text(2), "Meier");
  EXPECT_EQ(Text(3), "Plan A");
  // Two parts change the first field only; no separator: the clipboard.
  Write("antwort.txt", "0815^Huber\r\n");
  form->ReadSelection();
  EXPECT_EQ(Text(1), "0815");
  EXPECT_EQ(Text(2), "Meier");
  fs::remove(Path("antwort.txt"));
  QGuiApplication::clipboard()->setText(QStringLiteral("ohne Trenner"));
  form->ReadSelection();
  EXPECT_EQ(engine_.LastMessageText, "Cannot insert \"ohne Trenner\"");
  EXPECT_EQ(Text(1), "0815");
}

TEST_F(IndexingFormTest, TheLiveLookupFillsTheOtherFieldsOfTheTable) {
  Write("kunden.txt", Utf8ToCp1252("4711\tMüller\tKöln\r\n0815\tHuber\tBonn\r\n"));
  Make("Nr\tName\tOrt\r\nref201\"kunden.txt\"\tref202\tref203\r\n");
  for (int n = 1; n <= 3; ++n) Check(n);
  form->UpdateFieldStates();
  form->SetFieldText(1, "4711");
  Focus(2);
  // The focus alone looks nothing up.
  form->TimerRefTimer();
  EXPECT_EQ(Text(3), "");
  form->SetFieldText(2, "muller");
  form->TimerRefTimer();
  EXPECT_EQ(Text(2), "Müller");
  EXPECT_EQ(Text(1), "4711");
  EXPECT_EQ(Text(3), "Köln");
  // Not found while typing: the others stay (the table is not read-only).
  form->SetFieldText(2, "mueller");
  form->TimerRefTimer();
  EXPECT_EQ(Text(3), "Köln");
  // Table 2 gets no lookup on Enter.
  form->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ(Text(3), "Köln");
}

// A key typed in part is completed from the table while typing, the rest
// selected; a key shortened again is left as typed.
TEST_F(IndexingFormTest, APartlyTypedKeyIsCompletedFromTheTable) {
  Write("kunden.txt", Utf8ToCp1252("4711\tMüller GmbH\tKöln\r\n0815\tHuber\tBonn\r\n"));
  Make("Nr\tName\tOrt\r\nref201\"kunden.txt\"\tref202\tref203\r\n");
  for (int n = 1; n <= 3; ++n) Check(n);
  form->UpdateFieldStates();
  Focus(2);
  form->SetFieldText(2, "M");
  form->TimerRefTimer();
  form->SetFieldText(2, "Mül");
  form->TimerRefTimer();
  EXPECT_EQ(Text(2), "Müller GmbH");
  EXPECT_EQ(form->FieldBox(2)->lineEdit()->selectedText(), QStringLiteral("ler GmbH"));
  EXPECT_EQ(Text(1), "4711");
  EXPECT_EQ(Text(3), "Köln");
  // Shortened (the completion deleted): as typed.
  form->SetFieldText(2, "Mü");
  form->TimerRefTimer();
  EXPECT_EQ(Text(2), "Mü");
  // Nothing begins so: as typed, the others kept.
  form->SetFieldText(2, "Mux");
  form->TimerRefTimer();
  EXPECT_EQ(Text(2), "Mux");
  EXPECT_EQ(Text(3), "Köln");
  std::string key = "hub";
  EXPECT_EQ(form->Ref(2).LookupPrefix(key, 2, 1), "Bonn");
  EXPECT_EQ(key, "Huber");
}

class IndexingRunTest : public IndexingFormTest {
 protected:
  void SetUp() override {
    IndexingFormTest::SetUp();
    for (const char* name : {"a.tif", "b.tif", "c.pdf", "c.pdf.tif"}) Write(name, "x");
  }
};

TEST_F(IndexingRunTest, ARunMakesAndGrowsItsIndexFile) {
  Make("Datei\tNr\tFormat\r\nfilename\tincr\tformat size\r\n");
  shown = Path("b.tif");
  form->show();
  EXPECT_TRUE(indexing_mode);
  ASSERT_TRUE(form->Run.Running());
  std::vector<std::string> images;
  for (const std::string& image : form->Run.ImageList)
    images.push_back(fs::path(image).filename().string());
  EXPECT_EQ(images, (std::vector<std::string>{"a.tif", "b.tif"}));
  EXPECT_EQ(form->Run.IndexFileName, Path("b.tif-b.tif.txt"));
  // The format follows the size: the later value wins.
  EXPECT_EQ(Read("b.tif-b.tif.txt"), "b.tif\t\tA4\r\n");
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Indexing - 1 [1]"));
  // b.tif is the last image: the run ends.
  form->ShowIndexDialog = false;
  form->FinishImage();
  EXPECT_EQ(engine_.LastMessageText, "Indexing beendet");
  EXPECT_FALSE(form->Run.Running());
}

TEST_F(IndexingRunTest, MovingOnExtendsTheFileAndLearnsOnce) {
  Write("kunden.txt", "X\tY\r\n");
  Make("Datei\tNr\tKunde\r\nfilename\tref101\"kunden.txt\"\tref102\r\n");
  shown = Path("a.tif");
  form->show();
  EXPECT_EQ(Read("a.tif-a.tif.txt"), "a.tif\t\t\r\n");
  Check(2);
  Check(3);
  form->UpdateFieldStates();
  form->SetFieldText(2, "Nr 009");
  form->SetFieldText(3, "Meier");
  form->ShowIndexDialog = false;
  form->FinishImage();  // to b.tif: the checked fields go along
  EXPECT_EQ(opened.back(), "b.tif");
  EXPECT_EQ(form->Run.IndexFileName, Path("a.tif-b.tif.txt"));
  EXPECT_FALSE(fs::exists(Path("a.tif-a.tif.txt")));
  EXPECT_EQ(Read("a.tif-b.tif.txt"), "a.tif\tNr 009\tMeier\r\nb.tif\tNr 009\tMeier\r\n");
  EXPECT_EQ(Read("kunden.txt"), "X\tY\r\nNr 009\tMeier\r\n");
  // Other case, same values: not learned again.
  form->SetFieldText(2, "NR 009");
  form->SetFieldText(3, "MEIER");
  form->Navigate(0);  // saves b.tif, loads a.tif
  EXPECT_EQ(Read("a.tif-b.tif.txt"), "a.tif\tNr 009\tMeier\r\nb.tif\tNR 009\tMEIER\r\n");
  EXPECT_EQ(Read("kunden.txt"), "X\tY\r\nNr 009\tMeier\r\n");
  EXPECT_EQ(Text(2), "Nr 009");
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Indexing - 1 [2]"));
  // Previous at the first image does nothing.
  const size_t before = opened.size();
  form->Navigate(1);
  EXPECT_EQ(opened.size(), before);
  // Next at the last image asks at the end of the image.
  form->Navigate(3);
  QTimer::singleShot(0, [this] { form->IndexDialog()->SendCommand(ui::IDCANCEL); });
  form->Navigate(2);
  EXPECT_TRUE(form->ShowIndexDialog);
  EXPECT_TRUE(form->Run.Running());
}

TEST_F(IndexingRunTest, ATableOutsideTheDefinitionsFolderIsWrittenOnlyWhenAllowed) {
  fs::create_directories(Path("def"));
  Write("kunden.txt", "X\tY\r\n");
  // The definition lies in its own folder and names the table beside it.
  engine_.RasterSettings.IndexTemplateFile = Write(
      "def/zevind_d.txt", "Datei\tNr\tKunde\r\nfilename\tref101\"..\\kunden.txt\"\tref102\r\n");
  TIndexingHooks hooks;
  hooks.EditorImage = [this](TIndexingImage& image) {
    image.FileName = shown;
    return !shown.empty();
  };
  hooks.OpenImage = [this](const std::string& file) {
    shown = file;
    return 1;
  };
  form = std::make_unique<TDlg_ComboEdit>(engine_, hooks);
  ASSERT_EQ(form->Ref(1).FileName, Path("kunden.txt"));
  shown = Path("a.tif");
  form->show();
  Check(2);
  Check(3);
  form->UpdateFieldStates();
  form->SetFieldText(2, "1");
  form->SetFieldText(3, "Meier");
  prompt.AnswerMessage(ui::IDNO);
  form->SaveRecord();
  form->SetFieldText(3, "Huber");
  form->SaveRecord();  // asked once
  EXPECT_EQ(Read("kunden.txt"), "X\tY\r\n");
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_TRUE(prompt.Questions()[0].text.contains(QString::fromStdString(Path("kunden.txt"))));
  // A definition read anew asks anew.
  form->LoadDefinition();
  form->SetFieldText(2, "1");
  form->SetFieldText(3, "Meier");
  prompt.AnswerMessage(ui::IDYES);
  form->SaveRecord();
  EXPECT_EQ(Read("kunden.txt"), "X\tY\r\n1\tMeier\r\n");
}

// Learning when the run moves on to a new image goes the same way: the
// table outside the definition's folder, named by ".." or reached through
// a link beside the definition, is not written without the user's leave.
TEST_F(IndexingRunTest, MovingOnLearnsIntoATableOutsideOnlyWhenAllowed) {
  fs::create_directories(Path("def"));
  fs::create_directories(Path("outside"));
  Write("outside/fremd.txt", "X\tY\r\n");
  Write("outside/verweis.txt", "X\tY\r\n");
  fs::create_symlink(Path("outside/verweis.txt"), Path("def/kunden.txt"));
  engine_.RasterSettings.IndexTemplateFile =
      Write("def/zevind_d.txt",
            "Datei\tNr\tKunde\tOrt\r\nfilename\tref101\"../outside/fremd.txt\"\tref102\t"
            "ref201\"kunden.txt\"\r\n");
  TIndexingHooks hooks;
  hooks.EditorImage = [this](TIndexingImage& image) {
    image.FileName = shown;
    return !shown.empty();
  };
  hooks.OpenImage = [this](const std::string& file) {
    shown = file;
    return 1;
  };
  form = std::make_unique<TDlg_ComboEdit>(engine_, hooks);
  shown = Path("a.tif");
  form->show();
  for (int n = 2; n <= 4; ++n) Check(n);
  form->UpdateFieldStates();
  form->SetFieldText(2, "1");
  form->SetFieldText(3, "Meier");
  form->SetFieldText(4, "Bonn");
  prompt.AnswerMessage(ui::IDNO);
  prompt.AnswerMessage(ui::IDNO);
  form->ShowIndexDialog = false;
  form->FinishImage();  // to b.tif: the index file grows and both tables learn
  EXPECT_EQ(form->Run.IndexFileName, Path("a.tif-b.tif.txt"));
  EXPECT_EQ(Read("outside/fremd.txt"), "X\tY\r\n");
  EXPECT_EQ(Read("outside/verweis.txt"), "X\tY\r\n");
  ASSERT_EQ(prompt.Questions().size(), 2u);
  EXPECT_TRUE(prompt.Questions()[0].text.contains(QStringLiteral("fremd.txt")));
  // The question names the file the link leads to.
  EXPECT_TRUE(
      prompt.Questions()[1].text.contains(QString::fromStdString(Path("outside/verweis.txt"))));
}

// A definition that another user put into a shared folder names the
// victim's table by its full path and by a link of its own: the question
// names the victim's file and the definition; the table is read, and
// learned into only after a yes, and never through the other user's link.
TEST_F(IndexingRunTest, ADefinitionInASharedFolderLearnsOnlyWithLeave) {
  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as a second user";
  const std::string shared = test_support::MakeSharedFolder(dir, "geteilt", 01777);
  ASSERT_FALSE(shared.empty());
  const std::string victim = Write("privat.txt", "4711\tMeier\r\n");
  const std::string definition = shared + "/zevind_d.txt";
  ASSERT_TRUE(test_support::RunAsOtherUser([&] {
    std::ofstream(definition) << "Datei\tNr\tKunde\tOrt\r\nfilename\tref101\"" << victim
                              << "\"\tref102\tref201\"tab.txt\"\r\n";
    return symlink(victim.c_str(), (shared + "/tab.txt").c_str()) == 0;
  }));
  engine_.RasterSettings.IndexTemplateFile = definition;
  TIndexingHooks hooks;
  hooks.EditorImage = [this](TIndexingImage& image) {
    image.FileName = shown;
    return !shown.empty();
  };
  form = std::make_unique<TDlg_ComboEdit>(engine_, hooks);
  shown = Path("a.tif");
  form->show();
  for (int n = 2; n <= 4; ++n) Check(n);
  form->UpdateFieldStates();
  // Read: the lookup finds the victim's row.
  form->SetFieldText(2, "4711");
  Focus(2);
  form->RefLookup(1, false);
  EXPECT_EQ(Text(3), "Meier");
  form->SetFieldText(3, "Huber");
  form->SetFieldText(4, "Bonn");
  prompt.AnswerMessage(ui::IDNO);
  prompt.AnswerMessage(ui::IDNO);
  form->SaveRecord();
  EXPECT_EQ(Read("privat.txt"), "4711\tMeier\r\n");
  ASSERT_EQ(prompt.Questions().size(), 2u);
  for (const auto& question : prompt.Questions()) {
    EXPECT_TRUE(question.text.contains(QString::fromStdString(victim)))
        << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(QString::fromStdString(definition)));
  }
  // Allowed, the row goes into the table named by its path, and still not
  // through the other user's link.
  form->LoadDefinition();
  form->SetFieldText(2, "1");
  form->SetFieldText(3, "Huber");
  form->SetFieldText(4, "Bonn");
  prompt.AnswerMessage(ui::IDYES);
  prompt.AnswerMessage(ui::IDYES);
  form->SaveRecord();
  EXPECT_EQ(Read("privat.txt"), "4711\tMeier\r\n1\tHuber\r\n");
}

// Shells and interpreters named as the selection program, by their name
// or through a link, are never started, nor asked about.
TEST_F(IndexingFormTest, AShellOrInterpreterIsNeverTheSelectionProgram) {
  fs::create_symlink("/bin/bash", Path("auswahl"));
  for (const std::string& program : {std::string("/bin/sh"), std::string("/usr/bin/python3"),
                                     std::string("auswahl"), std::string("/usr/bin/env")}) {
    Make("Nr\tName\tWahl\r\nprivPLV1\tprivPLV2\"antwort.txt\"\tprivPLV3\"" + program + "\"\r\n");
    for (int n = 1; n <= 3; ++n) Check(n);
    form->UpdateFieldStates();
    form->SetFieldText(1, "-c");
    form->SetFieldText(2, "touch " + Path("gelaufen"));
    Focus(3);
    engine_.LastMessageText.clear();
    form->StartSelection();
    EXPECT_FALSE(form->SelectPending) << program;
    EXPECT_TRUE(prompt.Questions().empty()) << program;
    EXPECT_NE(engine_.LastMessageText.find("eine Shell oder einen Interpreter"), std::string::npos)
        << program << ": " << engine_.LastMessageText;
    EXPECT_FALSE(fs::exists(Path("gelaufen")));
  }
  EXPECT_TRUE(IsShellOrInterpreter("/bin/dash"));
  EXPECT_FALSE(IsShellOrInterpreter("/usr/bin/auswahl"));
}

TEST_F(IndexingRunTest, EditModeCountsUpTheCarriedNumber) {
  Make("Datei\tNr\r\nfilename\tincr\r\n");
  shown = Path("a.tif");
  form->show();
  Check(2);
  form->UpdateFieldStates();
  form->SetFieldText(2, "Nr 009");
  form->ShowIndexDialog = false;
  form->FinishImage();
  form->SetFieldText(2, "");
  form->Navigate(0);  // b.tif keeps no number
  EXPECT_EQ(Read("a.tif-b.tif.txt"), "a.tif\tNr 009\r\nb.tif\t\r\n");
  EXPECT_EQ(Text(2), "Nr 009");
  form->SetEditMode(true);
  form->Navigate(2);
  EXPECT_EQ(Text(1), "b.tif");
  EXPECT_EQ(Text(2), "Nr 010");
  // A stored value is shown as it is.
  form->SetEditMode(false);
  form->Navigate(0);
  form->SetEditMode(true);
  form->SetFieldText(2, "Nr 020");
  form->Navigate(2);
  EXPECT_EQ(Text(2), "Nr 010");
}

TEST_F(IndexingRunTest, EndingTheRunMovesItsFiles) {
  const std::string target = Path("fertig");
  fs::create_directories(target);
  engine_.RasterSettings.IndexMoveFiles = true;
  engine_.RasterSettings.IndexMoveFolder = target;
  Make("Datei\tStatus\r\nfilename\tstate\r\n");
  shown = Path("a.tif");
  form->show();
  // "Indexing beenden" in the end-of-image dialog.
  QTimer::singleShot(0, [this] { form->IndexDialog()->SendCommand(TDlg_Index::IDC_END); });
  form->FinishImage();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Run.Running());
  EXPECT_EQ(engine_.LastMessageText, "Move Files: OK");
  EXPECT_TRUE(fs::exists(target + "/a.tif"));
  EXPECT_EQ(test_support::ReadText(target + "/a.tif-a.tif.txt"), "a.tif\t2\r\n");
  EXPECT_TRUE(fs::exists(Path("b.tif")));
}

TEST_F(IndexingRunTest, TheFormAsItLooks) {
  Write("werte.txt", "");
  Make(
      "Zeichnungsnr\tTitel\tDatei\tFormat\tBemerkung\r\nmust "
      "L12\tcombo1\tfilename\tformat\tmemo\r\n"
      "A-100\tErdgeschoss [EG]\r\n");
  shown = Path("a.tif");
  form->show();
  form->MasterCheck()->click();
  form->FieldCheck(4)->setChecked(false);
  form->SetFieldText(1, "A-100");
  form->SetFieldText(2, "Erdgeschoss");
  const QImage shot = ui::test::GrabToPng(form.get(), QStringLiteral("indexing_form"));
  EXPECT_EQ(shot.width(), 256);
  EXPECT_TRUE(form->FieldCaption(5)->isVisible());
  EXPECT_FALSE(form->FieldCaption(6)->isVisible());
}

}  // namespace indexing_form_test
