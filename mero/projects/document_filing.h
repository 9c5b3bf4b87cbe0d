// Filing a new document file entry into the document list of a folder or
// a document directory (FileNewDocument): the entry made, attached to the
// project and named, its new-entry hook run, and put where the way it came
// in says. The ways differ in where the document goes, whether it gets the
// capture date and how it is shown; the callers name theirs in
// CDocumentFiling, so that each rule stands at the call.
#pragma once

#include <QStringView>

class CDokumentendatei;
class CObArray;
class CTreeEntry;

struct CDocumentFiling {
  // Where the document goes in the list.
  enum class Place {
    // As the nearest folder with "Erfassen mit..." says ("oben einfügen"),
    // else the program option "neue_Dokumente_vorne_einfugen": a new scan
    // and a file taken into a folder.
    kByCaptureOptions,
    // First with the program option, appended without it: a file taken
    // into a document directory (which has no capture options).
    kByProgramOption,
    // Always the first document: a copied template, a pasted text.
    kFirst,
    // Not yet: the caller puts it into the list with the other documents
    // found in one pass on disk (InsertFoundDocuments, without insert
    // hints). Its parent and owner list are set.
    kWithItsPass,
  };
  // How it is shown once in the list.
  enum class Show { kNot, kShown, kShownAndSelected };

  // Both read during the call only.
  QStringView fileName;  // "Dateiname", relative to the directory
  QStringView title;     // "Bezeichnung"
  Place place = Place::kByCaptureOptions;
  Show show = Show::kShown;
  // A scan: "Datumsangabe" set and "Zeit" the current time when the
  // capture options' "Scan-Datum übernehmen" (or without them the program
  // option "Beim_Erfassen_Datum_setzen") asks for it.
  bool scanDate = false;
  // A further page of a multi-page scan: a sub-document of this one
  // ("Folgeseiten") in place of an entry of the list.
  CDokumentendatei* pageOf = nullptr;
};

// Files the new document into the list of holder (a COrdner or a
// CVerzeichnis); its flags word is 1. The new entry, which the list (or,
// with kWithItsPass, the caller) owns.
CDokumentendatei* FileNewDocument(CTreeEntry& holder, CObArray*& list,
                                  const CDocumentFiling& filing);
