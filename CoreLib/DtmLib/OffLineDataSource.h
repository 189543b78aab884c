// The data source that serves reads and writes while the DTM works without the
// device. Its values live in the offline data set (OffLineDataSet), an XML
// document in memory that the fieldbus layer fills from
// "OffLineDataSourceTemplate.xml" and that the DTM object stores in the
// project under "OffLineData" (GetXML) and loads back from there (LoadXML).
//
// Value texts: a Float item holds its single-precision value widened to double
// and written with 20 decimals ("%.20f": 25.5 gives 25.50000000000000000000);
// every other item holds the text form of its value.
//
// Threads: the transaction manager's worker (offline requests), the upload and
// download workers and the DTM object's own offline-item operations use the
// one data source; the data set and the value cache each have a lock, and
// neither lock is held while an item definition is looked up.
#pragma once

#include <string>

#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/OffLineDataSet.h"
#include "platform/com/variant.h"

namespace DtmLib {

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

  // Replaces the offline data set by the text. VARIANT_TRUE when loaded;
  // otherwise logged, VARIANT_FALSE, and the set keeps its previous content;
  // *why (when given) then says what is wrong with the text.
  VARIANT_BOOL LoadXML(const std::wstring& xmlText, std::wstring* why = nullptr);
  // The offline data set as XML text.
  std::wstring GetXML() const;
  // True when the set holds no value for the item (OffLineDataSet::HoldsNoValue).
  bool HoldsNoValue(const std::wstring& name) const { return dataSet_.HoldsNoValue(name); }
  // Appends every item name of the set except "RESERVED", in document order.
  // Returns 0.
  StatusCode GetItemCollection(ItemCollection& items) const;
  // A detached copy of the "dataItem" element of that name, or a null node.
  xml::Node GetDataItemNode(const std::wstring& itemName) const;

 private:
  OffLineDataSet dataSet_;
};

}  // namespace DtmLib
