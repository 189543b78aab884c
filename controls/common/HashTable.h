// Dictionary: a hash table from text keys to variant values for the control
// library's own use, with optional case-insensitive keys (every letter, not
// only a to z) and the ordered list of the keys given to Add. The list is
// kept apart from the entries: an item put that creates an entry does not
// list its key, SetSize empties the entries and leaves the list, Remove drops
// the listed keys spelt exactly as given (a key listed in other letters stays)
// and RemoveAll empties both. Remove and Keys handle lists of any length.
//
// Keys hash by the exclusive or of their Windows-1252 bytes read as
// little-endian 32-bit words; each bucket holds the number of the first slot
// of its chain. Slots live in one table that grows by ChunkSize slots when no
// free slot is left; removed slots are reused last-freed first. Slot 0 is
// never used, so 0 stands for "no slot" in buckets and chains.
//
// Errors are the control runtime's run-time errors: 1001 "Invalid key" for
// an empty key, 1001 "The Hash Table isn't empty" for an IgnoreCase change
// with entries present, 457 for Add of a present key, 5 for Remove of an
// absent key or a bucket count below 1. A failed operation changes nothing.
//
// Lives on the user-interface thread of its owner; no locking.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/common/RuntimeError.h"
#include "controls/common/RuntimeVariant.h"

namespace DtmControls {

// The dictionary's own run-time error numbers.
inline constexpr LONG kErrKeyAlreadyAssociated = 457;
inline constexpr LONG kErrHashTable = 1001;

class Dictionary {
 public:
  // 1024 buckets, 2048 free slots, growth by 1024 slots.
  Dictionary();

  bool IgnoreCase() const { return ignoreCase_; }
  void SetIgnoreCase(bool ignoreCase);

  // Empties the table (not its key list) and sets its sizes; a ListSize or
  // ChunkSize below 1 keeps the current value.
  void SetSize(LONG hashSize, LONG listSize = 0, LONG chunkSize = 0);

  bool Exists(const std::wstring& key) const;
  void Add(const std::wstring& key, const Variant& value);
  // The key's value; the empty value for an absent key.
  Variant Item(const std::wstring& key) const;
  // Stores the value, creating the key when absent (a created key is not listed).
  void SetItem(const std::wstring& key, const Variant& value);
  // The same for an object, stored by reference.
  void SetItemRef(const std::wstring& key, IUnknown* object);
  void Remove(const std::wstring& key);
  // Empties the table and the key list.
  void RemoveAll();

  LONG Count() const { return count_; }
  // The listed keys: VT_ARRAY | VT_VARIANT from index 0 (an array of no
  // elements for an empty table).
  Variant Keys() const;

  LONG HashSize() const { return hashSize_; }
  LONG ListSize() const { return listSize_; }
  LONG ChunkSize() const { return chunkSize_; }
  // Slots that can hold an entry (used or free): the slot table without slot 0.
  LONG SlotCapacity() const { return static_cast<LONG>(slots_.size()) - 1; }

  // The bucket of a key as stored (upper-cased already when IgnoreCase is set).
  static LONG BucketOf(const std::wstring& storedKey, LONG hashSize);

 private:
  struct Slot {
    std::wstring key;
    Variant value;
    LONG next = 0;
  };

  // The key as the table stores and compares it; raises "Invalid key" for "".
  std::wstring StoredKey(const std::wstring& key) const;
  // The slot of the stored key, 0 when absent.
  LONG Find(const std::wstring& storedKey) const;
  // The slot of the stored key, created at the end of its chain when absent.
  LONG FindOrCreate(const std::wstring& storedKey);
  LONG TakeFreeSlot();
  void Grow(LONG slots);

  LONG hashSize_ = 0;
  LONG listSize_ = 0;
  LONG chunkSize_ = 0;
  std::vector<LONG> buckets_;
  std::vector<Slot> slots_;
  LONG firstFree_ = 0;
  LONG count_ = 0;
  bool ignoreCase_ = false;
  std::vector<std::wstring> keyList_;
};

// DataConstants: a holder of one dictionary by reference, FlowUnit, empty
// (no dictionary) until one is put.
class DataConstants {
 public:
  const std::shared_ptr<Dictionary>& FlowUnit() const { return flowUnit_; }
  void SetFlowUnit(std::shared_ptr<Dictionary> flowUnit) { flowUnit_ = std::move(flowUnit); }

 private:
  std::shared_ptr<Dictionary> flowUnit_;
};

}  // namespace DtmControls
