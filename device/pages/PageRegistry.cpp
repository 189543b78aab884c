#include "device/pages/PageRegistry.h"

#include <map>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/AbortDueToDeviceConnectionFailure.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace dtmvarn {
namespace {

// Name -> record. std::map keeps every record at one address for the life of
// the library, so the pointers handed out stay valid.
std::map<std::wstring, DtmLib::RuntimeClassIDInfo, std::less<>>& Registry() {
  static auto* registry = new std::map<std::wstring, DtmLib::RuntimeClassIDInfo, std::less<>>;
  return *registry;
}

// The framework's own classes that this library serves by name: the property
// sheet of every screen use case ("Tab") and the page for a device lost
// during a method.
const PageRegistration kSheet{L"Tab", RUNTIME_CLASS(DtmLib::DtmPropertySheet), -1};
const PageRegistration kLostDevicePage{DtmLib::kAbortDueToDeviceConnectionFailureName,
                                       RUNTIME_CLASS(DtmLib::AbortDueToDeviceConnectionFailure),
                                       static_cast<std::int32_t>(DtmLib::AbortDueToDeviceConnectionFailure::kTemplateId)};

}  // namespace

PageRegistration::PageRegistration(const wchar_t* name, const CRuntimeClass* runtimeClass, std::int32_t dialogId) {
  DtmLib::RuntimeClassIDInfo record;
  record.runtimeClass = const_cast<CRuntimeClass*>(runtimeClass);
  record.templateId = dialogId;
  if (!Registry().emplace(name, record).second)
    DTM_LOG_ERROR("DTMVarn page registry: " << DtmLib::WStringToString(name) << " registered twice");
}

DtmLib::RuntimeClassIDInfo* FindPageClass(const std::wstring& name) {
  auto& registry = Registry();
  auto found = registry.find(name);
  return found != registry.end() ? &found->second : nullptr;
}

}  // namespace dtmvarn

DtmLib::RuntimeClassIDInfo* GetDtmRuntimeClass(std::wstring className) {
  DtmLib::ModuleContextScope context;
  DtmLib::BlockEntryLog trace("DTMVarn::GetRuntimeClass");
  return dtmvarn::FindPageClass(className);
}
