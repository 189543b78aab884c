// The two small interfaces through which the DTM object, the pages and the
// user-interface containers read and write item values without knowing who
// serves them.
//
// IReadWrite is the synchronous surface: the DTM object implements it over its
// request queue and value cache; pages and containers implement it by
// forwarding to the DTM object. ReadWriteCallbackInterface is the completion
// surface of an asynchronous read or write: a page receives its results
// through it (see Callback.h).
#pragma once

#include <string>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "platform/com/variant.h"

namespace DtmLib {

class IReadWrite {
 public:
  virtual ~IReadWrite() = default;

  // Reads the items (from the device, through whatever the implementer uses).
  virtual StatusCode ReadItems(const ItemCollection& items, ItemValueResultCollection& results) = 0;
  // Reads the items from the implementer's value cache; no device request.
  virtual StatusCode ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) = 0;

  // One item by name: an item of that name through ReadItem (by item).
  virtual StatusCode ReadItem(const std::wstring& name, ItemValueResult& result);
  // One item through ReadItems. The first result (name, value, status and
  // auxiliary) is copied into `result` whenever there is one, also when the
  // read failed; without a result `result` is left as it was. Returns the
  // read's status (the general failure when ReadItems is never reached).
  virtual StatusCode ReadItem(const Item& item, ItemValueResult& result);
  // As ReadItem (by item), through ReadDataFromCache.
  virtual StatusCode ReadItemFromCache(const std::wstring& name, ItemValueResult& result);

  // Stores the values in the implementer's value cache.
  virtual StatusCode WriteDataToCache(ItemValueCollection values) = 0;
  // One value (a copy of `value`) through WriteDataToCache; returns its status.
  virtual StatusCode WriteItemToCache(const std::wstring& name, const VARIANT& value);

  // A class that overrides one of the overloaded operations above hides the
  // others: it adds `using IReadWrite::ReadItem;` to keep them reachable.
};

// Receives the completion of an asynchronous read or write (a page implements
// it). The context is the request id of the completed request.
class ReadWriteCallbackInterface {
 public:
  virtual void ReadCallbackFunc(ItemValueResultCollection& results, std::wstring& context, StatusCode status) = 0;
  virtual void WriteCallbackFunc(ItemResultCollection& results, std::wstring context, StatusCode status) = 0;

 protected:
  // Never deleted through this interface.
  ~ReadWriteCallbackInterface() = default;
};

}  // namespace DtmLib
