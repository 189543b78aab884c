/*
 * Gives each frame interface handled here a proxy class whose methods do nothing but wrap the same
 * call on the real object in a lambda and hand it to Call of DispatchProxy, which supplies that
 * object as `real`. Arguments, out-pointers and the real object's HRESULT pass through unchanged,
 * and the classes add no state of their own. The registration objects near the end make the
 * classes known to the proxy factory lookup as the library loads, so nothing outside has to name
 * them. FrameProxiesRegistered then asks that lookup whether the entry interfaces are present.
 */
#include "platform/fdt/FdtProxies.h"

#include "platform/fdt/Dtm.h"
#include "platform/fdt/DispatchProxy.h"

namespace fdt {
namespace {

// Slot order comes from the interface in FdtFrame.h, so the order of the overrides here is free. A
// method added to the interface leaves this class abstract until it is overridden here too.
class CommunicationProxy final : public DispatchProxy<IFdtCommunication> {
 public:
  using DispatchProxy::DispatchProxy;
  // The callback pointer goes to the frame as it is; this method neither wraps it nor takes a
  // reference to it.
  HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR request,
                         VARIANT_BOOL* result) override {
    // The lambda captures the parameters by reference, so it is valid only until this method
    // returns; the same holds for every lambda below. The input strings are not copied either,
    // being lent by the caller for the length of the call.
    return Call([&](IFdtCommunication* real) {
      return real->ConnectRequest(callback, invokeId, protocolId, request, result);
    });
  }
  HRESULT TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) override {
    return Call([&](IFdtCommunication* real) { return real->TransactionRequest(invokeId, request, result); });
  }
  HRESULT DisconnectRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) override {
    return Call([&](IFdtCommunication* real) { return real->DisconnectRequest(invokeId, request, result); });
  }
  HRESULT AbortRequest(BSTR communicationReference) override {
    return Call([&](IFdtCommunication* real) { return real->AbortRequest(communicationReference); });
  }
  // The string is allocated on the frame's side and written straight through the caller's pointer;
  // the caller then owns it and frees it.
  HRESULT GetSupportedProtocols(BSTR* protocols) override {
    return Call([&](IFdtCommunication* real) { return real->GetSupportedProtocols(protocols); });
  }
};

class ContainerProxy final : public DispatchProxy<IFdtContainer> {
 public:
  using DispatchProxy::DispatchProxy;
  HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* result) override {
    return Call([&](IFdtContainer* real) { return real->SaveRequest(systemTag, result); });
  }
  HRESULT GetXmlSchemaPath(BSTR* path) override {
    return Call([&](IFdtContainer* real) { return real->GetXmlSchemaPath(path); });
  }
  // No record of locks is kept here: pairing each successful lock with UnlockDataSet is up to the
  // caller, and `result` has to be looked at as well as the HRESULT.
  HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* result) override {
    return Call([&](IFdtContainer* real) { return real->LockDataSet(systemTag, result); });
  }
  HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* result) override {
    return Call([&](IFdtContainer* real) { return real->UnlockDataSet(systemTag, result); });
  }
};

class DtmEventsProxy final : public DispatchProxy<IDtmEvents> {
 public:
  using DispatchProxy::DispatchProxy;
  HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) override {
    return Call([&](IDtmEvents* real) { return real->OnParameterChanged(systemTag, parameters); });
  }
  HRESULT OnErrorMessage(BSTR systemTag, BSTR message) override {
    return Call([&](IDtmEvents* real) { return real->OnErrorMessage(systemTag, message); });
  }
  // The percentage is forwarded without a check or clamping: 150 reaches the frame as 150.
  HRESULT OnProgress(BSTR systemTag, BSTR title, SHORT percent, VARIANT_BOOL show) override {
    return Call([&](IDtmEvents* real) { return real->OnProgress(systemTag, title, percent, show); });
  }
  HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) override {
    return Call([&](IDtmEvents* real) { return real->OnUploadFinished(invokeId, success); });
  }
  HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) override {
    return Call([&](IDtmEvents* real) { return real->OnDownloadFinished(invokeId, success); });
  }
  HRESULT OnFunctionChanged(BSTR systemTag) override {
    return Call([&](IDtmEvents* real) { return real->OnFunctionChanged(systemTag); });
  }
  HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) override {
    return Call([&](IDtmEvents* real) { return real->OnOnlineStateChanged(systemTag, online); });
  }
  HRESULT OnApplicationClosed(BSTR invokeId) override {
    return Call([&](IDtmEvents* real) { return real->OnApplicationClosed(invokeId); });
  }
  HRESULT OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) override {
    return Call([&](IDtmEvents* real) { return real->OnInvokedFunctionFinished(invokeId, success); });
  }
  HRESULT OnPreparedToRelease(BSTR systemTag) override {
    return Call([&](IDtmEvents* real) { return real->OnPreparedToRelease(systemTag); });
  }
  HRESULT OnPreparedToReleaseCommunication(BSTR systemTag) override {
    return Call([&](IDtmEvents* real) { return real->OnPreparedToReleaseCommunication(systemTag); });
  }
};

