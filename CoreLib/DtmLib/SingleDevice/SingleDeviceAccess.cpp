/*
 * Supplies what the single-device workers share: thread set-up and tear-down, the cancel test, and
 * helpers that load an answer template, turn a document into text and look up data items.
 * ThreadEntry fetches the interface pointers the helpers rely on, so it has to run before them,
 * and ThreadExit releases them again. Failures in ThreadEntry are only logged; a missing pointer
 * shows up later, when a helper that needs it raises com::ComError.
 */
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceAccess.h"

#include <ctime>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/com/apartment.h"
#include "platform/com/variant.h"
#include "platform/win/clock.h"

namespace DtmLib {

std::wstring SingleDeviceTimeStamp() {
  const std::time_t now = static_cast<std::time_t>(platform::Time64());
  std::tm local{};
  // Fills the caller's own buffer, so workers that run at the same time do not share a static
  // result as they would with localtime.
  localtime_r(&now, &local);
  wchar_t text[32] = {};
  std::wcsftime(text, sizeof(text) / sizeof(text[0]), L"%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

void SingleDeviceAccess::ThreadEntry() {
  BlockEntryLog trace("SingleDeviceAccess::ThreadEntry");
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("SingleDeviceAccess::ThreadEntry CoInitialize failed hr = " << hr);
  } else {
    // Lets ThreadExit balance only a successful CoInitialize. S_FALSE (already initialised) passes
    // FAILED as a success and needs its CoUninitialize too.
    _ComInitialized = true;
  }
  if (_GIT) {
    _GenericDtmPtr.Reset();
    hr = _GIT->GetInterfaceFromGlobal(_GenericDtmCookie, uuidof<IGenericDtm>(), _GenericDtmPtr.OutVoid());
    if (FAILED(hr)) {
      _GenericDtmPtr.Reset();
      DTM_LOG_ERROR("SingleDeviceAccess::ThreadEntry getting GenericDtmPtr interface from GIT failed hr = " << hr);
    }
    _FdtContainerPtr.Reset();
    hr = _GIT->GetInterfaceFromGlobal(_FdtContainerCookie, uuidof<IFdtContainer>(), _FdtContainerPtr.OutVoid());
    if (FAILED(hr)) {
      _FdtContainerPtr.Reset();
      DTM_LOG_ERROR("SingleDeviceAccess::ThreadEntry getting FdtContainer interface from GIT failed hr = " << hr);
    }
    if (_FdtContainerPtr) {
      // Without a container this query is skipped and _DtmEventsPtr stays null, which
      // SingleDeviceEvents later reports as E_POINTER.
      if (FAILED(_FdtContainerPtr->QueryInterface(uuidof<IDtmEvents>(), _DtmEventsPtr.OutVoid())))
        _DtmEventsPtr.Reset();
    }
  }
  if (!_DtmEventsPtr) DTM_LOG_ERROR("_DtmEventsPtr Null in SingleDeviceAccess::ThreadEntry ");
  if (_Dtm == nullptr) DTM_LOG_ERROR(" SingleDeviceAccess::ThreadEntry _Dtm is Null this should not happen!!!");
  if (_DtmConfigurationHelper == nullptr)
    DTM_LOG_ERROR(" SingleDeviceAccess::ThreadEntry _DtmConfigurationHelper is Null this should not happen!!!");
}

void SingleDeviceAccess::ThreadExit() {
  BlockEntryLog trace("SingleDeviceAccess::ThreadExit");
  try {
    // The interface pointers are released before CoUninitialize, because a proxy must not be used,
    // not even for its Release, once its apartment is closed.
    _GIT.Reset();
    _GenericDtmPtr.Reset();
    _FdtContainerPtr.Reset();
    _DtmEventsPtr.Reset();
    // Gives up this worker's share only; the handle closes when the last holder lets go.
    _CancelEvent.reset();
    if (_ComInitialized) {
      _ComInitialized = false;
      CoUninitialize();
    }
  } catch (...) {
    // The worker is ending; nothing is left to report to.
  }
  CThread::ThreadExit();
}

bool SingleDeviceAccess::IsCancelled() const {
  // The zero time-out makes this a poll. Events from NewCancelEvent are manual-reset, so a test
  // does not consume the signal. A missing event or an empty handle counts as not cancelled.
  return _CancelEvent && *_CancelEvent && WaitForSingleObject(_CancelEvent->get(), 0) == WAIT_OBJECT_0;
}

com::ComPtr<IDtmSingleDeviceDataAccessEvents> SingleDeviceAccess::SingleDeviceEvents() const {
  com::ComPtr<IDtmSingleDeviceDataAccessEvents> events;
  if (!_DtmEventsPtr ||
      FAILED(_DtmEventsPtr->QueryInterface(uuidof<IDtmSingleDeviceDataAccessEvents>(), events.OutVoid())) ||
      !events) {
    throw com::ComError(E_POINTER);
  }
  return events;
}

com::ComPtr<IXmlObject> SingleDeviceAccess::EmptyAnswerDocument(const wchar_t* fileName, const wchar_t* progId,
                                                                const char* getContentFailed,
                                                                const char* parseFailed) const {
  if (!_GenericDtmPtr) throw com::ComError(E_POINTER);
  com::Bstr content;
  HRESULT hr = _GenericDtmPtr->GetFileContentAsBSTR(com::Bstr(fileName).get(), content.Out(), VARIANT_TRUE);
  if (FAILED(hr)) {
    DTM_LOG_ERROR(getContentFailed);
    return nullptr;
  }
  com::ComPtr<IXmlObject> document;
  hr = _GenericDtmPtr->Parse(com::Bstr(progId).get(), content.get(), document.Out());
  // A successful Parse that delivers no document is treated as a failure, so callers need to test
  // only for null.
  if (FAILED(hr) || !document) {
    DTM_LOG_ERROR(parseFailed);
    return nullptr;
  }
  return document;
}

std::wstring SingleDeviceAccess::BuildText(IXmlObject* document) {
  if (document == nullptr) return {};
  com::ComPtr<IXmlBuilder> builder;
  // The builder is another interface of the same document object, so the text includes the entries
  // added through its other interfaces.
  if (FAILED(document->QueryInterface(uuidof<IXmlBuilder>(), builder.OutVoid())) || !builder) return {};
  com::Bstr text;
  if (FAILED(builder->Build(text.Out()))) return {};
  return text.str();
}

std::optional<bool> SingleDeviceAccess::DataMode() const {
  if (!_GenericDtmPtr) throw com::ComError(E_POINTER);
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  HRESULT hr = _GenericDtmPtr->GetApplicationData(com::Bstr(L"DATA_MODE").get(), value.Out(), &found);
  if (FAILED(hr) || found != VARIANT_TRUE) return std::nullopt;
  const VARIANT& raw = value.raw();
  // A value that is found but is not VT_BOOL counts as offline, not as unknown.
  return raw.vt == VT_BOOL && raw.boolVal == VARIANT_TRUE;
}

DataItemDefinition* SingleDeviceAccess::DataItemOfNumber(LONG number, const char* noDtmItem,
                                                         const char* noDataItem) const {
  if (_DtmConfigurationHelper == nullptr) throw com::ComError(E_POINTER);
  // The lookup takes two steps: the number finds the dtmItem, and the name of that dtmItem finds
  // the data item. The argument type selects the overload.
  ConfigurationElementDefinition* dtmItem = _DtmConfigurationHelper->GetDataItemDefinition(std::int32_t{number});
  if (dtmItem == nullptr) {
    DTM_LOG_ERROR(noDtmItem);
    return nullptr;
  }
  DataItemDefinition* dataItem = _DtmConfigurationHelper->GetDataItemDefinition(dtmItem->GetName());
  if (dataItem == nullptr) {
    DTM_LOG_ERROR(noDataItem);
    return nullptr;
  }
  return dataItem;
}

}  // namespace DtmLib
