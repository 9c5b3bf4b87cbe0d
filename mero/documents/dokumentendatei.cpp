#include "mero/documents/dokumentendatei.h"

#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/services/date_utils.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CDokumentendatei, CPatternEntry, 1)
IMPLEMENT_TREE_REQUEST(CCaptureOptionsRequest)

namespace {

CFieldDef MakeDef(const char* name, FieldKind kind, unsigned flags, const char* xmlName) {
  CFieldDef f;
  f.name = QString::fromUtf8(name);
  f.kind = kind;
  f.flags = flags;
  f.xmlName = QString::fromUtf8(xmlName);
  return f;
}

constexpr unsigned kText = kFieldStandard | kFieldKey;
constexpr unsigned kFlag = kFieldByName | kFieldRendered | kFieldXml;

}  // namespace

const CEntryClassInfo& CDokumentendatei::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Dokumentendatei"), QStringLiteral("Dokumentendatei"),
                      RUNTIME_CLASS(CDokumentendatei));
    c.AddField(MakeDef("Bezeichnung", FieldKind::Text, kText | kFieldDisplayName, "Bezeichnung"));
    c.AddField(MakeDef("Keywort", FieldKind::Text, kText, "Keywort"));
    c.AddField(MakeDef("Kommentar", FieldKind::Text, kText, "Kommentar"));
    c.AddField(MakeDef("Dateiname", FieldKind::Text, kText, "Dateiname"));
    c.AddField(MakeDef("Datumsangabe", FieldKind::Bool, kFlag, "Datumsangabe"));
    c.AddField(MakeDef("Datum", FieldKind::Date, kFieldStandard, "Datum"));
    c.AddField(MakeDef("Zeit", FieldKind::Text, kText, "Zeit"));
    // Lives in memory only: never stored, never in the XML form.
    c.AddField(MakeDef("markiert", FieldKind::Bool, kFieldByName, ""));
    CFieldDef scan = MakeDef("Scandatum", FieldKind::Date, kFieldStandard, "Scandatum");
    scan.defaultNumber = NoScanDate().m_dt;
    c.AddField(scan);
    c.AddField(MakeDef("nicht automatisch indizieren", FieldKind::Bool, kFlag,
                       "nicht_automatisch_indizieren"));
    c.AddField(MakeDef("Fläche", FieldKind::Double, kFieldStandard, "Flache"));
    c.AddField(MakeDef("noch mal überprüfen", FieldKind::Bool, kFlag, "noch_mal_uberprufen"));
    c.AddField(MakeDef("überprüft", FieldKind::Bool, kFlag, "uberpruft"));
    c.AddField(MakeDef("Überprüft von", FieldKind::Text, kText, "Uberpruft_von"));
    c.AddField(MakeDef("Löschen", FieldKind::Bool, kFlag, "Loschen"));
    c.AddField(MakeDef("ist automatisch indiziert worden", FieldKind::Bool, kFlag,
                       "ist_automatisch_indiziert_worden"));
    c.AddField(MakeDef("wurde mit Texterkennung bearbeitet", FieldKind::Bool, kFlag,
                       "wurde_mit_Texterkennung_bearbeitet"));
    c.AddField(MakeDef("Texterkennungsdatei", FieldKind::Text, kText, "Texterkennungsdatei"));
    c.AddList(QStringLiteral("Wiedervorlage"), QStringLiteral("CWiedervorlage"));
    c.AddList(QStringLiteral("Dokumentendatei"), QStringLiteral("CDokumentendatei"));
    AddCommands(c);

    // The records of the ten versions, each after the version and the note.
    using V = std::vector<CStoreItem>;
    const V v1 = {StoreNote(), StoreField(kBezeichnung), StoreField(kDateiname),
                  StoreField(kDatumsangabe), StoreField(kDatum)};
    V v2 = v1;
    v2.push_back(StoreField(kZeit));
    V v4 = v2;
    v4.insert(v4.end(), {StoreField(kNochMalUeberpruefen), StoreField(kUeberprueft),
                         StoreField(kUeberprueftVon)});
    V v5 = v4;
    v5.push_back(StoreField(kLoeschen));
    V v6 = v5;
    v6.insert(v6.end(),
              {StoreField(kNichtAutomatischIndizieren), StoreField(kIstAutomatischIndiziert)});
    V v7 = v6;
    v7.push_back(StoreField(kFlaeche));
    // From version 8 on the keywords and the comment follow the designation.
    V v8 = {StoreNote(), StoreField(kBezeichnung), StoreField(kKeywort), StoreField(kKommentar),
            StoreField(kDateiname)};
    v8.insert(v8.end(), v7.begin() + 3, v7.end());
    V v9 = v8;
    v9.insert(v9.end(), {StoreField(kTexterkennungBearbeitet), StoreField(kTexterkennungsdatei)});
    V v10 = v9;
    for (auto it = v10.begin(); it != v10.end(); ++it) {
      if (it->kind == CStoreItem::Field && it->index == kZeit) {
        v10.insert(it + 1, StoreField(kScandatum));
        break;
      }
    }
    const CStoreItem followUps = StoreList(kWiedervorlage);
    const CStoreItem sequels = StoreList(kFolgeseiten);
    c.AddVersion(1, v1);
    c.AddVersion(2, [&] {
      V v = v2;
      v.push_back(followUps);
      return v;
    }());
    c.AddVersion(3, [&] {
      V v = v2;
      v.insert(v.end(), {followUps, sequels});
      return v;
    }());
    for (const auto& [version, items] : std::vector<std::pair<int, V>>{
             {4, v4}, {5, v5}, {6, v6}, {7, v7}, {8, v8}, {9, v9}, {10, v10}}) {
      V v = items;
      v.insert(v.end(), {followUps, sequels});
      c.AddVersion(version, v);
    }
    c.Finish();
    return c;
  }();
  return info;
}

