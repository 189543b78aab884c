/*
 * Gives an upload or download worker its thread setup and teardown, its item lists and its reads
 * through the DTM object. The setters store the request's context; ThreadEntry turns the two
 * cookies into proxies for the worker's thread, and ThreadExit drops them before closing COM
 * there. Building a list asks FeatureHolds about features, which refreshes a feature's items
 * through ReadItems and runs its callback with this object as the reader. Lists and reads
 * therefore need ThreadEntry to have run. The status bar methods log a missing events proxy and
 * return, whereas the two read methods throw E_POINTER without the DTM proxy.
 */
#include "CoreLib/DtmLib/UploadDownload/UploadDownloadBase.h"

#include "CoreLib/DtmLib/UploadDownload/DownloadItems.h"


#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemEntryDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"
#include "CoreLib/DtmLib/Shell/CDTMUserMessage.h"
#include "platform/com/apartment.h"
#include "platform/com/safearray.h"
#include "platform/fdt/FdtProxies.h"
#include "platform/win/sync.h"

namespace DtmLib {

UploadDownloadBase::UploadDownloadBase()
    : _UserMessage(std::make_unique<CDTMUserMessage>()), _Reports(std::make_unique<TransferProgress>()) {}

UploadDownloadBase::~UploadDownloadBase() {
  // A worker whose thread never ran still owns its handle.
  if (_CancelEvent != nullptr) {
    CloseHandle(_CancelEvent);
    _CancelEvent = nullptr;
  }
  // The window of a message handed over on this thread goes when the frame's
  // thread next pumps, after that message (CDTMUserMessage).
}

// The two window owners get the table as well, because their windows may outlive this worker; _GIT
// itself serves ThreadEntry and is released in ThreadExit.
void UploadDownloadBase::SetGlobalInterfaceTable(IGlobalInterfaceTable* table) {
  _GIT = com::ComPtr<IGlobalInterfaceTable>(table);
  _UserMessage->SetGlobalInterfaceTable(table);
  _Reports->SetGlobalInterfaceTable(table);
}

void UploadDownloadBase::SetFdtContainerCookie(DWORD cookie) {
  _FdtContainerCookie = cookie;
  _Reports->SetFdtContainerCookie(cookie);
}

void UploadDownloadBase::SetSystemTag(const std::wstring& systemTag) {
  _SystemTag = systemTag;
  _Reports->SetSystemTag(systemTag);
}

void UploadDownloadBase::SetGenericDtmCookie(DWORD cookie) {
  _GenericDtmCookie = cookie;
  _UserMessage->SetGenericDtmCookie(cookie);
}

void UploadDownloadBase::SetCancelEvent(HANDLE event) {
  // A replaced handle would have no owner left, so it is closed here; setting the handle already
  // held must not close it, or IsCancelled would test a closed handle.
  if (_CancelEvent != nullptr && _CancelEvent != event) CloseHandle(_CancelEvent);
  _CancelEvent = event;
}

bool UploadDownloadBase::IsCancelled() const {
  // The zero timeout makes this a test without waiting, and as the event is manual-reset, testing
  // does not use the signal up: later calls still see the cancel. Without an event the answer is
  // false.
  return _CancelEvent != nullptr && WaitForSingleObject(_CancelEvent, 0) == WAIT_OBJECT_0;
}

// ---------------------------------------------------------------------------
// Thread hooks
// ---------------------------------------------------------------------------

void UploadDownloadBase::ThreadEntry() {
  BlockEntryLog trace("UploadDownloadBase::ThreadEntry");
  // Makes the thread a single-threaded apartment. S_FALSE (already initialised) counts as success
  // and needs its own CoUninitialize, while a failure must not be matched by one; the flag records
  // which it was.
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("UploadDownloadBase::ThreadEntry CoInitialize failed hr = " << hr);
  } else {
    _ComInitialized = true;
  }
  // Registration precedes the table lookups, because GetInterfaceFromGlobal has to unmarshal these
  // interfaces for this apartment.
  RegisterGenericDtmProxies();
  fdt::FrameProxiesRegistered();
  if (_GIT) {
    // A failed lookup leaves its pointer null and the thread goes on; the methods below test the
    // pointers before using them.
    _GenericDtmPtr.Reset();
    hr = _GIT->GetInterfaceFromGlobal(_GenericDtmCookie, uuidof<IGenericDtm>(), _GenericDtmPtr.OutVoid());
    if (FAILED(hr)) {
      DTM_LOG_ERROR("UploadDownloadBase::ThreadEntry getting GenericDtmPtr interface from GIT failed hr = " << hr);
      _GenericDtmPtr.Reset();
    }
    _FdtContainerPtr.Reset();
    hr = _GIT->GetInterfaceFromGlobal(_FdtContainerCookie, uuidof<IFdtContainer>(), _FdtContainerPtr.OutVoid());
    if (FAILED(hr)) {
      DTM_LOG_ERROR("UploadDownloadBase::ThreadEntry getting FdtContainer interface from GIT failed hr = " << hr);
      _FdtContainerPtr.Reset();
    }
    _DtmEventsPtr.Reset();
    if (_FdtContainerPtr) {
      // The events interface is queried from the container and has no cookie of its own, so
      // without a container there are no events either.
      if (FAILED(_FdtContainerPtr.As(&_DtmEventsPtr))) _DtmEventsPtr.Reset();
    }
  }
  if (!_DtmEventsPtr) DTM_LOG_ERROR("_DtmEventsPtr Null in UploadDownloadBase::ThreadEntry ");
  if (!_Dtm) DTM_LOG_ERROR(" UploadDownloadBase::ThreadEntry _Dtm is Null this should not happen!!!");
  if (_DtmConfigurationHelper == nullptr) {
    DTM_LOG_ERROR(" UploadDownloadBase::ThreadEntry _DtmConfigurationHelper is Null this should not happen!!!");
  }
}

