// The common base of the single-device data-access workers: one self-deleting
// worker thread per request of the frame (item list, read, write). The DTM
// object creates the worker on its own thread, hands it the set-up below and
// starts it; the worker builds the answer document and hands it to the frame's
// single-device events with the request's invoke id.
//
// On its thread the worker initialises COM as a single-threaded apartment and
// takes the DTM object's IGenericDtm and the frame's IFdtContainer out of the
// Global Interface Table (proxies that run each call on the DTM object's
// thread); the frame events are queried from the container. Item reads and
// writes go to the DTM object directly.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Thread.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/GenericDtm.h"
#include "interfaces/XmlObject.h"
#include "platform/com/bstr.h"
#include "platform/com/git.h"
#include "platform/com/unknown.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/sync.h"
#include "platform/win/types.h"

namespace DtmLib {

class CDeviceDtmBase;
class DtmConfigurationHelper;
class DataItemDefinition;

// The text of a time stamp of an answer entry: local time, "%Y-%m-%dT%H:%M:%S".
std::wstring SingleDeviceTimeStamp();

class SingleDeviceAccess : public CThread {
 public:
  SingleDeviceAccess() = default;
  ~SingleDeviceAccess() override = default;

  void ThreadEntry() override;
  void ThreadExit() override;
  void Run() override {}

  // --- Set-up, before the thread starts -----------------------------------
  void SetDtm(CDeviceDtmBase* dtm) { _Dtm = dtm; }
  void SetGlobalInterfaceTable(com::ComPtr<IGlobalInterfaceTable> git) { _GIT = std::move(git); }
  void SetGenericDtmCookie(DWORD cookie) { _GenericDtmCookie = cookie; }
  void SetFdtContainerCookie(DWORD cookie) { _FdtContainerCookie = cookie; }
  void SetInvokeId(const std::wstring& invokeId) { _InvokeId = com::Bstr(invokeId); }
  void SetSystemTag(const std::wstring& systemTag) { _SystemTag = com::Bstr(systemTag); }
  void SetConfigurationHelper(DtmConfigurationHelper* helper) { _DtmConfigurationHelper = helper; }
  // The event the DTM object signals when the frame cancels the request,
  // shared with the DTM object's request table, so that it stays open for as
  // long as either needs it. Null: the request cannot be cancelled.
  void SetCancelEvent(std::shared_ptr<platform::win::UniqueHandle> event) { _CancelEvent = std::move(event); }

  const std::wstring InvokeId() const { return _InvokeId.str(); }

 protected:
  // True when the cancel event is signalled (tested without waiting).
  bool IsCancelled() const;
  // The frame's single-device events; raises com::ComError(E_POINTER) when
  // the frame events are missing or do not offer them.
  com::ComPtr<IDtmSingleDeviceDataAccessEvents> SingleDeviceEvents() const;
  // An empty answer document of the data folder's template `fileName`, parsed
  // as `progId`; null (logged with `getContentFailed` / `parseFailed`) when
  // the template cannot be read or parsed. Raises com::ComError(E_POINTER)
  // without the DTM object's IGenericDtm.
  com::ComPtr<IXmlObject> EmptyAnswerDocument(const wchar_t* fileName, const wchar_t* progId,
                                              const char* getContentFailed, const char* parseFailed) const;
  // The XML text of a document (empty when it cannot be built).
  static std::wstring BuildText(IXmlObject* document);
  // Adds the answer entry of item `id` to a read or write response: its value
  // (`value` set) as "good" with the item's FDT data type, "bad" with
  // "invalidValue" (`value` empty), or, offline, "noConnection" with the
  // system tag.
  template <class Response>
  HRESULT AddItemAnswer(Response& response, SHORT id, bool online, const DataItemDefinition& dataItem,
                        const std::optional<std::wstring>& value) const;
  // The DTM object's "DATA_MODE": true online, false offline; none when the
  // question fails or the key is not found.
  std::optional<bool> DataMode() const;
  // The data item that a "dtmItem" number names; null (logged with the two
  // texts) when the number or its data item is not defined.
  DataItemDefinition* DataItemOfNumber(LONG number, const char* noDtmItem, const char* noDataItem) const;

  DtmConfigurationHelper* _DtmConfigurationHelper = nullptr;
  com::ComPtr<IGlobalInterfaceTable> _GIT;
  DWORD _GenericDtmCookie = 0;
  DWORD _FdtContainerCookie = 0;
  CDeviceDtmBase* _Dtm = nullptr;
  com::Bstr _InvokeId;
  com::Bstr _SystemTag;
  std::shared_ptr<platform::win::UniqueHandle> _CancelEvent;
  com::ComPtr<IGenericDtm> _GenericDtmPtr;
  com::ComPtr<IFdtContainer> _FdtContainerPtr;
  com::ComPtr<IDtmEvents> _DtmEventsPtr;

 private:
  bool _ComInitialized = false;
};

template <class Response>
HRESULT SingleDeviceAccess::AddItemAnswer(Response& response, SHORT id, bool online,
                                          const DataItemDefinition& dataItem,
                                          const std::optional<std::wstring>& value) const {
  const com::Bstr stamp(SingleDeviceTimeStamp());
  if (!online) {
    return response.AddDtmItemInfoWithComError(id, stamp.get(), com::Bstr(L"good").get(),
                                               com::Bstr(L"noConnection").get(), _SystemTag.get());
  }
  if (!value) {
    return response.AddDtmItemInfoWithError(id, stamp.get(), com::Bstr(L"bad").get(),
                                            com::Bstr(L"invalidValue").get());
  }
  return response.AddDtmItemInfo(id, stamp.get(), com::Bstr(L"good").get(),
                                 com::Bstr(GetFdtDataType(dataItem.GetTypeName())).get(), com::Bstr(*value).get());
}

}  // namespace DtmLib
