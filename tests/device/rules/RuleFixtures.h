// Small doubles for the device-rule tests: read results built from a table,
// an item cache behind IReadWrite, and a data source that answers reads from a
// table of values and statuses.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "CoreLib/DtmLib/Request.h"
#include "platform/com/variant.h"

namespace device_rules_test {

namespace Status = DtmLib::Status;

using IntInputs = std::vector<std::pair<std::wstring, LONG>>;

// Read results of VT_I4 values, all good.
inline DtmLib::ItemValueResultCollection Results(const IntInputs& inputs) {
  DtmLib::ItemValueResultCollection results;
  for (const auto& [name, value] : inputs) {
    results.Add(DtmLib::ItemValueResult(name, *com::Variant::I4(value).get(), Status::kSuccess));
  }
  return results;
}

// One stored value with its status.
struct Stored {
  com::Variant value;
  DtmLib::StatusCode status = Status::kSuccess;
};

// The DTM's item cache as the predicates see it; records the names read.
class FakeCache : public DtmLib::IReadWrite {
 public:
  void Set(const std::wstring& name, com::Variant value, DtmLib::StatusCode status = Status::kSuccess) {
    items_[name] = Stored{std::move(value), status};
  }
  void SetInt(const std::wstring& name, LONG value) { Set(name, com::Variant::I4(value)); }
  void Clear() {
    items_.clear();
    reads_.clear();
  }
  const std::vector<std::wstring>& Reads() const { return reads_; }

  DtmLib::StatusCode ReadItems(const DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    return ReadDataFromCache(items, results);
  }
  DtmLib::StatusCode ReadDataFromCache(const DtmLib::ItemCollection& items,
                                       DtmLib::ItemValueResultCollection& results) override {
    for (const DtmLib::Item& item : items) {
      reads_.push_back(item.GetName());
      auto entry = items_.find(item.GetName());
      if (entry != items_.end()) {
        results.Add(DtmLib::ItemValueResult(item.GetName(), entry->second.value.raw(), entry->second.status));
      }
    }
    return Status::kSuccess;
  }
  DtmLib::StatusCode WriteDataToCache(DtmLib::ItemValueCollection) override { return Status::kGeneralFailure; }

 private:
  std::map<std::wstring, Stored> items_;
  std::vector<std::wstring> reads_;
};

// A data source answering collection reads from a table. An item with a
// failing status comes back with that status (and a zero value, as the
// fieldbus data source fills failures); the read's status is the first
// failing item status, else 0. A dropped item gets no result at all while the
// read stays good (as an item without a data item definition does).
class TableSource : public DtmLib::DataSource {
 public:
  void Set(const std::wstring& name, com::Variant value, DtmLib::StatusCode status = Status::kSuccess) {
    items_[name] = Stored{std::move(value), status};
  }
  void SetInt(const std::wstring& name, LONG value) { Set(name, com::Variant::I4(value)); }
  void SetFloat(const std::wstring& name, float value) { Set(name, com::Variant::R4(value)); }
  void Fail(const std::wstring& name, DtmLib::StatusCode status) { Set(name, com::Variant::Int(0), status); }
  void Drop(const std::wstring& name) { dropped_.push_back(name); }
  const std::vector<std::wstring>& Reads() const { return reads_; }
  int CollectionReads() const { return collectionReads_; }
  void Reset() {
    items_.clear();
    dropped_.clear();
    reads_.clear();
    collectionReads_ = 0;
  }

  DtmLib::StatusCode Initialize() override { return Status::kSuccess; }
  using DtmLib::DataSource::Read;
  using DtmLib::DataSource::Write;
  DtmLib::StatusCode Read(DtmLib::DtmReadRequest*) override { return Status::kGeneralFailure; }
  DtmLib::StatusCode Read(const DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    ++collectionReads_;
    DtmLib::StatusCode overall = Status::kSuccess;
    for (const DtmLib::Item& item : items) {
      const std::wstring& name = item.GetName();
      reads_.push_back(name);
      if (std::find(dropped_.begin(), dropped_.end(), name) != dropped_.end()) continue;
      auto entry = items_.find(name);
      const Stored stored = entry != items_.end() ? entry->second : Stored{com::Variant::Int(0), Status::kNoReadCommand};
      results.Add(DtmLib::ItemValueResult(name, stored.value.raw(), stored.status));
      if (!DtmLib::IsGoodStatus(stored.status) && overall == Status::kSuccess) overall = stored.status;
    }
    return overall;
  }
  DtmLib::StatusCode Write(DtmLib::DtmWriteRequest*) override { return Status::kGeneralFailure; }
  DtmLib::StatusCode Write(const DtmLib::ItemValueCollection&, DtmLib::ItemResultCollection&) override {
    return Status::kGeneralFailure;
  }

 private:
  std::map<std::wstring, Stored> items_;
  std::vector<std::wstring> dropped_;
  std::vector<std::wstring> reads_;
  int collectionReads_ = 0;
};

}  // namespace device_rules_test
