#include "mero/documents/document_services.h"

namespace {

IDocumentServices* g_pInstalled = nullptr;

}  // namespace

IDocumentServices::~IDocumentServices() = default;

void SetDocumentServices(IDocumentServices* services) {
  g_pInstalled = services;
}

IDocumentServices& GetDocumentServices() {
  static IDocumentServices standIn;
  return g_pInstalled ? *g_pInstalled : standIn;
}
