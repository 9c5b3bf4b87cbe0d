#include "mero/shell/reader_addon.h"

#include "platform/win/module.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

CReaderAddOn::~CReaderAddOn() {
  if (m_hModule != nullptr) FreeLibrary(m_hModule);
}

BOOL CReaderAddOn::Load(const QString& path) {
  // The library is not opened: nothing of it is known to be safe to call.
  m_strFile = path;
  return TRUE;
}

QString CReaderAddOn::GetExtension() const {
  if (m_pfnExtension == nullptr) return QString();
  const char* extension = m_pfnExtension();
  return extension != nullptr ? QString::fromLocal8Bit(extension) : QString();
}

BOOL CReaderAddOn::Read(const QString& path, int maxLength, QString& text) const {
  if (m_pfnRead == nullptr || maxLength <= 0) return FALSE;
  std::vector<char> buffer(static_cast<size_t>(maxLength) + 1, '\0');
  if (m_pfnRead(path.toLocal8Bit().constData(), maxLength, buffer.data()) == 0) return FALSE;
  buffer.back() = '\0';
  text = QString::fromLocal8Bit(buffer.data());
  return TRUE;
}

BOOL CReaderAddOn::Execute(const QString& first, QString& second) const {
  if (m_pfnSecond == nullptr) return FALSE;
  // The add-on writes a file name into the buffer.
  std::vector<char> buffer(4096, '\0');
  const QByteArray start = second.toLocal8Bit();
  std::copy_n(start.constData(),
              std::min<size_t>(static_cast<size_t>(start.size()), buffer.size() - 1),
              buffer.begin());
  if (m_pfnSecond(first.toLocal8Bit().constData(), buffer.data()) == 0) return FALSE;
  buffer.back() = '\0';
  second = QString::fromLocal8Bit(buffer.data());
  return TRUE;
}

CReaderAddOnList LoadReaderAddOns(const QString& folder) {
  CReaderAddOnList addOns;
  if (folder.isEmpty()) return addOns;
  QDir dir(folder);
  if (!dir.exists()) return addOns;
  // Without QDir::CaseSensitive the pattern matches ".RLL" as well, as the
  // add-on folder's names would match on the system the add-ons come from.
  dir.setNameFilters({QStringLiteral("*.rll")});
  dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  dir.setSorting(QDir::Name);
  for (const QFileInfo& info : dir.entryInfoList()) {
    auto addOn = std::make_unique<CReaderAddOn>();
    if (addOn->Load(info.absoluteFilePath())) addOns.push_back(std::move(addOn));
  }
  return addOns;
}
