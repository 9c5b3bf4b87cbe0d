#include "mero/projects/projekt.h"

#include "mero/documents/recognition_program.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/report_request.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/date_utils.h"
#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/ui/commands.h"
#include "platform/win/codepage.h"

#include <QDir>
#include <QFileInfo>

#include <tinyxml.h>

#include <algorithm>

IMPLEMENT_SERIAL(CProjekt, CPatternEntry, 1)

namespace {

const QStringList& PublishedFieldNames() {
  static const QStringList names = {QStringLiteral("Publizieren"), QStringLiteral("Bezeichnung"),
                                    QStringLiteral("Pfad"), QStringLiteral("Vorlagenpfad"),
                                    QStringLiteral("Themenvorlage")};
  return names;
}

// Appends one field entry of the class per field name, its name set
// through the class's first text field. Field classes not built into the
// program give nothing.
void BuildFieldList(const QString& typeWord, const QStringList& names, CObArray*& list,
                    CTreeEntry* owner) {
  for (const QString& name : names) {
    CTreeEntry* entry = CreateEntryByType(typeWord);
    if (!entry) return;
    if (auto* pattern = dynamic_cast<CPatternEntry*>(entry)) {
      const auto& fields = pattern->GetClassInfo().GetFields();
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind == FieldKind::Text) {
          pattern->SetTextField(int(i), name);
          break;
        }
      }
    }
    entry->AddChild(list, owner, TRUE);
  }
}

// The number of documents below the entry whose form page is shown (the
// range of a progress popup); 0 when none is shown.
int CountShownDocuments() {
  if (!g_pShownEntry) return 0;
  CCountDocumentsRequest count;
  g_pShownEntry->HandleRequest(&count);
  return count.GetCount();
}

QString ChildText(const TiXmlElement* element, const char* name) {
  const TiXmlElement* child = element->FirstChildElement(name);
  if (!child) return QString();
  const char* text = child->GetText();
  return text ? DecodeXmlText(QString::fromUtf8(text)) : QString();
}

void AddTextChild(TiXmlElement& element, const char* name, const QString& value) {
  TiXmlElement child(name);
  TiXmlText node(EncodeXmlText(value).toUtf8().constData());
  child.InsertEndChild(node);
  element.InsertEndChild(child);
}

}  // namespace

const CEntryClassInfo& CProjekt::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Projekt"), QStringLiteral("Projekt"),
                      RUNTIME_CLASS(CProjekt));
    c.AddBool(QStringLiteral("Publizieren"), kFieldByName | kFieldXml);
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName,
              QStringLiteral("Mero"));
    c.AddText(QStringLiteral("Pfad"), kFieldStandard | kFieldKey);
    c.AddText(QStringLiteral("Vorlagenpfad"), kFieldStandard | kFieldKey);
    c.AddText(QStringLiteral("Themenvorlage"), kFieldStandard | kFieldKey);
    c.AddList(QStringLiteral("Verzeichnis"));
    c.AddList(QStringLiteral("Bericht Vorschau"));
    c.AddList(QStringLiteral("Automatische Indizierung"));
    c.AddList(QStringLiteral("Export"), QStringLiteral("CExport"));
    c.AddList(QStringLiteral("Formularlayout"), QStringLiteral("CFormularlayout"));
    c.AddChildType(kChildVerzeichnis, QStringLiteral("Verzeichnis"), kVerzeichnis);
    c.AddChildType(kChildExport, QStringLiteral("Export"), kExport);
    c.AddChildType(kChildFormularlayout, QStringLiteral("Formularlayout"), kFormularlayout);
    c.SetNewChildrenFirst();
    const std::vector<CStoreItem> v1 = {StoreNote(),
                                        StoreField(kBezeichnung),
                                        StoreField(kPublizieren),
                                        StoreField(kPfad),
                                        StoreField(kVorlagenpfad),
                                        StoreField(kThemenvorlage),
                                        StoreList(kVerzeichnis)};
    std::vector<CStoreItem> v2 = v1;
    v2.push_back(StoreList(kAutomatischeIndizierung));
    std::vector<CStoreItem> v3 = v2;
    v3.push_back(StoreList(kExport));
    std::vector<CStoreItem> v4 = v3;
    v4.push_back(StoreList(kFormularlayout));
    c.AddVersion(1, v1);
    c.AddVersion(2, v2);
    c.AddVersion(3, v3);
    c.AddVersion(4, v4);
    // Menu 478, popup "&Popupmenü".
    c.SetMenu({{kCmdNewDirectory, QStringLiteral("Neues Archiv")},
               {kCmdPrepareOcr, QStringLiteral("&Texterkennung vorbereiten")},
               {kCmdNewExport, QStringLiteral("Neuer &Export")},
               {kCmdNewFormularlayout, QStringLiteral("Neues Formularlayout")}});
    c.Finish();
    return c;
  }();
  return info;
}

