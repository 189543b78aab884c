/*
 * Carries item collections across COM as one-dimensional SAFEARRAYs of VT_RECORD, in both
 * directions. Outward, ToArray checks the record layout, then for each entry lets Fill build a
 * temporary record, puts it into the array and frees it with FreeTemp. Inward, FromArray checks
 * the array, locks its data, lets Make turn records into entries and adds them after unlocking. A
 * further record type needs its own Fill, FreeTemp, Make and CompiledLayoutOf to use this path.
 */
#include "CoreLib/DtmLib/ItemCollection.h"

#include <cstddef>
#include <new>
#include <optional>
#include <span>

#include "CoreLib/DtmLib/DataItemRecords.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/com/unknown.h"

namespace DtmLib {

namespace {

// Counts bytes rather than characters, so embedded nulls and an odd trailing byte survive, and a
// null BSTR stays null instead of becoming an empty one.
BSTR CopyBstrExact(BSTR text) {
  if (text == nullptr) return nullptr;
  BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
  if (copy == nullptr) throw com::ComError(E_OUTOFMEMORY);
  return copy;
}

// ---- one entry into a zeroed temporary record ----

void Fill(const Item& e, DataItem& r) { r.name = com::AllocBstr(e.GetName()); }

// Needs a zeroed record: VariantCopy clears its destination first, so r.value must already be a
// valid VARIANT, and zero bits mean VT_EMPTY. When the copy throws, the name is already allocated
// and is left for the caller's FreeTemp.
void Fill(const ItemValue& e, DataItemValue& r) {
  r.name = com::AllocBstr(e.GetName());
  com::ThrowIfFailed(VariantCopy(&r.value, &e.Value()));
}

void Fill(const ItemResult& e, DataItemResult& r) {
  r.name = com::AllocBstr(e.GetName());
  r.status = e.GetStatus();
  r.message = CopyBstrExact(e.Message());
}

void Fill(const ItemValueResult& e, DataItemValueResult& r) {
  r.name = com::AllocBstr(e.GetName());
  com::ThrowIfFailed(VariantCopy(&r.value, &e.Value()));
  r.status = e.GetStatus();
  r.auxiliary = static_cast<LONG>(e.GetAuxiliary());  // sign-extended
}

// ---- freeing the temporary record after it was copied into the array ----

void FreeTemp(DataItem& r) { SysFreeString(r.name); }

void FreeTemp(DataItemValue& r) {
  SysFreeString(r.name);
  VariantClear(&r.value);
}

void FreeTemp(DataItemResult& r) {
  SysFreeString(r.name);
  SysFreeString(r.message);
}

void FreeTemp(DataItemValueResult& r) {
  SysFreeString(r.name);
  if (FAILED(VariantClear(&r.value))) DTM_LOG_ERROR(" ItemValueResultCollection::ToSafeArray VariantClear Failed");
}

// ---- one record into an entry ----

Item Make(const DataItem& r) { return Item(com::BstrToWString(r.name)); }

ItemValue Make(const DataItemValue& r) { return ItemValue(com::BstrToWString(r.name), r.value); }

ItemResult Make(const DataItemResult& r) { return ItemResult(com::BstrToWString(r.name), r.status, r.message); }

// Reverses the sign extension done by Fill: -2 leaves as 0xFFFFFFFE, and its low half 0xFFFE comes
// back as -2. A value outside the SHORT range is cut, so 65537 arrives as 1.
ItemValueResult Make(const DataItemValueResult& r) {
  // auxiliary is read back from its low 16 bits; reserved is ignored.
  auto aux = static_cast<SHORT>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(r.auxiliary) & 0xFFFFu));
  return ItemValueResult(com::BstrToWString(r.name), r.value, r.status, aux);
}

// ---- the compiled layout of each record ----
//
// Records are copied between the C++ structs and the arrays with the layout the
// type library describes; a library whose record differs from the compiled
// struct (size, field order, types, offsets) would make those copies read and
// write past the struct. Every conversion checks the whole layout first.

struct CompiledRecordField {
  const wchar_t* name;
  VARTYPE vt;
  std::size_t offset;
  ULONG count;
};

struct CompiledRecordLayout {
  GUID guid;
  std::size_t size;
  std::span<const CompiledRecordField> fields;
};

// The order of entries in these tables counts, because MatchesCompiledLayout compares them with
// the description by position.
constexpr CompiledRecordField kDataItemFields[] = {{L"name", VT_BSTR, offsetof(DataItem, name), 1}};
constexpr CompiledRecordField kDataItemValueFields[] = {
    {L"name", VT_BSTR, offsetof(DataItemValue, name), 1},
    {L"value", VT_VARIANT, offsetof(DataItemValue, value), 1}};
constexpr CompiledRecordField kDataItemResultFields[] = {
    {L"name", VT_BSTR, offsetof(DataItemResult, name), 1},
    {L"status", VT_I4, offsetof(DataItemResult, status), 1},
    {L"reserved", VT_I4, offsetof(DataItemResult, reserved), 2},
    {L"message", VT_BSTR, offsetof(DataItemResult, message), 1}};
