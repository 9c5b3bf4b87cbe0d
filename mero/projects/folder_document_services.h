// CFolderDocumentServices: the document commands' services as the folder
// side gives them (the new-name dialog "NeuerName", the rows of the
// appointments pane and the lines of the messages pane through the panes'
// fill functions, and the host of the document view); the rest are the
// stand-in's. A project document holds them until its frame gives it its
// own.
#pragma once

#include "mero/documents/document_services.h"
#include "mero/projects/document_view_host.h"

class CFolderDocumentServices : public IDocumentServices {
 public:
  BOOL AskNewName(QString& name) override;
  void AddCalendarEntry(const COleDateTime& date, const QString& time, const QString& type,
                        CTreeEntry* entry, int kind) override;
  void RemoveCalendarEntries(CTreeEntry* entry) override;
  void AddMessageLine(const QString& kind, const QString& message, CTreeEntry* entry) override;
  IDocumentViewHost* GetViewHost() override { return &m_viewHost; }
  // The host, whose forward functions reach the panes of a frame.
  CProjectDocumentViewHost& ViewHost() { return m_viewHost; }

 private:
  CProjectDocumentViewHost m_viewHost;
};
