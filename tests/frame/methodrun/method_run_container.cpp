// libMethodRunContainer.so: the method container as a server library of the
// program folder ("MethodRun.DtmMethod"), together with what the method of
// tests/data/methods/transmitter/DtmConfiguration.xml needs from its device library: the
// page registry, the method's page classes and its abort function. Everything
// the container touches lives in this one library, as in a device library.
//
// The method takes the sensor transducer block out of service, waits for the
// mode to settle, sets the range unit (which the transmitter accepts out of
// service only) and puts the block back to automatic as its abort function,
// also when the method is cancelled.
#include <string>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Gui/AbortDueToDeviceConnectionFailure.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/containers/CDtmGuiContainer.h"
#include "platform/com/classreg.h"
#include "platform/com/variant.h"
#include "platform/win/module.h"
#include "tests/frame/methodrun/MethodRunIds.h"

#define METHOD_RUN_EXPORT extern "C" __attribute__((visibility("default")))

namespace method_run {

// A step of the method: shows its message in the label of the step template.
class TransmitterStepPage : public DtmLib::DtmMethodPage {
  DECLARE_DYNCREATE(TransmitterStepPage)

 public:
  TransmitterStepPage() : DtmLib::DtmMethodPage(kStepTemplateId) {}
  BOOL OnSetActive() override {
    const BOOL result = DtmLib::DtmMethodPage::OnSetActive();
    SetDlgItemText(kMessageLabelId, _Message.c_str());
    return result;
  }

 protected:
  // Writes one value; true when the transmitter took it. A refusal stays on
  // the page with the device's text in the message label.
  bool WriteOne(const wchar_t* item, const VARIANT& value) {
    DtmLib::ItemValueCollection values;
    values.Add(DtmLib::ItemValue(item, value));
    DtmLib::ItemResultCollection results;
    const DtmLib::StatusCode status = WriteItems(values, results);
    bool written = DtmLib::IsWrittenStatus(status) && results.size() == 1;
    for (const DtmLib::ItemResult& result : results) {
      if (!DtmLib::IsWrittenStatus(result.GetStatus())) {
        written = false;
        SetDlgItemText(kMessageLabelId, com::BstrToWString(result.Message()).c_str());
      }
    }
    return written;
  }
};

// Its Next takes the block out of service.
class OutOfServicePage : public TransmitterStepPage {
  DECLARE_DYNCREATE(OutOfServicePage)

 public:
  int HandleOKBtnClick() override { return WriteOne(kModeTargetItem, com::Variant::UI1(kModeOutOfService).raw()); }
};

// Presses its own Next once its configured delay has passed.
class SettlePage : public TransmitterStepPage {
  DECLARE_DYNCREATE(SettlePage)

 public:
  BOOL OnInitDialog() override {
    const BOOL result = TransmitterStepPage::OnInitDialog();
    SetDelayInterval(static_cast<int>(_DelayInterval), kOkButtonId);
    return result;
  }
};

// Its Next sets the range unit; then, as the abort page it is configured to
// be, it runs the abort methods.
class RangeUnitPage : public TransmitterStepPage {
  DECLARE_DYNCREATE(RangeUnitPage)

 public:
  int HandleOKBtnClick() override {
    if (!WriteOne(kRangeUnitItem, com::Variant::UI2(kRangeUnitKelvin).raw())) return 0;
    return TransmitterStepPage::HandleOKBtnClick();
  }
};

// The method's wizard: its start-up registers the notice page and the
// function that puts the block back to automatic as abort methods.
class TransmitterCheckWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(TransmitterCheckWizard)

 public:
  BOOL OnInitDialog() override {
    DtmLib::DtmMethodWizard::OnInitDialog();
    AddAbortMethod(L"RestoreNotice", true);
    AddAbortMethod(L"RestoreAutoMode", false);
    return TRUE;
  }
};

IMPLEMENT_DYNCREATE(TransmitterStepPage, DtmLib::DtmMethodPage)
IMPLEMENT_DYNCREATE(OutOfServicePage, TransmitterStepPage)
IMPLEMENT_DYNCREATE(SettlePage, TransmitterStepPage)
IMPLEMENT_DYNCREATE(RangeUnitPage, TransmitterStepPage)
IMPLEMENT_DYNCREATE(TransmitterCheckWizard, DtmLib::DtmMethodWizard)

com::ServerClass MethodRunContainerClass() {
  com::ServerClass serverClass;
  serverClass.clsid = dtmvarn::CLSID_DtmMethod;
  serverClass.description = L"Method container of the method-run tests";
  serverClass.progId = kMethodRunContainerProgId;
  return serverClass;
}

}  // namespace method_run

// The page registry: the wizard and the page classes by their type names.
METHOD_RUN_EXPORT DtmLib::RuntimeClassIDInfo* MethodRunPageClass(std::wstring className) {
  using namespace method_run;
  struct Entry {
    const wchar_t* name;
    const CRuntimeClass* runtimeClass;
    std::int32_t templateId;
  };
  static const Entry kEntries[] = {
      {L"TransmitterCheckWizard", RUNTIME_CLASS(TransmitterCheckWizard), -1},
      {L"TransmitterStepPage", RUNTIME_CLASS(TransmitterStepPage), kStepTemplateId},
      {L"OutOfServicePage", RUNTIME_CLASS(OutOfServicePage), kStepTemplateId},
      {L"SettlePage", RUNTIME_CLASS(SettlePage), kStepTemplateId},
      {L"RangeUnitPage", RUNTIME_CLASS(RangeUnitPage), kStepTemplateId},
      {L"AbortDueToDeviceConnectionFailure", RUNTIME_CLASS(DtmLib::AbortDueToDeviceConnectionFailure), 7020},
  };
  static DtmLib::RuntimeClassIDInfo info;
  for (const Entry& entry : kEntries) {
    if (className != entry.name) continue;
    info.runtimeClass = const_cast<CRuntimeClass*>(entry.runtimeClass);
    info.templateId = entry.templateId;
    return &info;
  }
  return nullptr;
}

// The abort function: the block back to automatic, through the method's container.
METHOD_RUN_EXPORT void RestoreAutoMode(IGenericDtm*, DtmLib::DtmMethodWizard* wizard) {
  if (wizard == nullptr || wizard->_DtmGui == nullptr) return;
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(method_run::kModeTargetItem, com::Variant::UI1(method_run::kModeAuto).raw()));
  DtmLib::ItemResultCollection results;
  wizard->_DtmGui->WriteItems(values, results);
}

METHOD_RUN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return DtmLib::GetContainerClassObject<dtmvarn::CDtmMethod>(clsid, riid, object);
}

METHOD_RUN_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }

METHOD_RUN_EXPORT HRESULT DllRegisterServer() {
  return com::RegisterServerClass(method_run::MethodRunContainerClass(),
                                  platform::ModuleFileNameOf(reinterpret_cast<const void*>(&DllGetClassObject)));
}

METHOD_RUN_EXPORT HRESULT DllUnregisterServer() {
  return com::UnregisterServerClass(method_run::MethodRunContainerClass());
}
