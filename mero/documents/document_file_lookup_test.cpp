/*
 * Checks the file search on real temporary folders: names that differ in case, names and folders
 * that do not exist, and a folder whose content changes between two searches. The listings kept by
 * the search outlive a single test, but each test has its own temporary folder and so its own
 * listing.
 */
#include "mero/documents/document_file_lookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool Touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

TEST(DocumentFileLookup, ANameWrittenOnWindowsFindsItsFileWhateverTheCase) {
  QTemporaryDir dir;
  const QString root = dir.path() + QLatin1Char('/');
  ASSERT_TRUE(Touch(root + "Bild0001.tif"));
  ASSERT_TRUE(Touch(root + "Plan.TIF"));
  EXPECT_EQ(FindDocumentFile(root + "Bild0001.TIF"), root + "Bild0001.tif");
  EXPECT_EQ(FindDocumentFile(root + "BILD0001.tif"), root + "Bild0001.tif");
  EXPECT_EQ(FindDocumentFile(root + "Plan.TIF"), root + "Plan.TIF");
  EXPECT_EQ(FindDocumentFile(root + "Fehlt.TIF"), root + "Fehlt.TIF");
  EXPECT_EQ(FindDocumentFile(root + "nirgends/a.TIF"), root + "nirgends/a.TIF");
  EXPECT_EQ(FindDocumentFile(QString()), QString());
  // Of two that differ only in case the first in byte order.
  ASSERT_TRUE(Touch(root + "zwei.tif"));
  ASSERT_TRUE(Touch(root + "Zwei.tif"));
  // "Z" (0x5A) comes before "z" (0x7A) in byte order.
  EXPECT_EQ(FindDocumentFile(root + "ZWEI.TIF"), root + "Zwei.tif");
}

TEST(DocumentFileLookup, AFolderThatChangedIsListedAgain) {
  QTemporaryDir dir;
  const QString root = dir.path() + QLatin1Char('/');
  ASSERT_TRUE(Touch(root + "a.tif"));
  EXPECT_EQ(FindDocumentFile(root + "A.TIF"), root + "a.tif");
  EXPECT_EQ(FindDocumentFile(root + "B.TIF"), root + "B.TIF");
  // Renamed: the folder changed, so its names are listed again.
  ASSERT_TRUE(QFile::rename(root + "a.tif", root + "b.tif"));
  // The rename may fall within the same tick as the first listing; a name missing from so fresh a
  // listing makes the search list the folder again.
  EXPECT_EQ(FindDocumentFile(root + "B.TIF"), root + "b.tif");
  EXPECT_EQ(FindDocumentFile(root + "A.TIF"), root + "A.TIF");
  ForgetDocumentFolderListings();
  EXPECT_EQ(FindDocumentFile(root + "B.TIF"), root + "b.tif");
}

}  // namespace
