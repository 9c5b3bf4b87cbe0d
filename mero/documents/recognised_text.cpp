#include "mero/documents/recognised_text.h"

#include <sys/stat.h>

#include "mero/services/path_utils.h"
#include "platform/win/file_lookup.h"

namespace {

// True when the image's extension holds no small letter (".TIF", ".JPG").
bool UpperExtension(const QString& extension) {
  for (const QChar c : extension)
    if (c.isLower()) return false;
  return !extension.isEmpty();
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QString RecognisedTextTarget(const QString& imageFile) {
  if (imageFile.isEmpty()) return {};
  QString folder, name, extension;
  SplitPath(imageFile, nullptr, &folder, &name, &extension);
  if (name.isEmpty()) return {};
  return folder + name +
         (UpperExtension(extension) ? QStringLiteral(".TXT") : QStringLiteral(".txt"));
}

QString RecognisedTextFile(const QString& imageFile) {
  const QString target = RecognisedTextTarget(imageFile);
  if (target.isEmpty()) return {};
  const QString folder = GetFolderPart(target);
  const QString name = GetFileNamePart(target);
  const std::string folderBytes = folder.toStdString();
  // The two usual spellings first, each a single stat; only then a walk
  // over the folder for a name that differs in case elsewhere.
  const QString stem = name.left(name.size() - 4);
  for (const QString& candidate :
       {name, stem + (name.endsWith(QLatin1String(".TXT")) ? QStringLiteral(".txt")
                                                           : QStringLiteral(".TXT"))}) {
    const std::string path = (folder + candidate).toStdString();
    if (IsFile(path)) return folder + candidate;
  }
  const std::string found =
      FindFileNoCase(folderBytes.empty() ? std::string(".") : folderBytes, name.toStdString());
  if (found.empty()) return {};
  const QString path = folder + QString::fromStdString(found);
  return IsFile(path.toStdString()) ? path : QString();
}
