// CDeviceDtmBase: persistence (IPersistPropertyBag / IPersistStreamInit), the
// persisted values of the base class, the FDT parameter document calls and
// IDtm::Config (the user who may change parameters).
//
// Two rules beyond the plain sequence of calls keep the data set safe:
//  - a save marks the instance clean ("persistent") only once everything was
//    written; a failed save leaves it as dirty as it was, so the frame asks
//    again and nothing is lost;
//  - a load that cannot read the whole data set (truncated or corrupted
//    stream, missing property) leaves the instance exactly as it was - its
//    state, its persisted values and its loaded strings - and says why.
#include <exception>
#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/DtmUser.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/PersistManager.h"
#include "platform/com/variant.h"

namespace DtmLib {
namespace {

// These keys are shared by WriteToStream and ReadBaseValues. A key changed here no longer matches
// data sets that were stored under the old one.
constexpr wchar_t kDataStageKey[] = L"DtmDataStage";
constexpr wchar_t kStorageStateKey[] = L"DtmStorageState";
constexpr wchar_t kLanguageCodeKey[] = L"LanguageCode";
// IsDirty compares with the transient text exactly, so these strings are both stored data and the
// dirty mark of the running instance.
constexpr wchar_t kPersistent[] = L"persistent";
constexpr wchar_t kTransient[] = L"transient";

// Reads one value and gives it the type it was written with; a value of
// another type that does not convert is a corrupted data set.
com::Variant ReadTyped(PersistManager& manager, const wchar_t* key, VARTYPE type) {
  com::Variant value;
  manager.Read(key, value.get());
  if (value.vt() == type) return value;
  // Noted before the conversion so that the error text names the stored type.
  const VARTYPE stored = value.vt();
  // For example, a language stored as the string "1031" (type 8) converts to the VT_I4 (type 3)
  // value 1031, while "abc" fails and the message says type 8, expected 3.
  if (FAILED(value.ChangeType(type))) {
    throw std::runtime_error("Read Failed: the value of " + Narrow(key) + " has type " + std::to_string(stored) +
                             ", expected " + std::to_string(type));
  }
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Persisted values of the base class
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::WriteToStream(PersistManager& manager) {
  BlockEntryLog trace("CDeviceDtmBase::WriteToStream");
  // The order matches the reads in ReadBaseValues; keep both in step when a value is added. SaveTo
  // and GetSizeMax do not look at the return value, so a failed write has to arrive as an
  // exception.
  com::Variant dataStage = com::Variant::Str(_DataStage);
  manager.Write(kDataStageKey, dataStage.get());
  com::Variant storageState = com::Variant::Str(_StorageState);
  manager.Write(kStorageStateKey, storageState.get());
  com::Variant language = com::Variant::I4(_LanguageId);
  manager.Write(kLanguageCodeKey, language.get());
  return S_OK;
}

HRESULT CDeviceDtmBase::ReadFromStream(PersistManager& manager) {
  BlockEntryLog trace("CDeviceDtmBase::ReadFromStream");
  // All three values are read into a separate structure before a member is touched. If the
  // language cannot be read, the two strings read before it are dropped and the members keep their
  // old contents.
  TakeBaseValues(ReadBaseValues(manager));
  return S_OK;
}

CDeviceDtmBase::PersistedBaseValues CDeviceDtmBase::ReadBaseValues(PersistManager& manager) {
  PersistedBaseValues values;
  com::Variant dataStage = ReadTyped(manager, kDataStageKey, VT_BSTR);
  values.dataStage = com::BstrToWString(dataStage.raw().bstrVal);
  com::Variant storageState = ReadTyped(manager, kStorageStateKey, VT_BSTR);
  values.storageState = com::BstrToWString(storageState.raw().bstrVal);
  // The stored code must be, or convert to, a 32-bit integer; otherwise ReadTyped throws and no
  // values are returned.
  com::Variant language = ReadTyped(manager, kLanguageCodeKey, VT_I4);
  values.languageId = language.raw().lVal;
  return values;
}

void CDeviceDtmBase::TakeBaseValues(PersistedBaseValues values) {
  _DataStage = std::move(values.dataStage);
  _StorageState = std::move(values.storageState);
  _LanguageId = values.languageId;
}

// ---------------------------------------------------------------------------
// IPersistPropertyBag / IPersistStreamInit
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::InitNew() {
  BlockEntryLog trace("CDeviceDtmBase::InitNew");
  // A refused state gives S_FALSE and changes nothing; otherwise the state moves on before the
  // channel is initialized.
  if (!CheckDtmState(DtmOperation::PersistInitNew, _DtmState)) return S_FALSE;
  SetDtmState(DtmStatePersistInitialized);
  HandleInitializeChannel(ChannelInitializeNew);
  return S_OK;
}

// Both Load overloads end here after their own checks, and logName only tells them apart in the
// log. A failed read returns S_FALSE, which SUCCEEDED() accepts, so a caller has to compare with
// S_OK. The reason is kept in _LoadFailure.
HRESULT CDeviceDtmBase::LoadFrom(PersistManager& manager, const char* logName) {
  // What a failed load must leave as it was.
  const std::wstring dataStage = _DataStage;
  // ReadFromStream assigns the members only after its last read; these copies also cover an
  // exception thrown once the assignment has begun.
  const std::wstring storageState = _StorageState;
  const LONG languageId = _LanguageId;
  try {
    ReadFromStream(manager);
  } catch (const std::exception& error) {
    _DataStage = dataStage;
    _StorageState = storageState;
    _LanguageId = languageId;
    _LoadFailure = platform::Widen(error.what());
    DTM_LOG_ERROR("Exception in CDeviceDtmBase::Load " << error.what() << " (" << logName
                                                        << ": the stored data set is incomplete or corrupted;"
                                                           " nothing was loaded)");
    return S_FALSE;
  } catch (...) {
    // Reached by exceptions not derived from std::exception. They offer no text to pass on, so a
    // fixed reason is recorded after the same restore.
    _DataStage = dataStage;
    _StorageState = storageState;
    _LanguageId = languageId;
    _LoadFailure = L"the stored data set could not be read";
    DTM_LOG_ERROR("Exception in CDeviceDtmBase::Load (" << logName
                                                         << ": the stored data set could not be read;"
                                                            " nothing was loaded)");
    return S_FALSE;
  }
  // Drops the reason left by an earlier failed attempt. The state advances only from here on, when
  // every value has been read.
  _LoadFailure.clear();
  SetDtmState(DtmStateLoaded);
  // Must follow the read, because the strings are chosen by the language id that has just been
  // loaded.
  LoadLocalizationStrings(_LanguageId);
  return S_OK;
}

HRESULT CDeviceDtmBase::Load(IPropertyBag* bag, IErrorLog* errorLog) {
  BlockEntryLog trace("CDeviceDtmBase::Load IPropertyBag *pPropBag");
  // The state is checked before the pointer, so a null bag in a state that forbids loading gives
  // S_FALSE, not E_POINTER.
  if (!CheckDtmState(DtmOperation::LoadPropertyBag, _DtmState)) return S_FALSE;
  if (bag == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::Load property bag Null");
    return E_POINTER;
  }
  PersistManager manager(bag, errorLog);
  return LoadFrom(manager, "property bag");
}

HRESULT CDeviceDtmBase::Load(IStream* stream) {
  BlockEntryLog trace("CDeviceDtmBase::Load LPSTREAM pStm");
  // The stream form has its own operation in the state check, so the two ways of loading can be
  // allowed separately.
  if (!CheckDtmState(DtmOperation::LoadStream, _DtmState)) return S_FALSE;
  if (stream == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::Load(LPSTREAM) stream Null");
    return E_POINTER;
  }
  PersistManager manager(stream);
  return LoadFrom(manager, "stream");
}

bool CDeviceDtmBase::SaveTo(PersistManager& manager) {
  // The stored data set says "persistent": the instance is clean once the
  // frame holds it. Until the write has succeeded the instance keeps its
  // previous state, so a failed save leaves it dirty.
  const std::wstring previous = _StorageState;
  // Set before the write because WriteToStream takes the text from this member. For example,
  // "transient" becomes "persistent" and is written; if the write throws, "transient" returns and
  // IsDirty answers S_OK again.
  _StorageState = kPersistent;
  try {
    WriteToStream(manager);
  } catch (...) {
    _StorageState = previous;
    // Passed on so that Save can log it and answer S_FALSE; the return value never reports a
    // failure.
    throw;
  }
  return true;
}

HRESULT CDeviceDtmBase::Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAllProperties) {
  BlockEntryLog trace("CDeviceDtmBase::Save IPropertyBag *pPropBag");
  if (bag == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::Save property bag Null");
    return E_POINTER;
  }
  try {
    PersistManager manager(bag, nullptr);
    SaveTo(manager);
    // Comes after SaveTo, so a failed write skips both the notification and the unlocking.
    NotifyParameterChange();
    // The lock is released only if this instance holds it. A failed unlock is reported to the
    // frame but does not fail the save, since the values are already written.
    if (_DataSetHandler && _DataSetHandler->LockState() == DataSetHandler::kLockedByThisDtm) {
      if (!_DataSetHandler->UnlockDataSet()) ReportErrorToFrame(L"Unlock dataSet Failed;Cleanup database");
    }
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("Exception in CDeviceDtmBase::Save " << error.what());
    return S_FALSE;
  }
  return S_OK;
}

HRESULT CDeviceDtmBase::Save(IStream* stream, BOOL clearDirty) {
  BlockEntryLog trace("CDeviceDtmBase::Save LPSTREAM pStm");
  if (stream == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::Save stream Null");
    return E_POINTER;
  }
  try {
    PersistManager manager(stream);
    SaveTo(manager);
    NotifyParameterChange();
    // Here the unlock is requested whenever a handler exists, without asking for the lock state
    // first. As in the property bag form, a failed unlock still ends in S_OK.
    if (_DataSetHandler) {
      if (!_DataSetHandler->UnlockDataSet()) ReportErrorToFrame(L"Unlock dataSet Failed;Cleanup database");
    }
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("Exception in CDeviceDtmBase::Save " << error.what());
    return S_FALSE;
  } catch (...) {
    DTM_LOG_ERROR("Exception in CDeviceDtmBase::Save ");
    return S_FALSE;
  }
  return S_OK;
}

HRESULT CDeviceDtmBase::IsDirty() {
  BlockEntryLog trace("CDeviceDtmBase::IsDirty");
  // S_OK means dirty and S_FALSE means clean. Only the exact text "transient" counts as dirty; any
  // other value, even an empty one, is clean.
  return _StorageState == kTransient ? S_OK : S_FALSE;
}

HRESULT CDeviceDtmBase::GetSizeMax(ULONGLONG* size) {
  BlockEntryLog trace("CDeviceDtmBase::GetSizeMax");
  if (size == nullptr) return E_POINTER;
  com::ComPtr<IStream> stream;
  // The size is found by a trial write into a memory stream, so it follows WriteToStream without a
  // separate calculation. TRUE lets the stream free its memory on the last release.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
  if (FAILED(hr) || !stream) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetSizeMax create object failed, hr = " << hr);
    return E_FAIL;
  }
  // Measured as a save writes it (with the storage state a save stores).
  const std::wstring previous = _StorageState;
  // The length of the text matters: "persistent" has ten characters and "transient" nine, so
  // measuring a dirty instance as it stands could give too small a size.
  _StorageState = kPersistent;
  try {
    PersistManager manager(stream.get());
    WriteToStream(manager);
  } catch (const std::exception& error) {
    _StorageState = previous;
    DTM_LOG_ERROR("CDeviceDtmBase::GetSizeMax " << error.what());
    return E_FAIL;
  } catch (...) {
    _StorageState = previous;
    DTM_LOG_ERROR("CDeviceDtmBase::GetSizeMax writing the data set failed");
    return E_FAIL;
  }
  // Needed after success too: nothing was saved, so a dirty instance must not come out of the
  // measurement clean.
  _StorageState = previous;
  STATSTG stat{};
  // STATFLAG_NONAME leaves the name out of the result, so there is no string to free afterwards.
  hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  *size = stat.cbSize;
  return S_OK;
}

// ---------------------------------------------------------------------------
// IDtmParameter
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::GetParameters(BSTR parameterPath, BSTR* parameterXml) {
  BlockEntryLog trace("CDeviceDtmBase::GetParameters");
  if (!CheckDtmState(DtmOperation::GetParameters, _DtmState)) return S_OK;
  return HandleGetParameter(parameterPath, parameterXml);
}

HRESULT CDeviceDtmBase::SetParameters(BSTR parameterPath, BSTR parameterXml, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::SetParameters");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  // From here on a refusal returns S_OK and leaves the result VARIANT_FALSE, so the caller has to
  // read the result and not just the HRESULT.
  if (!CheckDtmState(DtmOperation::SetParameters, _DtmState)) return S_OK;
  if (!_DtmUser) {
    DTM_LOG_DEBUG("CDeviceDtmBase::SetParameters _DtmUser Null");
    return S_OK;
  }
  if (_DtmUser->IsUserLevel(L"observer")) {
    DTM_LOG_DEBUG("CDeviceDtmBase::SetParameters user level observer, rejecting parameter");
    return S_OK;
  }
  if (!_DataSetHandler) {
    DTM_LOG_DEBUG("CDeviceDtmBase::SetParameters _DataSetHandler Null");
    return S_OK;
  }
  // Taken as the last check, so a call refused for its state or user never touches the lock. This
  // method does not release it itself; both Save overloads and UploadFinished contain unlock
  // calls.
  if (!_DataSetHandler->LockDataSet()) {
    DTM_LOG_ERROR("CDeviceDtmBase::SetParameters log dataset failed");
    return S_OK;
  }
  return HandleSetParameter(parameterPath, parameterXml, result);
}

// ---------------------------------------------------------------------------
// IDtm::Config
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::Config(BSTR userInformationXml, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::Config");
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  // A refused state, unreadable user information and an exception all end in S_OK with the result
  // still VARIANT_FALSE.
  if (!CheckDtmState(DtmOperation::Config, _DtmState)) return S_OK;
  try {
    com::ComPtr<IXmlObject> object;
    HRESULT hr = Parse(com::Bstr(L"GenericVarnP.UserInformation").get(), userInformationXml, object.Out());
    if (FAILED(hr) || !object) {
      DTM_LOG_ERROR("CDeviceDtmBase::Config Failed to get user information");
      return S_OK;
    }
    // The new record is built before it is assigned, so if its constructor throws, the previous
    // user stays in place. SetParameters, Import and Export decide by this record.
    _DtmUser = std::make_shared<DtmUser>(object.get());
    SetDtmState(DtmStateConfigured);
    // Copied for GetUserLevel, which answers from this member and not from the user record. The
    // result turns true only after this last step.
    _UserLevel = _DtmUser->UserLevel;
    *result = VARIANT_TRUE;
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR(" CDeviceDtmBase::Config Configuring catch block hr = " << error.Error() << ", Description = "
                                                                          << Narrow(error.Description()));
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::Config Exception in Configuring " << error.what());
  }
  return S_OK;
}

}  // namespace DtmLib
