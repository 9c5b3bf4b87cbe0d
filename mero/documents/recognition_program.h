// "Texterkennung vorbereiten" as a whole: the hand-over folder is made when
// it is missing, the pages go over (ExchangeWithRecognition), the text
// recognition program beside Mero ("mero-texterkennung") reads the pages
// that wait there while a progress popup shows how many are read and can
// cancel it, each text is copied back beside its image as soon as it
// appears, and the messages pane says how many pages were read and names
// each page that was not, and each page without text that did not go over,
// with the reason.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class CTreeEntry;
class IProgressPopup;

// The recognition program: "mero-texterkennung" in the program folder
// unless set otherwise (the tests set the build's program). Empty: back to
// the program folder's.
QString RecognitionProgramFile();
void SetRecognitionProgramFile(const QString& file);

// Makes the hand-over folder when it is missing and checks that a file can
// be written there. False with the German message that names the folder.
bool PrepareHandOverFolder(const QString& folder, QString* message);

struct TRecognitionRunResult {
  int handedOver = 0;  // images copied into the hand-over folder
  int awaited = 0;     // pages the program was started for
  int read = 0;        // of those, pages whose text arrived
  int copiedBack = 0;  // texts copied back beside their images
  bool cancelled = false;
  // The lines the messages pane got, in order (the first says what failed
  // when nothing could be done).
  QStringList messages;
};

// The whole command over the documents below the entry: hand-over pass
// (popup "Berechne..."), the program over the waiting pages, the texts
// copied back. A folder that cannot be made or written, or a program that
// does not start, is told in a message box as well.
TRecognitionRunResult RunTextRecognition(CTreeEntry& start, const QString& runPrefix);

// The program's part only: starts it for the images and waits for its end,
// with the popup's range set to the images, its text saying how many are
// read, and its cancel ending the program. onArrived is called whenever
// new texts lie beside their images (a text counts only as a regular file
// of this user's own). The failed pages are taken from the program's log
// (image file name and reason), when the log is this user's own.
struct TProgramRun {
  bool started = false;
  QString startError;
  int exitCode = -1;
  bool cancelled = false;
  QStringList read;                       // images whose text arrived
  QList<QPair<QString, QString>> failed;  // image and reason
};
TProgramRun RunTextRecognitionProgram(const QStringList& images, const QString& handOverFolder,
                                      IProgressPopup& popup,
                                      const std::function<void()>& onArrived);