CProjekt::CProjekt() : CPatternEntry(Info()) {}

void CProjekt::EnsureDefaultDirectory(bool onlyWhenMissing) {
  if (HasCommandLineSwitch(QStringLiteral("OHNEVORGABE"))) return;
  CObArray*& list = ListRef(kVerzeichnis);
  if (list && (onlyWhenMissing || !list->IsEmpty())) return;
  if (!list) list = new CObArray;
  auto* directory = new CVerzeichnis;
  list->Add(directory);
  directory->SetParent(this);
  directory->SetOwnerArray(list);
  if (CTreeDocument* document = GetDocument()) {
    // The project's own number (just read) is taken before the directory
    // is given one, so that the project keeps it.
    EnsureDataNote();
    directory->AttachToDocument(document);
  }
  directory->OnNewEntry();
  m_pDefaultDirectory = directory;
  m_pDefaultDirectoryAsAdded.reset(directory->Snapshot());
}

CTreeEntry* CProjekt::GetUntouchedDefaultDirectory() const {
  const CObArray* list = GetList(kVerzeichnis);
  // Beside a directory of the user's it is one of the project's.
  if (!list || list->GetSize() != 1 || list->GetAt(0) != m_pDefaultDirectory ||
      !m_pDefaultDirectoryAsAdded)
    return nullptr;
  auto* directory = dynamic_cast<CPatternEntry*>(m_pDefaultDirectory);
  auto* added = dynamic_cast<CPatternEntry*>(m_pDefaultDirectoryAsAdded.get());
  if (!directory || !added) return nullptr;
  for (int i = 0; i < directory->GetChildArrayCount(); ++i) {
    const CObArray* children = directory->GetChildArray(i);
    if (children && !children->IsEmpty()) return nullptr;
  }
  // What counts are the fields its record holds: neither its data note
  // (given when a path to it is first built) nor the run's own marks (its
  // folder looked through) are a change.
  const CEntryClassInfo& info = directory->GetClassInfo();
  const CStoredVersion* record = info.FindVersion(info.GetNewestVersion());
  if (!record) return nullptr;
  for (const CStoreItem& item : record->items) {
    if (item.kind != CStoreItem::Field) continue;
    if (!directory->SameFieldValue(*added, item.index)) return nullptr;
  }
  return directory;
}

void CProjekt::EnsureReportPreview() {
  CObArray*& list = ListRef(kBerichtVorschau);
  if (list && !list->IsEmpty()) return;
  // The reports make the class known by its type word; a program without
  // them shows no preview.
  CTreeEntry* preview = CreateEntryByType(QStringLiteral("Bericht_Vorschau"));
  if (!preview) return;
  if (!list) list = new CObArray;
  list->Add(preview);
  preview->SetParent(this);
  preview->SetOwnerArray(list);
  if (CTreeDocument* document = GetDocument()) preview->AttachToDocument(document);
  preview->OnNewEntry();
}

int CProjekt::GetStoredVersion() const {
  const int version = GetWriteVersion();
  const bool exports = GetExport() && !GetExport()->IsEmpty();
  const bool layouts = GetFormularlayout() && !GetFormularlayout()->IsEmpty();
  // A list that holds entries is stored, also in a record kept at an older
  // version ("NOUPDATE"); an empty one does not change the bytes.
  if (layouts) return 4;
  if (exports) return 3;
  return std::min(version, 2);
}

