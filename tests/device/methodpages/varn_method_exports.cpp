// The device-library functions the device method tests bind by name: the
// page registry (every run-time class by its own name; the pages load the
// device's own templates, which this library carries) and, through the
// device's rule sources linked in, the feature predicates such as
// IsWriteLock.
#include <string>

#include "CoreLib/DtmLib/Binder.h"
#include "platform/ui/runtime_class.h"

extern "C" __attribute__((visibility("default"))) DtmLib::RuntimeClassIDInfo* VarnMethodPageClass(
    std::wstring className) {
  static DtmLib::RuntimeClassIDInfo info;
  const CRuntimeClass* cls = CRuntimeClass::FromName(className.c_str());
  if (cls == nullptr) return nullptr;
  info.runtimeClass = const_cast<CRuntimeClass*>(cls);
  info.templateId = -1;  // every device page names its own template
  return &info;
}
