#include "controls/common/HashTable.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"
#include "controls/common/TextCase.h"
#include "platform/com/safearray.h"

namespace DtmControls {
namespace {

constexpr LONG kDictionaryCreationHashSize = 1024;
constexpr LONG kDictionaryCreationListSize = 2048;
constexpr LONG kDictionaryCreationChunkSize = 1024;

}  // namespace

Dictionary::Dictionary() {
  SetSize(kDictionaryCreationHashSize, kDictionaryCreationListSize, kDictionaryCreationChunkSize);
}

void Dictionary::SetIgnoreCase(bool ignoreCase) {
  if (count_ != 0) throw RuntimeError(kErrHashTable, L"The Hash Table isn't empty");
  ignoreCase_ = ignoreCase;
}

void Dictionary::SetSize(LONG hashSize, LONG listSize, LONG chunkSize) {
  if (hashSize < 1) throw RuntimeError(kErrInvalidProcedureCall);
  hashSize_ = hashSize;
  if (listSize >= 1) listSize_ = listSize;
  if (chunkSize >= 1) chunkSize_ = chunkSize;
  count_ = 0;
  firstFree_ = 0;
  buckets_.assign(static_cast<std::size_t>(hashSize_), 0);
  slots_.clear();
  slots_.emplace_back();  // slot 0: never used
  Grow(listSize_);
  // The key list is left as it was: only RemoveAll empties it.
}

LONG Dictionary::BucketOf(const std::wstring& storedKey, LONG hashSize) {
  // The key's Windows-1252 bytes, zero-padded to whole little-endian words.
  std::uint32_t hash = 0;
  for (std::size_t i = 0; i < storedKey.size(); ++i) {
    const BYTE byte = FieldbusLib::WideToAnsi(storedKey[i]).value_or(FieldbusLib::kAnsiDefaultChar);
    hash ^= static_cast<std::uint32_t>(byte) << (8 * (i % 4));
  }
  // Unsigned remainder: a hash with its top bit set still lands in range.
  return static_cast<LONG>(hash % static_cast<std::uint32_t>(hashSize));
}

std::wstring Dictionary::StoredKey(const std::wstring& key) const {
  if (key.empty()) throw RuntimeError(kErrHashTable, L"Invalid key");
  return ignoreCase_ ? UpperCaseText(key) : key;
}

LONG Dictionary::Find(const std::wstring& storedKey) const {
  for (LONG slot = buckets_[static_cast<std::size_t>(BucketOf(storedKey, hashSize_))]; slot != 0;
       slot = slots_[static_cast<std::size_t>(slot)].next) {
    if (slots_[static_cast<std::size_t>(slot)].key == storedKey) return slot;
  }
  return 0;
}

LONG Dictionary::FindOrCreate(const std::wstring& storedKey) {
  if (LONG slot = Find(storedKey); slot != 0) return slot;
  const LONG slot = TakeFreeSlot();
  Slot& created = slots_[static_cast<std::size_t>(slot)];
  created.key = storedKey;
  created.value = Variant();
  LONG& bucket = buckets_[static_cast<std::size_t>(BucketOf(storedKey, hashSize_))];
  if (bucket == 0) {
    bucket = slot;
  } else {
    LONG last = bucket;
    while (slots_[static_cast<std::size_t>(last)].next != 0) last = slots_[static_cast<std::size_t>(last)].next;
    slots_[static_cast<std::size_t>(last)].next = slot;
  }
  ++count_;
  return slot;
}

LONG Dictionary::TakeFreeSlot() {
  if (firstFree_ == 0) Grow(chunkSize_);
  const LONG slot = firstFree_;
  firstFree_ = slots_[static_cast<std::size_t>(slot)].next;
  slots_[static_cast<std::size_t>(slot)].next = 0;
  return slot;
}

void Dictionary::Grow(LONG slots) {
  // New slots chained in ascending order; this runs only when no slot is
  // free, so the new chain is the whole free chain.
  const auto first = static_cast<LONG>(slots_.size());
  slots_.resize(slots_.size() + static_cast<std::size_t>(slots));
  for (LONG slot = first; slot < first + slots; ++slot) {
    slots_[static_cast<std::size_t>(slot)].next = slot + 1 < first + slots ? slot + 1 : 0;
  }
  firstFree_ = first;
}

bool Dictionary::Exists(const std::wstring& key) const { return Find(StoredKey(key)) != 0; }

void Dictionary::Add(const std::wstring& key, const Variant& value) {
  const std::wstring stored = StoredKey(key);
  if (Find(stored) != 0) {
    throw RuntimeError(kErrKeyAlreadyAssociated, L"This key is already associated with an element of this collection");
  }
  const LONG slot = FindOrCreate(stored);
  slots_[static_cast<std::size_t>(slot)].value = value;
  keyList_.push_back(key);
}

Variant Dictionary::Item(const std::wstring& key) const {
  const LONG slot = Find(StoredKey(key));
  return slot != 0 ? slots_[static_cast<std::size_t>(slot)].value : Variant();
}

void Dictionary::SetItem(const std::wstring& key, const Variant& value) {
  // A key created here is counted but not listed: only Add lists keys.
  const LONG slot = FindOrCreate(StoredKey(key));
  slots_[static_cast<std::size_t>(slot)].value = value;
}

void Dictionary::SetItemRef(const std::wstring& key, IUnknown* object) { SetItem(key, Variant(com::Variant::Unknown(object))); }

void Dictionary::Remove(const std::wstring& key) {
  const std::wstring stored = StoredKey(key);
  const std::size_t bucketIndex = static_cast<std::size_t>(BucketOf(stored, hashSize_));
  LONG previous = 0;
  LONG slot = buckets_[bucketIndex];
  while (slot != 0 && slots_[static_cast<std::size_t>(slot)].key != stored) {
    previous = slot;
    slot = slots_[static_cast<std::size_t>(slot)].next;
  }
  if (slot == 0) throw RuntimeError(kErrInvalidProcedureCall);
  Slot& removed = slots_[static_cast<std::size_t>(slot)];
  (previous == 0 ? buckets_[bucketIndex] : slots_[static_cast<std::size_t>(previous)].next) = removed.next;
  removed.next = firstFree_;
  firstFree_ = slot;
  // The freed slot keeps its content until reuse; drop the value now so an
  // object does not stay referenced by a removed entry.
  removed.value = Variant();
  // Every listed key spelt exactly as given goes; a key listed in other
  // letters stays listed.
  std::erase(keyList_, key);
  --count_;
}

void Dictionary::RemoveAll() {
  SetSize(hashSize_, listSize_, chunkSize_);
  keyList_.clear();
}

Variant Dictionary::Keys() const {
  com::SafeArray array(SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(keyList_.size())));
  for (std::size_t i = 0; i < keyList_.size(); ++i) {
    com::Variant key = com::Variant::Str(keyList_[i]);
    LONG index = static_cast<LONG>(i);
    SafeArrayPutElement(array.get(), &index, key.get());
  }
  VARIANT result;
  VariantInit(&result);
  result.vt = VT_ARRAY | VT_VARIANT;
  result.parray = array.Detach();
  return Variant(com::Variant::Attach(&result));
}

}  // namespace DtmControls
