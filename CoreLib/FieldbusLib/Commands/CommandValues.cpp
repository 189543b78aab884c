/*
 * Keeps named values in a sorted vector whose entries survive clearing. Lookups use binary search,
 * while Store first consults placed_, its record of earlier Store calls, and skips the search when
 * the same name object comes at the same turn. Inserting an entry moves those behind it and may
 * reallocate the vector, so iterators and value references obtained earlier must not be used after
 * a new name is entered.
 */
#include "CoreLib/FieldbusLib/Commands/CommandValues.h"

#include <stdexcept>

namespace FieldbusLib {

CommandValues::CommandValues(const CommandValues& other) { *this = other; }

CommandValues& CommandValues::operator=(const CommandValues& other) {
  if (this == &other) return *this;
  // The copy is built aside and moved in when complete, so an exception while copying leaves this
  // object unchanged. Leaving out cleared entries does not disturb the ascending order.
  std::vector<Entry> entries;
  entries.reserve(other.count_);
  for (const Entry& entry : other.entries_) {
    if (!entry.set) continue;
    Entry& copy = entries.emplace_back();
    copy.owned = entry.Name();
    copy.value = entry.value;
    copy.set = true;
  }
  entries_ = std::move(entries);
  count_ = other.count_;
  // The recorded places are indexes into the replaced list and would lead to wrong entries in the
  // new one.
  placed_.clear();
  stores_ = 0;
  return *this;
}

// Binary search over [low, high). For "d" in a, c, e: c is less, so low becomes 2; e is not, so
// high becomes 2, and 2 is the place where "d" belongs.
std::size_t CommandValues::LowerBound(const std::wstring& name) const {
  std::size_t low = 0;
  std::size_t high = entries_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (entries_[middle].Name() < name) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

CommandValues::iterator CommandValues::find(const std::wstring& name) {
  const std::size_t at = LowerBound(name);
  // A cleared entry still has its name in the list but counts as absent.
  if (at == entries_.size() || !entries_[at].set || entries_[at].Name() != name) return end();
  return {entries_.data() + at, entries_.data() + entries_.size()};
}

CommandValues::const_iterator CommandValues::find(const std::wstring& name) const {
  const std::size_t at = LowerBound(name);
  if (at == entries_.size() || !entries_[at].set || entries_[at].Name() != name) return end();
  return {entries_.data() + at, entries_.data() + entries_.size()};
}

com::Variant& CommandValues::at(const std::wstring& name) {
  const auto found = find(name);
  if (found == end()) throw std::out_of_range("CommandValues::at: no value of that name");
  return found->second;
}

const com::Variant& CommandValues::at(const std::wstring& name) const {
  const auto found = find(name);
  if (found == end()) throw std::out_of_range("CommandValues::at: no value of that name");
  return found->second;
}

CommandValues::Entry& CommandValues::Insert(std::size_t at) {
  entries_.emplace(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // Recorded places must follow the entries that moved: with places 0 and 2, an insert at 1 turns
  // the 2 into 3.
  for (Placed& placed : placed_) {
    if (placed.entry >= at) ++placed.entry;
  }
  return entries_[at];
}

com::Variant& CommandValues::operator[](const std::wstring& name) {
  const std::size_t at = LowerBound(name);
  if (at != entries_.size() && entries_[at].Name() == name) return Use(entries_[at]);
  Entry& entry = Insert(at);
  entry.owned = name;
  return Use(entry);
}

void CommandValues::Store(const std::wstring& name, com::Variant&& value) {
  // The same name object as the same call of the last values: the same entry.
  if (stores_ < placed_.size() && placed_[stores_].name == &name) {
    Take(entries_[placed_[stores_++].entry], value);
    return;
  }
  // The values come otherwise from here on: this call and the next ones are
  // placed anew.
  placed_.resize(stores_);
  std::size_t at = LowerBound(name);
  if (at == entries_.size() || entries_[at].Name() != name) Insert(at).borrowed = &name;
  // Recorded only after Insert, which would otherwise shift the new place by one as well.
  placed_.push_back({&name, at});
  ++stores_;
  Take(entries_[at], value);
}

void CommandValues::clear() {
  for (Entry& entry : entries_) {
    if (!entry.set) continue;
    // Releasing the contents now means that an entry set again later starts out as VT_EMPTY.
    VariantClear(entry.value.get());
    entry.set = false;
  }
  count_ = 0;
  stores_ = 0;
}

}  // namespace FieldbusLib
