/*
 * Decides whether a device method may start and, if so, creates and activates the host object that
 * runs it. LaunchMethod sets up the logging context and turns the exceptions it catches into log
 * entries, while RunMethodLaunch takes the steps in order and ends at the first one that refuses
 * or fails. The steps that only look or ask come before the host is created, so a refused launch
 * leaves no new host behind. The helpers share no state beyond the borrowed container and the
 * interface pointers passed to them, and both paths that show a host first pass it the right to
 * take the foreground.
 */
#include "CoreLib/DtmLib/Gui/MethodLaunch.h"

#include <exception>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/ActiveXHost.h"
#include "platform/com/bstr.h"
#include "platform/com/classreg.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "platform/fdt/Dtm.h"
#include "platform/log.h"
#include "platform/ui/message_box.h"
#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace DtmLib {

namespace {

// The creation contexts the launch asks for: in-process, local and remote server.
constexpr DWORD kMethodHostClassContext = 0x15;
// The pause before the second attempt to create the host.
constexpr DWORD kMethodHostRetryPauseMs = 2000;

// Queries an interface that may be missing: E_NOINTERFACE leaves it empty,
// any other failure is raised.
template <class I, class From>
com::ComPtr<I> QueryMethodLaunchInterface(From* from) {
  com::ComPtr<I> out;
  // A null source gives an empty result instead of an error, so callers need one test for both
  // cases. A ComError thrown below is not caught in RunMethodLaunch and travels up to
  // LaunchMethod.
  if (!from) return out;
  const HRESULT hr = from->QueryInterface(uuidof<I>(), out.OutVoid());
  if (FAILED(hr) && hr != E_NOINTERFACE) throw com::ComError(hr, L"QueryInterface");
  if (FAILED(hr)) out.Reset();
  return out;
}

// The key is also the fallback text: when GetString fails or gives no string, the user sees the
// key itself. Keys passed here must therefore be readable English sentences.
std::wstring LocalisedMethodLaunchText(IGenericDtm* dtm, const std::wstring& key) {
  com::Bstr text;
  if (FAILED(dtm->GetString(com::Bstr(key).get(), text.Out())) || !text.get()) return key;
  return com::BstrToWString(text.get());
}

// Step 3: a host already registered for the function is brought to the front.
// True when the launch ends here.
bool ActivateRunningMethodHost(IGenericDtm* dtm, LONG functionId) {
  com::ComPtr<IGenericDtmExternal> external = QueryMethodLaunchInterface<IGenericDtmExternal>(dtm);
  if (!external) return false;
  BlockEntryLog trace("StartUI: IGenericDtmExternalPtr");
  com::ComPtr<IUnknown> running;
  // Only the returned pointer counts. A call that leaves it null means that no host is running,
  // and the launch goes on.
  external->GetMethodHostByFunctionId(functionId, running.Out());
  if (!running) return false;
  com::ComPtr<IActiveXHost> host;
  const HRESULT hr = running->QueryInterface(uuidof<IActiveXHost>(), host.OutVoid());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("DtmGuiImpl::LaunchUI: QueryInterface for IID_IActiveXHost failed..." << hr);
    // An object that cannot be driven as a host does not end the launch; the caller carries on and
    // creates a new one.
    return false;
  }
  if (!host) return false;
  DTM_LOG_DEBUG("DtmGuiImpl:LaunchUI Calling pAactiveX->GetProcessId...");
  LONG processId = 0;
  if (SUCCEEDED(host->GetProcessId(&processId))) {
    // Windows lets a process take the foreground only when it is allowed to, so the host's process
    // gets that right before Activate asks it to come forward. In the other order its window could
    // stay behind the frame.
    AllowSetForegroundWindow(static_cast<DWORD>(processId));
    host->Activate();
  }
  // True even when the process id could not be read: the host exists, and going on would create a
  // second one for the same function.
  return true;
}

