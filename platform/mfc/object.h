// Objects with run-time classes: the class of an object can be asked for
// at run time, tested against a base (IsKindOf) and, for serialisable
// classes, created from its name while an archive is read.
//
// A class takes part with one macro in its declaration and one in a .cpp:
//
//   class CFoo : public CObject {
//     DECLARE_SERIAL(CFoo)
//    public:
//     CFoo();                                // dynamic creation needs it
//     void Serialize(CArchive& ar) override;
//   };
//   IMPLEMENT_SERIAL(CFoo, CObject, 1)      // name "CFoo", schema 1
//
// The DECLARE_ macros leave the access at public.
// DECLARE_DYNAMIC/IMPLEMENT_DYNAMIC give the run-time class only,
// DECLARE_DYNCREATE/IMPLEMENT_DYNCREATE add creation by name, and
// DECLARE_SERIAL/IMPLEMENT_SERIAL add the schema and the typed extraction
// `ar >> pFoo` (CFoo*&), which throws unless the object read is a CFoo.
// A schema or'ed with VERSIONABLE_SCHEMA lets older stored schemas load;
// the class then asks CArchive::GetObjectSchema for the one stored.
//
// Registration (what CRuntimeClass::FromName finds):
// - A class is registered at its first RUNTIME_CLASS or GetRuntimeClass,
//   and at start-up when its IMPLEMENT_ translation unit is in the program.
// - Neither helps a class that is only ever created from an archive: in a
//   static library nothing then references its translation unit, so the
//   linker leaves it out. Code that reads classes by name therefore
//   registers them explicitly at start-up, one call per library:
//
//     void RegisterProjectClasses() {
//       RegisterRuntimeClasses({RUNTIME_CLASS(CProjekt), RUNTIME_CLASS(COrdner)});
//     }
//
//   That reference keeps each class in the program and registers it. This
//   explicit call is the one later code must rely on.
#pragma once

#include "platform/win/win_types.h"

#include <QString>

#include <atomic>
#include <initializer_list>
#include <string_view>

class CArchive;
class CObject;

// Or'ed into a schema: stored objects of another schema still load.
inline constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;
// The schema of classes that cannot be serialised.
inline constexpr UINT kNoSchema = 0xFFFF;

struct CRuntimeClass {
  using Factory = CObject* (*)();

  constexpr CRuntimeClass(const char* name, int size, UINT schema, Factory factory,
                          const CRuntimeClass* base)
      : m_lpszClassName(name),
        m_nObjectSize(size),
        m_wSchema(schema),
        m_pfnCreateObject(factory),
        m_pBaseClass(base) {}
  CRuntimeClass(const CRuntimeClass&) = delete;
  CRuntimeClass& operator=(const CRuntimeClass&) = delete;

  // A new object of the class; null when the class has no factory.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  bool IsSerializable() const { return (m_wSchema & ~VERSIONABLE_SCHEMA) != kNoSchema; }

  // Enters the class into the process-wide table. False when another class
  // of the same name is registered already (that one stays).
  bool Register() const;
  bool IsRegistered() const { return m_registered.load(std::memory_order_acquire); }

  // The registered class of that exact name, or null.
  static const CRuntimeClass* FromName(std::string_view name);
  static const CRuntimeClass* FromName(const char* name) {
    return FromName(std::string_view(name));
  }
  static const CRuntimeClass* FromName(const QString& name);
  // A new object of the registered class of that name; null when there is
  // no such class or it cannot be created.
  static CObject* CreateObject(std::string_view name);

  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // kNoSchema for classes that are not serialisable
  Factory m_pfnCreateObject;
  const CRuntimeClass* m_pBaseClass;

 private:
  mutable std::atomic<bool> m_registered{false};
  mutable const CRuntimeClass* m_pNextClass = nullptr;  // the table is a list
};

// Registers each class; see the note at the top.
void RegisterRuntimeClasses(std::initializer_list<const CRuntimeClass*> classes);

class CObject {
 public:
  static const CRuntimeClass classCObject;
  static const CRuntimeClass* GetThisClass();

  virtual ~CObject();
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // Stores or loads the object's data; the base has none.
  virtual void Serialize(CArchive& ar);

  bool IsKindOf(const CRuntimeClass* pClass) const;
  bool IsSerializable() const;

  // Objects have identity (archives refer to them by address): no copies.
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

 protected:
  CObject() = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static const CRuntimeClass class##class_name; \
  static const CRuntimeClass* GetThisClass();   \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& operator>>(CArchive& ar, class_name*& pObject);

// Not for direct use: the common part of the IMPLEMENT_ macros. The class
// object is constant-initialised, so its address is good during static
// initialisation of other translation units too.
#define MERO_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, factory) \
  constinit const CRuntimeClass class_name::class##class_name(                    \
      #class_name, static_cast<int>(sizeof(class_name)), schema, factory,         \
      &base_class_name::class##base_class_name);                                  \
  const CRuntimeClass* class_name::GetThisClass() {                               \
    if (!class##class_name.IsRegistered()) class##class_name.Register();          \
    return &class##class_name;                                                    \
  }                                                                               \
  const CRuntimeClass* class_name::GetRuntimeClass() const {                      \
    return class_name::GetThisClass();                                            \
  }                                                                               \
  [[maybe_unused]] static const bool mero_registered_##class_name =               \
      class_name::class##class_name.Register();

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  MERO_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, kNoSchema, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
  CObject* class_name::CreateObject() {                  \
    return new class_name;                               \
  }                                                      \
  MERO_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, kNoSchema, &class_name::CreateObject)

// The archive's typed extraction (CArchive::ReadObject) comes from
// platform/mfc/archive.h, which a file using IMPLEMENT_SERIAL includes.
#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                                 \
  CObject* class_name::CreateObject() {                                                       \
    return new class_name;                                                                    \
  }                                                                                           \
  MERO_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, &class_name::CreateObject) \
  CArchive& operator>>(CArchive& ar, class_name*& pObject) {                                  \
    pObject = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));             \
    return ar;                                                                                \
  }
