// Run-time classes: each class that declares one has a static record (its
// name, its base class's record and, for classes created by name, a factory).
// Every record registers itself in one process-wide table in libplatform when
// its library loads, and leaves it when the library unloads, so a class
// defined in one shared library can be created by name from another.
//
// Declaring and defining (inside the class's own namespace):
//   class CMyPage : public CPropertyPage { DECLARE_DYNCREATE(CMyPage) ... };
//   IMPLEMENT_DYNCREATE(CMyPage, CPropertyPage)
// Using:
//   RUNTIME_CLASS(CMyPage)->CreateObject();
//   CRuntimeClass::CreateObject("CMyPage");
//   DYNAMIC_DOWNCAST(CWnd, object)   // null when `object` is not a CWnd
// Base classes compare by name as well as by record, because a static library
// linked into several shared libraries has one record per library.
#pragma once

#include <string>

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  CObject* (*m_pfnCreateObject)();  // null: not creatable by name

  // A new object of the class; null when the class is not creatable.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;

  // The registered class of that name (the first registered when several
  // libraries carry it); null when none is loaded.
  static const CRuntimeClass* FromName(const char* name);
  static const CRuntimeClass* FromName(const wchar_t* name);
  // A new object of the named class; null (logged) when the class is unknown
  // or not creatable.
  static CObject* CreateObject(const char* name);
  static CObject* CreateObject(const wchar_t* name);
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  static const CRuntimeClass* GetThisClass();
  bool IsKindOf(const CRuntimeClass* cls) const;
};

namespace platform::ui {
// Adds a record to the table for the life of the object (one per defined class).
class RuntimeClassRegistration {
 public:
  explicit RuntimeClassRegistration(const CRuntimeClass* cls);
  ~RuntimeClassRegistration();
  RuntimeClassRegistration(const RuntimeClassRegistration&) = delete;
  RuntimeClassRegistration& operator=(const RuntimeClassRegistration&) = delete;

 private:
  const CRuntimeClass* cls_;
};
}  // namespace platform::ui

#define RUNTIME_CLASS(cls) (cls::GetThisClass())

#define DECLARE_DYNAMIC(cls)                             \
 public:                                                 \
  static const CRuntimeClass* GetThisClass();            \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
  DECLARE_DYNAMIC(cls)         \
  static CObject* CreateObject();

#define DTM_IMPLEMENT_RUNTIMECLASS(cls, base, factory)                                          \
  const CRuntimeClass* cls::GetThisClass() {                                                    \
    static const CRuntimeClass record{#cls, base::GetThisClass(), factory};                     \
    return &record;                                                                             \
  }                                                                                             \
  const CRuntimeClass* cls::GetRuntimeClass() const { return cls::GetThisClass(); }             \
  static const ::platform::ui::RuntimeClassRegistration runtimeClassRegistration_##cls{cls::GetThisClass()};

#define IMPLEMENT_DYNAMIC(cls, base) DTM_IMPLEMENT_RUNTIMECLASS(cls, base, nullptr)
#define IMPLEMENT_DYNCREATE(cls, base)                        \
  CObject* cls::CreateObject() { return new cls; }            \
  DTM_IMPLEMENT_RUNTIMECLASS(cls, base, &cls::CreateObject)

template <class T>
T* DynamicDowncastTo(CObject* object) {
  return object != nullptr && object->IsKindOf(T::GetThisClass()) ? static_cast<T*>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(cls, object) (DynamicDowncastTo<cls>(object))
