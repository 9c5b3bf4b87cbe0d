#include "mero/services/archive_copy.h"

#include "platform/mfc/archive.h"

QByteArray StoredForm(const CObject& object, const QString& archiveName) {
  CArchive store = CArchive::ForStoring(archiveName);
  // Storing does not change the object; Serialize is one operation for both
  // directions, hence not const.
  const_cast<CObject&>(object).Serialize(store);
  store.Close();
  return store.TakeData();
}

void LoadFromStoredForm(CObject& target, const CObject& source) {
  CArchive load = CArchive::ForLoading(StoredForm(source));
  target.Serialize(load);
}

bool StoredFormsEqual(const CObject& a, const CObject& b) {
  const QString name = QStringLiteral(".");
  return StoredForm(a, name) == StoredForm(b, name);
}