constexpr CompiledRecordField kDataItemValueResultFields[] = {
    {L"name", VT_BSTR, offsetof(DataItemValueResult, name), 1},
    {L"value", VT_VARIANT, offsetof(DataItemValueResult, value), 1},
    {L"status", VT_I4, offsetof(DataItemValueResult, status), 1},
    {L"auxiliary", VT_I4, offsetof(DataItemValueResult, auxiliary), 1},
    {L"reserved", VT_I4, offsetof(DataItemValueResult, reserved), 2}};

template <class Record>
CompiledRecordLayout CompiledLayoutOf();
template <>
CompiledRecordLayout CompiledLayoutOf<DataItem>() {
  return {kDataItemGuid, sizeof(DataItem), kDataItemFields};
}
template <>
CompiledRecordLayout CompiledLayoutOf<DataItemValue>() {
  return {kDataItemValueGuid, sizeof(DataItemValue), kDataItemValueFields};
}
template <>
CompiledRecordLayout CompiledLayoutOf<DataItemResult>() {
  return {kDataItemResultGuid, sizeof(DataItemResult), kDataItemResultFields};
}
template <>
CompiledRecordLayout CompiledLayoutOf<DataItemValueResult>() {
  return {kDataItemValueResultGuid, sizeof(DataItemValueResult), kDataItemValueResultFields};
}

// True when the description has the compiled record's identity, size and exactly
// its fields (names in order, element types, offsets, element counts).
bool MatchesCompiledLayout(IRecordInfo* info, const CompiledRecordLayout& layout) {
  GUID guid{};
  ULONG size = 0;
  ULONG count = 0;
  // The tests stop at the first miss, so a null info is not dereferenced. GetFieldNames gets no
  // buffer here and only reports the number of names, which sizes the vector below.
  if (info == nullptr || FAILED(info->GetGuid(&guid)) || !(guid == layout.guid) || FAILED(info->GetSize(&size)) ||
      size != layout.size || FAILED(info->GetFieldNames(&count, nullptr)) || count != layout.fields.size())
    return false;
  std::vector<BSTR> names(count, nullptr);
  if (FAILED(info->GetFieldNames(&count, names.data())) || count != layout.fields.size()) return false;
  bool same = true;
  for (ULONG i = 0; i < count; ++i) {
    const CompiledRecordField& expected = layout.fields[i];
    VARTYPE vt = VT_EMPTY;
    ULONG offset = 0;
    ULONG elements = 0;
    // Once same is false the && skips further comparisons, but the loop goes on because the
    // returned names belong to the caller and each has to be freed.
    same = same && com::BstrToWString(names[i]) == expected.name &&
           SUCCEEDED(info->GetFieldLayout(expected.name, &vt, &offset, &elements)) && vt == expected.vt &&
           offset == expected.offset && elements == expected.count;
    SysFreeString(names[i]);
  }
  return same;
}

// Returns null after a logged failure, while a failed copy in Fill leaves as an exception, so
// callers must expect both. On success the caller owns the array.
template <class Record, class Collection>
SAFEARRAY* ToArray(const Collection& entries, IRecordInfo* recordInfo, const char* who) {
  if (recordInfo == nullptr) {
    DTM_LOG_ERROR(" " << who << "::ToSafeArray RecordInfo Null ");
    return nullptr;
  }
  if (!MatchesCompiledLayout(recordInfo, CompiledLayoutOf<Record>())) {
    DTM_LOG_ERROR(" " << who << "::ToSafeArray the record information does not describe this record's layout");
    return nullptr;
  }
  SAFEARRAYBOUND bound{static_cast<ULONG>(entries.size()), 0};
  com::SafeArray array(SafeArrayCreateEx(VT_RECORD, 1, &bound, recordInfo));
  if (!array) {
    DTM_LOG_ERROR(" " << who << "::ToSafeArray SafeArrayCreateEx Failed, elements = " << entries.size());
    return nullptr;
  }
  LONG index = 0;
  for (const auto& entry : entries) {
    Record record{};
    HRESULT hr;
    try {
      Fill(entry, record);
      hr = SafeArrayPutElement(array.get(), &index, &record);
    } catch (...) {
      // Fill may have stopped halfway. The fields it did not reach are still zero, which
      // SysFreeString and VariantClear accept, so the whole record can be freed.
      FreeTemp(record);
      throw;
    }
    // SafeArrayPutElement stores its own copy of the record, so the temporary one is freed whether
    // the put succeeded or not.
    FreeTemp(record);
    if (FAILED(hr)) {
      // An array with a hole would silently lose an entry: give none instead.
      DTM_LOG_ERROR(" " << who << "::ToSafeArray SafeArrayPutElement Failed hr = " << hr << ", index = " << index);
      return nullptr;
    }
    ++index;
  }
  return array.Detach();
}

