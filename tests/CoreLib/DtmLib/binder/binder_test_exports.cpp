// Exports bound by name in the binder tests.
#include <cstdint>
#include <map>
#include <string>

#include "CoreLib/DtmLib/Binder.h"

#define EXPORT __attribute__((visibility("default")))

// A feature-check-like export: 32-bit result.
extern "C" EXPORT std::int32_t FeaturePresent() { return 7; }

// An export whose name holds a full stop (as a name after the first full stop of a qualified name may).
extern "C" EXPORT std::int32_t DottedExport() __asm__("Feature.Dotted");
extern "C" EXPORT std::int32_t DottedExport() { return 8; }

// An export named like its module, for a qualified name without a full stop.
extern "C" EXPORT std::int32_t BinderTestExports() { return 9; }

// Module state that lives as long as the module stays loaded.
extern "C" EXPORT std::int32_t NextCount() {
  static std::int32_t count = 0;
  return ++count;
}

// The class provider: one record per known class name, kept for the life of the process.
extern "C" EXPORT DtmLib::RuntimeClassIDInfo* GetDtmRuntimeClass(std::wstring className) {
  static std::map<std::wstring, DtmLib::RuntimeClassIDInfo>* table = new std::map<std::wstring, DtmLib::RuntimeClassIDInfo>{
      {L"CStartPage", {nullptr, 101}},
      {L"CProcessSheet", {nullptr, -1}},
  };
  auto it = table->find(className);
  return it == table->end() ? nullptr : &it->second;
}