class ActiveXProxy final : public DispatchProxy<IFdtActiveX> {
 public:
  using DispatchProxy::DispatchProxy;
  HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) override {
    return Call([&](IFdtActiveX* real) { return real->OpenActiveXControlRequest(systemTag, functionCall, result); });
  }
  HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override {
    return Call([&](IFdtActiveX* real) { return real->CloseActiveXControlRequest(invokeId, result); });
  }
};

// IFdtActiveX2 derives from IDispatch and not from IFdtActiveX, so it needs a proxy of its own:
// slot 7 is OpenDialogActiveXControlRequest here but OpenActiveXControlRequest there, and one
// object's table cannot serve both.
class ActiveX2Proxy final : public DispatchProxy<IFdtActiveX2> {
 public:
  using DispatchProxy::DispatchProxy;
  HRESULT OpenDialogActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) override {
    return Call([&](IFdtActiveX2* real) {
      return real->OpenDialogActiveXControlRequest(systemTag, functionCall, result);
    });
  }
};

class DialogProxy final : public DispatchProxy<IFdtDialog> {
 public:
  using DispatchProxy::DispatchProxy;
  // The real call lasts until the user closes the dialog, so `answer` and both input strings must
  // stay valid for that whole time.
  HRESULT UserDialog(BSTR systemTag, BSTR userMessage, BSTR* answer) override {
    return Call([&](IFdtDialog* real) { return real->UserDialog(systemTag, userMessage, answer); });
  }
};

// Start, event and end are three separate calls, and nothing here ties them together or checks
// their order; the caller has to keep the bracket complete.
class AuditTrailProxy final : public DispatchProxy<IFdtAuditTrailEvents> {
 public:
  using DispatchProxy::DispatchProxy;
  HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* result) override {
    return Call([&](IFdtAuditTrailEvents* real) { return real->OnStartTransaction(systemTag, result); });
  }
  HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR auditTrail) override {
    return Call([&](IFdtAuditTrailEvents* real) { return real->OnAuditTrailEvent(systemTag, auditTrail); });
  }
  HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* result) override {
    return Call([&](IFdtAuditTrailEvents* real) { return real->OnEndTransaction(systemTag, result); });
  }
};

class SingleDeviceEventsProxy final : public DispatchProxy<IDtmSingleDeviceDataAccessEvents> {
 public:
  using DispatchProxy::DispatchProxy;
  HRESULT OnItemListResponse(BSTR invokeId, BSTR response) override {
    return Call([&](IDtmSingleDeviceDataAccessEvents* real) { return real->OnItemListResponse(invokeId, response); });
  }
  HRESULT OnItemListChanged(BSTR systemTag) override {
    return Call([&](IDtmSingleDeviceDataAccessEvents* real) { return real->OnItemListChanged(systemTag); });
  }
  HRESULT OnReadResponse(BSTR invokeId, BSTR response) override {
    return Call([&](IDtmSingleDeviceDataAccessEvents* real) { return real->OnReadResponse(invokeId, response); });
  }
  HRESULT OnWriteResponse(BSTR invokeId, BSTR response) override {
    return Call([&](IDtmSingleDeviceDataAccessEvents* real) { return real->OnWriteResponse(invokeId, response); });
  }
};

// Each object registers the class named as its template argument while the library's
// namespace-scope objects are initialized. A new proxy class needs its own line here, or the
// lookup will not find it. The order among these eight does not matter, but code that runs during
// another unit's static initialization may come before them.
com::ProxyRegistration<CommunicationProxy> registerCommunicationProxy;
com::ProxyRegistration<ContainerProxy> registerContainerProxy;
com::ProxyRegistration<DtmEventsProxy> registerDtmEventsProxy;
com::ProxyRegistration<ActiveXProxy> registerActiveXProxy;
com::ProxyRegistration<ActiveX2Proxy> registerActiveX2Proxy;
com::ProxyRegistration<DialogProxy> registerDialogProxy;
com::ProxyRegistration<AuditTrailProxy> registerAuditTrailProxy;
com::ProxyRegistration<SingleDeviceEventsProxy> registerSingleDeviceEventsProxy;

}  // namespace

// Asks for three of the eight interfaces, the ones a worker takes straight from the table, and
// stops at the first that has no factory. The other five, such as IFdtDialog, do not affect the
// answer.
bool FrameProxiesRegistered() {
  return com::HasProxyFactory(uuidof<IFdtContainer>()) && com::HasProxyFactory(uuidof<IFdtCommunication>()) &&
         com::HasProxyFactory(uuidof<IDtmEvents>());
}

}  // namespace fdt
