#include "mero/import/import_field.h"

#include "mero/import/extra_column.h"
#include "mero/import/import_supplement.h"
#include "mero/services/error_window.h"
#include "platform/mfc/archive.h"

#include <tinyxml.h>

IMPLEMENT_SERIAL(CImport_Feld, CPatternEntry, 1)

namespace {

int g_nImageWithSource = -1;
int g_nImageWithoutSource = -1;

}  // namespace

const CEntryClassInfo& CImport_Feld::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Import_Feld"), QStringLiteral("Import-Feld"),
                      RUNTIME_CLASS(CImport_Feld));
    c.AddText(QStringLiteral("Importname"), kFieldStandard | kFieldKey | kFieldDisplayName);
    CFieldDef name;
    name.name = QStringLiteral("Spaltenname in Textdatei");
    name.flags = kFieldStandard | kFieldKey;
    name.xmlName = QStringLiteral("Spaltenname_in_Textdatei");
    c.AddField(name);
    CFieldDef column;
    column.name = QStringLiteral("Spalte in Textdatei");
    column.kind = FieldKind::Int;
    column.flags = kFieldStandard & ~kFieldRendered;
    column.xmlName = QStringLiteral("Spalte_in_Textdatei");
    c.AddField(column);
    c.AddList(QStringLiteral("Importfeldergänzung"), QStringLiteral("CImportfelderganzung"));
    c.AddList(QStringLiteral("Zusatzspalte"), QStringLiteral("CZusatzspalte"));
    c.SetListRendered(kRegeln);
    c.SetListRendered(kZusatzspalten);
    // Dropped data is tested in this order.
    c.AddChildType(kChildImport_Feld, QStringLiteral("Import_Feld"));
    c.AddChildType(kChildNummernkreis, QStringLiteral("Nummernkreis"), kRegeln);
    c.AddChildType(kChildSuchtext, QStringLiteral("Suchtext"), kRegeln);
    c.AddChildType(kChildVorzeichen, QStringLiteral("Vorzeichen"), kRegeln);
    c.AddChildType(kChildZusatzspalte, QStringLiteral("Zusatzspalte"), kZusatzspalten);
    c.AddChildType(kChildImportfelderganzung, QStringLiteral("Importfelderganzung"), kRegeln);
    c.SetNewChildrenFirst();
    // Menu 1685 (with copy and paste, so that the definition's paste of an
    // import field has something to take).
    c.SetMenu({{ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {0, QString()},
               {kCmdNewNummernkreis, QStringLiteral("Neuer &Nummernkreis")},
               {kCmdNewSuchtext, QStringLiteral("Neuer &Suchtext")},
               {kCmdNewVorzeichen, QStringLiteral("Neuer &Vorzeichen")},
               {kCmdNewZusatzspalte, QStringLiteral("Neuer &Zusatzspalte")}});
    const CStoreItem I = StoreField(kImportname), S = StoreField(kSpaltenname),
                     C = StoreField(kSpalte), N = StoreNote();
    c.AddVersion(1, {I, S, C});
    c.AddVersion(2, {N, I, S, C});
    c.AddVersion(3, {N, I, S, C});
    c.AddVersion(4, {N, I, S, C});
    c.AddVersion(5, {N, I, S, C, StoreList(kRegeln)});
    c.AddVersion(6, {N, I, S, C, StoreList(kRegeln), StoreList(kZusatzspalten)});
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CImport_Feld::CImport_Feld() : CPatternEntry(Info()) {}

QString CImport_Feld::Evaluate(const QStringList& row) const {
  QString extra;
  if (const CObArray* columns = GetExtraColumnList()) {
    for (const CObject* object : *columns) {
      const auto* column = dynamic_cast<const CZusatzspalte*>(object);
      if (!column) continue;
      const QString value = column->Evaluate(row);
      if (value.isEmpty()) continue;
      extra += QStringLiteral("\r\n");
      extra += value;
    }
  }
  const int spalte = GetSpalte();
  if (spalte >= 1) {
    QString value = CImportfelderganzung::RowField(row, spalte);
    if (extra.isEmpty()) return value;
    return value + extra;
  }
  if (const CObArray* rules = GetRuleList()) {
    for (const CObject* object : *rules) {
      const auto* rule = dynamic_cast<const CImportfelderganzung*>(object);
      if (!rule) continue;
      QString value = rule->Evaluate(row);
      if (!value.isEmpty()) return extra.isEmpty() ? value : value + extra;
    }
  }
  return extra.mid(2);
}

BOOL CImport_Feld::HasSource() const {
  if (GetSpalte() >= 1) return TRUE;
  const CObArray* rules = GetRuleList();
  return rules && !rules->IsEmpty() ? TRUE : FALSE;
}

CImport_Feld* CImport_Feld::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CImport_Feld*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

void CImport_Feld::SetImageIndexes(int withSource, int withoutSource) {
  g_nImageWithSource = withSource;
  g_nImageWithoutSource = withoutSource;
}

int CImport_Feld::GetImageIndex() const {
  const int own = HasSource() ? g_nImageWithSource : g_nImageWithoutSource;
  return own >= 0 ? own : Info().GetImageIndex();
}

void CImport_Feld::Serialize(CArchive& ar) {
  SerializeHoldingLists(*this, ar);
}

BOOL CImport_Feld::ReadXml(const TiXmlElement* element) {
  if (!element) return FALSE;
  ReportForeignXmlChildren(*this, element);
  return CPatternEntry::ReadXml(element);
}

int StoredVersionHoldingLists(const CPatternEntry& entry) {
  const CEntryClassInfo& info = entry.GetClassInfo();
  const auto holdsAll = [&](const CStoredVersion& version) {
    for (int list = 0; list < static_cast<int>(info.GetLists().size()); ++list) {
      const CObArray* children = entry.GetList(list);
      if (!children || children->IsEmpty()) continue;
      bool stored = false;
      for (const CStoreItem& item : version.items)
        if (item.kind == CStoreItem::List && item.index == list) stored = true;
      if (!stored) return false;
    }
    return true;
  };
  const int kept = entry.GetWriteVersion();
  const CStoredVersion* own = info.FindVersion(kept);
  if (!own || holdsAll(*own)) return kept;
  int best = 0;
  for (const CStoredVersion& version : info.GetVersions())
    if (version.version > kept && holdsAll(version) && (best == 0 || version.version < best))
      best = version.version;
  return best != 0 ? best : info.GetNewestVersion();
}

void SerializeHoldingLists(CPatternEntry& entry, CArchive& ar) {
  const int kept = entry.GetWriteVersion();
  const int version = ar.IsStoring() ? StoredVersionHoldingLists(entry) : kept;
  if (version == kept) {
    entry.CPatternEntry::Serialize(ar);
    return;
  }
  entry.SetWriteVersion(version);
  try {
    entry.CPatternEntry::Serialize(ar);
  } catch (...) {
    entry.SetWriteVersion(kept);
    throw;
  }
  entry.SetWriteVersion(kept);
}

void ReportForeignXmlChildren(const CPatternEntry& entry, const TiXmlElement* element) {
  if (!element) return;
  const CEntryClassInfo& info = entry.GetClassInfo();
  QStringList skipped;
  for (int list = 0; list < static_cast<int>(info.GetLists().size()); ++list) {
    QStringList allowed;
    for (const CChildTypeDef& type : info.GetChildTypes())
      if (type.list == list) allowed << type.typeWord;
    const QByteArray name = info.GetListXmlName(list).toUtf8();
    for (const TiXmlElement* child = element->FirstChildElement(name.constData()); child;
         child = child->NextSiblingElement(name.constData())) {
      const char* typeOf = child->Attribute("TypeOf");
      const QString type = QString::fromUtf8(typeOf ? typeOf : "");
      if (!allowed.contains(type))
        skipped << QStringLiteral("%1 (TypeOf \"%2\")").arg(QString::fromUtf8(name), type);
    }
  }
  if (skipped.isEmpty()) return;
  // The window closes by itself: reading goes on without an answer.
  ReportError(QString(),
              QStringLiteral("%1: Elemente übersprungen, deren Klasse hier nicht stehen kann: %2")
                  .arg(info.GetDisplayName(), skipped.join(QStringLiteral(", "))),
              TRUE);
}
