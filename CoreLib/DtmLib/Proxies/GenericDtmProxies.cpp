#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"

#include <mutex>

#include "interfaces/GenericDtm.h"
#include "platform/com/git.h"
#include "platform/fdt/DispatchProxy.h"

namespace DtmLib {

namespace {

// An interface pointer of the owner apartment, returned through an out
// argument, becomes a proxy when one is registered for it.
template <class I>
void WrapOut(const com::ApartmentPtr& owner, I** out) {
  // The pointer out is tested before it is dereferenced. A null result, or a type with no proxy
  // factory, leaves *out as the real object set it.
  if (out == nullptr || *out == nullptr || !com::HasProxyFactory(uuidof<I>())) return;
  void* proxy = nullptr;
  // CreateProxy takes over the reference held in *out whether it succeeds or fails, so the raw
  // pointer must not be used or released after this call. The cast from void* adjusts nothing, so
  // the factory has to store exactly an I* in proxy.
  if (SUCCEEDED(com::CreateProxy(owner, uuidof<I>(), *out, &proxy))) {
    *out = static_cast<I*>(proxy);
  } else {
    *out = nullptr;  // the factory took over the reference
  }
}

// The lambdas capture by reference, so they refer to the parameters of the running method and must
// not be kept beyond its return. The override keyword turns a signature that differs from the
// interface into a compile error, while the order of the methods here has no effect on the
// interface's vtable.
class GenericDtmProxy final : public fdt::DispatchProxy<IGenericDtm> {
 public:
  using fdt::DispatchProxy<IGenericDtm>::DispatchProxy;