void CProjekt::Serialize(CArchive& ar) {
  if (!ar.IsStoring()) {
    // The lists read replace the ones the default directory stood in.
    m_pDefaultDirectory = nullptr;
    m_pDefaultDirectoryAsAdded.reset();
  } else if (!IsMemoryCopyArchive(ar)) {
    // The default directory, as long as nobody changed it, stays out of
    // the stored record: the project is stored as it was read.
    if (CTreeEntry* untouched = GetUntouchedDefaultDirectory()) {
      CObArray* list = GetList(kVerzeichnis);
      list->RemoveAll();
      try {
        SerializeRecord(ar);
      } catch (...) {
        list->Add(untouched);
        throw;
      }
      list->Add(untouched);
      return;
    }
  }
  SerializeRecord(ar);
  if (IsMemoryCopyArchive(ar)) return;
  CTreeDocument* root = GetRootDocument();
  if (root && root->IsDefaultDirectorySuppressed()) return;
  EnsureDefaultDirectory(false);
}

void CProjekt::SerializeRecord(CArchive& ar) {
  const int version = GetWriteVersion();
  const int stored = ar.IsStoring() ? GetStoredVersion() : version;
  if (stored != version) {
    SetWriteVersion(stored);
    try {
      CPatternEntry::Serialize(ar);
    } catch (...) {
      SetWriteVersion(version);
      throw;
    }
    SetWriteVersion(version);
  } else {
    CPatternEntry::Serialize(ar);
  }
}

void CProjekt::OnNewEntry() {
  CPatternEntry::OnNewEntry();
  EnsureDefaultDirectory(true);
}

BOOL CProjekt::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  CTreeEntry::OnCommand(id, extra, document);
  switch (id & 0xFFFF) {
    case kCmdPublish:
      if (document) AttachToDocument(document);
      Publish();
      return TRUE;
    case kCmdNewDirectory:
      if (document) AttachToDocument(document);
      NewDocumentDirectory();
      return TRUE;
    case kCmdPrepareOcr:
      if (document) AttachToDocument(document);
      PrepareTextRecognition();
      return TRUE;
    case kCmdPasteDirectory:
      if (IsEditable()) CPatternEntry::OnCommand(id, extra, document);
      return TRUE;
    case kCmdNewExport:
      if (document) AttachToDocument(document);
      NewChild(3);
      return TRUE;
    case kCmdNewFormularlayout:
      if (document) AttachToDocument(document);
      NewChild(4);
      return TRUE;
    default:
      // The pattern's delete and copy do not apply to the root.
      return FALSE;
  }
}

BOOL CProjekt::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  switch (id) {
    case kCmdPublish:
    case kCmdNewDirectory:
    case kCmdPrepareOcr:
    case kCmdPasteDirectory:
    case kCmdNewExport:
    case kCmdNewFormularlayout:
    case ID_ENTRY_RESERVED_2 + 1:
    case ID_ENTRY_RESERVED_3 + 1:
      if (state) state->Enable(TRUE);
      return TRUE;
    default:
      return FALSE;
  }
}

CEntryMenu* CProjekt::GetContextMenu() {
  CEntryMenu& menu = Info().GetMenu();
  menu.RemoveRange(ID_ENTRY_PASTE_CHILD, ID_ENTRY_PASTE_CHILD + kEntryCommandSlots - 1);
  menu.RemoveRange(ID_ENTRY_RESERVED_2, ID_ENTRY_RESERVED_2 + kEntryCommandSlots - 1);
  menu.RemoveItem(kCmdPasteDirectory);
  menu.EnableItem(kCmdPublish, true);
  menu.EnableItem(kCmdNewDirectory, true);
  menu.EnableItem(kCmdPrepareOcr, true);
  menu.EnableItem(kCmdNewExport, true);
  menu.EnableItem(kCmdNewFormularlayout, true);
  return &menu;
}

void CProjekt::InsertIntoTree(IEntryTree* tree, void* parentItem, BOOL expand) {
  if (!tree) return;
  BeforeEdit();
  void* item = tree->InsertEntryItem(parentItem, this);
  // The project always shows its children at once.
  InsertChildrenIntoTree(tree, item, expand);
}

