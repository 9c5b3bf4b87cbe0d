#include "mero/shell/tree_image_list.h"

#include "mero/documents/document_icon.h"
#include "mero/export/export_column.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/project_tree.h"
#include "mero/import/import_field.h"
#include "mero/indexing/follow_up.h"
#include "mero/projects/ordner.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/dib.h"
#include "platform/ui/resource_script.h"

#include <algorithm>

#include <QPixmap>

namespace {

constexpr int kSize = 16;

struct ClassPicture {
  const char* typeWord;
  int position;
  bool states;  // the class chooses among several positions itself
};

// Which classes show which position. A class with states gets the position
// of its first state as its class-level default; its own GetImageIndex
// picks the state from the TreeImage constants.
const ClassPicture kClassPictures[] = {
    {"Projekt", kTreeImageDefault, false},
    {"Formularlayout", kTreeImageDefault, false},
    {"Formular_Text", kTreeImageDefault, false},
    {"Formular_Linie", kTreeImageDefault, false},
    {"Formular_Bitmap", kTreeImageDefault, false},
    {"Formular_Zeichenelementgruppe", kTreeImageDefault, false},
    {"Formularbedingung", kTreeImageDefault, false},
    {"Layouteinstellungen", kTreeImageDefault, false},
    {"Importfelderganzung", kTreeImageDefault, false},
    {"Zusatzspalte", kTreeImageDefault, false},
    {"Bedingung", kTreeImageDefault, false},
    {"Automatische_Indizierung", kTreeImageDefault, false},
    {"Indizierung___Begriff", kTreeImageDefault, false},
    {"Bericht_Vorschau", kTreeImageBerichtVorschau, false},
    {"Import_Feld", kTreeImageImportFeld, true},
    {"Export_Feld", kTreeImageExportFeldAus, true},
    {"Export", kTreeImageExport, false},
    {"Import_aus_Textdatei", kTreeImageImportAusTextdatei, false},
    {"Dokumentendatei", kTreeImageDokumentStandard, true},
    {"Verzeichnis", kTreeImageVerzeichnis, true},
    {"Ordner", kTreeImageOrdner, true},
    {"Mappe", kTreeImageMappe, false},
    {"Mappeneintrag", kTreeImageMappeneintrag, false},
    {"Wiedervorlage", kTreeImageWiedervorlage, true},
    {"Vorzeichen", kTreeImageVorzeichen, false},
    {"Suchtext", kTreeImageSuchtext, false},
    {"Nummernkreis", kTreeImageNummernkreis, false},
};

// Sets the image indexes of everything that shows the picture at position.
void SetIndexesOf(int position) {
  for (const ClassPicture& row : kClassPictures) {
    if (row.position != position) continue;
    if (const CEntryClassInfo* info = FindEntryClass(QString::fromLatin1(row.typeWord)))
      info->SetImageIndex(position);
  }
  // The directory's two states; the scanned picture follows right after.
  if (position == kTreeImageVerzeichnis)
    CVerzeichnis::SetImageIndexes(kTreeImageVerzeichnis, kTreeImageVerzeichnisUntersucht);
  // The follow-up's two states: open and done.
  if (position == kTreeImageWiedervorlage)
    CWiedervorlage::SetImageIndexes(kTreeImageWiedervorlage, kTreeImageWiedervorlageErledigt);
  // The import field's two states: with a column or rule, and without.
  if (position == kTreeImageImportFeld)
    CImport_Feld::SetImageIndexes(kTreeImageImportFeld, kTreeImageBerichtVorschau);
  // The export column's two states.
  if (position == kTreeImageExportFeldAus)
    CExport_Feld::SetImageIndexes(kTreeImageExportFeldAn, kTreeImageExportFeldAus);
  // The folder's states: "aktuell", any other, and not loaded (grey).
  if (position == kTreeImageOrdner)
    COrdner::SetImageIndexes(kTreeImageOrdnerAktuell, kTreeImageOrdner, kTreeImageOrdnerGrau);
  // The document file's thirteen pictures, in the order of its icon rules.
  if (position == kTreeImageDokumentStandard)
    SetDocumentIconImages({kTreeImageDokumentLoeschen, kTreeImageDokumentPruefen,
                           kTreeImageDokumentMarkiert, kTreeImageDokumentFehlt,
                           kTreeImageDokumentFolgeseiten, kTreeImageDokumentDoc,
                           kTreeImageDokumentPdf, kTreeImageDokumentXls, kTreeImageDokumentHtml,
                           kTreeImageDokumentMehrereBilder, kTreeImageDokumentKlein,
                           kTreeImageDokumentStandard, kTreeImageDokumentGross});
}

}  // namespace

const std::vector<int>& TreeImageBitmaps() {
  static const std::vector<int> bitmaps = {
      235,  1094, 1095, 1101, 1102, 1103, 1104, 1107, 1358,  1108,  1324,  1255,
      1325, 1326, 1164, 1167, 1249, 1400, 1395, 1366, 1165,  1273,  1166,  1274,
      1310, 1357, 1311, 1189, 1190, 1275, 1242, 1243, 10426, 10429, 10428,
  };
  return bitmaps;
}

int TreeImagePosition(int bitmapId) {
  const std::vector<int>& bitmaps = TreeImageBitmaps();
  for (size_t i = 0; i < bitmaps.size(); ++i)
    if (bitmaps[i] == bitmapId) return static_cast<int>(i);
  return -1;
}

int TreeImageOfClass(const QString& typeWord) {
  for (const ClassPicture& row : kClassPictures)
    if (!row.states && typeWord == QLatin1String(row.typeWord)) return row.position;
  return -1;
}

QImage TreeImageFromBitmap(const QImage& bitmap) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  if (bitmap.isNull()) return image;
  QImage source = bitmap.convertToFormat(QImage::Format_ARGB32);
  if (source.size() != image.size()) {
    // Scaled whole into the square (top left), never split over positions.
    source = source.scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::FastTransformation)
                 .convertToFormat(QImage::Format_ARGB32);
  }
  source = WithTransparentColour(source, qRgb(255, 255, 255));
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    std::copy(in, in + source.width(), reinterpret_cast<QRgb*>(image.scanLine(y)));
  }
  return image;
}

QList<QIcon> MakeTreeImages(const std::function<QImage(int bitmapId)>& loadBitmap) {
  QList<QIcon> images;
  images.reserve(static_cast<qsizetype>(TreeImageBitmaps().size()));
  for (int bitmapId : TreeImageBitmaps()) {
    QImage bitmap;
    if (loadBitmap) bitmap = loadBitmap(bitmapId);
    images.append(QIcon(QPixmap::fromImage(TreeImageFromBitmap(bitmap))));
  }
  return images;
}

void BuildTreeImageList() {
  // The loader runs for each position in turn, just before its picture is
  // added: the indexes of the classes that show it are set first.
  SetEntryImageList(MakeTreeImages([](int bitmapId) {
    SetIndexesOf(TreeImagePosition(bitmapId));
    return ui::LoadBitmapResource(bitmapId);
  }));
}
