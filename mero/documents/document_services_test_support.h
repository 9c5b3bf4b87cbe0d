// The hold of the tests' tree documents on the services their entries
// reach: the services a test hands them (not owned), the stand-in while it
// hands none; a document of nothing else, and services of a view host.
#pragma once

#include "mero/documents/document_services.h"
#include "mero/framework/tree_document.h"

class CTestServicesHolder : public IDocumentServicesHolder {
 public:
  void SetDocumentServices(IDocumentServices* services) { m_pServices = services; }
  IDocumentServices& GetDocumentServices() const override {
    return m_pServices ? *m_pServices : DocumentServicesOf(nullptr);
  }

 private:
  IDocumentServices* m_pServices = nullptr;
};

// A tree document without a tree of its own whose entries reach the
// services handed to it.
class CServicesTestDocument : public CTreeDocument, public CTestServicesHolder {};

// Services that give the entries a view host (not owned) and nothing else.
class CViewHostServices : public IDocumentServices {
 public:
  explicit CViewHostServices(IDocumentViewHost* host) : m_pHost(host) {}
  IDocumentViewHost* GetViewHost() override { return m_pHost; }

 private:
  IDocumentViewHost* m_pHost;
};
