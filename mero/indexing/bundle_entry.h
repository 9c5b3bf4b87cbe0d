// The bundle reference entry (CMappeneintrag): one document file of a
// bundle, named by its full path, with a designation and a memo. It adds
// a section with a picture of the document to its bundle's published page
// (CBundleHtmlRequest) and the document to its bundle's mail
// (CBundleMailRequest; a TIFF goes as a PDF of all its pages). Also the
// mail request itself and the seam through which the pictures are made.
#pragma once

#include "mero/framework/entry_class.h"
#include "mero/framework/request.h"
#include "mero/framework/requests.h"

#include <QString>

#include <functional>

struct CMailMessage;

// The request a bundle sends through its subtree while it assembles a
// mail: every bundle reference entry adds its document to the message.
// Converted files go into the work folder, a private temporary folder that
// the sender removes after sending; entries whose document could not be
// converted are counted in the failures (the original is attached then).
class CBundleMailRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CBundleMailRequest)
  MERO_REQUEST_FIELD(CMailMessage*, Message, nullptr)
  MERO_REQUEST_FIELD(QString, WorkFolder, QString())
  MERO_REQUEST_FIELD(int, Attached, 0)
  MERO_REQUEST_FIELD(QStringList, Failures, QStringList())
};

// Makes the picture of a page: an 8-bit grey JPEG of the source's first
// page, width pixels wide, at target; answers the raster view control's
// status (1 on success). The program's maker asks the raster view control
// (StoreJPGGray); tests install their own. Null puts the control back.
using BundlePictureMaker =
    std::function<long(const QString& source, const QString& target, long width)>;
void SetBundlePictureMaker(BundlePictureMaker maker);

class CMappeneintrag : public CPatternEntry {
  DECLARE_SERIAL(CMappeneintrag)

 public:
  enum Field { kBezeichnung, kMemo, kDateiname };

  CMappeneintrag();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetMemo() const { return GetTextField(kMemo); }
  void SetMemo(const QString& v) { SetTextField(kMemo, v); }
  QString GetDateiname() const { return GetTextField(kDateiname); }
  void SetDateiname(const QString& v) { SetTextField(kDateiname, v); }

  // The name of the entry's picture in the publishing folder: the file's
  // name, "_" and the data note's id, ".jpg" (unique per entry, so that
  // files of the same name in different folders get their own pictures).
  QString PictureName() const;
  // The entry's section of its bundle's page; makes or renews the picture
  // in folder when it is missing or older than the document.
  QString WriteHtmlSection(const QString& folder);
  // Adds the document to the mail (a TIFF as the PDF of all its pages,
  // written into the request's work folder).
  void AddToMail(CBundleMailRequest& request);

  void OnNewEntry() override;
  void OnShowForm() override;
  // Pasting happens on the bundle; an entry dropped on an entry goes into
  // the bundle right after it.
  void Paste() override {}
  BOOL CreateFromDataObject(const CEntryMimeData& data, DWORD keyState) override;
  BOOL CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) override;

  static CMappeneintrag* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};
