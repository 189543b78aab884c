// An ordered list beside an index by key. The list keeps every value in the
// order it was added (equal keys allowed); the index holds one value per key,
// the one added last. The container does not own its values.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

namespace DtmLib {

template <class Key, class Value>
class RandomAccessList {
 public:
  using List = std::vector<Value>;
  using const_iterator = typename List::const_iterator;

  RandomAccessList() = default;

  // Appends the value and indexes it under the key; a later value under an
  // existing key replaces the earlier one in the index only.
  void Add(const Key& key, const Value& value) {
    list_.push_back(value);
    index_[key] = value;
  }

  // Erases the first list entry that is this value, then the first index entry
  // (in key order) that holds it. Removing an earlier duplicate leaves the index
  // on the later one; removing the indexed value makes its key unknown even if
  // another value with that key stays in the list.
  void Remove(const Value& value) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
      if (*it == value) {
        list_.erase(it);
        break;
      }
    }
    for (auto it = index_.begin(); it != index_.end(); ++it) {
      if (it->second == value) {
        index_.erase(it);
        break;
      }
    }
  }

  // The value indexed under the key, or a value-initialised Value (null) when none.
  // The key may be anything comparable with Key (a string view for a string).
  template <class Lookup>
  Value Get(const Lookup& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? Value{} : it->second;
  }

  template <class Lookup>
  bool Contains(const Lookup& key) const {
    return index_.find(key) != index_.end();
  }

  std::size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const Value& operator[](std::size_t i) const { return list_[i]; }
  const_iterator begin() const { return list_.begin(); }
  const_iterator end() const { return list_.end(); }

 private:
  List list_;
  std::map<Key, Value, std::less<>> index_;
};

}  // namespace DtmLib
