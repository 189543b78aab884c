// CDeviceDtmBase: the DTM's data set outside the device - the frame's save
// request, stream import and export, the offline data set served to the user
// interfaces, rules and handlers, and the record of a complete upload.
//
// Threads: the offline calls may come from the upload worker as well as from
// the frame's thread. The offline data set guards itself; _DataSourceLock
// keeps the data sources alive while they are used here. The data-set lock
// of WriteOffLineItems is the frame's lock on the FDT data set, not a thread
// lock.
#include <exception>
#include <mutex>
#include <shared_mutex>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/DtmUser.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/win/error.h"

namespace DtmLib {
namespace {

constexpr wchar_t kAllDataLoaded[] = L"allDataLoaded";

// The record description of `name`, or null (GetRecordInfo logs the miss).
com::ComPtr<IRecordInfo> RecordOf(CDeviceDtmBase& dtm, const wchar_t* name) {
  com::ComPtr<IRecordInfo> record;
  if (FAILED(dtm.GetRecordInfo(com::Bstr(name).get(), record.Out()))) record = nullptr;
  return record;
}

}  // namespace

// ---------------------------------------------------------------------------
// Save request, import and export
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::SaveRequest(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::SaveRequest");
  if (result == nullptr) return E_POINTER;
  com::ComPtr<IUnknown> frame;
  HRESULT hr = GetFrameApplication(frame.Out());
  if (FAILED(hr) || !frame) {
    DTM_LOG_ERROR("CDeviceDtmBase::SaveRequest GetFrameApplication failed ; hr = " << hr);
    return S_OK;
  }
  DTM_LOG_DEBUG("CDeviceDtmBase::SaveRequest QueryInterface calling ");
  com::ComPtr<IFdtContainer> container;
  hr = frame->QueryInterface(uuidof<IFdtContainer>(), container.OutVoid());
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::SaveRequest QueryInterface failed for _ContainerPtr");
    return S_OK;
  }
  if (!container) {
    DTM_LOG_DEBUG(" Fdt Container null in CDeviceDtmBase::SaveRequest");
    return S_FALSE;
  }
  return container->SaveRequest(_SystemTag.get(), result);
}

namespace {

// The common body of Import and Export: only a configured DTM, a user above
// observer and a given stream are accepted. The stream itself is not used.
template <class Check>
HRESULT TransferRequest(const char* operation, const char* verb, IStream* stream, VARIANT_BOOL* result,
                        Check&& stateAccepted, const DtmUser* user) {
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  try {
    if (!stateAccepted()) return S_OK;
    // Without a user record the rights are unknown: treated as an observer.
    if (user == nullptr || user->IsUserLevel(L"observer")) {
      DTM_LOG_DEBUG(operation << " user level observer, " << verb << " opreration denied");
      return S_OK;
    }
    if (stream == nullptr) {
      DTM_LOG_DEBUG(operation << " stream interface is null, " << verb << " opreration denied");
      return S_OK;
    }
    *result = VARIANT_TRUE;
  } catch (const com::ComError& e) {
    DTM_LOG_ERROR(operation << " catch block hr = " << e.Error() << ", Description = " << Narrow(e.Description()));
    *result = VARIANT_FALSE;
  } catch (const std::exception& e) {
    DTM_LOG_ERROR("Exception in " << operation << " " << e.what());
    *result = VARIANT_FALSE;
  }
  return S_OK;
}

}  // namespace

HRESULT CDeviceDtmBase::Import(IStream* stream, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::Import");
  return TransferRequest(
      "CDeviceDtmBase::Import", "import", stream, result,
      [this] { return CheckDtmState(DtmOperation::Import, _DtmState); }, _DtmUser.get());
}

HRESULT CDeviceDtmBase::Export(IStream* stream, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::Export");
  return TransferRequest(
      "CDeviceDtmBase::Export", "export", stream, result,
      [this] { return CheckDtmState(DtmOperation::Export, _DtmState); }, _DtmUser.get());
}

// ---------------------------------------------------------------------------
// The offline data set
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::ReadOffLineItems(SAFEARRAY* items, SAFEARRAY** results) {
  BlockEntryLog trace("CDeviceDtmBase::ReadOffLineItems");
  if (results == nullptr) return E_POINTER;
  ItemCollection names;
  ItemCollection::FromSafeArray(items, names);
  ItemValueResultCollection values;
  StatusCode status = Status::kGeneralFailure;
  {
    std::shared_lock lock(_DataSourceLock);
    if (!_OffLineDataStore) {
      DTM_LOG_ERROR("CDeviceDtmBase::ReadOffLineItems : _OffLineDataStore Null ");
      return S_FALSE;
    }
    status = _OffLineDataStore->Read(names, values);
  }
  if (!IsGoodStatus(status)) return S_FALSE;
  com::ComPtr<IRecordInfo> record = RecordOf(*this, L"DataItemValueResult");
  *results = record ? ItemValueResultCollection::ToSafeArray(values, record.get()) : nullptr;
  return S_OK;
}