void UploadDownloadBase::ThreadExit() {
  BlockEntryLog trace("UploadDownloadBase::ThreadExit");
  try {
    // The interface pointers go before CoUninitialize, since a proxy must not be released after
    // its apartment has closed. The cancel handle is set to null below so that the destructor does
    // not close it a second time.
    _DtmEventsPtr.Reset();
    _FdtContainerPtr.Reset();
    _GenericDtmPtr.Reset();
    _GIT.Reset();
    if (_CancelEvent != nullptr) {
      DTM_LOG_DEBUG("UploadDownloadBase::ThreadExit Closing cancel event handle");
      CloseHandle(_CancelEvent);
      _CancelEvent = nullptr;
    }
    if (_ComInitialized) {
      _ComInitialized = false;
      CoUninitialize();
    }
  } catch (...) {
    // The worker is ending; nothing is left to report to.
  }
  CThread::ThreadExit();
}

// ---------------------------------------------------------------------------
// Item lists
// ---------------------------------------------------------------------------

bool UploadDownloadBase::SchemaPathNamesInspector() {
  return _Dtm && DtmLib::SchemaPathNamesInspector(_Dtm->XmlSchemaPath());
}

// Finds the callback from the application path and the module the feature's definition names,
// refreshes the items the feature depends on, then calls it; any non-zero answer means the feature
// holds. The path is asked for first, so without the DTM proxy no read is tried.
bool UploadDownloadBase::FeatureHolds(const std::wstring& feature, const char* caller) {
  com::Bstr appPath;
  if (!_GenericDtmPtr || FAILED(_GenericDtmPtr->GetApplicationPath(appPath.Out()))) {
    DTM_LOG_ERROR(caller << " : Getting AppPath Failed ");
    return false;
  }
  FeatureDefinition* definition =
      _DtmConfigurationHelper != nullptr ? _DtmConfigurationHelper->GetFeatureDefinition(feature) : nullptr;
  if (definition == nullptr) {
    DTM_LOG_ERROR(caller << " : featureDef is NULL for item = " << Narrow(feature));
    return false;
  }
  auto check = reinterpret_cast<FeatureFunction>(GetCallbackFunction(appPath.str(), definition->GetModule()));
  if (check == nullptr) {
    DTM_LOG_ERROR(caller << (std::string(caller).find("Download") != std::string::npos ? ": " : " ")
                         << "postProcessor Function not found ");
    return false;
  }
  ReadFeatureItems(definition);
  // The check gets this object as its IReadWrite: its reads arrive at ReadItems and
  // ReadDataFromCache below, and a write to the cache is refused.
  return check(static_cast<IReadWrite*>(this), definition) != 0;
}