  // The call inside the lambda has to go through real: the bare method name would enter this proxy
  // again instead of reaching the real object. The same holds for the other forwarding methods.
  HRESULT GetFrameApplication(IUnknown** frame) override {
    return Call([&](IGenericDtm* real) { return real->GetFrameApplication(frame); });
  }
  HRESULT OpenActiveXControl(INT functionId) override {
    return Call([&](IGenericDtm* real) { return real->OpenActiveXControl(functionId); });
  }
  HRESULT OpenDialogActiveXControl(INT functionId) override {
    return Call([&](IGenericDtm* real) { return real->OpenDialogActiveXControl(functionId); });
  }
  HRESULT CloseActiveXByInvokeID(BSTR invokeId) override {
    return Call([&](IGenericDtm* real) { return real->CloseActiveXByInvokeID(invokeId); });
  }
  HRESULT RegisterActiveX(IDispatch* container, BSTR invokeId) override {
    return Call([&](IGenericDtm* real) { return real->RegisterActiveX(container, invokeId); });
  }
  HRESULT CloseActiveX(IDtmContainerControl* container) override {
    return Call([&](IGenericDtm* real) { return real->CloseActiveX(container); });
  }
  HRESULT ReleaseActiveX(BSTR invokeId) override {
    return Call([&](IGenericDtm* real) { return real->ReleaseActiveX(invokeId); });
  }
  HRESULT CloseAllActiveXControls() override {
    return Call([&](IGenericDtm* real) { return real->CloseAllActiveXControls(); });
  }
  HRESULT DtmFunctionCall(BSTR moduleName, BSTR functionName, BSTR data) override {
    return Call([&](IGenericDtm* real) { return real->DtmFunctionCall(moduleName, functionName, data); });
  }
  // The VARIANT is passed by value, and under the COM rules its content still belongs to the
  // caller, who clears it. The HRESULT and *ok are separate results, so a success code alone does
  // not tell what *ok holds.
  HRESULT Validate(BSTR itemName, VARIANT value, BSTR* errorText, VARIANT_BOOL* ok) override {
    return Call([&](IGenericDtm* real) { return real->Validate(itemName, value, errorText, ok); });
  }
  HRESULT GetSystemTag(BSTR* systemTag) override {
    return Call([&](IGenericDtm* real) { return real->GetSystemTag(systemTag); });
  }
  HRESULT GetCommunicationDtm(IUnknown** communication) override {
    return Call([&](IGenericDtm* real) { return real->GetCommunicationDtm(communication); });
  }
  HRESULT GetDtmInstanceManager(IUnknown** manager) override {
    return Call([&](IGenericDtm* real) { return real->GetDtmInstanceManager(manager); });
  }
  HRESULT GetCommunicationReference(BSTR* reference) override {
    return Call([&](IGenericDtm* real) { return real->GetCommunicationReference(reference); });
  }
  HRESULT GetApplicationPath(BSTR* path) override {
    return Call([&](IGenericDtm* real) { return real->GetApplicationPath(path); });
  }
  HRESULT GetAppDataPath(BSTR* path) override {
    return Call([&](IGenericDtm* real) { return real->GetAppDataPath(path); });
  }
  // The out argument stands between the two inputs here, not last as in the getters above.
  // useCache is only passed on, since the proxy keeps no file content itself.
  HRESULT GetFileContentAsBSTR(BSTR fileName, BSTR* content, VARIANT_BOOL useCache) override {
    return Call([&](IGenericDtm* real) { return real->GetFileContentAsBSTR(fileName, content, useCache); });
  }
  HRESULT SaveRequest(VARIANT_BOOL* result) override {
    return Call([&](IGenericDtm* real) { return real->SaveRequest(result); });
  }
  HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object) override {
    return Call([&](IGenericDtm* real) { return real->Parse(progId, xml, object); });
  }
  // There is no argument for results: the caller gets only an HRESULT here. ReadAsyncCallback of
  // IDtmDataExchange is the method that takes a result array together with a requestId.
  HRESULT ReadAsync(SAFEARRAY* items, BSTR invokeId, BSTR requestId) override {
    return Call([&](IGenericDtm* real) { return real->ReadAsync(items, invokeId, requestId); });
  }
  // Three things come back: the HRESULT, the array in *results and the value in *status. Under the
  // COM rules the caller destroys the returned array and keeps ownership of items.
  HRESULT ReadSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {
    return Call([&](IGenericDtm* real) { return real->ReadSync(items, results, status); });
  }
  HRESULT WriteSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {
    return Call([&](IGenericDtm* real) { return real->WriteSync(items, results, status); });
  }
  HRESULT ReadOffLineItems(SAFEARRAY* items, SAFEARRAY** results) override {
    return Call([&](IGenericDtm* real) { return real->ReadOffLineItems(items, results); });
  }
  HRESULT WriteOffLineItems(SAFEARRAY* items, SAFEARRAY** results) override {
    return Call([&](IGenericDtm* real) { return real->WriteOffLineItems(items, results); });
  }
  HRESULT GetModifiedOffLineItems(SAFEARRAY** items) override {
    return Call([&](IGenericDtm* real) { return real->GetModifiedOffLineItems(items); });
  }
  HRESULT SetOffLineFile(BSTR fileName) override {
    return Call([&](IGenericDtm* real) { return real->SetOffLineFile(fileName); });
  }
  HRESULT GetDtmContainerControl(BSTR invokeId, IDtmContainerControl** container) override {
    return Call([&](IGenericDtm* real) { return real->GetDtmContainerControl(invokeId, container); });
  }
  HRESULT GetUserLevel(BSTR* userLevel) override {
    return Call([&](IGenericDtm* real) { return real->GetUserLevel(userLevel); });
  }
  HRESULT UploadFinished(BSTR xml, ULONG result) override {
    return Call([&](IGenericDtm* real) { return real->UploadFinished(xml, result); });
  }
  // Both reserved values are forwarded rather than replaced by constants, so the real object sees
  // exactly what the caller passed.
  HRESULT SetAllDataLoaded(LONG reserved1, LONG reserved2) override {
    return Call([&](IGenericDtm* real) { return real->SetAllDataLoaded(reserved1, reserved2); });
  }
  HRESULT DeviceValidityCallBack(SAFEARRAY* results, INT status) override {
    return Call([&](IGenericDtm* real) { return real->DeviceValidityCallBack(results, status); });
  }
  HRESULT NotifyModule(INT reserved, INT functionId, INT code) override {
    return Call([&](IGenericDtm* real) { return real->NotifyModule(reserved, functionId, code); });
  }
  // The code comes first here but last in NotifyModule. These arguments are all INT, so the
  // compiler would not notice if code and functionId were exchanged.
  HRESULT NotifyPage(INT code, INT functionId, BSTR pageName, INT value) override {
    return Call([&](IGenericDtm* real) { return real->NotifyPage(code, functionId, pageName, value); });
  }
  // Here value points to the caller's own VARIANT, which the real object fills, whereas
  // SetApplicationData takes the VARIANT by value. *found is a result separate from the HRESULT.
  HRESULT GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) override {
    return Call([&](IGenericDtm* real) { return real->GetApplicationData(key, value, found); });
  }
  HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) override {
    return Call([&](IGenericDtm* real) { return real->SetApplicationData(key, value, result); });
  }
  HRESULT GetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR* channelXml) override {
    return Call([&](IGenericDtm* real) { return real->GetChannelData(channelPath, channelId, protocolId, channelXml); });
  }
  // Four BSTR arguments in a row have the same type, so only their order tells them apart. It must
  // match the interface, and GetChannelData uses the same order for the first three.
  HRESULT SetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR channelXml, VARIANT_BOOL* result) override {
    return Call([&](IGenericDtm* real) { return real->SetChannelData(channelPath, channelId, protocolId, channelXml, result); });
  }
  HRESULT GetMenuItem(BSTR menuName, VARIANT* menuItem) override {
    return Call([&](IGenericDtm* real) { return real->GetMenuItem(menuName, menuItem); });
  }
  HRESULT RefreshAllContainers(SAFEARRAY* items) override {
    return Call([&](IGenericDtm* real) { return real->RefreshAllContainers(items); });
  }
  HRESULT UserDialog(BSTR userMessageXml, BSTR* resultXml) override {
    return Call([&](IGenericDtm* real) { return real->UserDialog(userMessageXml, resultXml); });
  }
  // Five input texts of one type come before the out text, so an exchanged pair would compile and
  // show up only in the dialog.
  HRESULT ShowUserDialog(BSTR messageType, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text, BSTR* pressedButton) override {
    return Call([&](IGenericDtm* real) { return real->ShowUserDialog(messageType, buttons, defaultButton, title, text, pressedButton); });
  }
  // The callback is itself an interface pointer of the owner apartment, so it is exchanged for a
  // proxy before the caller sees it. WrapOut has to come after Call, because the lambda is what
  // fills *callback. The returned hr is that of the call alone: if no proxy can be created, the
  // caller finds a null callback beside an unchanged hr, so the pointer needs its own test.
  HRESULT GetDtmDataExchangeCallback(BSTR invokeId, IDtmDataExchange** callback) override {
    HRESULT hr = Call([&](IGenericDtm* real) { return real->GetDtmDataExchangeCallback(invokeId, callback); });
    WrapOut(Owner(), callback);
    return hr;
  }
  HRESULT ReadSyncWithoutMessage(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {
    return Call([&](IGenericDtm* real) { return real->ReadSyncWithoutMessage(items, results, status); });
  }
  HRESULT GetString(BSTR key, BSTR* text) override {
    return Call([&](IGenericDtm* real) { return real->GetString(key, text); });
  }
  // Fatal, Error, Debug and Info have identical signatures, so a lambda copied with the wrong
  // method name would still compile and reach the wrong one.
  HRESULT Fatal(BSTR loggerName, BSTR text) override {
    return Call([&](IGenericDtm* real) { return real->Fatal(loggerName, text); });
  }
  HRESULT Error(BSTR loggerName, BSTR text) override {
    return Call([&](IGenericDtm* real) { return real->Error(loggerName, text); });
  }
  HRESULT Debug(BSTR loggerName, BSTR text) override {
    return Call([&](IGenericDtm* real) { return real->Debug(loggerName, text); });
  }
  HRESULT Info(BSTR loggerName, BSTR text) override {
    return Call([&](IGenericDtm* real) { return real->Info(loggerName, text); });
  }
  HRESULT GetConfigurationChildXml(BSTR sectionName, BSTR elementName, BSTR* xml) override {
    return Call([&](IGenericDtm* real) { return real->GetConfigurationChildXml(sectionName, elementName, xml); });
  }
  HRESULT GetConfigurationXml(BSTR sectionName, BSTR* xml) override {
    return Call([&](IGenericDtm* real) { return real->GetConfigurationXml(sectionName, xml); });
  }
  // functionId is a text here, although the other methods of this interface take it as an INT, so
  // a caller holding the number has to convert it first.
  HRESULT GetUseCaseNameByID(BSTR functionId, BSTR* useCaseName) override {
    return Call([&](IGenericDtm* real) { return real->GetUseCaseNameByID(functionId, useCaseName); });
  }
  HRESULT NotifyPreparedToRelease() override {
    return Call([&](IGenericDtm* real) { return real->NotifyPreparedToRelease(); });
  }
  HRESULT EvaluateExpression(BSTR expression, VARIANT_BOOL* result) override {
    return Call([&](IGenericDtm* real) { return real->EvaluateExpression(expression, result); });
  }
  HRESULT GetProtocolErrorDescription(LONG errorCode, BSTR* text) override {
    return Call([&](IGenericDtm* real) { return real->GetProtocolErrorDescription(errorCode, text); });
  }
  // items goes in and *refusals comes out as a separate array, which the caller destroys under the
  // COM rules. *ok is a third result beside the HRESULT.
  HRESULT ValidateChange(SAFEARRAY* items, SAFEARRAY** refusals, VARIANT_BOOL* ok) override {
    return Call([&](IGenericDtm* real) { return real->ValidateChange(items, refusals, ok); });
  }
};

