#include "mero/documents/recognition_handover.h"

#include <QFile>

#include "mero/documents/document_passes.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/recognised_text.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/exception.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_lookup.h"

namespace {

// The file of the folder whose name is the given one without regard to
// case; empty when none.
QString FindNoCase(const QString& path) {
  const QString folder = GetFolderPart(path);
  const std::string found =
      FindFileNoCase(folder.isEmpty() ? std::string(".") : folder.toStdString(),
                     GetFileNamePart(path).toStdString());
  return found.empty() ? QString() : folder + QString::fromStdString(found);
}

}  // namespace

QString LeftOutReason(const QString& file) {
  // A scan may be stored as PDF; its pages wait for a text all the same.
  if (GetExtensionUpper(file) == QLatin1String(".PDF"))
    return QStringLiteral("PDF-Dateien liest die Texterkennung nicht");
  return {};
}

QString HandOverBasePath(const QString& handOverFolder, const QString& prefix, int number) {
  return ResolvePath(handOverFolder, prefix + FormatZeroPadded8(number));
}

bool CopyFileSafely(const QString& source, const QString& target, QString* reason) {
  std::string error;
  const int result = CopyFileSafely(NativePath(source).toStdString(),
                                    NativePath(target).toStdString(), {}, &error);
  if (result != 0 && reason) *reason = QString::fromStdString(error);
  return result == 0;
}

bool CopyFileSafely(const QString& source, const QString& target) {
  return CopyFileSafely(source, target, nullptr);
}

QString RecognitionProgressText(int examined, int handedOver, int fetched) {
  return QString::number(examined) + QStringLiteral(" untersuchte Dokumente\n ") +
         QString::number(handedOver) + QStringLiteral(" Bilddateien für Texterkennung kopiert\n") +
         QString::number(fetched) + QStringLiteral(" erkannte Texte kopiert");
}

BOOL CDokumentendatei::ExchangeWithRecognition(CDocumentBatchRequest* request, int* passOn) {
  *passOn = 1;
  IProgressPopup* popup = request->GetPopup();
  if (popup && popup->IsCancelled()) return TRUE;
  try {
    if (!GetTexterkennungBearbeitet()) {
      // Hand a page without text over; a page marked for deletion stays.
      // A page left out is named with the reason.
      const QString path = GetFullPath();
      const bool page = IsRecognisedPageImage(GetDateiname());
      const bool needsText =
          !request->GetFetchOnly() && (page || !LeftOutReason(GetDateiname()).isEmpty());
      if (needsText && !RecognisedTextFile(path).isEmpty()) {
        ChangeFields([&] {
          SetTexterkennungBearbeitet(TRUE);
          SetTexterkennungsdatei(QString());
        });
      } else if (needsText && !page) {
        request->AddLeftOut(path, LeftOutReason(GetDateiname()));
      } else if (needsText && GetLoeschen()) {
        request->AddLeftOut(path, QStringLiteral("zum Löschen markiert"));
      } else if (needsText && !FileExists(path)) {
        request->AddLeftOut(path, QStringLiteral("die Datei fehlt"));
      } else if (needsText) {
        request->SetHandOverNumber(request->GetHandOverNumber() + 1);
        const QString base =
            HandOverBasePath(g_Options.GetTexterkennungsVerzeichnis(), request->GetRunPrefix(),
                             request->GetHandOverNumber());
        const QString image = base + GetExtension(path);
        // A name still taken by an image of an earlier run waits for the
        // next run; the number stays used. The hand-over is recorded only
        // once the image lies complete in the hand-over folder.
        if (FileExists(image)) {
          request->AddLeftOut(path,
                              QStringLiteral("der Name \"%1\" im Texterkennungs-Verzeichnis ist "
                                             "noch belegt; die Seite geht beim nächsten Mal über")
                                  .arg(GetFileNamePart(image)));
        } else if (CopyFileSafely(path, image)) {
          request->SetHandedOver(request->GetHandedOver() + 1);
          ChangeFields([&] {
            SetTexterkennungBearbeitet(TRUE);
            SetTexterkennungsdatei(base);
          });
          request->AddAwaited(image, path);
        } else {
          request->AddLeftOut(
              path,
              QStringLiteral("sie kann nicht in das Texterkennungs-Verzeichnis kopiert werden"));
        }
      }
    } else if (!GetTexterkennungsdatei().isEmpty()) {
      // Fetch the result back; without one the hand-over stays open.
      const QString base = GetTexterkennungsdatei();
      const QString path = GetFullPath();
      const QString result = FindNoCase(base + QStringLiteral(".TXT"));
      if (!result.isEmpty()) {
        QString text = RecognisedTextFile(path);
        if (text.isEmpty()) text = RecognisedTextTarget(path);
        QString refused;
        if (!CopyFileSafely(result, text, &refused)) {
          // A fifo or another user's link at the text's name, say: the
          // hand-over stays open for a text of the recognition's own.
          request->AddRefusedText(path, refused);
        } else {
          request->SetCopiedBack(request->GetCopiedBack() + 1);
          const QString version = FindNoCase(base + QStringLiteral(".DOC"));
          bool versionDone = true;
          if (!version.isEmpty()) {
            versionDone = CopyFileSafely(version, ReplaceExtension(text, QStringLiteral("doc")));
            if (versionDone) QFile::remove(version);
          }
          if (versionDone) {
            QFile::remove(result);
            const QString image = FindNoCase(base + GetExtension(path));
            if (!image.isEmpty()) QFile::remove(image);
            ChangeFields([&] { SetTexterkennungsdatei(QString()); });
          }
        }
      } else if (const QString image = FindNoCase(base + GetExtension(path)); !image.isEmpty()) {
        // Still in the hand-over folder: the recognition has yet to read it.
        request->AddAwaited(image, path);
      }
    }
  } catch (const CException&) {
    // One bad file does not stop the run; the document is still counted.
  }
  request->SetExamined(request->GetExamined() + 1);
  if (popup) {
    popup->SetPos(request->GetExamined());
    popup->SetText(RecognitionProgressText(request->GetExamined(), request->GetHandedOver(),
                                           request->GetCopiedBack()));
  }
  return TRUE;
}

BOOL CDokumentendatei::RequeueForRecognition(CRequeueOcrRequest* /*request*/, int* passOn) {
  *passOn = 1;
  const QString path = GetFullPath();
  if (IsRecognisedPageImage(path) && RecognisedTextFile(path).isEmpty()) {
    ChangeFields([&] {
      SetTexterkennungBearbeitet(FALSE);
      SetTexterkennungsdatei(QString());
    });
  }
  return TRUE;
}
