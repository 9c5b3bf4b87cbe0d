#include "mero/export/document_field_text.h"

#include "mero/documents/dokumentendatei.h"

QString DocumentFieldText(const CTreeEntry* entry, const QString& name) {
  if (!entry) return QString();
  QString text = entry->GetFieldValue(name);
  if (!text.isEmpty()) return text;
  // A field of the document's table that it does not answer by name.
  if (const auto* document = dynamic_cast<const CDokumentendatei*>(entry)) {
    const CEntryClassInfo& info = CDokumentendatei::Info();
    const int field = info.FindField(name);
    if (field >= 0 && info.GetFields()[size_t(field)].kind == FieldKind::Text)
      return document->GetTextField(field);
  }
  return text;
}
