/*
 * Checks the shared application object and Qt's German texts on real widgets. Both tests use the
 * same process-wide application, and the translation that the second one loads stays installed for
 * whatever runs after it.
 */
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

// One application for the whole process, named after the program, on which
// a widget can be shown and painted.
TEST(EnsureGuiApplication, CreatesOneApplicationThatShowsWidgets) {
  QApplication* first = ui::EnsureGuiApplication();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ui::EnsureGuiApplication(), first);
  EXPECT_EQ(QCoreApplication::instance(), first);
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("mero"));
  QLabel label(QStringLiteral("sichtbar"));
  label.show();
  // show() only asks for the window; the wait runs the event loop until it is on the screen.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&label));
  EXPECT_FALSE(label.grab().toImage().isNull());
}

// Qt's own dialogs speak German once its translation is loaded: the file
// picker's labels and buttons, and its message for a missing file.
TEST(InstallQtTranslation, QtsOwnDialogsComeInGerman) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  if (!QFileInfo::exists(ui::QtTranslationFile(QStringLiteral("de"))))
    GTEST_SKIP() << "Qt's translations (package qt6-translations-l10n) are not installed: "
                 << ui::QtTranslationFile(QStringLiteral("de")).toStdString();
  ASSERT_TRUE(ui::InstallQtTranslation(QStringLiteral("de")));
  EXPECT_TRUE(ui::InstallQtTranslation(QStringLiteral("de"))) << "a second call answers alike";
  // The failed load deletes its own translator, so German stays in force for the checks below.
  EXPECT_FALSE(ui::InstallQtTranslation(QStringLiteral("xx"))) << "no such translation";

  QFileDialog dialog(nullptr, QStringLiteral("Öffnen"));
  // A native picker has no Qt buttons or labels to search, so Qt's own widget version is needed
  // here.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList texts;
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
  for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Abbrechen"))) << texts.join(u'|').toStdString();
  // The ampersand that marks the shortcut letter is part of the text and has to be compared with
  // it.
  EXPECT_TRUE(texts.contains(QStringLiteral("&Öffnen"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Datei&name:"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Suchen in:"))) << texts.join(u'|').toStdString();
  EXPECT_FALSE(texts.contains(QStringLiteral("Cancel"))) << texts.join(u'|').toStdString();
  // The lookup goes by context and source text, so the English string must match Qt's own exactly,
  // or it comes back untranslated.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog",
                                        "%1\nFile not found.\nPlease verify the "
                                        "correct file name was given."),
            QStringLiteral("%1\nDie Datei konnte nicht gefunden werden.\nStellen Sie sicher, "
                           "dass der Dateiname richtig ist."));
}
