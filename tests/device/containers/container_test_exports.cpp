// The device-library functions the container tests' configuration names: the
// page registry ("Tab" is the property sheet; a screen type is the run-time
// class of that name, with the screen template of the sheet tests, which this
// library carries so that the container can size itself before any page
// exists) and a feature predicate.
#include <string>

#include "CoreLib/DtmLib/Binder.h"
#include "platform/ui/runtime_class.h"

#define CONTAINER_TEST_EXPORT extern "C" __attribute__((visibility("default")))

CONTAINER_TEST_EXPORT DtmLib::RuntimeClassIDInfo* ContainerPageClass(std::wstring className) {
  static DtmLib::RuntimeClassIDInfo sheet;
  static DtmLib::RuntimeClassIDInfo screen;
  static DtmLib::RuntimeClassIDInfo wide;
  if (className == L"Tab") {
    sheet.runtimeClass = const_cast<CRuntimeClass*>(CRuntimeClass::FromName("DtmPropertySheet"));
    return sheet.runtimeClass != nullptr ? &sheet : nullptr;
  }
  const CRuntimeClass* cls = CRuntimeClass::FromName(className.c_str());
  DtmLib::RuntimeClassIDInfo& record = className == L"WideTestPage" ? wide : screen;
  // The wide screen has no class of its own; only its template size counts.
  record.runtimeClass = const_cast<CRuntimeClass*>(cls);
  record.templateId = className == L"WideTestPage" ? 4100 : 4000;
  return &record;
}

namespace DtmLib {
class IReadWrite;
class FeatureDefinition;
}  // namespace DtmLib

CONTAINER_TEST_EXPORT int FeaturePresent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) { return 1; }
