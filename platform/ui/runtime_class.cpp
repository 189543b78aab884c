/*
 * Keeps one table of class records behind a mutex and uses it to find and create classes by name.
 * A RuntimeClassRegistration puts its record in when constructed and takes it out when destroyed.
 * FromName searches the table, and CreateObject by name builds on that search. IsDerivedFrom and
 * IsKindOf leave the table alone and follow the base pointers from record to record.
 */
#include "platform/ui/runtime_class.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/log.h"

namespace {

struct RuntimeClassTable {
  std::mutex mutex;
  std::vector<const CRuntimeClass*> classes;  // in registration order
};

RuntimeClassTable& RuntimeClasses() {
  static auto* table = new RuntimeClassTable;  // never destroyed: libraries unload after exit handlers
  return *table;
}

}  // namespace

CObject* CRuntimeClass::CreateObject() const {
  return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  if (base == nullptr) return false;
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == base || std::strcmp(c->m_lpszClassName, base->m_lpszClassName) == 0) return true;
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
  if (name == nullptr) return nullptr;
  auto& table = RuntimeClasses();
  std::lock_guard lock(table.mutex);
  for (const CRuntimeClass* c : table.classes)
    if (std::strcmp(c->m_lpszClassName, name) == 0) return c;
  return nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(const wchar_t* name) {
  return name ? FromName(platform::Narrow(name).c_str()) : nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* name) {
  const CRuntimeClass* cls = FromName(name);
  if (cls == nullptr) {
    PLATFORM_LOG_ERROR("run-time class \"" << (name ? name : "") << "\" is not registered");
    return nullptr;
  }
  // `name` cannot be null from here on, since FromName answers null for a null name.
  if (cls->m_pfnCreateObject == nullptr) {
    PLATFORM_LOG_ERROR("run-time class \"" << name << "\" cannot be created by name");
    return nullptr;
  }
  // The factory runs after FromName has released the table's lock, so a constructor may itself
  // look up or create classes by name.
  return cls->m_pfnCreateObject();
}

CObject* CRuntimeClass::CreateObject(const wchar_t* name) {
  return CreateObject(name ? platform::Narrow(name).c_str() : nullptr);
}

const CRuntimeClass* CObject::GetThisClass() {
  // The root of the chains: its null base ends the walk in IsDerivedFrom.
  static const CRuntimeClass record{"CObject", nullptr, nullptr};
  return &record;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

namespace platform::ui {

RuntimeClassRegistration::RuntimeClassRegistration(const CRuntimeClass* cls) : cls_(cls) {
  auto& table = RuntimeClasses();
  std::lock_guard lock(table.mutex);
  table.classes.push_back(cls);
}

RuntimeClassRegistration::~RuntimeClassRegistration() {
  auto& table = RuntimeClasses();
  std::lock_guard lock(table.mutex);
  // Compares pointers, not names, so a record of the same name from another library stays and can
  // still be found.
  std::erase(table.classes, cls_);
}

}  // namespace platform::ui
