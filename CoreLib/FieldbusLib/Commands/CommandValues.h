// The values of a fieldbus command by parameter or item name: what a read
// command took from its answer, what a write command is to write.
//
// The values are kept in ascending name order, one per name (a name entered
// again replaces its value), in a flat list. Iterating gives (name, value)
// pairs:
//   for (const auto& [name, value] : values) ...
//
// A read command enters the values of one answer in the order of its reply
// parameters, under the names of their definitions, and is used again for the
// next answer of the same definition. So the list keeps its entries (names
// and room) when it is cleared, and remembers where the n-th value entered
// since the last clear went: when the n-th value comes under the same name
// object again, it goes to the same place without a name comparison.
//
// Threads: none of its own; used by the thread that runs the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/variant.h"

namespace FieldbusLib {

class CommandValues {
  struct Entry {
    const std::wstring* borrowed = nullptr;  // the name, where it is not owned
    std::wstring owned;                      // the name, where it is owned
    com::Variant value;
    bool set = false;  // false: a cleared entry, kept for its place and room
    const std::wstring& Name() const { return borrowed ? *borrowed : owned; }
  };

 public:
  // A forward iterator over the set values; dereferencing gives a pair of
  // references (name, value).
  template <bool Const>
  class Iterator {
    using EntryPointer = std::conditional_t<Const, const Entry*, Entry*>;
    using Value = std::conditional_t<Const, const com::Variant, com::Variant>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;
    using reference = std::pair<const std::wstring&, Value&>;
    using value_type = reference;
    struct pointer {
      reference pair;
      const reference* operator->() const { return &pair; }
    };

    Iterator() = default;
    Iterator(EntryPointer at, EntryPointer end) : at_(at), end_(end) { SkipCleared(); }
    // A mutable iterator converts to a constant one.
    template <bool OtherConst, class = std::enable_if_t<Const && !OtherConst>>
    Iterator(const Iterator<OtherConst>& other) : at_(other.at_), end_(other.end_) {}  // NOLINT: implicit

    reference operator*() const { return {at_->Name(), at_->value}; }
    pointer operator->() const { return pointer{**this}; }
    Iterator& operator++() {
      ++at_;
      SkipCleared();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return a.at_ != b.at_; }

   private:
    template <bool>
    friend class Iterator;
    void SkipCleared() {
      while (at_ != end_ && !at_->set) ++at_;
    }
    EntryPointer at_ = nullptr;
    EntryPointer end_ = nullptr;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  CommandValues() = default;
  // A copy owns all its names.
  CommandValues(const CommandValues& other);
  CommandValues& operator=(const CommandValues& other);
  CommandValues(CommandValues&&) noexcept = default;
  CommandValues& operator=(CommandValues&&) noexcept = default;
  ~CommandValues() = default;

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  iterator begin() { return {entries_.data(), entries_.data() + entries_.size()}; }
  iterator end() { return {entries_.data() + entries_.size(), entries_.data() + entries_.size()}; }
  const_iterator begin() const { return {entries_.data(), entries_.data() + entries_.size()}; }
  const_iterator end() const { return {entries_.data() + entries_.size(), entries_.data() + entries_.size()}; }

  iterator find(const std::wstring& name);
  const_iterator find(const std::wstring& name) const;
  std::size_t count(const std::wstring& name) const { return find(name) == end() ? 0 : 1; }
  bool contains(const std::wstring& name) const { return count(name) != 0; }
  // The value under the name; std::out_of_range when there is none.
  com::Variant& at(const std::wstring& name);
  const com::Variant& at(const std::wstring& name) const;

  // The value under the name; a new name is entered (with a copy of the
  // name) with an empty value.
  com::Variant& operator[](const std::wstring& name);

  // Enters the value under the name, replacing one there (`value` is left
  // with the replaced value, or empty). The name is kept by reference: it
  // must be a string that outlives these values (a parameter definition's
  // name).
  void Store(const std::wstring& name, com::Variant&& value);

  // Forgets every value; the names and the room stay for the next values.
  void clear();

 private:
  // Where the n-th Store since the last clear went: under which name object,
  // to which entry.
  struct Placed {
    const std::wstring* name;
    std::size_t entry;
  };

  // The first entry (set or cleared) whose name is not less than `name`.
  std::size_t LowerBound(const std::wstring& name) const;
  // Inserts a cleared entry at `at`, keeping the places of the stored values.
  Entry& Insert(std::size_t at);
  // Marks the entry set, counting it when it was cleared.
  com::Variant& Use(Entry& entry) {
    if (!entry.set) {
      entry.set = true;
      ++count_;
    }
    return entry.value;
  }
  // Moves the value into the entry: the two exchange their contents, so
  // `value` is left with what the entry held (empty for a cleared entry)
  // and releases it.
  void Take(Entry& entry, com::Variant& value) { std::swap(*Use(entry).get(), *value.get()); }

  std::vector<Entry> entries_;  // ascending by name, set and cleared
  std::size_t count_ = 0;       // the set entries
  std::vector<Placed> placed_;  // the Store calls of the last values, in order
  std::size_t stores_ = 0;      // Store calls since the last clear
};

}  // namespace FieldbusLib