// Step 4: false when the function may only run online and the device is not connected.
bool OnlineConditionHolds(const MethodLaunchContainer& container, LONG functionId) {
  // Only a use case that is found can restrict the launch. Without a configuration helper, or
  // without a definition for the function id, the condition counts as met.
  if (!container.configurationHelper) return true;
  const std::wstring useCaseName = container.configurationHelper->GetUseCaseNameByID(std::to_wstring(functionId));
  UseCaseDefinition* useCase = container.configurationHelper->GetUseCaseDefinition(useCaseName);
  if (!useCase) return true;
  const std::wstring mode = useCase->GetOperationalMode();
  // The value starts as -1 and the status keeps -1 when the conversion fails. As only 1 counts as
  // connected, an unknown status is treated like an offline device.
  com::Variant value = com::Variant::I4(-1);
  VARIANT_BOOL found = VARIANT_FALSE;
  container.genericDtm->GetApplicationData(com::Bstr(L"PARAM_GET_CONNECTION_STATUS").get(), value.get(), &found);
  LONG status = -1;
  if (SUCCEEDED(value.ChangeType(VT_I4))) status = value.raw().lVal;
  // With mode "Online", status 0 or -1 refuses and status 1 passes. With another mode the status
  // does not matter.
  if (status != 1 && mode == L"Online") {
    DTM_LOG_ERROR("StartUI: GetOperationMode returns " << platform::Narrow(mode) << ", GetApplicationData returns "
                                                       << status
                                                       << " condition failed!!! DtmMethodHost won't be launched!!!");
    return false;
  }
  return true;
}

// Step 6: false when a method of this system tag is running.
bool NoMethodRunning(const MethodLaunchContainer& container, const std::wstring& mutexName) {
  // The mutex is opened, not created, so the call tests whether it exists. A named mutex exists as
  // long as some process has a handle to it, whether or not a thread owns it at this moment.
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str());
  if (!mutex) return true;
  const std::wstring title = LocalisedMethodLaunchText(container.genericDtm, L"Method Error");
  const std::wstring text = LocalisedMethodLaunchText(
      container.genericDtm, L"A method is already running.\nPlease close the running method to execute another");
  // Without a gui object the refusal is only logged; the launch is refused either way.
  if (container.gui) {
    com::Bstr pressed;
    container.gui->ShowUserDialog(com::Bstr(L"messageStop").get(), com::Bstr(L"buttonsOk").get(),
                                  com::Bstr(L"buttonOk").get(), com::Bstr(title).get(), com::Bstr(text).get(),
                                  pressed.Out());
  }
  // This handle would itself keep the named mutex alive. Left open, it would make later launches
  // fail here even after the running method had ended.
  CloseHandle(mutex);
  DTM_LOG_ERROR(
      "StartUI: A method is already running.Please close the running method to execute another..DtmMethodHost "
      "won't be launched!!!");
  return false;
}

// Step 8: whether the user agreed (asked only when the frame blocks the DTM's own dialogs).
// Only an explicit Yes launches: a question that could not be asked is a refusal.
bool UserConfirmsMethod(const MethodLaunchContainer& container, IGenericDtmExternal* external) {
  // Starting from VARIANT_FALSE means that a call which sets nothing leads to the question, not to
  // a launch without one.
  VARIANT_BOOL enabled = VARIANT_FALSE;
  external->IsPrivateDialogEnabled(&enabled);
  if (enabled != VARIANT_FALSE) return true;
  const std::wstring title = LocalisedMethodLaunchText(container.genericDtm, L"Execute Method?");
  const std::wstring text = LocalisedMethodLaunchText(container.genericDtm, L"Click Yes to start method execution");
  // Inside a method host the question is a plain message box. Elsewhere it goes through the DTM
  // object's ShowUserDialog, which answers with the name of the pressed button.
  if (IsDtmOwnHostInvokeId(container.invokeId)) {
    HWND owner = container.containerWindow ? GetParent(container.containerWindow) : nullptr;
    const int answer = MessageBoxW(owner, text.c_str(), title.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) return true;
    // MessageBoxW returns 0 when it could not show the box, which is logged apart from an answer.
    // No and Cancel share the other branch.
    if (answer == 0) {
      DTM_LOG_ERROR("StartUI: the question whether to run the method could not be shown. DtmMethodHost won't be "
                    "launched!!!");
    } else {
      DTM_LOG_ERROR("StartUI: Private dialog is blocked by frame tool and user clicked 'No' instead of 'Yes' to "
                    "execute method. DtmMethodHost won't be launched!!!");
    }
    return false;
  }
  com::Bstr pressed;
  const HRESULT hr = container.genericDtm->ShowUserDialog(
      com::Bstr(L"messageQuestion").get(), com::Bstr(L"buttonsYesNo").get(), com::Bstr(L"buttonYes").get(),
      com::Bstr(title).get(), com::Bstr(text).get(), pressed.Out());
  // No button name becomes an empty key, which ends in the last log branch. Launching takes both a
  // success code and "buttonYes", so a failed call is a refusal whatever name it left.
  const std::wstring key = pressed.get() ? com::BstrToWString(pressed.get()) : std::wstring();
  if (SUCCEEDED(hr) && key == L"buttonYes") return true;
  if (key == L"buttonNo") {
    DTM_LOG_ERROR("StartUI: Private dialog is blocked by frame tool and user clicked 'buttonNo' for 'Do you want "
                  "to run method?'. DtmMethodHost won't be launched!!!");
  } else {
    DTM_LOG_ERROR("StartUI: the frame gave no answer to 'Do you want to run method?' (hr = "
                  << hr << ", button '" << platform::Narrow(key) << "'). DtmMethodHost won't be launched!!!");
  }
  return false;
}

