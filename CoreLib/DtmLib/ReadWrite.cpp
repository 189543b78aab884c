/*
 * Turns each single-item call into a collection call: the item goes into a collection of one, the
 * implementer's collection operation runs, and a read hands back the first result with the
 * operation's status.
 */
#include "CoreLib/DtmLib/ReadWrite.h"

namespace DtmLib {

namespace {

// The shared single-item read: one item through a collection read, the first
// result (if any) copied out whatever the status.
template <class Read>
StatusCode ReadOne(const Item& item, ItemValueResult& result, Read read) {
  StatusCode status = Status::kGeneralFailure;
  ItemCollection items;
  items.Add(item);
  ItemValueResultCollection results;
  status = read(items, results);
  if (!results.empty()) result = results.at(0);
  return status;
}

}  // namespace

StatusCode IReadWrite::ReadItem(const std::wstring& name, ItemValueResult& result) {
  // Goes through the virtual overload, so an implementer that overrides the read by item also
  // serves reads by name.
  return ReadItem(Item(name), result);
}

StatusCode IReadWrite::ReadItem(const Item& item, ItemValueResult& result) {
  return ReadOne(item, result, [this](const ItemCollection& items, ItemValueResultCollection& results) {
    return ReadItems(items, results);
  });
}

StatusCode IReadWrite::ReadItemFromCache(const std::wstring& name, ItemValueResult& result) {
  // Reaches ReadDataFromCache directly, so an override of ReadItem has no effect on cache reads.
  return ReadOne(Item(name), result, [this](const ItemCollection& items, ItemValueResultCollection& results) {
    return ReadDataFromCache(items, results);
  });
}

StatusCode IReadWrite::WriteItemToCache(const std::wstring& name, const VARIANT& value) {
  ItemValueCollection values;
  values.Add(ItemValue(name, value));
  return WriteDataToCache(std::move(values));
}

}  // namespace DtmLib