// A separate class is needed because DispatchProxy is instantiated for one interface, and its Call
// hands the lambda a pointer of that interface type. GenericDtmProxy therefore cannot forward this
// method.
class GenericDtm1Proxy final : public fdt::DispatchProxy<IGenericDtm1> {
 public:
  using fdt::DispatchProxy<IGenericDtm1>::DispatchProxy;

  HRESULT ReadDataFromCache(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {
    return Call([&](IGenericDtm1* real) { return real->ReadDataFromCache(items, results, status); });
  }
};

class GenericDtm2Proxy final : public fdt::DispatchProxy<IGenericDtm2> {
 public:
  using fdt::DispatchProxy<IGenericDtm2>::DispatchProxy;

  HRESULT RemoveRequestFromQueueByRequestID(BSTR requestId) override {
    return Call([&](IGenericDtm2* real) { return real->RemoveRequestFromQueueByRequestID(requestId); });
  }
  HRESULT ReportErrorMessageToFrame(BSTR message) override {
    return Call([&](IGenericDtm2* real) { return real->ReportErrorMessageToFrame(message); });
  }
  HRESULT FdtDeviceTypeSupported(BSTR protocolId, VARIANT_BOOL* result) override {
    return Call([&](IGenericDtm2* real) { return real->FdtDeviceTypeSupported(protocolId, result); });
  }
  HRESULT IsLanguageSupported(LONG languageId, VARIANT_BOOL* result) override {
    return Call([&](IGenericDtm2* real) { return real->IsLanguageSupported(languageId, result); });
  }
  // Unlike ReadAsync of IGenericDtm, this call and ReadAsync2 carry a priority, passed on without
  // a range check. invokeId comes before requestId, and both are BSTR, so an exchange would go
  // unnoticed by the compiler.
  HRESULT WriteAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) override {
    return Call([&](IGenericDtm2* real) { return real->WriteAsync2(items, invokeId, requestId, priority); });
  }
  HRESULT ReadAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) override {
    return Call([&](IGenericDtm2* real) { return real->ReadAsync2(items, invokeId, requestId, priority); });
  }
  // The proxy does not record the lock, so IsDataSetLocked asks the real object on every call and
  // several proxies of one object cannot disagree through stale copies.
  HRESULT LockDataSet(VARIANT_BOOL* result) override {
    return Call([&](IGenericDtm2* real) { return real->LockDataSet(result); });
  }
  HRESULT UnlockDataSet(VARIANT_BOOL* result) override {
    return Call([&](IGenericDtm2* real) { return real->UnlockDataSet(result); });
  }
  HRESULT IsDataSetLocked(VARIANT_BOOL* locked) override {
    return Call([&](IGenericDtm2* real) { return real->IsDataSetLocked(locked); });
  }
};

