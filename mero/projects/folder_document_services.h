// CFolderDocumentServices: the document commands' services as the folder
// side gives them (the new-name dialog "NeuerName" and the rescan target);
// the rest are the stand-in's until the panes install theirs.
#pragma once

#include "mero/documents/document_services.h"

class CFolderDocumentServices : public IDocumentServices {
 public:
  BOOL AskNewName(QString& name) override;
  void SetRescanTarget(const QString& path) override;
};

// Installs one program-wide instance as the document services.
void InstallFolderDocumentServices();
