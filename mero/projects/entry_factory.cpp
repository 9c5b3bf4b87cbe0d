/*
 * Makes a new entry from a type word in two lookups: the table turns the word into a class name,
 * and the runtime classes turn that name into a class that can create the object. When either
 * lookup fails, or the class found is not derived from CTreeEntry, the result is null instead of
 * an entry. The second lookup finds a class only once it is registered, so the registration below
 * has to run before the first entry is made.
 */
#include "mero/projects/entry_factory.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/documents/dokumentendatei_dialog.h"
#include "mero/export/export_classes.h"
#include "mero/framework/entry_class.h"
#include "mero/import/import_classes.h"
#include "mero/indexing/indexing_classes.h"
#include "mero/layouts/layout_classes.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/name_dialogs.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/projekt_dialog.h"
#include "mero/projects/verzeichnis.h"
#include "mero/projects/verzeichnis_dialog.h"

const std::vector<CEntryFactoryRow>& EntryFactoryTable() {
  // Built on the first call and shared by reference from then on; the rows hold pointers to string
  // literals, which live as long as the program.
  static const std::vector<CEntryFactoryRow> table = {
      {"Indizierung___Begriff", "CIndizierung___Begriff"},
      {"Automatische_Indizierung", "CAutomatische_Indizierung"},
      {"Wiedervorlage", "CWiedervorlage"},
      {"Mappeneintrag", "CMappeneintrag"},
      {"Mappe", "CMappe"},
      {"Dokumentendatei", "CDokumentendatei"},
      {"Ordner", "COrdner"},
      {"Verzeichnis", "CVerzeichnis"},
      {"Projekt", "CProjekt"},
      {"Layouteinstellungen", "CLayouteinstellungen"},
      {"Formularbedingung", "CFormularbedingung"},
      {"Formular_Zeichenelementgruppe", "CFormular_Zeichenelementgruppe"},
      {"Formular_Bitmap", "CFormular_Bitmap"},
      {"Formular_Linie", "CFormular_Linie"},
      {"Formular_Text", "CFormular_Text"},
      {"Formularlayout", "CFormularlayout"},
      {"Rahmenelement", "CRahmenelement"},
      {"Bedingung", "CBedingung"},
      {"Export_Feld", "CExport_Feld"},
      {"Export", "CExport"},
      {"Import_aus_Textdatei", "CImport_aus_Textdatei"},
      {"Zusatzspalte", "CZusatzspalte"},
      {"Vorzeichen", "CVorzeichen"},
      {"Suchtext", "CSuchtext"},
      {"Nummernkreis", "CNummernkreis"},
      {"Importfelderganzung", "CImportfelderganzung"},
      {"Import_Feld", "CImport_Feld"},
      {"Bericht_Vorschau", "CBericht_Vorschau"},
  };
  return table;
}

QString EntryFactoryClassName(const QString& typeWord) {
  for (const CEntryFactoryRow& row : EntryFactoryTable())
    if (typeWord == QLatin1String(row.typeWord)) return QString::fromLatin1(row.className);
  return QString();
}

CTreeEntry* CreateEntryFromTable(const QString& typeWord) {
  const QString className = EntryFactoryClassName(typeWord);
  if (className.isEmpty()) return nullptr;
  const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(className);
  // The check against CTreeEntry is what makes the static_cast below valid, since CreateObject
  // returns a plain CObject.
  if (!runtimeClass || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CTreeEntry))) return nullptr;
  CObject* object = runtimeClass->CreateObject();
  return static_cast<CTreeEntry*>(object);
}

void RegisterProjectClasses() {
  RegisterRuntimeClasses({RUNTIME_CLASS(CProjekt), RUNTIME_CLASS(CVerzeichnis),
                          RUNTIME_CLASS(COrdner), RUNTIME_CLASS(CDokumentendatei),
                          RUNTIME_CLASS(CProjekt_Dialog), RUNTIME_CLASS(CVerzeichnis_Dialog),
                          RUNTIME_CLASS(CDokumentendatei_Dialog), RUNTIME_CLASS(CEingabe_Dateiname),
                          RUNTIME_CLASS(CNameDesOrdners), RUNTIME_CLASS(CNeuerName)});
  // The tables register the classes by type word.
  CProjekt::Info();
  CVerzeichnis::Info();
  COrdner::Info();
  CDokumentendatei::Info();
  // The table also names classes outside this folder, such as CExport and CMappe, so one call here
  // has to register those groups too; otherwise their words would have a row but make no entry.
  RegisterExportClasses();
  RegisterImportClasses();
  RegisterIndexingClasses();
  RegisterLayoutClasses();
}