// Start and end are forwarded one by one. Nothing here counts or pairs them, so a caller that
// starts a sequence also has to end it.
class GenericAuditTrailProxy final : public fdt::DispatchProxy<IGenericAuditTrail> {
 public:
  using fdt::DispatchProxy<IGenericAuditTrail>::DispatchProxy;

  HRESULT StartAuditSequence(VARIANT_BOOL* result) override {
    return Call([&](IGenericAuditTrail* real) { return real->StartAuditSequence(result); });
  }
  HRESULT EndAuditSequence(VARIANT_BOOL* result) override {
    return Call([&](IGenericAuditTrail* real) { return real->EndAuditSequence(result); });
  }
  HRESULT AuditTrailEvent(BSTR auditTrailXml) override {
    return Call([&](IGenericAuditTrail* real) { return real->AuditTrailEvent(auditTrailXml); });
  }
};

class TypeInfoProviderProxy final : public fdt::DispatchProxy<ITypeInfoProvider> {
 public:
  using fdt::DispatchProxy<ITypeInfoProvider>::DispatchProxy;

  // Under the COM rules the reference returned in *recordInfo belongs to the caller, who releases
  // it.
  HRESULT GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo) override {
    return Call([&](ITypeInfoProvider* real) { return real->GetRecordInfo(typeName, recordInfo); });
  }
};

