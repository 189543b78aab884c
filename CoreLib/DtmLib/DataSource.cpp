/*
 * Carries requests and single-item calls to the collection reads and writes a derived class
 * supplies, builds commands by class name, and keeps two stores of values read. Process picks Read
 * or Write by the request's kind; the single-item calls wrap their argument in a collection of one
 * and unpack the first result. The value cache keeps an entry after it expires, so an old value
 * can still be answered, while the change reading holds values for one pending write and is
 * emptied when that write takes them. Each store has its own mutex, and the two are not held
 * together. Command classes and converters must be registered before they are looked up, since
 * those maps have no lock.
 */
#include "CoreLib/DtmLib/DataSource.h"

#include <algorithm>
#include <chrono>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CommandDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "platform/win/clock.h"

namespace DtmLib {

DataSource::DataSource() = default;

DataSource::~DataSource() {
  // Releasing here drops both interfaces while the maps and the cache still exist; left to member
  // destruction, the later-declared members would go first.
  genericDtm_.Reset();
  frame_.Reset();
}

StatusCode DataSource::Read(const Item& item, ItemValueResult& result) {
  ItemCollection items;
  items.Add(item);
  ItemValueResultCollection results;
  const StatusCode status = Read(items, results);
  // A warning status still delivers its result here, whereas the single-item Write treats a
  // warning as a failure.
  if (status >= 0 && !results.empty()) result = results.at(0);
  return status;
}

StatusCode DataSource::Write(const ItemValue& value, ItemResult& result) {
  ItemValueCollection values;
  values.Add(value);
  ItemResultCollection results;
  const StatusCode status = Write(values, results);
  // Only the result is marked failed; the returned status stays that of the collection write. A
  // write that succeeds but gives no results therefore returns success with a failed result, so a
  // caller has to look at both.
  if (IsFailedStatus(status) || results.empty()) {
    result.SetStatus(Status::kGeneralFailure);
  } else {
    result = results.at(0);
  }
  return status;
}

StatusCode DataSource::Process(Request* request) {
  BlockEntryLog trace("DataSource::Process");
  if (!request) {
    DTM_LOG_ERROR("DataSource::Process request null ");
    return Status::kNoRequest;
  }
  // The kind is fixed by the request's class, so the casts are exact.
  switch (request->GetKind()) {
    case Request::kRead:
      return Read(static_cast<DtmReadRequest*>(request));
    case Request::kWrite:
      return Write(static_cast<DtmWriteRequest*>(request));
    default:
      return Status::kNoRequest;
  }
}

std::unique_ptr<Command> DataSource::CreateCommand(CommandDefinition* definition) {
  BlockEntryLog trace("DataSource::CreateCommand");
  if (!definition) return nullptr;
  const std::wstring className = definition->GetType();
  // The lookup is virtual, so a derived class can supply classes that are not in the registry.
  const DynamicClass* runtimeClass = GetCommandRuntimeClass(className);
  if (!runtimeClass) return nullptr;
  std::unique_ptr<DynamicObject> object;
  // Exceptions derived from std::exception become a null command; anything else thrown passes on
  // to the caller.
  try {
    object = runtimeClass->CreateObject();
  } catch (const std::exception&) {
    return nullptr;
  }
  // The kind check has to precede the static_cast below, which verifies nothing itself. An object
  // of another class is destroyed by its unique_ptr on return.
  if (!object || !object->IsKindOf(&Command::kClass)) return nullptr;
  std::unique_ptr<Command> command(static_cast<Command*>(object.release()));
  command->SetName(className);
  command->SetCommandDefinition(definition);
  // The command gets the interface and helper as they are now, so both setters must have run
  // before commands are created.
  command->SetGenericDtm(genericDtm_.get());
  command->SetConfigurationHelper(configurationHelper_);
  return command;
}

const DynamicClass* DataSource::GetCommandRuntimeClass(const std::wstring& className) const {
  // find, unlike the index operator, adds no entry for an unknown name, which keeps lookups
  // read-only and fit for use without a lock.
  auto entry = commandRegistry_.find(className);
  return entry == commandRegistry_.end() ? nullptr : entry->second;
}

StatusCode DataSource::GetErrorStatusCode(LONG) { return Status::kSuccess; }

void DataSource::ExpireBlockItemsCache(const std::wstring&) {}

void DataSource::SetGenericDtm(IGenericDtm* genericDtm) { genericDtm_ = genericDtm; }

void DataSource::RegisterCommand(const std::wstring& className, const DynamicClass* runtimeClass) {
  // A null class entered here makes the name answer as if it were unregistered, and CreateCommand
  // then returns null.
  commandRegistry_[className] = runtimeClass;
}

DeviceToHostConverter* DataSource::GetDeviceToHostConverter(const std::wstring& typeName) const {
  auto entry = deviceToHostConverters_.find(typeName);
  return entry == deviceToHostConverters_.end() ? nullptr : entry->second;
}

HostToDeviceConverter* DataSource::GetHostToDeviceConverter(const std::wstring& typeName) const {
  auto entry = hostToDeviceConverters_.find(typeName);
  return entry == hostToDeviceConverters_.end() ? nullptr : entry->second;
}

void DataSource::RegisterDeviceToHostConverter(const std::wstring& typeName, DeviceToHostConverter* converter) {
  // The map stores the bare pointer: the converter must outlive its use here, and one that is
  // replaced is not deleted.
  deviceToHostConverters_[typeName] = converter;
}

void DataSource::RegisterHostToDeviceConverter(const std::wstring& typeName, HostToDeviceConverter* converter) {
  hostToDeviceConverters_[typeName] = converter;
}

DataItemDefinition* DataSource::GetItemDefinition(const std::wstring& itemName) const {
  // Without a helper every item counts as undefined: IsCachable answers false, and so does
  // IsItemCacheExpired.
  return configurationHelper_ ? configurationHelper_->GetDataItemDefinition(itemName) : nullptr;
}

std::optional<CacheInfo> DataSource::FindEntry(const std::wstring& itemName) const {
  std::lock_guard lock(cacheLock_);
  auto entry = cache_.find(itemName);
  if (entry == cache_.end()) return std::nullopt;
  return entry->second;  // a copy: the caller reads it without the lock
}

bool DataSource::IsInCache(const std::wstring& itemName) const {
  std::lock_guard lock(cacheLock_);
  return cache_.find(itemName) != cache_.end();
}

namespace {

// Whether an entry stored at `time` is at least `seconds` old at `now`.
bool IsOld(const std::optional<CacheTime>& time, CacheTime now, double seconds) {
  // A missing time is the mark ExpireCache leaves, so such an entry is old whatever the limit.
  if (!time) return true;
  const double elapsed = std::chrono::duration<double>(now - *time).count();
  // The limit itself counts as old: with 5 seconds, an age of 4.9 is fresh and 5.0 is old. Written
  // as a negation, the test also calls an entry old when the limit is not a number.
  return !(elapsed < seconds);
}

}  // namespace

bool DataSource::IsCacheExpired(const std::wstring& itemName, double seconds) const {
  std::optional<CacheTime> time;
  {
    std::lock_guard lock(cacheLock_);
    auto entry = cache_.find(itemName);
    if (entry == cache_.end()) return true;
    // Only the time is copied under the lock; the age test and the log line follow after it is
    // released.
    time = entry->second.time;
  }
  if (!IsOld(time, platform::Clock::Now(), seconds)) return false;
  DTM_LOG_DEBUG("DataSource::IsCacheExpired : Expired");
  return true;
}

std::optional<com::Variant> DataSource::GetFreshCachedValue(const std::wstring& itemName, double seconds) const {
  const CacheTime now = platform::Clock::Now();
  {
    // Age and value are taken under one lock, so they belong to the same entry. Calling
    // IsCacheExpired and then GetCachedValue would let another thread replace the entry in
    // between.
    std::lock_guard lock(cacheLock_);
    auto entry = cache_.find(itemName);
    if (entry == cache_.end()) return std::nullopt;
    if (!IsOld(entry->second.time, now, seconds)) return entry->second.value;  // a copy: read without the lock
  }
  DTM_LOG_DEBUG("DataSource::IsCacheExpired : Expired");
  return std::nullopt;
}

bool DataSource::IsItemCacheExpired(const std::wstring& itemName) const {
  const DataItemDefinition* definition = GetItemDefinition(itemName);
  // False here does not mean the item is cached: a name without a definition gives false even when
  // the cache has no entry for it.
  if (!definition) return false;
  return IsCacheExpired(itemName, definition->GetCacheExpiry());
}

bool DataSource::IsCachable(const std::wstring& itemName) const {
  const DataItemDefinition* definition = GetItemDefinition(itemName);
  return definition && definition->IsCachable();
}

com::Variant DataSource::GetCachedValue(const std::wstring& itemName) {
  if (!IsInCache(itemName)) {
    DTM_LOG_ERROR("DataSource::GetCachedValue Data Not available in cache: " << Narrow(itemName));
    return {};
  }
  // Expiry is only logged; the old value is still returned. Each step locks separately, so the
  // value returned may be newer than the one judged here.
  if (IsItemCacheExpired(itemName)) {
    DTM_LOG_ERROR("DataSource::GetCachedValue CRITICAL ERROR Trying to read expired cache data: " << Narrow(itemName));
  }
  // Entries are never removed, so the name is still cached.
  std::optional<CacheInfo> entry = FindEntry(itemName);
  return entry ? entry->value : com::Variant();
}

com::Variant DataSource::GetCachedValueOfAnyAge(const std::wstring& itemName) const {
  std::optional<CacheInfo> entry = FindEntry(itemName);
  return entry ? entry->value : com::Variant();
}

void DataSource::UpdateCache(const std::wstring& itemName, const CacheInfo& entry) {
  LogDynamicCacheUpdate(GetItemDefinition(itemName));
  // An entry passed in without a time is stored as already expired.
  StoreInCache(itemName, CacheInfo{entry.value, entry.time});
}

void DataSource::UpdateCacheValue(const std::wstring& itemName, CacheTime time, const VARIANT& value) {
  UpdateCacheValue(GetItemDefinition(itemName), itemName, time, value);
}

void DataSource::UpdateCacheValue(const DataItemDefinition* definition, const std::wstring& itemName,
                                  CacheTime time, const VARIANT& value) {
  LogDynamicCacheUpdate(definition);
  // The copy is made before StoreInCache takes the lock, so if it throws, the previous entry stays
  // as it was.
  StoreInCache(itemName, CacheInfo{com::Variant(value), time});
}

void DataSource::LogDynamicCacheUpdate(const DataItemDefinition* definition) {
  if (definition && definition->GetStorageType() == DataItemStorageType_Dynamic) {
    DTM_LOG_ERROR("DataSource::UpdateCache Updating dynamic value in cache;Dynamic items should not be added into cache");
  }
}

// The callers copy the value outside the lock (a failed copy raises there).
void DataSource::StoreInCache(const std::wstring& itemName, CacheInfo&& entry) {
  std::lock_guard lock(cacheLock_);
  // Value and time are replaced together, so storing also revives an expired entry.
  cache_[itemName] = std::move(entry);
}

void DataSource::ExpireCache(const std::wstring& itemName) {
  const DataItemDefinition* definition = GetItemDefinition(itemName);
  // The error does not stop the call: a cached Dynamic item is expired like any other.
  if (definition && definition->GetStorageType() == DataItemStorageType_Dynamic) {
    DTM_LOG_ERROR("DataSource::ExpireCache of dynamic value");
  }
  std::lock_guard lock(cacheLock_);
  auto entry = cache_.find(itemName);
  if (entry != cache_.end()) entry->second.time.reset();
}

void DataSource::ExpireAllCache() {
  // Works on a copied list of names because ExpireCache takes the cache lock itself, and
  // std::mutex must not be locked twice by one thread. A name first cached after the list was made
  // is not expired.
  for (const std::wstring& name : GetCachedNames()) ExpireCache(name);
}

void DataSource::ExpireRefreshItemsCache(const DataItemDefinition* definition) {
  if (!definition) return;
  const ConfigurationElementList* refreshItems = definition->GetRefreshItems();
  if (!refreshItems) return;
  // Only what is cached has anything to expire (a name not cached is left
  // alone either way): a refresh relation that names a dynamic item, never
  // cached, does not log an error for it on every write.
  for (const ConfigurationElementDefinition* item : *refreshItems) {
    if (item && IsInCache(item->GetName())) ExpireCache(item->GetName());
  }
}

void DataSource::OpenChangeReading(std::vector<std::wstring> items) {
  std::lock_guard lock(changeReadingLock_);
  changeReadingOpen_ = true;
  changeItems_ = std::move(items);
  // Values left from an earlier change are dropped, so they cannot be taken for the state of the
  // new one.
  changeRead_.clear();
}

void DataSource::CloseChangeReading() {
  std::lock_guard lock(changeReadingLock_);
  changeReadingOpen_ = false;
  changeItems_.clear();
  changeRead_.clear();
}

bool DataSource::ChangeReadingOpen() const {
  std::lock_guard lock(changeReadingLock_);
  // The answer may be outdated once the lock is released; NoteChangeRead therefore tests the flag
  // again under its own lock.
  return changeReadingOpen_;
}

void DataSource::NoteChangeRead(const std::wstring& itemName, const VARIANT& value) {
  // An empty or null value is not recorded and does not overwrite one already noted for the item.
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return;
  com::Variant copy(value);
  std::lock_guard lock(changeReadingLock_);
  // The name is not compared with changeItems_, so values of other items read meanwhile are kept
  // too. A later value for the same item replaces the earlier one.
  if (changeReadingOpen_) changeRead_.insert_or_assign(itemName, std::move(copy));
}

std::optional<com::Variant> DataSource::ChangeReadValue(const std::wstring& itemName) const {
  std::lock_guard lock(changeReadingLock_);
  if (!changeReadingOpen_) return std::nullopt;
  const auto found = changeRead_.find(itemName);
  if (found == changeRead_.end()) return std::nullopt;
  return found->second;
}

std::map<std::wstring, com::Variant> DataSource::TakeChangeReading(const std::vector<std::wstring>& items) {
  std::lock_guard lock(changeReadingLock_);
  std::map<std::wstring, com::Variant> read;
  // The emptiness test is needed because all_of is true for an empty list. For a reading opened
  // for A, B and C, taking A and B matches, while taking A and D does not and gives an empty map.
  const bool same = changeReadingOpen_ && !items.empty() &&
                    std::all_of(items.begin(), items.end(), [this](const std::wstring& item) {
                      return std::find(changeItems_.begin(), changeItems_.end(), item) != changeItems_.end();
                    });
  // The whole map is handed over, not just the values of the items asked for: taking A and B also
  // returns what was noted for C.
  if (same) read.swap(changeRead_);
  // The reading closes whether or not the items matched, so a later write cannot pick up values
  // from before this one.
  changeReadingOpen_ = false;
  changeItems_.clear();
  changeRead_.clear();
  return read;
}

std::vector<std::wstring> DataSource::GetCachedNames() const {
  std::lock_guard lock(cacheLock_);
  std::vector<std::wstring> names;
  names.reserve(cache_.size());
  for (const auto& [name, entry] : cache_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace DtmLib