void CProjekt::InsertChildrenIntoTree(IEntryTree* tree, void* item, BOOL expand) {
  EnsureDefaultDirectory(true);
  EnsureReportPreview();
  CPatternEntry::InsertChildrenIntoTree(tree, item, expand);
}

BOOL CProjekt::RouteRequest(CTreeRequest* request) {
  // The base walks every child list, each inside its own guard.
  return CTreeEntry::RouteRequest(request);
}

BOOL CProjekt::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* fill = RequestAs<CFillReportRequest>(request)) {
    bContinue = FALSE;
    return FillReport(fill->GetReport());
  }
  return TRUE;
}

BOOL CProjekt::FillReport(IBericht* report) {
  std::unique_ptr<IProgressPopup> popup = CreateProgressPopup(QStringLiteral("Berechne..."));
  popup->SetRange(0, CountShownDocuments(), 1);
  CTotalAreaRequest area;
  area.SetPopup(popup.get());
  HandleRequest(&area);
  if (report) {
    if (popup->IsCancelled())
      report->AddFetttext(QStringLiteral("Achtung: Aktion wurde abgebrochen. Bisheriges Ergebnis "),
                          0, 20, 20);
    else
      report->AddFetttext(QStringLiteral("Übersicht"), 0, 20, 20);
    report->AddText(QString::number(area.GetCounted()) +
                        QStringLiteral(" Dokumente mit einer Gesamtfläche von ") +
                        FormatDecimal(area.GetArea(), 2, QStringLiteral(",")) +
                        QStringLiteral(" qm"),
                    0, 20, 20);
  }
  return TRUE;
}

void CProjekt::Publish() {
  const QString target = GetPfad();
  if (target.isEmpty()) return;
  // Without a template folder there is nothing to publish (the pattern
  // would otherwise be taken relative to the process's current folder).
  const QString templates = GetVorlagenpfad();
  if (templates.isEmpty()) return;
  CreateDirectoryPath(target, false);
  CPublishRequest publish;
  publish.SetTargetFolder(target);
  publish.SetThemeTemplate(GetThemenvorlage());
  HandleRequest(&publish);
  const QFileInfoList files = QDir(templates).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
  try {
    for (const QFileInfo& file : files) {
      QString text;
      if (!ReadTextFile(file.filePath(), text)) continue;
      text.replace(QStringLiteral("[Projekt]"), GetBezeichnung());
      text.replace(QStringLiteral("[Inhalt]"), publish.GetPageList());
      WriteTextFile(ResolvePath(target, file.fileName()), text);
    }
  } catch (const CException& e) {
    // A template that cannot be read ends the run.
    ReportFrameworkError(QString(), e.GetErrorMessage(), TRUE);
  }
}

void CProjekt::NewDocumentDirectory() {
  CTreeDocument* document = GetDocument();
  auto* directory = new CVerzeichnis;
  if (document) directory->AttachToDocument(document);
  directory->OnNewEntry();
  // The default folder is taken only while no directory of the project
  // mirrors it (or a folder inside or around it); otherwise the new
  // directory waits for the folder the user chooses on its page.
  // Its name is one no directory of the project has ("Dokumente 2").
  QStringList taken;
  if (CObArray* directories = GetVerzeichnis()) {
    for (CObject* object : *directories) {
      auto* other = dynamic_cast<CVerzeichnis*>(object);
      if (!other) continue;
      taken << other->GetBezeichnung();
      if (CVerzeichnis::FoldersOverlap(directory->GetVerzeichnis(), other->GetVerzeichnis()))
        directory->SetVerzeichnis(QString());
    }
  }
  const QString base = directory->GetBezeichnung();
  for (int n = 2; taken.contains(directory->GetBezeichnung(), Qt::CaseInsensitive); ++n)
    directory->SetBezeichnung(base + QStringLiteral(" %1").arg(n));
  directory->InsertChildAt(ListRef(kVerzeichnis), this, TRUE, 0);
  directory->OnAddedToParent();
  directory->ShowEntry(FALSE);
  directory->SetFlags(kFlagChanged);
  if (document) document->GetRootDocument()->SetModifiedFlag(TRUE);
}

