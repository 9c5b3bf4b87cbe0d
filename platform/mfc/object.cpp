/*
 * Keeps the process-wide table of run-time classes and answers questions about class and base.
 * Classes enter through Register, called from static initialisers, GetThisClass or
 * RegisterRuntimeClasses; FromName finds them by name, and CreateObject calls their factory. One
 * mutex guards the list. Entries are neither copied nor removed, so a registered class object must
 * live as long as lookups can happen.
 */
#include "platform/mfc/object.h"

#include <QByteArray>

#include <mutex>

namespace {

// The table is an intrusive list through the class objects themselves:
// nothing is allocated, and both the head and the mutex are constant-
// initialised, so classes can register from any static initialiser.
std::mutex g_tableMutex;
const CRuntimeClass* g_firstClass = nullptr;

}  // namespace

CObject* CRuntimeClass::CreateObject() const {
  return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

// Compares addresses, not names, and starts with the class itself, so a class counts as derived
// from itself. A null base gives false.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    if (c == base) return true;
  }
  return false;
}

bool CRuntimeClass::Register() const {
  std::lock_guard lock(g_tableMutex);
  // Without this test a second call would meet the class's own name below and return false.
  if (m_registered.load(std::memory_order_relaxed)) return true;
  const std::string_view name(m_lpszClassName);
  for (const CRuntimeClass* c = g_firstClass; c != nullptr; c = c->m_pNextClass) {
    if (name == c->m_lpszClassName) return false;
  }
  m_pNextClass = g_firstClass;
  g_firstClass = this;
  // Set after linking. The release pairs with the acquire in IsRegistered, which lets GetThisClass
  // skip the lock.
  m_registered.store(true, std::memory_order_release);
  return true;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
  std::lock_guard lock(g_tableMutex);
  for (const CRuntimeClass* c = g_firstClass; c != nullptr; c = c->m_pNextClass) {
    if (name == c->m_lpszClassName) return c;
  }
  return nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(const QString& name) {
  // Class names are ASCII; anything else names no class.
  for (const QChar ch : name) {
    if (ch.unicode() > 0x7F) return nullptr;
  }
  // Must be a named local, since the view below only points into its bytes.
  const QByteArray ascii = name.toLatin1();
  return FromName(std::string_view(ascii.constData(), static_cast<size_t>(ascii.size())));
}

CObject* CRuntimeClass::CreateObject(std::string_view name) {
  const CRuntimeClass* c = FromName(name);
  return c != nullptr ? c->CreateObject() : nullptr;
}

void RegisterRuntimeClasses(std::initializer_list<const CRuntimeClass*> classes) {
  for (const CRuntimeClass* c : classes) {
    // The result is dropped: a class whose name is taken stays out of the table without notice.
    if (c != nullptr) c->Register();
  }
}

constinit const CRuntimeClass CObject::classCObject("CObject", static_cast<int>(sizeof(CObject)),
                                                    kNoSchema, nullptr, nullptr);

const CRuntimeClass* CObject::GetThisClass() {
  if (!classCObject.IsRegistered()) classCObject.Register();
  return &classCObject;
}

[[maybe_unused]] static const bool mero_registered_CObject = CObject::classCObject.Register();

CObject::~CObject() = default;

const CRuntimeClass* CObject::GetRuntimeClass() const {
  return GetThisClass();
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

bool CObject::IsSerializable() const {
  return GetRuntimeClass()->IsSerializable();
}
