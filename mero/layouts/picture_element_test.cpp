/*
 * Checks CFormular_Bitmap through what a recording canvas is asked to draw. PictureLayout attaches
 * a layout to a document whose path lies in a temporary folder and gives it a picture followed by
 * a text; a test puts files there, sets fields, calls Draw and compares the recorded lines, where
 * the trailing "danach" proves that the pass went on. Problems with a named file show up in the
 * canvas's fault list, not in the lines. The last test draws nothing and compares the XML, stored
 * record and plain text of a lone element.
 */
#include "mero/layouts/picture_element.h"

#include "mero/framework/tree_document.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_classes.h"
#include "mero/layouts/layout_test_support.h"
#include "mero/layouts/text_element.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace picture_element_test {

// A layout of a project file in a temporary folder: a picture, then a text
// that shows whether the pass went on.
struct PictureLayout {
  // The path and the attachment give relative picture names a folder to start from; the project
  // itself is not saved, the path is enough.
  PictureLayout() {
    RegisterLayoutClasses();
    document.SetPathName(dir.filePath(QStringLiteral("projekt.qrf")));
    layout.AttachToDocument(&document);
    picture = AppendLayoutChild<CFormular_Bitmap>(layout, CFormularlayout::kBerichtelement);
    after = AppendLayoutChild<CFormular_Text>(layout, CFormularlayout::kBerichtelement);
    after->SetText(QStringLiteral("danach"));
    // 600 dots per inch on both axes make a centimetre 600 / 2.54 = 236.2 device units, the scale
    // behind the expected rectangles.
    canvas.resolutionX = canvas.resolutionY = 600;
    canvas.fromFiles = true;
  }
  QStringList Draw() {
    // Calls and faults are dropped before the pass, so the results belong to this Draw alone;
    // canvas.loads is not reset here.
    canvas.calls.clear();
    canvas.faults.clear();
    layout.DrawPage(&canvas, nullptr);
    return canvas.Lines();
  }
  QTemporaryDir dir;
  CTreeDocument document;
  CFormularlayout layout;
  CFormular_Bitmap* picture = nullptr;
  CFormular_Text* after = nullptr;
  CRecordingCanvas canvas;
};

}  // namespace picture_element_test

TEST(PictureElement, KeepsItsProportionsOrIsStretched) {
  picture_element_test::PictureLayout t;
  ASSERT_TRUE(WriteTestBitmap(t.dir.filePath(QStringLiteral("logo.bmp")), 100, 50));
  t.picture->SetDateiname(QStringLiteral("logo.bmp"));
  t.picture->SetX(1.0);
  t.picture->SetY(2.0);
  t.picture->SetHoehe(3.0);
  t.picture->SetBreite(4.0);
  // 3 cm high and twice as wide as high (6 cm), whatever Breite says.
  QStringList lines = t.Draw();
  ASSERT_EQ(lines.size(), 2);
  // 1 cm and 2 cm give 236 and 472. The height of 3 cm is 708.7, rounded to 709, and the width is
  // 709 * 100 / 50 = 1418; 6 cm converted by itself would have rounded to 1417.
  EXPECT_EQ(lines[0], QStringLiteral("Picture 100x50 (236,472) 1418x709"));
  EXPECT_NEAR(1418 / 600.0 * 2.54, 6.0, 0.01);
  // Stretched to 4 by 3 cm.
  t.picture->SetNichtIsometrisch(TRUE);
  lines = t.Draw();
  EXPECT_EQ(lines[0], QStringLiteral("Picture 100x50 (236,472) 945x709"));
  // Höhe 0: nothing visible, and nothing breaks.
  t.picture->SetNichtIsometrisch(FALSE);
  t.picture->SetHoehe(0.0);
  lines = t.Draw();
  // The width follows from the height, so both become 0 although Breite is still 4; the call
  // reaches the canvas all the same.
  EXPECT_EQ(lines[0], QStringLiteral("Picture 100x50 (236,472) 0x0"));
  EXPECT_TRUE(t.canvas.faults.isEmpty());
}

