// CDeviceDtmBase: the DTM object's own reads and the value cache.
//
//   - The completions of the two reads the object makes for itself (device
//     validation and feature items), which arrive through its own
//     IDtmDataExchange under fixed ids.
//   - The feature read: the device DTM names feature items, they are read
//     asynchronously and their good results are stored in the value cache,
//     where the feature predicates find them.
//   - EvaluateExpression: the configuration's inclusion conditions, each the
//     name of one feature whose predicate is bound from the installation folder.
//   - The value-cache access of IGenericDtm1 and of IReadWrite.
//   - The related-item refresh: the "refreshRelation" items of a configured
//     element read synchronously before the element is evaluated.
//
// Threads: the cache is read by the frame's thread, by rules and predicates
// on whatever thread calls them, and written by the transaction worker and
// the completions. The data sources guard their caches themselves;
// _DataSourceLock keeps the two data sources alive while they are used here
// (they are dropped at release) and is never held while a request is queued,
// waited for or completed.
#include <mutex>
#include <shared_mutex>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/win/clock.h"

namespace DtmLib {
namespace {

// The answer of the array form of ReadDataFromCache when an item is not cached.
constexpr HRESULT kItemNotCachedResult = static_cast<HRESULT>(0xE0000001u);

constexpr wchar_t kTrueExpression[] = L"$__TRUE__$";
constexpr wchar_t kFalseExpression[] = L"$__FALSE__$";
constexpr wchar_t kCacheKeyPrefix[] = L"CACHE::";

}  // namespace

// ---------------------------------------------------------------------------
// Completions of the object's own reads
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::OnInternalReadCompleted(SAFEARRAY* results, BSTR requestId, ULONG status) {
  const std::wstring id = com::BstrToWString(requestId);
  if (id == kDeviceValidationId) {
    // The check's read is over whatever its outcome; the frame waits on this.
    _DeviceCheckPending = false;
    // A refused transaction says nothing about the device.
    if (status != static_cast<ULONG>(Status::kFrameRefused)) DeviceValidityCallBack(results, 1);
  } else if (id == kFeaturesReadId) {
    FeaturesReadCallback(results, status);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Feature reads
// ---------------------------------------------------------------------------

void CDeviceDtmBase::StartFeaturesRead() {
  ItemCollection items;
  if (GetFeatureItems(items) != 0) return;  // the device has no feature items
  ReadFeatures(std::move(items));
}

LONG CDeviceDtmBase::GetFeatureItems(ItemCollection&) { return 1; }

void CDeviceDtmBase::ReadFeatures(ItemCollection items) {
  BlockEntryLog trace("CDeviceDtmBase::ReadFeatures");
  if (items.empty()) {
    DTM_LOG_INFO(" CDeviceDtmBase::ReadFeatures : item count 0");
    return;
  }
  // The record description is what the object's ITypeInfoProvider answers.
  com::ComPtr<IRecordInfo> record;
  if (FAILED(GetRecordInfo(com::Bstr(L"DataItem").get(), record.Out())) || !record) {
    DTM_LOG_ERROR(" CDeviceDtmBase::ReadFeatures : typeInfoProvider is Null");
    return;
  }
  com::SafeArray array(ItemCollection::ToSafeArray(items, record.get()));
  com::Bstr id(kFeaturesReadId);
  ReadAsync(array.get(), id.get(), id.get());
}

void CDeviceDtmBase::ReadFeature(std::wstring itemName) {
  ItemCollection items;
  items.Add(Item(std::move(itemName)));
  ReadFeatures(std::move(items));
}

LONG CDeviceDtmBase::FeaturesReadCallback(SAFEARRAY* results, ULONG) {
  BlockEntryLog trace("CDeviceDtmBase::FeaturesReadCallback");
  ItemValueResultCollection collection;
  ItemValueResultCollection::FromSafeArray(results, collection);
  const CacheTime now = platform::Clock::Now();
  std::shared_lock lock(_DataSourceLock);
  DataSource* source = _OnlineDataSource ? _OnlineDataSource.get() : _OffLineDataStore.get();
  if (source == nullptr) return 0;
  for (std::size_t i = 0; i < collection.size(); ++i) {
    const ItemValueResult& result = collection.at(i);
    // A failed item carries no value: caching it would replace a good value
    // with an empty one and turn the features that read it off.
    if (!IsGoodStatus(result.GetStatus())) {
      DTM_LOG_DEBUG("CDeviceDtmBase::FeaturesReadCallback not cached, item " << Narrow(result.GetName())
                                                                            << " status = " << result.GetStatus());
      continue;
    }
    source->UpdateCacheValue(result.GetName(), now, result.Value());
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Inclusion conditions
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::EvaluateExpression(BSTR expression, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::EvaluateExpression");
  if (result == nullptr) return E_POINTER;
  const std::wstring text = TrimString(com::BstrToWString(expression));
  if (text.empty() || text == kTrueExpression) {
    *result = VARIANT_TRUE;
    return S_OK;
  }
  *result = VARIANT_FALSE;
  if (text == kFalseExpression) return S_OK;

  FeatureDefinition* feature = _ConfigurationHelper.GetFeatureDefinition(text);
  if (feature == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::EvaluateExpression : featureDef is NULL for item = " << Narrow(text));
    return S_OK;
  }
  auto predicate = reinterpret_cast<FeatureFunction>(GetCallbackFunction(_AppPath.str(), feature->GetModule()));
  if (predicate == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::EvaluateExpression: postProcessor Function not found ");
    return S_OK;
  }
  *result = predicate(static_cast<IReadWrite*>(this), feature) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Value cache
// ---------------------------------------------------------------------------

ItemValueResult CDeviceDtmBase::ReadCachedItem(std::wstring itemName) {
  com::Variant value;
  bool refresh = false;
  {
    std::shared_lock lock(_DataSourceLock);
    const LONG kind = _DataSourceKind.load();
    if (kind == kDataSourceOnline && _OnlineDataSource) {
      if (_OnlineDataSource->IsInCache(itemName)) {
        refresh = _OnlineDataSource->IsItemCacheExpired(itemName);
        // The old value is answered while the refresh is on its way.
        value = refresh ? _OnlineDataSource->GetCachedValueOfAnyAge(itemName)
                        : _OnlineDataSource->GetCachedValue(itemName);
      }
    } else if (kind == kDataSourceOffline && _OffLineDataStore) {
      value = _OffLineDataStore->GetCachedValue(itemName);
    }
  }
  if (refresh) ReadFeature(itemName);  // completes into the cache through FeaturesReadCallback
  const StatusCode status = value.raw().vt == VT_EMPTY ? Status::kNotInCache : Status::kSuccess;
  return ItemValueResult(std::move(itemName), value.raw(), status);
}

HRESULT CDeviceDtmBase::ReadDataFromCache(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) {
  BlockEntryLog trace("CDeviceDtmBase::ReadDataFromCache");
  if (results == nullptr || status == nullptr) return E_POINTER;
  ItemCollection names;
  if (items != nullptr) ItemCollection::FromSafeArray(items, names);
  ItemValueResultCollection found;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ItemValueResult result = ReadCachedItem(names.at(i).GetName());
    if (result.GetStatus() == Status::kNotInCache) return kItemNotCachedResult;
    found.Add(result);
  }
  com::ComPtr<IRecordInfo> record;
  if (FAILED(GetRecordInfo(com::Bstr(L"DataItemValueResult").get(), record.Out())) || !record) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadDataFromCache pRecInfo null");
    *status = static_cast<ULONG>(Status::kRecordInfoMissing);
    return S_FALSE;
  }
  *results = ItemValueResultCollection::ToSafeArray(found, record.get());
  return S_OK;
}

StatusCode CDeviceDtmBase::ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) {
  BlockEntryLog trace("DtmLib::ReadDataFromCache");
  // All or nothing, as the array form: an item that is not cached gives no
  // results at all, and the caller is told so.
  ItemValueResultCollection found;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ItemValueResult result = ReadCachedItem(items.at(i).GetName());
    if (result.GetStatus() == Status::kNotInCache) {
      DTM_LOG_DEBUG("DtmLib::ReadDataFromCache item not in cache: " << Narrow(items.at(i).GetName()));
      return Status::kNotInCache;
    }
    found.Add(result);
  }
  // The results travel as records in the array form: without their
  // description nothing is answered.
  com::ComPtr<IRecordInfo> record;
  if (FAILED(GetRecordInfo(com::Bstr(L"DataItemValueResult").get(), record.Out())) || !record) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReadDataFromCache pRecInfo null");
    return Status::kRecordInfoMissing;
  }
  for (std::size_t i = 0; i < found.size(); ++i) results.Add(found.at(i));
  return Status::kSuccess;
}

StatusCode CDeviceDtmBase::WriteDataToCache(ItemValueCollection values) {
  if (!_GenericDtm) throw com::ComError(E_POINTER);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const ItemValue& value = values.at(i);
    com::Bstr key(std::wstring(kCacheKeyPrefix) + value.GetName());
    VARIANT_BOOL stored = VARIANT_FALSE;
    _GenericDtm->SetApplicationData(key.get(), value.Value(), &stored);
  }
  return Status::kSuccess;
}

// ---------------------------------------------------------------------------
// Related-item refresh
// ---------------------------------------------------------------------------

void CDeviceDtmBase::ReadRefreshRelationItems(ConfigurationElementDefinition* element) {
  if (element == nullptr) return;
  const ConfigurationElementDefinition* relation = element->GetChildElement(L"refreshRelation");
  if (relation == nullptr || relation->GetChildren().empty()) return;
  ItemCollection items;
  for (const ConfigurationElementDefinition* child : relation->GetChildren()) {
    if (child != nullptr) items.Add(Item(child->GetName()));
  }
  if (items.empty()) return;
  // The values land in the value cache; the caller reads them from there.
  ItemValueResultCollection results;
  ReadItems(items, results);
}

void CDeviceDtmBase::ReadFeatureRefreshItems(FeatureDefinition* feature) { ReadRefreshRelationItems(feature); }

}  // namespace DtmLib
