// The device-library functions the method tests' configuration names: the
// page registry (the run-time class registered under the asked class name,
// with the template of the framework's lost-device page or the tests' step
// page), feature predicates, an abort function and method functions (one
// of which raises a COM error). The
// functions write a line to a journal the tests read.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/ui/runtime_class.h"

#define METHOD_TEST_EXPORT extern "C" __attribute__((visibility("default")))

struct IGenericDtm;
namespace DtmLib {
class DtmMethodWizard;
class FeatureDefinition;
}  // namespace DtmLib

namespace {
std::vector<std::wstring>& MethodJournal() {
  static std::vector<std::wstring> journal;
  return journal;
}
}  // namespace

METHOD_TEST_EXPORT std::vector<std::wstring>* MethodTestJournal() { return &MethodJournal(); }

METHOD_TEST_EXPORT DtmLib::RuntimeClassIDInfo* MethodPageClass(std::wstring className) {
  static DtmLib::RuntimeClassIDInfo info;
  const CRuntimeClass* cls = CRuntimeClass::FromName(className.c_str());
  if (cls == nullptr) return nullptr;
  info.runtimeClass = const_cast<CRuntimeClass*>(cls);
  info.templateId = className == L"AbortDueToDeviceConnectionFailure" ? 7020 : 5000;
  return &info;
}

METHOD_TEST_EXPORT int FeaturePresent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) { return 1; }
METHOD_TEST_EXPORT int FeatureAbsent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) { return 0; }

METHOD_TEST_EXPORT void RestoreMode(IGenericDtm* genericDtm, DtmLib::DtmMethodWizard* wizard) {
  MethodJournal().push_back(genericDtm != nullptr && wizard != nullptr ? L"RestoreMode" : L"RestoreMode without links");
}

// A method function whose step fails: it raises a COM error.
METHOD_TEST_EXPORT void RaiseCalibration(VARIANT*, DtmLib::DtmMethodWizard*, IGenericDtm*, std::wstring) {
  MethodJournal().push_back(L"RaiseCalibration");
  throw com::ComError(E_FAIL, L"the reference input is missing");
}

METHOD_TEST_EXPORT void RunCalibration(VARIANT*, DtmLib::DtmMethodWizard* wizard, IGenericDtm* genericDtm,
                                       std::wstring text) {
  MethodJournal().push_back(genericDtm != nullptr && wizard != nullptr && text.empty() ? L"RunCalibration"
                                                                                     : L"RunCalibration without links");
}
