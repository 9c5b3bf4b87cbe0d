// Mero's own caller of the conversion library's PDF calls as a program: a
// bundle's mail turns a TIFF document into the PDF of all its pages
// (WriteMailPdfOfAllPages: the pages after the first copied into page
// files, then ZEV_PDF_Init / ZEV_PDF_Add / ZEV_PDF_Done), with the library
// of this program's folder loaded as the main frame loads it. The PDF
// benchmark times it as a whole process beside tiff2pdf.
//
//   zevv_mail_pdf document.tif folder   (writes folder/<document>.pdf)
#include <QString>

#include <cstdio>

#include "mero/indexing/bundle_mail_pdf.h"
#include "mero/services/image_library_loader.h"
#include "platform/win/module.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zevv_mail_pdf document.tif folder\n");
    return 2;
  }
  const ImageLibraryLoader library(QString::fromStdString(GetProgramFolder()));
  QString error;
  const QString pdf = WriteMailPdfOfAllPages(library, QString::fromLocal8Bit(argv[1]),
                                             QString::fromLocal8Bit(argv[2]), &error);
  if (pdf.isEmpty()) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