// Step 10: the new host object, or null (logged).
com::ComPtr<IUnknown> CreateMethodHost() {
  DTM_LOG_DEBUG("StartUI: Calling CLSIDFromProgID...");
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(kMethodHostProgId, &clsid);
  // An unknown ProgID ends the attempt at once; the pause and second try below apply only to
  // creating the object.
  if (FAILED(hr)) {
    DTM_LOG_ERROR("StartUI: CLSIDFromProgID failed to get DtmMethodHost Class ID " << hr);
    return nullptr;
  }
  DTM_LOG_DEBUG("StartUI: Calling CoCreateInstance 1st time...");
  com::ComPtr<IUnknown> host;
  hr = CoCreateInstance(clsid, nullptr, kMethodHostClassContext, uuidof<IUnknown>(), host.OutVoid());
  if (SUCCEEDED(hr)) return host;
  DTM_LOG_ERROR("StartUI: CoCreateInstance failed to create DtmMethodHost Instance 1st time " << hr);
  // Reached only after a failed first attempt. It blocks the calling thread for two seconds, and a
  // second failure is final.
  Sleep(kMethodHostRetryPauseMs);
  hr = CoCreateInstance(clsid, nullptr, kMethodHostClassContext, uuidof<IUnknown>(), host.OutVoid());
  if (SUCCEEDED(hr)) return host;
  DTM_LOG_ERROR("StartUI: CoCreateInstance failed to create DtmMethodHost Instance 2nd time " << hr);
  return nullptr;
}