void UploadDownloadBase::GetUploadItemCollection(TransferItemList& list) {
  BlockEntryLog trace("UploadDownloadBase::GetUploadItemCollection");
  if (_DtmConfigurationHelper == nullptr) return;
  // Section and caller name switch together, so under the inspector frame the download section is
  // listed and failures are logged under the download method's name. Items are added to the list
  // without clearing it first.
  const bool inspector = SchemaPathNamesInspector();
  const char* caller =
      inspector ? "UploadDownloadBase::GetDownloadItemCollection" : "UploadDownloadBase::GetUploadItemCollection";
  const auto holds = [this, caller](const std::wstring& feature) { return FeatureHolds(feature, caller); };
  for (const auto& [name, definition] :
       SectionItemsThatHold(inspector ? _DtmConfigurationHelper->GetDownloadSection()
                                      : _DtmConfigurationHelper->GetUploadSection(),
                            holds)) {
    list.Add(name, definition);
  }
}

void UploadDownloadBase::GetDownloadItemCollection(TransferItemList& list) {
  BlockEntryLog trace("UploadDownloadBase::GetDownloadItemCollection");
  if (_DtmConfigurationHelper == nullptr) return;
  const auto holds = [this](const std::wstring& feature) {
    return FeatureHolds(feature, "UploadDownloadBase::GetDownloadItemCollection");
  };
  // Without a TransferDtm the chosen names and the schema path are passed as empty.
  for (const auto& [name, definition] :
       DownloadItemList(*_DtmConfigurationHelper, _Dtm ? _Dtm->DownloadItems() : std::vector<std::wstring>{},
                        _Dtm ? _Dtm->XmlSchemaPath() : std::wstring(), holds)) {
    list.Add(name, definition);
  }
}

// ---------------------------------------------------------------------------
// Progress, labels
// ---------------------------------------------------------------------------

void UploadDownloadBase::DisplayStatusBar(const std::wstring& text, int percentage) {
  BlockEntryLog trace("UploadDownloadBase::DisplayStatusBar");
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("_DtmEventsPtr Null in UploadDownloadBase::DisplayStatusBar ");
    return;
  }
  // A direct call through the proxy, so the worker waits for the frame to return, unlike reports
  // queued through _Reports.
  _DtmEventsPtr->OnProgress(_SystemTag.get(), com::Bstr(text).get(), static_cast<SHORT>(percentage), VARIANT_TRUE);
}

void UploadDownloadBase::CloseStatusBar() {
  BlockEntryLog trace("UploadDownloadBase::CloseStatusBar");
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR(" IDtmEvent null in UploadDownloadBase::CloseStatusBar ");
    return;
  }
  if (_SystemTag.length() == 0) {
    DTM_LOG_ERROR(" systemTag null in UploadDownloadBase::CloseStatusBar ");
    return;
  }
  // VARIANT_FALSE takes the display down, where DisplayStatusBar passes VARIANT_TRUE to show it.
  // This has to come before ThreadExit, which drops the events proxy.
  _DtmEventsPtr->OnProgress(_SystemTag.get(), com::Bstr(L"Done").get(), 100, VARIANT_FALSE);
}

std::wstring UploadDownloadBase::GetDataItemLabel(const std::wstring& itemName) {
  DataItemDefinition* definition =
      _DtmConfigurationHelper != nullptr ? _DtmConfigurationHelper->GetDataItemDefinition(itemName) : nullptr;
  if (definition == nullptr) {
    DTM_LOG_ERROR("UploadDownloadBase::GetDataItemLabel dataItemDef is NULL for item " << Narrow(itemName));
    return {};
  }
  return definition->GetLabel();
}

std::wstring UploadDownloadBase::GetDisplayText(const std::wstring& label) {
  return _Dtm ? _Dtm->GetLocalizedString(label) : label;
}

