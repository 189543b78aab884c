// The data source that serves reads and writes while the DTM works without the
// device. Its values live in the offline data set (OffLineDataSet), an XML
// document in memory that the fieldbus layer fills from
// "OffLineDataSourceTemplate.xml" and that the DTM object stores in the
// project under "OffLineData" (GetXML) and loads back from there (LoadXML).
//
// Value texts: a Float item holds its single-precision value widened to
// double with 20 decimals (StoredFloatText: 25.5 gives
// "25.50000000000000000000"), and where 20 decimals do not read back as the
// same float (a value so close to 0 that they lose it) the shortest text that
// does (3e-21 gives "3e-21"), so that every float the device holds is kept as
// itself; a set of either form reads as the same floats. Every other item
// holds the text form of its value.
//
// Threads: the transaction manager's worker (offline requests), the upload and
// download workers and the DTM object's own offline-item operations use the
// one data source; the data set and the value cache each have a lock, and
// neither lock is held while an item definition is looked up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/OffLineDataSet.h"
#include "platform/com/variant.h"

namespace DtmLib {

// Application data (get, VT_BOOL), the item's name after the prefix: whether a
// value the user sets for the item offline reaches the device - the data set
// holds the item (a bit item: its parameter) and the download writes it.
// A field whose item is not settable is not editable offline.
inline constexpr wchar_t kOffLineSettablePrefix[] = L"OFFLINE_SETTABLE::";

// Application data (get, VT_BSTR), the item's name after the prefix: the
// parameter item a bit item is a bit of ("tb1_mode_blk_target" for
// "tb1_mode_blk_target_auto_bit"), as the DTM's protocol layer places it;
// not found for an item that is no bit of a parameter. A page names a bit by
// it ("Auto (Mode blk target)").
inline constexpr wchar_t kBitParameterPrefix[] = L"BIT_PARAMETER::";

// Where the data set keeps a bit item: the bit `mask` of the value of the
// parameter item `processItem`. The device has no bit items of its own, so
// the set holds the parameter's value and the bit is read from and written
// into it.
struct OffLineBitPlace {
  std::wstring processItem;
  std::uint64_t mask = 0;
};

// The place of an item that is a bit of a parameter; nothing for any other item.
using OffLineBitPlaceResolver = std::function<std::optional<OffLineBitPlace>(const std::wstring& itemName)>;

class OffLineDataSource : public DataSource {
 public:
  OffLineDataSource();
  ~OffLineDataSource() override;

  // Nothing to set up.
  StatusCode Initialize() override;

  using DataSource::Read;
  using DataSource::Write;

  // Reads the request's items into its results and stores the status in it;
  // kNoRequest for a null request.
  StatusCode Read(DtmReadRequest* request) override;
  // One result per item, in the items' order: the element's text as a VT_BSTR
  // with status 0 (and, for a cachable item, the value put into the value
  // cache with the current time), or an empty value with
  // kNotInOfflineDataSet. 0 when at least one item was found, else
  // kGeneralFailure (also for no items).
  StatusCode Read(const ItemCollection& items, ItemValueResultCollection& results) override;

  // Writes the request's values into its results and stores the status in it;
  // kNoRequest for a null request.
  StatusCode Write(DtmWriteRequest* request) override;
  // One result per value with a name, in the values' order (a value with an
  // empty name is skipped): 0 when stored; kOfflineConversionFailed when the
  // value does not convert to the item's type or has no text form; and
  // kGeneralFailure when the item has no definition or the set has no place
  // for it. A failed value leaves the set as it was. Returns 0.
  StatusCode Write(const ItemValueCollection& values, ItemResultCollection& results) override;

  // Bit items: the protocol layer, which knows which parameter bit each one
  // is, tells the data source through the resolver. A bit item is read as
  // "1" or "0" from its parameter's value in the set, and a write sets or
  // clears that bit of the value (the other bits stay); a parameter the set
  // lacks makes the bit kNotInOfflineDataSet. Without a resolver bit items
  // are items like any other.
  // Set once while the DTM object initialises, before any read or write.
  void SetBitPlaceResolver(OffLineBitPlaceResolver resolver);
  // The item whose value holds the item's value in the set: the parameter of
  // a bit item, the item itself otherwise.
  std::wstring StorageItemOf(const std::wstring& itemName) const;
  // Where a bit item lives in its parameter; nothing for any other item.
  std::optional<OffLineBitPlace> BitPlaceOf(const std::wstring& itemName) const;
  // Whether the set holds an element of that name.
  bool HoldsItem(const std::wstring& itemName) const;
  // Removes the items `keep` refuses (see OffLineDataSet::RemoveItemsExcept).
  std::vector<std::wstring> RemoveItemsExcept(const std::function<bool(const std::wstring&)>& keep);

  // Replaces the offline data set by the text. VARIANT_TRUE when loaded;
  // otherwise logged, VARIANT_FALSE, and the set keeps its previous content;
  // *why (when given) then says what is wrong with the text.
  VARIANT_BOOL LoadXML(const std::wstring& xmlText, std::wstring* why = nullptr);
  // The offline data set as XML text.
  std::wstring GetXML() const;
  // True when the set holds no value for the item (OffLineDataSet::HoldsNoValue).
  bool HoldsNoValue(const std::wstring& name) const { return dataSet_.HoldsNoValue(name); }
  // True when the item's value was changed offline since the set was made or
  // uploaded (OffLineDataSet::IsChanged).
  bool IsChanged(const std::wstring& name) const { return dataSet_.IsChanged(name); }
  // The items' values are the device's (OffLineDataSet::MarkAsDeviceValues).
  void MarkAsDeviceValues(const std::vector<std::wstring>& names) { dataSet_.MarkAsDeviceValues(names); }
  // Appends every item name of the set except "RESERVED", in document order.
  // Returns 0.
  StatusCode GetItemCollection(ItemCollection& items) const;
  // A detached copy of the "dataItem" element of that name, or a null node.
  xml::Node GetDataItemNode(const std::wstring& itemName) const;

 private:
  // The bit item's result of a write: the parameter's new value text stored.
  StatusCode WriteBit(const OffLineBitPlace& place, const ItemValue& value);

  OffLineDataSet dataSet_;
  OffLineBitPlaceResolver bitPlaces_;
};

}  // namespace DtmLib
