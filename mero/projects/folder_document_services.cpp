// What the folder side gives the document commands: the new-name dialog
// and the panes' rows; the project document holds them.
#include "mero/projects/folder_document_services.h"

#include "mero/panes/pane_fill.h"
#include "mero/projects/name_dialogs.h"

BOOL CFolderDocumentServices::AskNewName(QString& name) {
  CNeuerName input;
  input.SetText(name);
  if (!input.Edit(nullptr)) return FALSE;
  name = input.GetText();
  return TRUE;
}

void CFolderDocumentServices::AddCalendarEntry(const COleDateTime& date, const QString& time,
                                               const QString& type, CTreeEntry* entry, int kind) {
  ::AddCalendarEntry(date, time, type, entry, kind);
}

void CFolderDocumentServices::RemoveCalendarEntries(CTreeEntry* entry) {
  ::RemoveCalendarEntries(entry);
}

void CFolderDocumentServices::AddMessageLine(const QString& kind, const QString& message,
                                             CTreeEntry* entry) {
  ::AddMessageLine(kind, message, entry);
}
