// The pictures of the project tree: one list of 16 x 16 images, built once
// at start-up from bitmap resources, that every entry class indexes with
// its GetImageIndex. White (255, 255, 255) is the bitmaps' transparent
// colour, so no picture uses pure white inside (pages are off-white).
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The positions in the list and what each shows. An entry class answers
// the position of its state from these constants. Where a class has
// several states, the constants name them; classes with one picture get
// their position through their class info when the list is built.
enum TreeImage : int {
  kTreeImageUnused = 0,                  // 235: shown by no entry class
  kTreeImageDefault = 1,                 // 1094: project, form layouts, rules and the
                                         //   other classes without a picture of their own
  kTreeImageBerichtVorschau = 2,         // 1095: report preview; import field without a source
  kTreeImageImportFeld = 3,              // 1101: import field with a source
  kTreeImageImportFeldUnbenutzt = 4,     // 1102: shown by no entry class
  kTreeImageExportFeldAus = 5,           // 1103: export column, "exportieren" off
  kTreeImageExportFeldAn = 6,            // 1104: export column, "exportieren" on
  kTreeImageExport = 7,                  // 1107: export
  kTreeImageDokumentHtml = 8,            // 1358: document file, web page
  kTreeImageImportAusTextdatei = 9,      // 1108: import from a text file
  kTreeImageDokumentDoc = 10,            // 1324: document file, word-processor document
  kTreeImageDokumentFehlt = 11,          // 1255: document file whose file is missing
  kTreeImageDokumentPdf = 12,            // 1325: document file, PDF
  kTreeImageDokumentXls = 13,            // 1326: document file, spreadsheet
  kTreeImageDokumentStandard = 14,       // 1164: document file, page of about A4
  kTreeImageDokumentMarkiert = 15,       // 1167: document file, marked
  kTreeImageDokumentFolgeseiten = 16,    // 1249: document file with sequel pages
  kTreeImageDokumentMehrereBilder = 17,  // 1400: document file, several images in one TIFF
  kTreeImageVerzeichnisGrau = 18,        // 1395: shown by no entry class
  kTreeImageVerzeichnis = 19,            // 1366: directory not scanned yet
  kTreeImageVerzeichnisUntersucht = 20,  // 1165: directory scanned
  kTreeImageDokumentPruefen = 21,        // 1273: document file to be checked again
  kTreeImageOrdner = 22,                 // 1166: folder
  kTreeImageDokumentLoeschen = 23,       // 1274: document file to be deleted
  kTreeImageDokumentKlein = 24,          // 1310: document file, page smaller than A4
  kTreeImageOrdnerAktuell = 25,          // 1357: folder marked "aktuell"
  kTreeImageDokumentGross = 26,          // 1311: document file, sheet larger than A4
  kTreeImageMappe = 27,                  // 1189: bundle
  kTreeImageMappeneintrag = 28,          // 1190: bundle entry
  kTreeImageOrdnerGrau = 29,             // 1275: folder, a further state
  kTreeImageWiedervorlage = 30,          // 1242: follow-up, open
  kTreeImageWiedervorlageErledigt = 31,  // 1243: follow-up, done
  kTreeImageVorzeichen = 32,             // 10426: sign rule
  kTreeImageSuchtext = 33,               // 10429: search text rule
  kTreeImageNummernkreis = 34,           // 10428: number range rule
  kTreeImageCount = 35,
};

// The position a single-picture entry class shows, by its type word
// ("Projekt", "Mappe", ...); -1 for a class with states of its own or
// without a picture in the list.
int TreeImageOfClass(const QString& typeWord);

// The bitmap resources of the list in list order: a picture's position is
// its index here.
const std::vector<int>& TreeImageBitmaps();
// The position of a bitmap resource in the list; -1 for one not in it.
int TreeImagePosition(int bitmapId);

// One bitmap as the list holds it: 16 x 16, every white pixel transparent
// (pixels the bitmap already has transparent stay so). A bitmap of another
// size is scaled into the square, so that it still takes one position; a
// null bitmap gives a fully transparent image.
QImage TreeImageFromBitmap(const QImage& bitmap);

// The list's images from the given bitmap loader, one per position even
// when a bitmap cannot be loaded (that position stays empty, the others
// keep their places).
QList<QIcon> MakeTreeImages(const std::function<QImage(int bitmapId)>& loadBitmap);

// Builds the list from the program's bitmap resources and hands it to the
// project trees (SetEntryImageList). Before each picture is added, the
// image index of the classes that show it is set to its position: the
// class info of every single-picture class that is registered by then and
// the two positions of the document directory. Run once at start-up, after
// the entry classes are registered and while the GUI application exists.
void BuildTreeImageList();
