/*
 * Checks the name conversion by itself and then a whole written file, read back as raw bytes so
 * that line ends and indentation count.
 */
#include "mero/framework/xml_element_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(XmlElementWriter, SafeNames) {
  // The blank and the opening bracket each give an underscore, hence two in a row after "Groesse".
  EXPECT_EQ(CXmlElementWriter::MakeSafeName(QStringLiteral("Größe (mm)")),
            QStringLiteral("Groesse__mm_"));
  EXPECT_EQ(CXmlElementWriter::MakeSafeName(QStringLiteral("a.b,c;d:e'f\\g/h%i?j[k]")),
            QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_"));
  EXPECT_EQ(CXmlElementWriter::MakeSafeName(QStringLiteral("ÄÖÜäöüß")),
            QStringLiteral("AeOeUeaeoeuess"));
}

TEST(XmlElementWriter, WritesIndentedElementsWithCrLf) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("out.xml"));
  {
    // The inner block ends the writer's life, and its destructor writes the file before it is
    // opened for reading.
    CXmlElementWriter writer(path);
    writer.OpenElement(QStringLiteral("Formular Text"));
    EXPECT_EQ(writer.GetDepth(), 1);
    writer.WriteElement(QStringLiteral("Bezeichnung"), QStringLiteral("a<b"));
    writer.CloseElement(QStringLiteral("Formular Text"));
    EXPECT_EQ(writer.GetDepth(), 0);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The expected start stops after the "a", so the test does not depend on how the "<" is escaped.
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\"?>\r\n<Formular_Text>\r\n <Bezeichnung>a"));
  EXPECT_TRUE(text.endsWith("</Bezeichnung>\r\n</Formular_Text>\r\n"));
  EXPECT_FALSE(text.contains("a<b"));  // the value is escaped
}

}  // namespace