// Each return ends the launch with nothing passed to the caller, so a new refusal needs its own
// log entry. Checks that need no answer from the user come before the question, so that nobody
// confirms a method that would then be refused.
void RunMethodLaunch(const MethodLaunchContainer& container, LONG functionId) {
  if (container.userLevel == L"observer") {
    DTM_LOG_ERROR("LaunchUI cancelled, observer not allowed to run method " << functionId);
    return;
  }
  IGenericDtm* dtm = container.genericDtm;
  if (!dtm) {
    DTM_LOG_ERROR("StartUI: the container has no DTM object. DtmMethodHost won't be launched!!!");
    return;
  }
  if (ActivateRunningMethodHost(dtm, functionId)) return;
  if (!OnlineConditionHolds(container, functionId)) return;
  // A test only: the pointer is dropped at once, and the one given to Init is queried again after
  // the host exists.
  if (!QueryMethodLaunchInterface<IDtm>(dtm)) {
    DTM_LOG_ERROR("StartUI: IDtmPtr dtmPtr = _GenericDtmPtr assignment failed!!! DtmMethodHost won't be launched!!!");
    return;
  }
  // Without a system tag every DTM would share one mutex name (and the host
  // could not guard its method): no launch.
  const std::wstring mutexName = MethodMutexName(container.systemTag);
  if (mutexName.empty()) {
    DTM_LOG_ERROR("StartUI: the DTM has no system tag to name the method mutex. DtmMethodHost won't be launched!!!");
    return;
  }
  if (!NoMethodRunning(container, mutexName)) return;
  com::ComPtr<IGenericDtmExternal> external = QueryMethodLaunchInterface<IGenericDtmExternal>(dtm);
  if (!external) {
    DTM_LOG_ERROR("StartUI: IGenericDtmExternalPtr genericDtmExternalPtr = _GenericDtmPtr assignment failed!!! "
                  "DtmMethodHost won't be launched!!!");
    return;
  }
  if (!UserConfirmsMethod(container, external.get())) return;
  com::Bstr functionCall;
  external->GetFunctionCallDocument(functionId, functionCall.Out());

  com::ComPtr<IUnknown> hostObject = CreateMethodHost();
  // CreateMethodHost has already logged the reason.
  if (!hostObject) return;
  com::ComPtr<IActiveXHost> host;
  // The object is kept as IUnknown beside this interface because RegisterMethodHost takes the
  // former and Init, GetProcessId and Activate need the latter. A return from here on gives up
  // both references.
  HRESULT hr = hostObject->QueryInterface(uuidof<IActiveXHost>(), host.OutVoid());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("StartUI: QueryInterface for IID_IActiveXHost failed..." << hr);
    return;
  }
  if (!host) return;
  DTM_LOG_DEBUG("StartUI: Quering IID_IDtm inferface...");
  com::ComPtr<IDtm> dtmInterface;
  hr = dtm->QueryInterface(uuidof<IDtm>(), dtmInterface.OutVoid());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("StartUI: QueryInterface for IID_IDtm failed..." << hr);
    return;
  }
  com::Bstr settings;
  external->GetMeta(functionId, settings.Out());
  // Init and RegisterMethodHost must get the same id, so it is made once and kept.
  const std::wstring invokeId = NewMethodHostInvokeId();
  DTM_LOG_DEBUG("StartUI: Quering IID_IDtm inferface...");
  VARIANT_BOOL initialised = VARIANT_FALSE;
  hr = host->Init(com::Bstr(invokeId).get(), functionCall.get(), settings.get(), dtmInterface.get(), &initialised);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("StartUI: pAactiveX->Init failed..." << hr);
    return;
  }
  // Registration follows a successful Init, so a host that failed to initialise is not registered.
  // A failure here is only logged, because the host is already set up and can still be shown. The
  // registered entry is what ActivateRunningMethodHost looks up at the next launch.
  hr = external->RegisterMethodHost(hostObject.get(), com::Bstr(invokeId).get(), functionId);
  if (FAILED(hr)) DTM_LOG_ERROR("IDtmActiveXControl::Init RegisterMethodHost failed hr = " << hr);
  DTM_LOG_DEBUG("StartUI: Calling pAactiveX->GetProcessId...");
  LONG processId = 0;
  if (SUCCEEDED(host->GetProcessId(&processId))) {
    AllowSetForegroundWindow(static_cast<DWORD>(processId));
    DTM_LOG_DEBUG("StartUI: Calling pAactiveX->Activate...");
    host->Activate();
  }
}

}  // namespace

// For example, the tag "A:1\2" gives "A%3A1%5C2::METHOD". The percent sign is escaped as well to
// keep names distinct: "A:" becomes "A%3A", while a tag that is literally "A%3A" becomes "A%253A".
std::wstring MethodMutexName(const std::wstring& systemTag) {
  if (systemTag.empty()) return {};
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring name;
  for (wchar_t c : systemTag) {
    // Every character chosen here is below 0x80, so two hex digits hold its whole value; a tab,
    // 0x09, becomes "%09". Adding a character above 0xFF would lose its upper bits below.
    const bool escaped = c == L'%' || c == L':' || c == L'\\' || c == L'/' || c < 0x20 || c == 0x7F;
    if (escaped) {
      name += L'%';
      name += kHex[(c >> 4) & 0xF];
      name += kHex[c & 0xF];
    } else {
      name += c;
    }
  }
  return name + L"::METHOD";
}

// Fixing Data1 and Data3 leaves Data2 and the eight bytes of Data4 to tell one id from another.
// Both fixed groups must stay in step with IsDtmOwnHostInvokeId.
std::wstring NewMethodHostInvokeId() {
  GUID guid{};
  CoCreateGuid(&guid);
  guid.Data1 = 0x85858585u;
  guid.Data3 = 0x9999u;
  return com::FormatGuid(guid, true);
}

HRESULT LaunchMethod(const MethodLaunchContainer& container, LONG functionId) {
  // Both scope objects are made outside the try block, so they are still in place while the
  // handlers log.
  ModuleContextScope moduleContext;
  BlockEntryLog trace("IDtmApplication::StartUI");
  // ComError has its own handler so that the HRESULT reaches the log along with the text.
  try {
    RunMethodLaunch(container, functionId);
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("StartUI: COM error " << error.Error() << " " << error.what()
                                        << ". DtmMethodHost won't be launched!!!");
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("StartUI: " << error.what() << ". DtmMethodHost won't be launched!!!");
  }
  return S_OK;
}

}  // namespace DtmLib
