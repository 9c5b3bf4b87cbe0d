/*
 * Draws a picture file at a position given in centimetres. AnswerClassRequest hands a draw request
 * to Draw, which finds the file through GetPicturePath, has the canvas load it and draws it into
 * the rectangle from TargetRect. A picture that cannot be read, or a framework exception on the
 * way, becomes a fault on the request, and the pass goes on to the next entry.
 */
#include "mero/layouts/picture_element.h"

#include "mero/framework/layout_canvas.h"
#include "mero/framework/tree_document.h"
#include "mero/layouts/layout_class_support.h"
#include "mero/layouts/layout_requests.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/stored_path.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(CFormular_Bitmap, CPatternEntry, 1)

const CEntryClassInfo& CFormular_Bitmap::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Formular_Bitmap"), QStringLiteral("Formular Bitmap"),
                      RUNTIME_CLASS(CFormular_Bitmap));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddText(QStringLiteral("Dateiname"), kFieldStandard | kFieldKey);
    c.AddDouble(QStringLiteral("x"));
    c.AddDouble(QStringLiteral("y"));
    c.AddDouble(QStringLiteral("Höhe"));
    CFieldDef flag;
    flag.name = QStringLiteral("nicht isometrisch");
    flag.kind = FieldKind::Bool;
    flag.flags = kFieldByName | kFieldRendered | kFieldXml;
    flag.xmlName = QStringLiteral("nicht_isometrisch");
    flag.formKey = QStringLiteral("CFormular_Bitmap_NICHT_ISOMETRISCH");
    c.AddField(flag);
    CFieldDef width = DoubleFieldDef("Breite", "Breite");
    // Ties the rendering of Breite to the flag: without the flag TargetRect works the width out
    // from the picture and the stored one has no effect.
    width.renderedWhen = kNichtIsometrisch;
    c.AddField(width);
    AddSiblingElementTypes(c, 3);
    c.SetNewChildrenFirst();
    // Menu 10236.
    c.SetMenu(ElementMenu());
    const CStoreItem N = StoreNote(), B = StoreField(kBezeichnung), D = StoreField(kDateiname),
                     X = StoreField(kX), Y = StoreField(kY), H = StoreField(kHoehe),
                     I = StoreField(kNichtIsometrisch), W = StoreField(kBreite);
    c.AddVersion(1, {N, B, D, X, Y, H, W});
    // The flag stands before Breite, not at the end, so the two records differ from their seventh
    // item on and each needs its own list.
    c.AddVersion(2, {N, B, D, X, Y, H, I, W});
    c.Finish();
    return c;
  }();
  return info;
}

CFormular_Bitmap::CFormular_Bitmap() : CPatternEntry(Info()) {}

// Returns an absolute path as it is and joins a relative one to the project's folder:
// "Bilder/logo.bmp" in a project stored in "/daten" gives "/daten/Bilder/logo.bmp". The result is
// empty without a file name, or when a relative name has no project path to start from.
QString CFormular_Bitmap::GetPicturePath() const {
  const QString name = GetDateiname();
  if (name.isEmpty()) return QString();
  // Mapped before the test for an absolute path, since the mapped form is the one that gets
  // opened.
  const QString path = QString::fromStdString(MapStoredPath(name.toStdString()));
  if (QDir::isAbsolutePath(path)) return path;
  // Beside the project file, never in the program's current folder.
  const CTreeDocument* root = GetRootDocument();
  const QString project = root ? root->GetPathName() : QString();
  if (project.isEmpty()) return QString();
  return QDir(QFileInfo(project).absolutePath()).filePath(path);
}

QRect CFormular_Bitmap::TargetRect(const ILayoutCanvas& canvas, QSize picture) const {
  const QPoint at = CmToDevice(canvas, GetX(), GetY());
  QSize size(CmToDeviceX(canvas, GetBreite()), CmToDeviceY(canvas, GetHoehe()));
  // The height check keeps the division below from a zero divisor; such a picture keeps the stored
  // width.
  if (!GetNichtIsometrisch() && picture.height() > 0) {
    // The picture keeps its proportions: its height is Höhe.
    const double width = std::trunc(double(picture.width()) * size.height() / picture.height());
    // A 400 x 200 picture at a height of 100 dots becomes 400 * 100 / 200 = 200 dots wide. The
    // clamp comes before the conversion because a double outside the range of int has no defined
    // result there.
    size.setWidth(int(std::clamp(width, -1e9, 1e9)));
  }
  return QRect(at, size);
}

BOOL CFormular_Bitmap::Draw(CLayoutDrawRequest& request, BOOL& bContinue) {
  bContinue = TRUE;
  ILayoutCanvas* canvas = request.GetDC();
  // An element without a file name draws nothing and is no fault, unlike a name that leads to no
  // readable picture.
  if (!canvas || GetDateiname().isEmpty()) return TRUE;
  try {
    const QString path = GetPicturePath();
    // An unresolved path gives a null picture without asking the canvas, so it ends in the same
    // fault as a file that cannot be loaded.
    const QImage picture =
        path.isEmpty() ? QImage() : canvas->LoadPicture(path, PictureFormat::Bitmap);
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
      // Names the resolved path if there is one, otherwise the file name as stored.
      request.NoteFault(QStringLiteral("Formular Bitmap: Die Bilddatei \"%1\" kann nicht "
                                       "gelesen werden.")
                            .arg(path.isEmpty() ? GetDateiname() : path));
      return TRUE;
    }
    canvas->DrawPicture(picture, TargetRect(*canvas, picture.size()));
  } catch (const CException& e) {
    request.NoteFault(LayoutFaultText(*this, e));
  }
  return TRUE;
}

BOOL CFormular_Bitmap::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* draw = RequestFor<CLayoutDrawRequest>(request)) return Draw(*draw, bContinue);
  return TRUE;
}

// The static_cast checks nothing at run time; the type word passed along is what ties the data to
// this class.
CFormular_Bitmap* CFormular_Bitmap::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CFormular_Bitmap*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