QString CProjekt::RecognitionRunPrefix(const COleDateTime& now) {
  QString prefix = FormatDate(now) + QLatin1Char('_') +
                   QString::asprintf("%02d:%02d", now.GetHour(), now.GetMinute()) +
                   QLatin1Char('_');
  prefix.replace(QLatin1Char('.'), QLatin1Char('_'));
  prefix.replace(QLatin1Char(':'), QLatin1Char('_'));
  // The US date order writes "/", which would make the prefix a path.
  prefix.replace(QLatin1Char('/'), QLatin1Char('_'));
  return prefix;
}

void CProjekt::PrepareTextRecognition() {
  RunTextRecognition(*this, RecognitionRunPrefix(COleDateTime::GetCurrentTime()));
}

void CProjekt::BuildImportFieldList(CObArray*& list, CTreeEntry* owner) {
  BuildFieldList(QStringLiteral("Import_Feld"), PublishedFieldNames(), list, owner);
}

void CProjekt::BuildExportFieldList(CObArray*& list, CTreeEntry* owner) {
  BuildFieldList(QStringLiteral("Export_Feld"), PublishedFieldNames(), list, owner);
}

QString CProjekt::GetProjectRtfText() {
  CRtfTextRequest request;
  request.SetText(QStringLiteral(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0"
      " Times New Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408"
      "\\b\\f0\\fs28 Projekt\\b0\\fs20\\par "));
  SendRequestUp(&request);
  QString rtf = request.GetText();
  if (GetPublizieren()) {
    rtf += QStringLiteral("{\\b Publizieren}:\\tab ja \\par ");
    rtf += QStringLiteral("{\\b Pfad}:\\tab ") + GetPfad() + QStringLiteral("\\par ");
    rtf +=
        QStringLiteral("{\\b Vorlagenpfad}:\\tab ") + GetVorlagenpfad() + QStringLiteral("\\par ");
    rtf += QStringLiteral("{\\b Themenvorlage}:\\tab ") + GetThemenvorlage() +
           QStringLiteral("\\par ");
  } else {
    rtf += QStringLiteral("{\\b Publizieren}:\\tab nein\\par ");
  }
  rtf += QStringLiteral("{\\b Bezeichnung}:\\tab ") + GetBezeichnung() + QStringLiteral("\\par ");
  int indent = 0;
  const std::pair<int, const char*> blocks[] = {
      {kVerzeichnis, "Verzeichnis"}, {kAutomatischeIndizierung, "Automatische Indizierung"}};
  for (const auto& [list, heading] : blocks) {
    CObArray* children = GetList(list);
    if (!children || children->IsEmpty()) continue;
    rtf += QString::fromUtf8(heading) + QStringLiteral("\\par ");
    indent += 568;
    rtf += QStringLiteral("\\pard\\li%1\\tx3408 ").arg(indent);
    for (CObject* child : *children)
      if (child)
        rtf += static_cast<CTreeEntry*>(child)->GetDisplayName() + QStringLiteral("\\par ");
    indent -= 568;
    rtf += QStringLiteral("\\pard\\li%1 ").arg(indent);
  }
  rtf += QStringLiteral("\\par}");
  return rtf;
}

QString CProjekt::GetProjectPlainText() {
  CPlainTextRequest request;
  SendRequestUp(&request);
  QString text = request.GetText();
  const QString crlf = QStringLiteral("\r\n");
  text +=
      (GetPublizieren() ? QStringLiteral("Publizieren: ja") : QStringLiteral("Publizieren: nein")) +
      crlf;
  if (GetPublizieren()) {
    text += QStringLiteral("Pfad:\t") + GetPfad() + crlf;
    text += QStringLiteral("Vorlagenpfad:\t") + GetVorlagenpfad() + crlf;
    text += QStringLiteral("Themenvorlage:\t") + GetThemenvorlage() + crlf;
  }
  text += QStringLiteral("Bezeichnung:\t") + GetBezeichnung() + crlf;
  return text;
}

