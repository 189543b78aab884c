// The page registry the navigation container tests' configuration names: it
// answers the run-time class registered in the process under the asked
// class name (the tests' screen window), without a dialog template.
#include <string>

#include "CoreLib/DtmLib/Binder.h"
#include "platform/ui/runtime_class.h"

extern "C" __attribute__((visibility("default"))) DtmLib::RuntimeClassIDInfo* NavTestScreenClass(std::wstring className) {
  static DtmLib::RuntimeClassIDInfo info;
  const CRuntimeClass* cls = CRuntimeClass::FromName(className.c_str());
  if (cls == nullptr) return nullptr;
  info.runtimeClass = const_cast<CRuntimeClass*>(cls);
  info.templateId = -1;
  return &info;
}