TEST(PictureElement, AMissingOrUnusablePictureDrawsNothingAndThePassGoesOn) {
  picture_element_test::PictureLayout t;
  t.picture->SetHoehe(3.0);
  // The untouched defaults of the text element: place 0,0, size 0, neither bold nor italic. Its
  // empty face name leaves two blanks before h0.
  const QString danach = QStringLiteral("Text (0,0) \"danach\"  h0 w400 i0 left");
  // No name: nothing is loaded or reported.
  EXPECT_EQ(t.Draw(), QStringList{danach});
  EXPECT_TRUE(t.canvas.loads.isEmpty());
  EXPECT_TRUE(t.canvas.faults.isEmpty());
  // A missing file, a file that is no bitmap, an empty file: the page
  // goes on without the picture and the fault is noted for the job.
  QFile(t.dir.filePath(QStringLiteral("leer.bmp"))).open(QIODevice::WriteOnly);
  QFile text(t.dir.filePath(QStringLiteral("text.bmp")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("kein Bild");
  // Closing writes the buffered text to disk before the picture is drawn from it.
  text.close();
  for (const char* name : {"fehlt.bmp", "leer.bmp", "text.bmp"}) {
    t.picture->SetDateiname(QString::fromLatin1(name));
    EXPECT_EQ(t.Draw(), QStringList{danach}) << name;
    ASSERT_EQ(t.canvas.faults.size(), 1) << name;
    EXPECT_TRUE(t.canvas.faults[0].contains(QString::fromLatin1(name))) << name;
  }
}

TEST(PictureElement, ARelativeNameIsFoundBesideTheProjectFileNotInTheCurrentFolder) {
  picture_element_test::PictureLayout t;
  QTemporaryDir elsewhere;
  ASSERT_TRUE(WriteTestBitmap(elsewhere.filePath(QStringLiteral("logo.bmp")), 10, 10));
  ASSERT_TRUE(QDir(t.dir.path()).mkdir(QStringLiteral("Bilder")));
  ASSERT_TRUE(WriteTestBitmap(t.dir.filePath(QStringLiteral("Bilder/logo.bmp")), 100, 50));
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  t.picture->SetHoehe(1.0);
  // A name stored on Windows, with its backslash.
  t.picture->SetDateiname(QStringLiteral("Bilder\\logo.bmp"));
  EXPECT_EQ(t.picture->GetPicturePath(), t.dir.filePath(QStringLiteral("Bilder/logo.bmp")));
  const QStringList lines = t.Draw();
  // Restored before the next ASSERT, which would leave the test on failure and keep the whole
  // process in a folder about to be deleted.
  QDir::setCurrent(previous);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Picture 100x50"))) << lines[0].toStdString();
  // A project without a file has no folder for relative names.
  t.document.SetPathName(QString());
  EXPECT_EQ(t.picture->GetPicturePath(), QString());
  // The document's path is still empty here, so the absolute name has to work without a project
  // folder.
  t.picture->SetDateiname(t.dir.filePath(QStringLiteral("Bilder/logo.bmp")));
  EXPECT_EQ(t.picture->GetPicturePath(), t.dir.filePath(QStringLiteral("Bilder/logo.bmp")))
      << "an absolute name is used as it stands";
}

TEST(PictureElement, RecordsXmlAndRenderings) {
  RegisterLayoutClasses();
  CFormular_Bitmap picture;
  EXPECT_EQ(XmlOf(picture), QStringLiteral("<Berichtelement TypeOf=\"Formular_Bitmap\" />"));
  picture.SetDateiname(QStringLiteral("logo.bmp"));
  picture.SetHoehe(3.0);
  picture.SetBreite(4.5);
  picture.SetNichtIsometrisch(TRUE);
  // The flag becomes an attribute and the other fields child elements; "Höhe" loses its umlaut and
  // the blank in "nicht isometrisch" becomes an underscore.
  EXPECT_EQ(XmlOf(picture), QStringLiteral("<Berichtelement TypeOf=\"Formular_Bitmap\" "
                                           "nicht_isometrisch=\"Y\"><Dateiname>logo.bmp"
                                           "</Dateiname><Hohe>3.00</Hohe><Breite>4.50</Breite>"
                                           "</Berichtelement>"));
  for (int version = 1; version <= 2; ++version) {
    SCOPED_TRACE(version);
    picture.SetWriteVersion(version);
    const std::unique_ptr<CFormular_Bitmap> read =
        LoadLayoutEntry<CFormular_Bitmap>(StoreLayoutEntry(picture));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetDateiname(), QStringLiteral("logo.bmp"));
    EXPECT_EQ(read->GetHoehe(), 3.0);
    EXPECT_EQ(read->GetBreite(), 4.5) << "version 1 keeps its width too";
    // A version 1 record does not carry the flag, so it reads back as FALSE; the comparison with
    // FALSE turns the BOOL into a bool to match the right side.
    EXPECT_EQ(read->GetNichtIsometrisch() != FALSE, version == 2);
  }
  // Seven lines with "nicht isometrisch", six without.
  picture.SetWriteVersion(2);
  EXPECT_EQ(picture.GetPlainText().count(QStringLiteral("\r\n")), 7);
  EXPECT_TRUE(
      picture.GetPlainText().endsWith(QStringLiteral("nicht isometrisch: ja\r\n"
                                                     "Breite: 4,50\r\n")));
  picture.SetNichtIsometrisch(FALSE);
  EXPECT_EQ(picture.GetPlainText().count(QStringLiteral("\r\n")), 6);
}