std::unique_ptr<CEntryMimeData> CProjekt::CreateDataSource() {
  auto data = std::make_unique<CEntryMimeData>();
  try {
    data->SetData(Info().GetMimeType(), StoredBytes(QString()));
  } catch (const CException&) {
    return nullptr;
  }
  const QString rtf = GetProjectRtfText();
  if (!rtf.isEmpty()) {
    const QByteArray utf8 = rtf.toUtf8();
    const std::string bytes = Utf8ToCp1252(std::string_view(utf8.constData(), size_t(utf8.size())));
    data->SetData(kRtfMimeType, QByteArray(bytes.data(), qsizetype(bytes.size())));
  }
  const QString plain = GetProjectPlainText();
  if (!plain.isEmpty()) data->SetData(kPlainTextMimeType, plain.toUtf8());
  return data;
}

BOOL CProjekt::WriteXml(TiXmlNode* parent, const QString& elementName) {
  if (!parent) return FALSE;
  TiXmlElement element(elementName.toUtf8().constData());
  element.SetAttribute("TypeOf", "Projekt");
  if (GetDataNote()) element.SetAttribute("iID", GetDataNote()->GetId());
  if (GetPublizieren()) element.SetAttribute("Publizieren", "Y");
  if (GetBezeichnung() != QStringLiteral("Mero"))
    AddTextChild(element, "Bezeichnung", GetBezeichnung());
  if (!GetPfad().isEmpty()) AddTextChild(element, "Pfad", GetPfad());
  if (!GetVorlagenpfad().isEmpty()) AddTextChild(element, "Vorlagenpfad", GetVorlagenpfad());
  if (!GetThemenvorlage().isEmpty()) AddTextChild(element, "Themenvorlage", GetThemenvorlage());
  // Report previews live at run time only: not in the XML form.
  const std::pair<int, const char*> lists[] = {
      {kVerzeichnis, "Verzeichnis"},
      {kAutomatischeIndizierung, "Automatische_Indizierung"},
      {kExport, "Export"},
      {kFormularlayout, "Formularlayout"}};
  for (const auto& [list, name] : lists) {
    if (CObArray* children = GetList(list))
      for (CObject* child : *children)
        if (child) static_cast<CTreeEntry*>(child)->WriteXml(&element, QString::fromUtf8(name));
  }
  parent->InsertEndChild(element);
  return TRUE;
}

BOOL CProjekt::ReadXml(const TiXmlElement* element) {
  if (!element) return FALSE;
  if (const char* iid = element->Attribute("iID"); iid && *iid) {
    auto* note = new CDataNote;
    note->SetId(LeadingInt(QString::fromUtf8(iid)));
    note->SetTypeText(GetTypeName());
    SetDataNote(note);
  }
  const char* publish = element->Attribute("Publizieren");
  SetPublizieren(publish && QByteArray(publish) == "Y");
  const TiXmlElement* name = element->FirstChildElement("Bezeichnung");
  SetBezeichnung(name ? ChildText(element, "Bezeichnung") : QStringLiteral("Mero"));
  SetPfad(ChildText(element, "Pfad"));
  SetVorlagenpfad(ChildText(element, "Vorlagenpfad"));
  SetThemenvorlage(ChildText(element, "Themenvorlage"));
  const std::pair<int, const char*> lists[] = {
      {kVerzeichnis, "Verzeichnis"},
      {kAutomatischeIndizierung, "Automatische_Indizierung"},
      {kExport, "Export"},
      {kFormularlayout, "Formularlayout"}};
  for (const auto& [list, childName] : lists) {
    for (const TiXmlElement* child = element->FirstChildElement(childName); child;
         child = child->NextSiblingElement(childName)) {
      const char* type = child->Attribute("TypeOf");
      CTreeEntry* entry = CreateEntryByType(QString::fromUtf8(type ? type : ""));
      if (!entry) continue;  // a type word no class has: the element is skipped
      entry->ReadXml(child);
      if (CTreeDocument* document = GetDocument()) entry->AttachToDocument(document);
      entry->OnNewEntry();
      entry->AddChild(ListRef(list), this, TRUE);
    }
  }
  return TRUE;
}
