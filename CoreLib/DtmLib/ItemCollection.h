// Ordered collections of the item types, indexed by name, and their conversion
// to and from one-dimensional SAFEARRAYs of the GenericDtm.tlb records:
// ItemCollection <-> "DataItem", ItemValueCollection <-> "DataItemValue",
// ItemResultCollection <-> "DataItemResult", ItemValueResultCollection <->
// "DataItemValueResult".
//
// A collection keeps its entries in insertion order (a name may occur more than
// once) and an index from name to the entry added last under that name (a copy
// of it, made when the index is needed: see NamedEntryCollection).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Item.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"

namespace DtmLib {

template <class Entry>
class NamedEntryCollection {
 public:
  using value_type = Entry;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  NamedEntryCollection() = default;
  NamedEntryCollection(const NamedEntryCollection&) = default;
  NamedEntryCollection& operator=(const NamedEntryCollection&) = default;
  // A collection moved from is left empty, its index mark with it: entries
  // added to it afterwards are found as in a new collection.
  NamedEntryCollection(NamedEntryCollection&& other) noexcept
      : list_(std::move(other.list_)), index_(std::move(other.index_)), indexed_(other.indexed_) {
    other.Clear();
  }
  NamedEntryCollection& operator=(NamedEntryCollection&& other) noexcept {
    if (this != &other) {
      list_ = std::move(other.list_);
      index_ = std::move(other.index_);
      indexed_ = other.indexed_;
      other.Clear();
    }
    return *this;
  }
  ~NamedEntryCollection() = default;

  // Appends a copy; it becomes the index entry of its name.
  void Add(const Entry& entry) {
    list_.push_back(entry);
    IndexWhenLong();
  }
  // The same for an entry made for the collection: it is moved into the list.
  void Add(Entry&& entry) {
    list_.push_back(std::move(entry));
    IndexWhenLong();
  }
  // True when the index holds the name (adds nothing).
  bool Contains(const std::wstring& name) const { return Find(name) != nullptr; }
  // The index entry of a name, or null (adds nothing). Valid until the
  // collection changes.
  const Entry* Find(const std::wstring& name) const {
    // The entries not yet indexed are newer than the index's: the last one
    // added under the name is its index entry.
    for (std::size_t i = list_.size(); i > indexed_; --i) {
      if (list_[i - 1].GetName() == name) return &list_[i - 1];
    }
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &it->second;
  }
  // The index entry of a name; a missing name gets a default entry (empty name,
  // empty value) in the index, not in the list, and that entry is returned.
  Entry& operator[](const std::wstring& name) {
    IndexAll();
    return index_[name];
  }

  const std::vector<Entry>& List() const { return list_; }
  // The whole index (the entries added since it was last brought up to date
  // are entered first). Not while another thread reads the same collection.
  const std::map<std::wstring, Entry>& Index() const {
    IndexAll();
    return index_;
  }
  std::size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const_iterator begin() const { return list_.begin(); }
  const_iterator end() const { return list_.end(); }
  const Entry& at(std::size_t i) const { return list_.at(i); }
  void Clear() {
    list_.clear();
    index_.clear();
    indexed_ = 0;
  }

 protected:
  // Removes every list entry of that name and its index entry.
  void RemoveName(const std::wstring& name) {
    IndexAll();
    std::erase_if(list_, [&](const Entry& e) { return e.GetName() == name; });
    index_.erase(name);
    indexed_ = list_.size();
  }

 private:
  // A collection of a few entries (a request's items, its results) is looked
  // through without an index: its entries are copied into the index only
  // when it grows past this many unindexed ones, or when the index itself is
  // asked for.
  static constexpr std::size_t kUnindexed = 8;

  void IndexWhenLong() {
    if (list_.size() - indexed_ > kUnindexed) IndexAll();
  }
  void IndexAll() const {
    for (; indexed_ < list_.size(); ++indexed_) index_.insert_or_assign(list_[indexed_].GetName(), list_[indexed_]);
  }

  std::vector<Entry> list_;
  // The index entries of the names of list_[0, indexed_) and those that
  // operator[] entered; list_[indexed_, size) are not in it yet.
  mutable std::map<std::wstring, Entry> index_;
  mutable std::size_t indexed_ = 0;
};

class ItemCollection : public NamedEntryCollection<Item> {
 public:
  // Appends every entry of other, in its order, as Add does.
  void Append(const ItemCollection& other);
  void Remove(const Item& item) { RemoveName(item.GetName()); }

  // A new array of "DataItem" records (lower bound 0), owned by the caller; null
  // without record information (logged) or when the array cannot be filled.
  static SAFEARRAY* ToSafeArray(const ItemCollection& items, IRecordInfo* recordInfo);
  // Adds the array's records to the collection. FWP_E_NULL_POINTER for a missing
  // array or data, E_INVALIDARG for an array of other elements; the array stays the caller's.
  static HRESULT FromSafeArray(SAFEARRAY* array, ItemCollection& items);
};

class ItemValueCollection : public NamedEntryCollection<ItemValue> {
 public:
  void Remove(const std::wstring& name) { RemoveName(name); }

  static SAFEARRAY* ToSafeArray(const ItemValueCollection& values, IRecordInfo* recordInfo);
  static HRESULT FromSafeArray(SAFEARRAY* array, ItemValueCollection& values);
};

class ItemResultCollection : public NamedEntryCollection<ItemResult> {
 public:
  static SAFEARRAY* ToSafeArray(const ItemResultCollection& results, IRecordInfo* recordInfo);
  static HRESULT FromSafeArray(SAFEARRAY* array, ItemResultCollection& results);
};

class ItemValueResultCollection : public NamedEntryCollection<ItemValueResult> {
 public:
  void Remove(const std::wstring& name) { RemoveName(name); }

  // For each item, in the items' order, the index entry of its name; a missing
  // name gives a default result (empty name, empty value) at that position and
  // that default result is entered in this collection's index.
  ItemValueResultCollection Select(const ItemCollection& items);

  static SAFEARRAY* ToSafeArray(const ItemValueResultCollection& results, IRecordInfo* recordInfo);
  static HRESULT FromSafeArray(SAFEARRAY* array, ItemValueResultCollection& results);
};

}  // namespace DtmLib
