// The project entry: the root of every project tree. It holds the
// project's name and publishing settings and owns three child lists: the
// document directories, the report previews (run time only) and the
// automatic indexing rules.
#pragma once

#include "mero/framework/entry_class.h"

#include <memory>

class IBericht;
class IProgressPopup;

class CProjekt : public CPatternEntry {
  DECLARE_SERIAL(CProjekt)

 public:
  enum Field { kPublizieren, kBezeichnung, kPfad, kVorlagenpfad, kThemenvorlage };
  // The export definitions and the form layouts are the last lists: a
  // project is stored as version 4 only while it holds form layouts, as
  // version 3 while it holds export definitions, and otherwise as version
  // 2, as before there were any.
  enum List { kVerzeichnis, kBerichtVorschau, kAutomatischeIndizierung, kExport, kFormularlayout };
  // The commands of the project (menu 478): its child types (commands
  // ID_ENTRY_NEW_CHILD + k and ID_ENTRY_PASTE_CHILD + k), and its own
  // commands, the first slot of the new-child range its publishing.
  enum : int { kChildVerzeichnis = 1, kChildExport = 3, kChildFormularlayout = 4 };
  enum : UINT {
    kCmdPublish = ID_PROJEKT_PUBLIZIEREN,
    kCmdNewDirectory = ID_ENTRY_NEW_CHILD + kChildVerzeichnis,
    kCmdPrepareOcr = ID_PROJEKT_TEXTERKENNUNG_VORBEREITEN,
    kCmdPasteDirectory = ID_ENTRY_PASTE_CHILD + kChildVerzeichnis,
    kCmdNewExport = ID_ENTRY_NEW_CHILD + kChildExport,
    kCmdNewFormularlayout = ID_ENTRY_NEW_CHILD + kChildFormularlayout,
  };

  CProjekt();
  static const CEntryClassInfo& Info();

  BOOL GetPublizieren() const { return GetBoolField(kPublizieren); }
  void SetPublizieren(BOOL v) { SetBoolField(kPublizieren, v); }
  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetPfad() const { return GetTextField(kPfad); }
  void SetPfad(const QString& v) { SetTextField(kPfad, v); }
  QString GetVorlagenpfad() const { return GetTextField(kVorlagenpfad); }
  void SetVorlagenpfad(const QString& v) { SetTextField(kVorlagenpfad, v); }
  QString GetThemenvorlage() const { return GetTextField(kThemenvorlage); }
  void SetThemenvorlage(const QString& v) { SetTextField(kThemenvorlage, v); }
  CObArray* GetVerzeichnis() const { return GetList(kVerzeichnis); }
  CObArray* GetBerichtVorschau() const { return GetList(kBerichtVorschau); }
  CObArray* GetAutomatischeIndizierung() const { return GetList(kAutomatischeIndizierung); }
  CObArray* GetExport() const { return GetList(kExport); }
  CObArray* GetFormularlayout() const { return GetList(kFormularlayout); }

  // Command kCmdPublish: the template folder's files, with "[Projekt]" and
  // "[Inhalt]" filled in, written into Pfad. Nothing without Pfad or
  // without a template folder.
  virtual void Publish();
  // Command kCmdNewDirectory: a new directory first in the list, shown and changed.
  virtual void NewDocumentDirectory();
  // Command kCmdPrepareOcr: hands the document images over to the text recognition.
  virtual void PrepareTextRecognition();
  // The name prefix of a recognition run at that time: date, "_", time
  // "%H:%M", "_", with every ".", ":" and "/" made "_".
  static QString RecognitionRunPrefix(const class COleDateTime& now);
  // The statistics written into a report; TRUE.
  BOOL FillReport(IBericht* report);

  // Gives the project its default directory "Dokumente" when it has none
  // (unless "OHNEVORGABE"). onlyWhenMissing: only when the list does not
  // exist at all (an empty list then stays empty). The directory is the
  // project's in memory only: while it is the project's only directory and
  // stays as it was added (no field changed, nothing below it) the project
  // is stored without it.
  void EnsureDefaultDirectory(bool onlyWhenMissing);
  // The default directory in its list and as it was added, or null.
  CTreeEntry* GetUntouchedDefaultDirectory() const;
  // Gives the project its report preview (run time only, never stored)
  // when its list holds none.
  void EnsureReportPreview();

  // The field-list builders: one import or export field per field name.
  static void BuildImportFieldList(CObArray*& list, CTreeEntry* owner);
  static void BuildExportFieldList(CObArray*& list, CTreeEntry* owner);

  // The clipboard summaries: RTF (with the directories and rules listed)
  // and plain text, each first sent up for the entries above to extend.
  QString GetProjectRtfText();
  QString GetProjectPlainText();

  // The version the project is written in: 4 while it holds form layouts,
  // 3 while it holds export definitions, else 2 (or the older version it
  // was read in and kept with "NOUPDATE").
  int GetStoredVersion() const;
  void Serialize(CArchive& ar) override;
  // The record alone, in the version it is stored in.
  void SerializeRecord(CArchive& ar);
  void OnNewEntry() override;
  std::unique_ptr<CEntryMimeData> CreateDataSource() override;
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;
  CEntryMenu* GetContextMenu() override;
  BOOL HasChildren() const override { return TRUE; }
  void InsertIntoTree(IEntryTree* tree, void* parentItem, BOOL expand) override;
  void InsertChildrenIntoTree(IEntryTree* tree, void* item, BOOL expand) override;
  BOOL RouteRequest(CTreeRequest* request) override;
  BOOL WriteXml(TiXmlNode* parent, const QString& elementName) override;
  BOOL ReadXml(const TiXmlElement* element) override;

 protected:
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;

 private:
  // The directory the default rule added last (compared by address only:
  // it may be gone) and a copy of its fields as they were then.
  CTreeEntry* m_pDefaultDirectory = nullptr;
  std::unique_ptr<CTreeEntry> m_pDefaultDirectoryAsAdded;
};
