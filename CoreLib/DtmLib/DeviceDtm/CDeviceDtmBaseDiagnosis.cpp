// CDeviceDtmBase: what the frame asks about the device and tells about the
// project.
//
//   IDtmOnlineDiagnosis::Compare          the offline data set against the device
//   IDtmOnlineDiagnosis::GetDeviceStatus  the device's status document
//   IDtmDiagnosis                         Verify, InitCompare, Compare, ReleaseCompare
//   IFdtEvents                            parameter changes, data-set lock and unlock
//
// Everything runs on the frame's thread. The online compare waits for the
// connection and reads item by item with the message loop running, so frame
// events are dispatched while it works.
#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"
#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/UploadDownload/DownloadItems.h"
#include "CoreLib/DtmLib/ItemValueCompare.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/Wait.h"
#include "platform/com/bstr_view.h"
#include "platform/fdt/Dtm.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/sync.h"
#include "xmldocs/generic/DeviceStatus.h"
#include "xmldocs/generic/OnlineCompare.h"

namespace DtmLib {
namespace {

// How long the compare waits for the device to come online, per wait.
constexpr DWORD kOnlineWaitMs = 20000;

// The compare marker file of the data folder (no XML despite its name).
constexpr wchar_t kCompareFlagFile[] = L"DtmInspectorMainCompare.xml";

}  // namespace

std::wstring CDeviceDtmBase::ComparedText(DataItemType type, const ItemValue& value) {
  return CompareText(value, type);
}

// ---------------------------------------------------------------------------
// Waiting for the device
// ---------------------------------------------------------------------------

void CDeviceDtmBase::WaitForOnlineConnection(const char* resetText) {
  if (_ConnectionStatus == kConnectionConnected) return;
  if (_ConnectPending && _EventOnline != nullptr) DtmLib::WaitWithMessageLoop(_EventOnline, kOnlineWaitMs);
  if (_ConnectionStatus == kConnectionConnected) return;
  DTM_LOG_DEBUG(resetText);
  if (_EventOnline != nullptr) ResetEvent(_EventOnline);
  InitializeCommunication();
  // A request that did not go out (the pending flag is cleared then) can
  // never be answered: waiting for it would only hold the frame's thread.
  if (_ConnectPending && _EventOnline != nullptr) DtmLib::WaitWithMessageLoop(_EventOnline, kOnlineWaitMs);
  _ConnectPending = false;
}

// ---------------------------------------------------------------------------
// IDtmOnlineDiagnosis
// ---------------------------------------------------------------------------

// The items the online compare reads: those of the upload section that a
// download writes (DownloadItemNames; of them, all but those a download
// leaves as the device holds them, see Compare). What is uploaded and never
// downloaded - block tags, the device's identity and make-up, counters - is
// the device's own and no part of the project's data set to differ from:
// a download followed by a compare finds the device equal. A configuration
// without a download section compares every uploaded item.
ItemCollection CDeviceDtmBase::ComparedItems() {
  const ItemCollection uploaded = _ConfigurationHelper.GetUploadItems();
  if (_ConfigurationHelper.GetDownloadSection() == nullptr) return uploaded;
  const std::vector<std::wstring> names = DownloadItemNames();
  const std::set<std::wstring> written(names.begin(), names.end());
  ItemCollection compared;
  for (const Item& item : uploaded)
    if (written.contains(item.GetName())) compared.Add(item);
  return compared;
}

namespace {
// The start of the descriptor of an item the data set lacks (in place of
// "Dtm value = ...").
constexpr wchar_t kNotInDataSet[] = L"Not in the DTM's data set";
}  // namespace

HRESULT CDeviceDtmBase::Compare(BSTR* resultXml) {
  BlockEntryLog trace("IDtmOnlineDiagnosis::Compare");
  if (!CheckDtmState(DtmOperation::OnlineCompare, _DtmState)) return S_FALSE;
  try {
    com::Bstr templateText;
    if (!GetFileContent(L"OnlineCompare.xml", templateText.Out())) {
      DTM_LOG_ERROR("IDtmOnlineDiagnosis::Compare OnlineCompare.xml file read failed");
      return E_FAIL;
    }
    com::ComPtr<IXmlObject> object;
    HRESULT hr = Parse(com::Bstr(L"GenericVarnP.OnlineCompare").get(), templateText.get(), object.Out());
    if (hr != S_OK) {
      DTM_LOG_ERROR("IDtmOnlineDiagnosis::Compare GENERICDTM_ONLINECOMPARE parse failed hr = " << hr);
      return hr;
    }
    com::ComPtr<_OnlineCompare> document;
    if (object) object->QueryInterface(uuidof<_OnlineCompare>(), document.OutVoid());
    if (!document) {
      DTM_LOG_ERROR("IDtmOnlineDiagnosis::Compare xmlOnlineCompare is NULL");
      return E_FAIL;
    }

    DTM_LOG_DEBUG("Compare _Connection status = " << _ConnectionStatus);
    WaitForOnlineConnection("CDeviceDtmBase::DownloadRequest _EventOnline Reseted");

    if (_ConnectionStatus != kConnectionConnected) {
      const wchar_t* error = _ConnectionStatus == kConnectionNotConnected ? L"noConnection"
                             : _ConnectionStatus == kConnectionAborted    ? L"abort"
                                                                          : L"unknownError";
      document->put_communicationError(com::Bstr(error).get(), _SystemTag.get());
    } else {
      ItemValueResultCollection stored;
      std::set<std::wstring> heldByDeviceOnly;
      // Decided before the data sources are locked: a feature reads values.
      const ItemCollection names = ComparedItems();
      {
        std::shared_lock lock(_DataSourceLock);
        if (_OnlineDataSource) _OnlineDataSource->ExpireAllCache();
        if (_OffLineDataStore && !names.empty()) _OffLineDataStore->Read(names, stored);
        // Items the data set holds no value of (a new project's sensor serial
        // numbers), and the device's own that the project never changed (a
        // sensor's trim and its record): a download leaves them as the
        // device holds them. One the data set lacks altogether is missing
        // from the project, named as every other missing item is.
        if (const auto* offline = dynamic_cast<const OffLineDataSource*>(_OffLineDataStore.get())) {
          const std::set<std::wstring> keptByDevice = KeptByDevice(_ConfigurationHelper);
          for (const Item& item : names) {
            const std::wstring& name = item.GetName();
            if (offline->HoldsNoValue(name) ||
                (keptByDevice.contains(name) && offline->HoldsItem(name) && !offline->IsChanged(name)))
              heldByDeviceOnly.insert(name);
          }
        }
      }
      bool equal = true;
      for (const ItemValueResult& storedValue : stored) {
        const std::wstring& name = storedValue.GetName();
        DataItemDefinition* definition = _ConfigurationHelper.GetDataItemDefinition(name);
        if (definition == nullptr) {
          DTM_LOG_ERROR("IDtmOnlineDiagnosis::Compare DataItemDefinition Null for ItemName = " << Narrow(name));
          continue;
        }
        if (definition->GetStorageType() != DataItemStorageType_Static) {
          DTM_LOG_ERROR("IDtmOnlineDiagnosis::Compare StorageType Not Static");
          continue;
        }
        // What the download leaves as the device holds it is no difference.
        if (heldByDeviceOnly.contains(name)) {
          DTM_LOG_DEBUG("IDtmOnlineDiagnosis::Compare left to the device: ItemName = " << Narrow(name));
          continue;
        }
        ItemValueResult deviceValue;
        const StatusCode status = ReadItem(Item(name), deviceValue);
        if (!IsGoodStatus(status) || !IsGoodStatus(deviceValue.GetStatus())) {
          document->put_communicationError(com::Bstr(L"unknownError").get(),
                                           com::Bstr(L"communication error data exchange not possible").get());
          equal = false;
          break;
        }
        // Both sides in the same form: a Float compares as the float it holds,
        // a date as the date it names.
        const std::wstring deviceText = ComparedText(definition->GetDataType(), deviceValue);
        const std::wstring storedText = ComparedText(definition->GetDataType(), storedValue);
        DTM_LOG_DEBUG(".........ItemName ... " << Narrow(name) << "........ Device Value .. " << Narrow(deviceText));
        DTM_LOG_DEBUG(".........ItemName ... " << Narrow(name) << "........ DTM Value .. " << Narrow(storedText));
        // A value the project lacks, or holds blank where the item takes no
        // text, is one the download cannot write: a difference, whatever the
        // device holds.
        const bool missing = storedValue.GetStatus() == Status::kNotInOfflineDataSet;
        if (missing || !HoldsValue(storedValue, definition->GetDataType()) || deviceText != storedText) {
          const std::wstring descriptor = (missing ? std::wstring(kNotInDataSet) : L"Dtm value = " + storedText) +
                                          L", Device value = " + deviceText;
          document->put_StatusEntry(0, com::Bstr(name).get(), com::Bstr(descriptor).get());
          DTM_LOG_DEBUG("CDeviceDtmBase::Compare values are not equal");
          equal = false;
          break;
        }
      }
      if (equal) {
        hr = document->put_StatusFlag(com::Bstr(L"equal").get());
        if (FAILED(hr)) throw com::ComError(hr);
        DTM_LOG_DEBUG("CDeviceDtmBase::Compare values are equal");
      }
    }

    com::ComPtr<IXmlBuilder> builder;
    object->QueryInterface(uuidof<IXmlBuilder>(), builder.OutVoid());
    if (!builder) {
      DTM_LOG_ERROR("CDeviceDtmBase::Compare pXmlBuilder Null");
      return E_FAIL;
    }
    hr = builder->Build(resultXml);
    // No document is no answer: the frame must not take it for one.
    if (FAILED(hr)) {
      DTM_LOG_ERROR("CDeviceDtmBase::Compare Build failed hr = " << hr);
      return hr;
    }
    if (resultXml != nullptr) DTM_LOG_DEBUG(Narrow(com::BstrView(*resultXml)));
    return S_OK;
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("Exception in CDeviceDtmBase::Compare hr = " << error.Error() << ", Description = "
                                                               << Narrow(error.Description()));
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("Exception in CDeviceDtmBase::Compare  " << error.what());
  } catch (...) {
    DTM_LOG_ERROR("Exception in CDeviceDtmBase::Compare (unknown exp) ");
  }
  // The compare did not finish and the output holds no document: a failure,
  // not an answer.
  return E_FAIL;
}

HRESULT CDeviceDtmBase::GetDeviceStatus(BSTR* statusXml) {
  BlockEntryLog trace("CDeviceDtmBase::GetDeviceStatus");
  if (!CheckDtmState(DtmOperation::GetDeviceStatus, _DtmState)) return S_FALSE;
  com::Bstr templateText;
  GetFileContent(L"DeviceStatus.xml", templateText.Out());
  com::ComPtr<IXmlObject> object;
  Parse(com::Bstr(L"GenericVarnP.DeviceStatus").get(), templateText.get(), object.Out());
  com::ComPtr<_DeviceStatus> document;
  if (object) object->QueryInterface(uuidof<_DeviceStatus>(), document.OutVoid());
  if (!document) {
    DTM_LOG_ERROR("IDtmOnlineDiagnosis::GetDeviceStatus xmlDeviceStatus is NULL");
    return S_FALSE;
  }

  const wchar_t* flag = L"error";
  const wchar_t* deviceInitiated = L"0";
  if (_ConnectionStatus == kConnectionConnected) {
    const StatusCode status = GetDeviceStatus();
    if (status == Status::kSuccess) {
      flag = L"ok";
      deviceInitiated = L"1";
    } else if (status == Status::kGeneralFailure) {
      deviceInitiated = L"1";
    }
  }
  document->put_StatusFlag(com::Bstr(flag).get());
  document->put_DeviceInitiatedCommunication(com::Bstr(deviceInitiated).get());
  com::ComPtr<IXmlBuilder> builder;
  object->QueryInterface(uuidof<IXmlBuilder>(), builder.OutVoid());
  // Without a built document there is no answer to give the frame.
  const HRESULT hr = builder ? builder->Build(statusXml) : E_FAIL;
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetDeviceStatus Build failed hr = " << hr);
    return hr;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// IDtmDiagnosis: the DTM verifies and compares nothing itself
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::Verify(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDTM :: IDtmDiagnosis::Verify");
  com::Bstr pressed;
  const HRESULT hr = ShowUserDialog(com::Bstr(L"messageInformation").get(), com::Bstr(L"buttonsOk").get(),
                                    com::Bstr(L"buttonOk").get(), com::Bstr(L"Information").get(),
                                    com::Bstr(L"DTM does not implement this feature.").get(), pressed.Out());
  if (hr != S_OK) DTM_LOG_ERROR("CDeviceDtmBase::Verify Something went wrong with the dialog");
  if (IsDtmInspectorFrame() && result != nullptr) *result = VARIANT_FALSE;
  return S_OK;
}

HRESULT CDeviceDtmBase::InitCompare(BSTR systemTag, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDTM :: IDtmDiagnosis::InitCompare");
  auto answer = [result](bool value) {
    if (result != nullptr) *result = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  };
  if (_DtmState == DtmStatePreparedToDelete) return answer(false);
  com::ComPtr<IFdtTopology> topology;
  if (!_FdtContainer || FAILED(_FdtContainer->QueryInterface(uuidof<IFdtTopology>(), topology.OutVoid())) ||
      !topology) {
    return answer(false);
  }
  com::ComPtr<IUnknown> other;
  if (FAILED(topology->GetDtmForSystemTag(systemTag, other.Out())) || !other) return answer(false);
  _CompareSystemTag = com::BstrToWString(systemTag);
  com::ComPtr<IDtmParameter> parameter;
  if (FAILED(other->QueryInterface(uuidof<IDtmParameter>(), parameter.OutVoid())) || !parameter) {
    return answer(false);
  }
  com::Bstr document;
  if (parameter->GetParameters(com::Bstr(L"FDT").get(), document.Out()) != S_OK || document.is_null()) {
    return answer(false);
  }
  _CompareInitialized = 1;
  return answer(true);
}

HRESULT CDeviceDtmBase::DiagnosisCompare(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDTM :: IDtmDiagnosis::Compare");
  if (result == nullptr) return S_OK;
  *result = VARIANT_TRUE;
  std::wstring flag;
  if (!ReadFileToString(_AppDataPath.str() + kCompareFlagFile, flag)) flag.clear();
  if (flag == L"T" || _CompareInitialized == 0) *result = VARIANT_FALSE;
  return S_OK;
}

HRESULT CDeviceDtmBase::ReleaseCompare(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDTM :: IDtmDiagnosis::ReleaseCompare");
  auto answer = [result](bool value) {
    if (result != nullptr) *result = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  };
  com::ComPtr<IFdtTopology> topology;
  if (!_FdtContainer || FAILED(_FdtContainer->QueryInterface(uuidof<IFdtTopology>(), topology.OutVoid())) ||
      !topology) {
    return answer(false);
  }
  VARIANT_BOOL released = VARIANT_FALSE;
  if (FAILED(topology->ReleaseDtmForSystemTag(com::Bstr(_CompareSystemTag).get(),
                                              result != nullptr ? result : &released))) {
    return answer(false);
  }
  WriteStringToFile(_AppDataPath.str() + kCompareFlagFile, L"FALSE");
  return answer(true);
}

// ---------------------------------------------------------------------------
// IFdtEvents
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::OnChildParameterChanged(BSTR) {
  BlockEntryLog trace("CDeviceDtmBase::OnChildParameterChanged");
  return S_OK;
}

HRESULT CDeviceDtmBase::OnParameterChanged(BSTR, BSTR parameterXml) {
  BlockEntryLog trace("CDeviceDtmBase::OnParameterChanged");
  DTM_LOG_DEBUG("CDeviceDtmBase::OnParameterChanged XML data " << Narrow(com::BstrView(parameterXml)));
  VARIANT_BOOL result = VARIANT_FALSE;
  const HRESULT hr = HandleSetParameter(nullptr, parameterXml, &result);
  if (FAILED(hr) || result == VARIANT_FALSE) {
    DTM_LOG_ERROR("CDeviceDtmBase::OnParameterChanged HandleSetParameter failed hr = " << hr << " Result =  "
                                                                                        << result);
  }
  return S_OK;
}

HRESULT CDeviceDtmBase::OnLockDataSet(BSTR systemTag, BSTR userName) {
  BlockEntryLog trace("ICDeviceDtmBase::OnLockDataSet");
  // Outside IDtm::Environment .. release there is no lock to record.
  if (!_DataSetHandler) return E_FAIL;
  return _DataSetHandler->OnLockDataSet(systemTag, userName);
}

HRESULT CDeviceDtmBase::OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result) {
  BlockEntryLog trace("ICDeviceDtmBase::OnUnlockDataSet");
  if (!_DataSetHandler) return E_FAIL;
  return _DataSetHandler->OnUnlockDataSet(systemTag, userName, result);
}

}  // namespace DtmLib
