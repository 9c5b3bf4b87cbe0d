#include "mero/projects/project_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

CProjectLock::Outcome CProjectLock::Take(const QString& projectPath) {
  m_strPath = projectPath;
  switch (m_lock.Take(QFile::encodeName(projectPath).toStdString())) {
    case CEditLock::kTaken:
      m_last = Outcome::kTaken;
      break;
    case CEditLock::kHeldByOther:
      m_last = Outcome::kHeld;
      break;
    case CEditLock::kFailed:
      m_last = Outcome::kFailed;
      break;
  }
  return m_last;
}

void CProjectLock::Release() {
  m_lock.Release();
}

QString CProjectLock::GetRefusal() const {
  const QString project = QDir::toNativeSeparators(m_strPath);
  switch (m_last) {
    case Outcome::kTaken:
      return QString();
    case Outcome::kHeld: {
      // The lock keeps the holder and the error of its last Take.
      const CEditLockOwner& holder = m_lock.Owner();
      if (holder.user.empty())
        return QStringLiteral("Das Projekt %1 wird gerade von einem anderen Programm bearbeitet.")
            .arg(project);
      return QStringLiteral("Das Projekt %1 wird gerade von %2 auf %3 bearbeitet (seit %4).")
          .arg(project, QString::fromStdString(holder.user), QString::fromStdString(holder.host),
               QDateTime::fromSecsSinceEpoch(holder.since)
                   .toLocalTime()
                   .toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    }
    case Outcome::kFailed:
      return QStringLiteral("Das Projekt %1 kann nicht für dieses Programm gesperrt werden: %2")
          .arg(project, QString::fromStdString(m_lock.Error()));
  }
  return QString();
}