COleDateTime CDokumentendatei::NoScanDate() {
  static const COleDateTime none(1900, 1, 1, 0, 0, 0);
  return none;
}

CDokumentendatei::CDokumentendatei() : CPatternEntry(Info()) {
  SetDateField(kDatum, GetCurrentDateTime());
  SetTextField(kZeit, GetCurrentTimeText());
}

CDokumentendatei::CDokumentendatei(QStringView fileName, QStringView title)
    : CPatternEntry(Info()) {
  // The texts make the one block of values, into which the date goes.
  const COleDateTime now = GetCurrentDateTime();
  const QString time = CurrentTimeText(now);
  SetTextFields({{kZeit, time}, {kDateiname, fileName}, {kBezeichnung, title}});
  SetDateField(kDatum, now);
}

void CDokumentendatei::ClearFields() {
  CPatternEntry::ClearFields();
  SetDateField(kDatum, GetCurrentDateTime());
  SetTextField(kZeit, GetCurrentTimeText());
}

CDokumentendatei* CDokumentendatei::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CDokumentendatei*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

void CDokumentendatei::OnDoubleClick() {
  SetMarkiert(GetMarkiert() ? FALSE : TRUE);
  if (CTreeDocument* document = GetDocument()) {
    CHintEntryChanged hint(this);
    document->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
  }
}

void CDokumentendatei::SetDate(const COleDateTime& date) {
  ChangeFields([&] {
    COleDateTime day = date;
    TruncateToDate(day);
    SetDatum(day);
  });
}

void CDokumentendatei::OnAddedToParent() {
  CContentChangedRequest changed;
  HandleRequestUp(&changed);
}

BOOL CDokumentendatei::OnChanged(CTreeEntry* /*snapshot*/) {
  CContentChangedRequest changed;
  HandleRequestUp(&changed);
  return TRUE;
}

void CDokumentendatei::OnRemoving() {
  CForgetFileNameRequest forget;
  forget.SetEntry(this);
  HandleRequestUp(&forget);
  CContentChangedRequest changed;
  HandleRequestUp(&changed);
}

BOOL CDokumentendatei::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  BOOL result = TRUE;
  if (AnswerPassRequest(request, bContinue, result)) return result;
  return TRUE;
}

// --- Requests going up: the answers of the selection block
BOOL CDokumentendatei::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (RequestAs<COpenForEditRequest>(request)) {
    Open();
    bContinue = FALSE;
    return TRUE;
  }
  if (auto* drop = RequestAs<CFileDropRequest>(request))
    return ReplaceFileFromTree(drop, bContinue);
  if (RequestAs<CDeleteWithFileRequest>(request)) {
    DeleteWithFile();
    bContinue = FALSE;
    return TRUE;
  }
  if (auto* pane = RequestAs<CPaneOpenRequest>(request)) return ShowFromPane(pane, bContinue);
  return TRUE;
}
