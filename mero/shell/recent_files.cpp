/*
 * Keeps a bounded list of absolute file paths, newest first, in memory, and moves it between the
 * profile and the menu. ReadList replaces the whole list and WriteList stores it again, so changes
 * made in between last only once WriteList has run.
 */
#include "mero/shell/recent_files.h"

#include "platform/registry/profile.h"
#include "platform/win/stored_path.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QByteArray EntryName(int index) {
  return QByteArrayLiteral("File") + QByteArray::number(index + 1);
}

}  // namespace

CRecentFileList::CRecentFileList(int size, int displayLength)
    : m_nSize(std::max(1, size)), m_nDisplayLength(std::max(8, displayLength)) {}

void CRecentFileList::ReadList() {
  m_files.clear();
  for (int i = 0; i < m_nSize; ++i) {
    // A list kept by the program on Windows holds Windows paths.
    const QString path = QString::fromStdString(
        MapStoredPath(GetProfileString(kSection, EntryName(i).constData(), "")));
    // A skipped entry leaves no gap: later ones move up, and the next WriteList stores them under
    // lower numbers.
    if (!path.isEmpty() && !m_files.contains(path)) m_files.append(path);
  }
}

void CRecentFileList::WriteList() const {
  for (int i = 0; i < m_nSize; ++i) {
    const QByteArray entry = EntryName(i);
    if (i < GetCount()) {
      WriteProfileString(kSection, entry.constData(), m_files[i].toUtf8().constData());
    } else {
      DeleteProfileEntry(kSection, entry.constData());
    }
  }
}

void CRecentFileList::Add(const QString& path) {
  if (path.isEmpty()) return;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  m_files.removeAll(absolute);
  m_files.prepend(absolute);
  while (GetCount() > m_nSize) m_files.removeLast();
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < GetCount()) m_files.removeAt(index);
}

bool CRecentFileList::Remove(const QString& path) {
  const QString absolute = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
  return m_files.removeAll(absolute) > 0;
}

QString CRecentFileList::GetMenuText(int index) const {
  if (index < 0 || index >= GetCount()) return QString();
  QString shown = AbbreviatePath(m_files[index], m_nDisplayLength);
  // Doubled only after shortening, so the added characters do not count towards the display length
  // and no pair is cut apart.
  shown.replace(u'&', QStringLiteral("&&"));
  return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

QString CRecentFileList::AbbreviatePath(const QString& path, int maxLength) {
  if (path.size() <= maxLength) return path;
  const QString ellipsis = QStringLiteral("...");
  const bool rooted = path.startsWith(u'/');
  QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  const QString name = parts.isEmpty() ? path : parts.takeLast();
  if (parts.size() < 2) return name;  // no folder between the first and the name
  const QString head = (rooted ? QStringLiteral("/") : QString()) + parts.takeFirst();
  // From the back, as many folders as fit between "head/.../" and the name.
  QString tail = name;
  while (!parts.isEmpty()) {
    const QString longer = parts.last() + u'/' + tail;
    // The two ones are the slashes around the dots. For
    // "/home/anna/Projekte/2024/Kunden/Nord/archiv.qrf" and 24 characters, the name alone gives
    // 5+1+3+1+10 = 20; with "Nord/" it would be 25, so the loop stops.
    if (head.size() + 1 + ellipsis.size() + 1 + longer.size() > maxLength) break;
    tail = longer;
    parts.removeLast();
  }
  const QString shortened = head + u'/' + ellipsis + u'/' + tail;
  // The first folder and the name alone can already be too long. The name itself is never cut and
  // may exceed maxLength.
  return shortened.size() <= maxLength ? shortened : name;
}