// This is the proxy type meant for the pointer that GetDtmDataExchangeCallback returns, so calls
// on that callback go through Call like those on the DTM object itself.
class DtmDataExchangeProxy final : public fdt::DispatchProxy<IDtmDataExchange> {
 public:
  using fdt::DispatchProxy<IDtmDataExchange>::DispatchProxy;

  // The result array is an input here, unlike in ReadSync, so under the COM rules it stays with
  // whoever makes the callback. The requestId is the only argument that names the request.
  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    return Call([&](IDtmDataExchange* real) { return real->ReadAsyncCallback(results, requestId, status); });
  }
  HRESULT WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    return Call([&](IDtmDataExchange* real) { return real->WriteAsyncCallback(results, requestId, status); });
  }
};

class GenericDtmExternalProxy final : public fdt::DispatchProxy<IGenericDtmExternal> {
 public:
  using fdt::DispatchProxy<IGenericDtmExternal>::DispatchProxy;

  HRESULT GetFunctionCallDocument(INT functionId, BSTR* functionCallXml) override {
    return Call([&](IGenericDtmExternal* real) { return real->GetFunctionCallDocument(functionId, functionCallXml); });
  }
  HRESULT GetMeta(INT functionId, BSTR* text) override {
    return Call([&](IGenericDtmExternal* real) { return real->GetMeta(functionId, text); });
  }
  // The host is registered with both an invokeId and a functionId. UnRegisterMethodHost takes the
  // former and GetMethodHostByFunctionId the latter, so a caller needs to keep both.
  HRESULT RegisterMethodHost(IUnknown* host, BSTR invokeId, INT functionId) override {
    return Call([&](IGenericDtmExternal* real) { return real->RegisterMethodHost(host, invokeId, functionId); });
  }
  HRESULT UnRegisterMethodHost(BSTR invokeId) override {
    return Call([&](IGenericDtmExternal* real) { return real->UnRegisterMethodHost(invokeId); });
  }
  HRESULT GetMethodHostByFunctionId(INT functionId, IUnknown** host) override {
    return Call([&](IGenericDtmExternal* real) { return real->GetMethodHostByFunctionId(functionId, host); });
  }
  HRESULT IsPrivateDialogEnabled(VARIANT_BOOL* enabled) override {
    return Call([&](IGenericDtmExternal* real) { return real->IsPrivateDialogEnabled(enabled); });
  }
};

}  // namespace

// Can be called repeatedly and from several threads: call_once runs the block once, and callers
// arriving meanwhile wait until it has finished. If a constructor throws, the next call tries
// again, and the registrations already built are not built twice.
void RegisterGenericDtmProxies() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The registrations are static so that they outlive the lambda and last until the program
    // ends. Defining a proxy class registers nothing by itself, so a new one needs its own line
    // here.
    static com::ProxyRegistration<GenericDtmProxy> genericDtm;
    static com::ProxyRegistration<GenericDtm1Proxy> genericDtm1;
    static com::ProxyRegistration<GenericDtm2Proxy> genericDtm2;
    static com::ProxyRegistration<GenericAuditTrailProxy> auditTrail;
    static com::ProxyRegistration<TypeInfoProviderProxy> typeInfoProvider;
    static com::ProxyRegistration<DtmDataExchangeProxy> dataExchange;
    static com::ProxyRegistration<GenericDtmExternalProxy> external;
  });
}

}  // namespace DtmLib
