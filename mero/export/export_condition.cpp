/*
 * Decides whether a document passes an export condition. AnswerClassRequest takes the entry and
 * the field name from the request, the name having been set by the column above, fetches the text
 * and hands it to Test. Test reduces the comparison to one order from CompareExportTexts and reads
 * the relation against it.
 */
#include "mero/export/export_condition.h"

#include "mero/export/document_field_text.h"
#include "mero/export/export_requests.h"
#include "platform/mfc/archive.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_SERIAL(CBedingung, CPatternEntry, 1)

namespace {

// The bytes are unsigned, so "ä" (0xE4) sorts after "z" (0x7A). Each half of a surrogate pair
// counts as "?", which keeps one byte per QChar and lets the caller compare lengths by size().
unsigned char Cp1252Byte(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return static_cast<unsigned char>(u);
  unsigned char byte = '?';
  if (c.isSurrogate() || !UnicodeToCp1252(u, byte)) return '?';
  return byte;
}

}  // namespace

int CompareExportTexts(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char x = Cp1252Byte(a[i]);
    const unsigned char y = Cp1252Byte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // With equal starts the shorter text is less: "a" comes before "a ", and an empty text before
  // any other.
  return a.size() < b.size() ? -1 : 1;
}

const CEntryClassInfo& CBedingung::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Bedingung"), QStringLiteral("Bedingung"),
                      RUNTIME_CLASS(CBedingung));
    c.AddText(QStringLiteral("Beziehung"), kFieldStandard | kFieldKey, QStringLiteral("="));
    c.AddText(QStringLiteral("Wert"), kFieldStandard | kFieldKey);
    c.AddChildType(kChildBedingung, QStringLiteral("Bedingung"));
    // Menu 10117.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")}});
    c.AddVersion(1, {StoreField(kBeziehung), StoreField(kWert)});
    // These three versions share one layout, the note followed by the fields of version 1.
    for (int version : {2, 3, 4})
      c.AddVersion(version, {StoreNote(), StoreField(kBeziehung), StoreField(kWert)});
    c.Finish();
    return c;
  }();
  return info;
}

CBedingung::CBedingung() : CPatternEntry(Info()) {}

QString CBedingung::GetDisplayName() const {
  return GetBeziehung() + QLatin1Char(' ') + GetWert();
}

bool CBedingung::Test(const QString& value) const {
  const QString relation = GetBeziehung();
  const int order = CompareExportTexts(value, GetWert());
  if (relation == QLatin1String("=")) return order == 0;
  if (relation == QLatin1String("<")) return order < 0;
  if (relation == QLatin1String(">")) return order > 0;
  if (relation == QLatin1String("<>")) return order != 0;
  if (relation == QLatin1String(">=")) return order >= 0;
  if (relation == QLatin1String("<=")) return order <= 0;
  return true;
}

CBedingung* CBedingung::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CBedingung*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

BOOL CBedingung::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* check = RequestFor<CExportConditionRequest>(request)) {
    CTreeEntry* entry = check->GetEntry();
    // The flag is only ever cleared here, never set, so several conditions combine with AND and
    // the first failure ends the pass. A request without an entry leaves the flag as it was.
    if (entry && !Test(DocumentFieldText(entry, check->GetFieldName()))) {
      check->SetPass(FALSE);
      bContinue = FALSE;
    }
  }
  return TRUE;
}