void UploadDownloadBase::ReadFeatureItems(FeatureDefinition* feature) {
  BlockEntryLog trace("UploadDownloadBase::ReadFeatureItems");
  if (feature == nullptr) return;
  const ConfigurationElementDefinition* relation = feature->GetChildElement(L"refreshRelation");
  if (relation == nullptr) return;
  ItemCollection items;
  for (const ConfigurationElementDefinition* child : relation->GetChildren()) {
    if (child != nullptr) items.Add(Item(child->GetName()));
  }
  if (items.empty()) return;
  ItemValueResultCollection results;
  // One request for all the names. Values and status are dropped, so FeatureHolds runs the check
  // whatever status the read returned.
  ReadItems(items, results);
}

// ---------------------------------------------------------------------------
// Reads through IGenericDtm
// ---------------------------------------------------------------------------

com::ComPtr<IRecordInfo> UploadDownloadBase::GetRecordInfo(const wchar_t* typeName) {
  // Each failure ends in a null record description, which both read methods answer with
  // kRecordInfoMissing: they need it to build the request array.
  com::ComPtr<IRecordInfo> record;
  if (!_GenericDtmPtr) return record;
  com::ComPtr<ITypeInfoProvider> provider;
  if (FAILED(_GenericDtmPtr.As(&provider)) || !provider) return record;
  if (FAILED(provider->GetRecordInfo(com::Bstr(typeName).get(), record.Out()))) record.Reset();
  return record;
}

StatusCode UploadDownloadBase::ReadItems(const ItemCollection& items, ItemValueResultCollection& results) {
  BlockEntryLog trace("UploadDownloadBase::ReadItems");
  if (!_GenericDtmPtr) throw com::ComError(E_POINTER);
  com::ComPtr<IRecordInfo> record = GetRecordInfo(L"DataItem");
  if (!record) return Status::kRecordInfoMissing;
  com::SafeArray request(ItemCollection::ToSafeArray(items, record.get()));
  SAFEARRAY* answer = nullptr;
  // Starts as a failure, so a call that returns without setting it is not taken for a success.
  ULONG status = static_cast<ULONG>(Status::kGeneralFailure);
  const HRESULT hr = _GenericDtmPtr->ReadSync(request.get(), &answer, &status);
  // Wrapped before the return on failure, because an out array is the caller's to free. On a
  // failing HRESULT the results stay untouched.
  com::SafeArray owned(answer);
  if (FAILED(hr)) return static_cast<StatusCode>(status);
  ItemValueResultCollection::FromSafeArray(owned.get(), results);
  return static_cast<StatusCode>(status);
}

StatusCode UploadDownloadBase::ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) {
  if (!_GenericDtmPtr) throw com::ComError(E_POINTER);
  com::ComPtr<IGenericDtm1> cache;
  // The cache read belongs to IGenericDtm1; a DTM object that does not offer it gives the general
  // failure, not an exception.
  if (FAILED(_GenericDtmPtr.As(&cache)) || !cache) return Status::kGeneralFailure;
  com::ComPtr<IRecordInfo> record = GetRecordInfo(L"DataItem");
  if (!record) return Status::kRecordInfoMissing;
  com::SafeArray request(ItemCollection::ToSafeArray(items, record.get()));
  SAFEARRAY* answer = nullptr;
  ULONG status = static_cast<ULONG>(Status::kGeneralFailure);
  const HRESULT hr = cache->ReadDataFromCache(request.get(), &answer, &status);
  com::SafeArray owned(answer);
  StatusCode code = static_cast<StatusCode>(status);
  // Unlike in ReadItems, a failing HRESULT does not end the method. This one value overrides the
  // status: with it, even a status of success becomes kGeneralFailure, yet an array that came back
  // is still unpacked below. With other HRESULTs the status stands as the call left it.
  if (static_cast<ULONG>(hr) == 0xE0000001u) code = Status::kGeneralFailure;
  if (owned) ItemValueResultCollection::FromSafeArray(owned.get(), results);
  return code;
}

// A feature check that tries to write through the reader it was given ends here, and its values
// are dropped.
StatusCode UploadDownloadBase::WriteDataToCache(ItemValueCollection) {
  DTM_LOG_ERROR("UploadDownloadBase::WriteDataToCache the transfer's read interface does not write");
  return Status::kGeneralFailure;
}

}  // namespace DtmLib
