// The abstract source of item values. The transaction manager's worker hands
// every queued request to the current data source: the fieldbus data source
// when the DTM is online, the offline data source when it is not.
//
// The base class fixes the operations every data source offers, turns
// single-item reads and writes into collection reads and writes, dispatches a
// request by its kind, keeps the registry of command classes by name and the
// command factory built on it, holds the registries of data-type converters
// that the fieldbus layer fills, and owns the value cache: the last value read
// for each item with the time it was read.
//
// Threads: reads, writes and cache updates run on the transaction manager's
// worker, while the DTM object reads single cached values and expires the
// whole cache from the frame's thread. The value cache therefore has a lock of
// its own; it is never held while a definition is looked up (which may call
// into the DTM object). The command registry and the converter maps are
// written only during Initialize, before the worker starts, and read
// afterwards without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Command.h"
#include "CoreLib/DtmLib/Configuration/DynamicClass.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/NameMap.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/win/clock.h"
#include "platform/win/types.h"

namespace DtmLib {

class CommandDefinition;
class DataItemDefinition;
class DeviceToHostConverter;  // fieldbus layer
class HostToDeviceConverter;  // fieldbus layer
class DtmConfigurationHelper;
class DtmReadRequest;
class DtmWriteRequest;
class Request;

// The time a value was read, for the value cache: clock time of the process
// (platform::Clock::Now). An entry's age is counted on that clock, not on the
// wall time: whether an item is read from the device again follows from the
// clock times of the run alone, whatever the wall time it started at.
using CacheTime = platform::Clock::Duration;

// One value-cache entry: the value and the time it was stored; no time marks
// an expired entry.
struct CacheInfo {
  com::Variant value;
  std::optional<CacheTime> time;
};

class DataSource {
 public:
  DataSource();
  // Releases both interface references.
  virtual ~DataSource();

  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  virtual StatusCode Initialize() = 0;

  // One item through the collection read: when the read's status is not
  // negative and there is a result, the first result (name, value, status,
  // auxiliary) is copied into `result`; otherwise `result` is left as it was.
  virtual StatusCode Read(const Item& item, ItemValueResult& result);
  // Reads the request's items into its results and sets its status.
  virtual StatusCode Read(DtmReadRequest* request) = 0;
  virtual StatusCode Read(const ItemCollection& items, ItemValueResultCollection& results) = 0;

  // One value through the collection write: when the write failed (negative
  // or warning) or gave no result, `result`'s status becomes the general
  // failure; otherwise the first result (name, status, message) is copied.
  virtual StatusCode Write(const ItemValue& value, ItemResult& result);
  // Writes the request's values, fills its results and sets its status.
  virtual StatusCode Write(DtmWriteRequest* request) = 0;
  virtual StatusCode Write(const ItemValueCollection& values, ItemResultCollection& results) = 0;

  // Dispatches a request by its kind: reads to Read, writes to Write; a null
  // request or any other kind gives 0x80000001.
  virtual StatusCode Process(Request* request);

  // The command factory: a new command of the class registered under the
  // definition's "type", named after that class, holding the definition, the
  // DTM object's interface and the configuration helper. Null for a null
  // definition, an unregistered class name or a failed creation.
  virtual std::unique_ptr<Command> CreateCommand(CommandDefinition* definition);
  // The class registered under the name; null when the name is unknown.
  virtual const DynamicClass* GetCommandRuntimeClass(const std::wstring& className) const;
  // The status for a device error key; the base knows none and answers 0.
  virtual StatusCode GetErrorStatusCode(LONG errorKey);
  // A copy of the cached value; VT_EMPTY when the name is not cached (logged).
  // An expired entry still gives its value (logged as a critical error).
  virtual com::Variant GetCachedValue(const std::wstring& itemName);
  // A copy of the cached value whatever its age, without a word; VT_EMPTY
  // when the name is not cached. For a caller to whom the age is no fault:
  // the values an upload read (some expire before it ends), or the old value
  // answered while its refresh is on its way.
  com::Variant GetCachedValueOfAnyAge(const std::wstring& itemName) const;
  // Expires the items of a block; the base does nothing.
  virtual void ExpireBlockItemsCache(const std::wstring& blockName);

  // The DTM object's interface, handed to every command (counted).
  void SetGenericDtm(IGenericDtm* genericDtm);
  IGenericDtm* GetGenericDtm() const { return genericDtm_.get(); }
  // The frame interface the device DTM gives its data sources (counted).
  void SetFrameInterface(IUnknown* frame) { frame_ = frame; }
  IUnknown* GetFrameInterface() const { return frame_.get(); }
  // The DTM object's configuration helper (not owned).
  void SetConfigurationHelper(DtmConfigurationHelper* helper) { configurationHelper_ = helper; }
  DtmConfigurationHelper* GetConfigurationHelper() const { return configurationHelper_; }