template <class Record, class Collection>
HRESULT FromArray(SAFEARRAY* array, Collection& entries, const char* who, const char* recordText) {
  if (array == nullptr) return FWP_E_NULL_POINTER;
  // Only arrays of this very record type, laid out as compiled, are read:
  // anything else would be taken apart with the wrong layout.
  if (array->vt != VT_RECORD || array->cDims != 1 || array->cbElements != sizeof(Record) ||
      !MatchesCompiledLayout(array->pRecInfo, CompiledLayoutOf<Record>())) {
    DTM_LOG_ERROR(" " << who << "::FromSafeArray the array does not hold " << recordText << " records");
    return E_INVALIDARG;
  }
  LONG lower = 0;
  // These starting values describe an empty range, so if the bound calls fail the loop below reads
  // nothing.
  LONG upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(array, &data);
  // Tested before hr, so a failed lock that left data null is reported as FWP_E_NULL_POINTER and
  // not with its own code.
  if (data == nullptr) return FWP_E_NULL_POINTER;
  if (hr != S_OK) {
    DTM_LOG_ERROR(" " << who << "::FromSafeArray SafeArrayAccessData Failed hr = " << hr);
    DTM_LOG_ERROR(" " << who << "::FromSafeArray : Item Collection size is " << entries.size());
    return hr;
  }
  // Entries are built first and added together, so that a failure adds none.
  std::vector<typename Collection::value_type> fresh;
  try {
    const auto* records = static_cast<const Record*>(data);
    // The data pointer stands at the lower bound, so records are counted from zero: bounds 1 and 3
    // read records[0] to records[2]. The subtraction is done in LONGLONG because extreme bounds
    // would overflow a LONG.
    for (LONGLONG i = 0; i <= static_cast<LONGLONG>(upper) - lower; ++i) {
      const Record& r = records[i];
      // A record without a name is logged and skipped, and the call can still end with S_OK, so
      // the collection may gain fewer entries than the array holds.
      if (r.name == nullptr) {
        DTM_LOG_ERROR(who << "::FromSafeArray " << recordText << " Null ");
        continue;
      }
      fresh.push_back(Make(r));
    }
  } catch (const com::ComError& e) {
    // The lock taken by SafeArrayAccessData has to be given back on this path too, since a locked
    // array cannot be destroyed.
    SafeArrayUnaccessData(array);
    return e.Error();
  } catch (const std::bad_alloc&) {
    SafeArrayUnaccessData(array);
    return E_OUTOFMEMORY;
  }
  SafeArrayUnaccessData(array);
  // The collection is not emptied beforehand; the new entries go through Add on top of what it
  // already holds.
  for (const auto& e : fresh) entries.Add(e);
  return S_OK;
}

}  // namespace

void ItemCollection::Append(const ItemCollection& other) {
  // Looping over the copy keeps the range fixed while Add changes this collection.
  const std::vector<Item> copy = other.List();  // other may be this collection
  for (const auto& item : copy) Add(item);
}

// The template argument picks the record layout, and with it the record information that is
// accepted; the text serves log lines alone.
SAFEARRAY* ItemCollection::ToSafeArray(const ItemCollection& items, IRecordInfo* recordInfo) {
  return ToArray<DataItem>(items, recordInfo, "ItemCollection");
}

HRESULT ItemCollection::FromSafeArray(SAFEARRAY* array, ItemCollection& items) {
  return FromArray<DataItem>(array, items, "ItemCollection", "dataItem");
}

SAFEARRAY* ItemValueCollection::ToSafeArray(const ItemValueCollection& values, IRecordInfo* recordInfo) {
  return ToArray<DataItemValue>(values, recordInfo, "ItemValueCollection");
}

HRESULT ItemValueCollection::FromSafeArray(SAFEARRAY* array, ItemValueCollection& values) {
  return FromArray<DataItemValue>(array, values, "ItemValueCollection", "dataItemValue");
}

SAFEARRAY* ItemResultCollection::ToSafeArray(const ItemResultCollection& results, IRecordInfo* recordInfo) {
  return ToArray<DataItemResult>(results, recordInfo, "ItemResultCollection");
}

HRESULT ItemResultCollection::FromSafeArray(SAFEARRAY* array, ItemResultCollection& results) {
  return FromArray<DataItemResult>(array, results, "ItemResultCollection", "dataItemResult");
}

SAFEARRAY* ItemValueResultCollection::ToSafeArray(const ItemValueResultCollection& results, IRecordInfo* recordInfo) {
  return ToArray<DataItemValueResult>(results, recordInfo, "ItemValueResultCollection");
}

HRESULT ItemValueResultCollection::FromSafeArray(SAFEARRAY* array, ItemValueResultCollection& results) {
  return FromArray<DataItemValueResult>(array, results, "ItemValueResultCollection",
                                        "dataItemValueResult");
}

// Looks up the requested names in the order of items and puts the answers into a new collection. A
// name this collection does not hold is not filtered out here: whatever operator[] gives for it is
// added.
ItemValueResultCollection ItemValueResultCollection::Select(const ItemCollection& items) {
  ItemValueResultCollection selected;
  for (const auto& item : items) selected.Add((*this)[item.GetName()]);
  return selected;
}

}  // namespace DtmLib