HRESULT CDeviceDtmBase::WriteOffLineItems(SAFEARRAY* items, SAFEARRAY** results) {
  BlockEntryLog trace("CDeviceDtmBase::WriteOffLineItems");
  if (results == nullptr) return E_POINTER;
  ItemValueCollection values;
  ItemValueCollection::FromSafeArray(items, values);
  // Before IDtm::Environment (no data-set lock) or before the protocol layer
  // made the offline data source nothing can be written.
  if (!_DataSetHandler || !GetOffLineDataStore()) {
    DTM_LOG_ERROR("CDeviceDtmBase::WriteOffLineItems : data set handler or _OffLineDataStore Null ");
    return S_FALSE;
  }
  if (!_DataSetHandler->LockDataSet()) {
    DTM_LOG_ERROR("CDeviceDtmBase::WriteOffLineItems log dataset failed");
    return S_FALSE;
  }
  ItemResultCollection written;
  StatusCode status = Status::kGeneralFailure;
  {
    std::shared_lock lock(_DataSourceLock);
    if (_OffLineDataStore) status = _OffLineDataStore->Write(values, written);
  }
  if (!_DataSetHandler->UnlockDataSet()) {
    DTM_LOG_ERROR("CDeviceDtmBase::WriteOffLineItems log dataset failed");
    return S_FALSE;  // what was written stays written
  }
  if (!IsWrittenStatus(status)) return S_FALSE;
  com::ComPtr<IRecordInfo> record = RecordOf(*this, L"DataItemResult");
  *results = record ? ItemResultCollection::ToSafeArray(written, record.get()) : nullptr;
  return S_OK;
}

HRESULT CDeviceDtmBase::GetModifiedOffLineItems(SAFEARRAY** items) {
  BlockEntryLog trace("CDeviceDtmBase::GetModifiedOffLineItems");
  if (items == nullptr) return E_POINTER;
  ItemCollection names;
  {
    std::shared_lock lock(_DataSourceLock);
    auto* offline = dynamic_cast<OffLineDataSource*>(_OffLineDataStore.get());
    if (offline == nullptr) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetModifiedOffLineItems : _OffLineDataStore Null ");
      return S_FALSE;
    }
    // Every item of the set: the modified marks are not consulted.
    offline->GetItemCollection(names);
  }
  if (names.empty()) return S_FALSE;
  com::ComPtr<IRecordInfo> record = RecordOf(*this, L"DataItem");
  *items = record ? ItemCollection::ToSafeArray(names, record.get()) : nullptr;
  return S_OK;
}

HRESULT CDeviceDtmBase::SetOffLineFile(BSTR fileName) {
  BlockEntryLog trace("CDeviceDtmBase::SetOffLineFile");
  std::shared_lock lock(_DataSourceLock);
  auto* offline = dynamic_cast<OffLineDataSource*>(_OffLineDataStore.get());
  if (offline == nullptr) return S_OK;
  // A file that cannot be read or does not hold a data set leaves the current
  // set as it is: replacing it with nothing would lose every offline value.
  const std::wstring path = com::BstrToWString(fileName);
  std::wstring text;
  if (path.empty() || !ReadFileToString(path, text)) {
    DTM_LOG_ERROR("CDeviceDtmBase::SetOffLineFile offline data set kept, file not readable: " << Narrow(path));
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  if (offline->LoadXML(text) != VARIANT_TRUE) {
    DTM_LOG_ERROR("CDeviceDtmBase::SetOffLineFile offline data set kept, file does not load: " << Narrow(path));
    return E_FAIL;
  }
  return S_OK;
}

// UpdateOfflineDataSourceFromCache: with the upload and download requests.

// ---------------------------------------------------------------------------
// Upload results
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::UploadFinished(BSTR, ULONG result) {
  BlockEntryLog trace("CDeviceDtmBase::UploadFinished");
  UpdateOfflineDataSourceFromCache();
  DTM_LOG_DEBUG("CDeviceDtmBase::UploadFinished entry DataState = " << Narrow(_DataStage) << ", StorageState = "
                                                                    << Narrow(_StorageState) << ", Result = " << result);
  if (result == 0) {
    _StorageState = L"transient";
    _DataStage = kAllDataLoaded;
    DTM_LOG_DEBUG("CDeviceDtmBase::UploadFinished entry Good ");
  } else {
    if (result == static_cast<ULONG>(Status::kFrameRefused)) {
      DTM_LOG_DEBUG("CDeviceDtmBase::UploadFinished entry BadConnectionRejected ");
    } else {
      DTM_LOG_DEBUG("CDeviceDtmBase::UploadFinished entry other ");
    }
    if (_DataStage != kAllDataLoaded) _DataStage = L"validModified";
  }
  if (_DataSetHandler) {
    _DataSetHandler->UnlockDataSet();
  } else {
    DTM_LOG_ERROR("CDeviceDtmBase::UploadFinished : DataSet handler null");
  }
  return S_OK;
}

HRESULT CDeviceDtmBase::SetAllDataLoaded(LONG, LONG) {
  _DataStage = kAllDataLoaded;
  return S_OK;
}

}  // namespace DtmLib