  // Enters or replaces a command class under its name (during Initialize).
  void RegisterCommand(const std::wstring& className, const DynamicClass* runtimeClass);
  // Converters by data-type name (registered during Initialize, not owned); null when none.
  DeviceToHostConverter* GetDeviceToHostConverter(const std::wstring& typeName) const;
  HostToDeviceConverter* GetHostToDeviceConverter(const std::wstring& typeName) const;
  void RegisterDeviceToHostConverter(const std::wstring& typeName, DeviceToHostConverter* converter);
  void RegisterHostToDeviceConverter(const std::wstring& typeName, HostToDeviceConverter* converter);

  // The value cache.
  bool IsInCache(const std::wstring& itemName) const;
  // True when the name is not cached or its entry is at least `seconds` old
  // by the process's clock (an expired entry is always old).
  bool IsCacheExpired(const std::wstring& itemName, double seconds) const;
  // A copy of the cached value when IsCacheExpired(itemName, seconds) does not
  // hold, in one look-up (logged as IsCacheExpired logs); nothing otherwise.
  std::optional<com::Variant> GetFreshCachedValue(const std::wstring& itemName, double seconds) const;
  // IsCacheExpired with the item definition's "cacheExpiry"; false (not
  // expired) when the item has no definition.
  bool IsItemCacheExpired(const std::wstring& itemName) const;
  // The definition's "cachable" flag; false without a definition.
  bool IsCachable(const std::wstring& itemName) const;
  // Stores a copy of the entry's value with its time (a Dynamic item is
  // stored all the same, with an error log entry). A value that cannot be
  // copied raises com::ComError.
  void UpdateCache(const std::wstring& itemName, const CacheInfo& entry);
  void UpdateCacheValue(const std::wstring& itemName, CacheTime time, const VARIANT& value);
  // The same for a caller that holds the item's definition (null: none): the
  // definition is not looked up again, and the value is copied once.
  void UpdateCacheValue(const DataItemDefinition* definition, const std::wstring& itemName, CacheTime time,
                        const VARIANT& value);
  // Marks the entry expired (no time) and keeps its value; a name that is not
  // cached is left alone.
  void ExpireCache(const std::wstring& itemName);
  // ExpireCache for every cached name, in name order.
  void ExpireAllCache();
  // ExpireCache for every item of the definition's "refreshRelation" list,
  // in list order; nothing for a null definition or one without the list.
  void ExpireRefreshItemsCache(const DataItemDefinition* definition);
  // The names in the cache, in name order.
  std::vector<std::wstring> GetCachedNames() const;

  // The held state of one change, read once: the values the device answered
  // from the start of the change's check until its write. The check opens it
  // for the items the change writes (a new one replaces an open one); every
  // device read meanwhile enters each value its answer carries, and the
  // check enters the fresh values it takes; the change's write takes what
  // was read and closes it, so the check and the plan judge the one state
  // and the device is not asked twice for it.
  void OpenChangeReading(std::vector<std::wstring> items);
  void CloseChangeReading();
  bool ChangeReadingOpen() const;
  // Enters a value the device answered while a change reading is open.
  void NoteChangeRead(const std::wstring& itemName, const VARIANT& value);
  // The value read for the open change; nothing where it was not read.
  std::optional<com::Variant> ChangeReadValue(const std::wstring& itemName) const;
  // What was read for the change of `items` (each of them among the items
  // the reading was opened for), and closes the reading; nothing for any
  // other change (a write no check went before), which closes it too.
  std::map<std::wstring, com::Variant> TakeChangeReading(const std::vector<std::wstring>& items);

 protected:
  // The item's definition from the configuration helper, or null.
  DataItemDefinition* GetItemDefinition(const std::wstring& itemName) const;

 private:
  // A copy of the entry, or nothing when the name is not cached.
  std::optional<CacheInfo> FindEntry(const std::wstring& itemName) const;
  // The error line of a cache update of a Dynamic item (nothing for others).
  static void LogDynamicCacheUpdate(const DataItemDefinition* definition);
  // Enters the entry under the name, replacing the one it had.
  void StoreInCache(const std::wstring& itemName, CacheInfo&& entry);

  com::ComPtr<IUnknown> frame_;
  com::ComPtr<IGenericDtm> genericDtm_;
  DtmConfigurationHelper* configurationHelper_ = nullptr;
  NameMap<const DynamicClass*> commandRegistry_;
  NameMap<DeviceToHostConverter*> deviceToHostConverters_;
  NameMap<HostToDeviceConverter*> hostToDeviceConverters_;

  mutable std::mutex cacheLock_;
  NameMap<CacheInfo> cache_;

  mutable std::mutex changeReadingLock_;
  bool changeReadingOpen_ = false;
  std::vector<std::wstring> changeItems_;
  std::map<std::wstring, com::Variant> changeRead_;
};

}  // namespace DtmLib
