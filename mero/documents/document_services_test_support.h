// The hold of the tests' tree documents on the services their entries
// reach: the services a test hands them (not owned), the stand-in while it
// hands none.
#pragma once

#include "mero/documents/document_services.h"

class CTestServicesHolder : public IDocumentServicesHolder {
 public:
  void SetDocumentServices(IDocumentServices* services) { m_pServices = services; }
  IDocumentServices& GetDocumentServices() const override {
    return m_pServices ? *m_pServices : DocumentServicesOf(nullptr);
  }

 private:
  IDocumentServices* m_pServices = nullptr;
};
