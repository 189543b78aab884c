/*
 * Checks the named collections of items, values and results, first in memory and then on their way
 * through SAFEARRAYs of records. A collection keeps a list in order of adding, duplicates
 * included, beside an index by name, and the first tests pin how adding, removing, selecting and
 * moving keep the two in step. The record tests take their record information from the type
 * library the fixture loads, convert a collection to an array and back, and compare both ends. The
 * last ones feed null, foreign or differently laid out arrays and expect a refusal that leaves the
 * target collection as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CoreLib/DtmLib/DataItemRecords.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "GenericDtmLibrary.h"

namespace {

using namespace DtmLib;
using dtmlib_test::GenericDtmLibrary;

TEST(ItemCollectionTest, DuplicateNamesStayInTheListAndOnceInTheIndex) {
  ItemCollection items;
  for (const wchar_t* n : {L"a", L"b", L"a"}) items.Add(Item(n));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.at(0).GetName(), L"a");
  EXPECT_EQ(items.at(1).GetName(), L"b");
  EXPECT_EQ(items.at(2).GetName(), L"a");
  // Three entries under two names: the list counts 3, the index 2.
  EXPECT_EQ(items.Index().size(), 2u);
  EXPECT_TRUE(items.Contains(L"a"));
  EXPECT_FALSE(items.Contains(L"c"));

  ItemCollection twice;
  twice.Append(items);
  // The source grows while it is being read, so Append has to stop at the length it started with:
  // 3 entries become 6, not an endless run.
  twice.Append(twice);  // appending itself doubles it
  EXPECT_EQ(twice.size(), 6u);
  EXPECT_EQ(twice.at(5).GetName(), L"a");

  // Removal goes by name and takes both "a" entries out of the list, so "b" moves from position 1
  // to 0.
  items.Remove(Item(L"a"));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.at(0).GetName(), L"b");
  EXPECT_FALSE(items.Contains(L"a"));
}

TEST(ItemCollectionTest, IndexHoldsTheLastEntryOfAName) {
  ItemValueCollection values;
  values.Add(ItemValue(L"a", com::Variant::I4(1).raw()));
  values.Add(ItemValue(L"a", com::Variant::I4(2).raw()));
  ASSERT_NE(values.Find(L"a"), nullptr);
  // Lookup by name gives the later value 2, while the list still holds the earlier value 1 at
  // position 0.
  EXPECT_EQ(values.Find(L"a")->GetIntValue(), 2);
  EXPECT_EQ(values.at(0).GetIntValue(), 1);
  values.Remove(L"a");
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(values.Find(L"a"), nullptr);
}

TEST(ItemCollectionTest, SelectFollowsTheItemsAndFillsGaps) {
  ItemValueResultCollection results;
  results.Add(ItemValueResult(L"x", com::Variant::I4(1).raw(), Status::kSuccess));
  results.Add(ItemValueResult(L"y", com::Variant::I4(2).raw(), Status::kTimeout));
  ItemCollection items;
  // The order differs from that of the results, and one name has no result, so both the order and
  // the gap show in what Select returns.
  for (const wchar_t* n : {L"y", L"missing", L"x"}) items.Add(Item(n));

  ItemValueResultCollection picked = results.Select(items);
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked.at(0).GetName(), L"y");
  EXPECT_EQ(picked.at(0).GetStatus(), Status::kTimeout);
  // The gap is a default entry with an empty name, not one called "missing". Only its position
  // ties it to the item asked for, so the result stays as long as the item list.
  EXPECT_EQ(picked.at(1).GetName(), L"");
  EXPECT_EQ(picked.at(1).Value().vt, VT_EMPTY);
  EXPECT_EQ(picked.at(2).GetIntValue(), 1);
  // The gap was entered in the results' index, not in their list.
  EXPECT_TRUE(results.Contains(L"missing"));
  EXPECT_EQ(results.size(), 2u);
}

// Whatever its size, a collection's index holds the entry added last under
// each name, beside the names entered through operator[] alone; a later Add
// of such a name takes its place.
TEST(ItemCollectionTest, TheIndexHoldsTheLastEntryOfEachNameAtEverySize) {
  // The counts run from fewer entries than the five names used below up to eight full rounds of
  // them.
  for (int count : {1, 7, 8, 9, 17, 40}) {
    SCOPED_TRACE(count);
    ItemValueResultCollection results;
    // Reading through operator[] enters an absent name with a default entry, while Find and
    // Contains leave the index alone.
    EXPECT_EQ(results[L"gap"].GetName(), L"");  // in the index only
    EXPECT_TRUE(results.Contains(L"gap"));
    for (int i = 0; i < count; ++i) {
      results.Add(ItemValueResult(L"n" + std::to_wstring(i % 5), com::Variant::I4(i).raw(), Status::kSuccess));
    }
    ASSERT_EQ(results.size(), static_cast<std::size_t>(count));
    for (int name = 0; name < 5; ++name) {
      const ItemValueResult* found = results.Find(L"n" + std::to_wstring(name));
      // With a count of 1 only "n0" was added, so the names from "n1" on must not be found.
      if (name >= count) {
        EXPECT_EQ(found, nullptr);
        continue;
      }
      ASSERT_NE(found, nullptr);
      // For count 17 and name 3 this gives 3 + (16 - 3) / 5 * 5 = 13, as the next candidate, 18,
      // was never added.
      EXPECT_EQ(found->GetIntValue(), name + (count - 1 - name) / 5 * 5);  // the last i with i % 5 == name
    }
    const std::size_t names = static_cast<std::size_t>(count < 5 ? count : 5);
    // The one on top is "gap", which is in the index but not yet in the list.
    EXPECT_EQ(results.Index().size(), names + 1);
    EXPECT_EQ(results.Find(L"gap")->Value().vt, VT_EMPTY);
    // This Add puts "gap" into the list as well and replaces its default entry in the index, so
    // the list grows by one while the index keeps its size.
    results.Add(ItemValueResult(L"gap", com::Variant::I4(-1).raw(), Status::kTimeout));
    EXPECT_EQ(results.Find(L"gap")->GetIntValue(), -1);
    EXPECT_EQ(results[L"gap"].GetStatus(), Status::kTimeout);
    EXPECT_EQ(results.Index().size(), names + 1);
    results.Remove(L"n0");
    EXPECT_FALSE(results.Contains(L"n0"));
    // The entries named "n0" number count / 5 rounded up, and the listed "gap" adds one. For count
    // 17 the entries 0, 5, 10 and 15 go, which leaves 17 - 4 + 1 = 14.
    EXPECT_EQ(results.size(), static_cast<std::size_t>(count - (count + 4) / 5 + 1));
    EXPECT_FALSE(results.Contains(L"missing"));
  }
}

// A collection moved from (by construction or assignment) starts again
// empty: what is added to it afterwards is found, also after an index had
// been built; the collection moved to finds everything it took over.
TEST(ItemCollectionTest, ACollectionMovedFromFindsWhatIsAddedToItAfterwards) {
  for (bool assign : {false, true}) {
    for (int count : {3, 20}) {
      SCOPED_TRACE(std::string(assign ? "assignment" : "construction") + ", " + std::to_string(count) + " entries");
      ItemCollection source;
      for (int i = 0; i < count; ++i) source.Add(Item(L"old" + std::to_wstring(i)));
      // Asking by name before the move makes sure the source has already answered a lookup, so an
      // index left over from then would show up in the checks below.
      ASSERT_TRUE(source.Contains(L"old0"));
      ItemCollection target;
      // The target starts with an entry of its own, which must be gone from both list and index
      // afterwards.
      target.Add(Item(L"replaced"));
      if (assign) {
        target = std::move(source);
      } else {
        ItemCollection made(std::move(source));
        // Move construction needs a new object, so its content is copied into target to run the
        // same checks. The copy must still find its entries after made is destroyed.
        target = made;
      }
      EXPECT_EQ(target.size(), static_cast<std::size_t>(count));
      EXPECT_TRUE(target.Contains(L"old" + std::to_wstring(count - 1)));
      EXPECT_FALSE(target.Contains(L"replaced"));

      // NOLINTBEGIN(bugprone-use-after-move): the moved-from collection is used again on purpose.
      EXPECT_TRUE(source.empty());
      EXPECT_FALSE(source.Contains(L"old0"));
      // The new names differ from the old ones, so an index of exactly 12 below shows that none of
      // the old names stayed behind.
      for (int i = 0; i < 12; ++i) source.Add(Item(L"new" + std::to_wstring(i)));
      for (int i = 0; i < 12; ++i) EXPECT_TRUE(source.Contains(L"new" + std::to_wstring(i))) << i;
      ASSERT_NE(source.Find(L"new0"), nullptr);
      EXPECT_EQ(source.Find(L"new0")->GetName(), L"new0");
      EXPECT_EQ(source.Index().size(), 12u);
      // NOLINTEND(bugprone-use-after-move)
    }
  }
}

// Adds nothing to the fixture; it gives the record tests their own suite name.
class RecordArrayTest : public GenericDtmLibrary {};

TEST_F(RecordArrayTest, ItemsRoundTrip) {
  auto info = Record(kDataItemRecord);
  ItemCollection items;
  // An empty name is still a name and comes back as an entry, unlike a record whose name is null,
  // which is skipped on reading. The duplicate shows that the array is made from the list, not
  // from the index.
  for (const wchar_t* n : {L"first", L"", L"first"}) items.Add(Item(n));
  com::SafeArray array(ItemCollection::ToSafeArray(items, info.get()));
  ASSERT_TRUE(array);
  // Starts at -1 so that a call that sets nothing cannot pass for a lower bound of 0.
  LONG lower = -1;
  SafeArrayGetLBound(array.get(), 1, &lower);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(array.size(), 3);

  ItemCollection back;
  // FromSafeArray appends to what the collection holds, so this entry stays first and the three
  // records follow it.
  back.Add(Item(L"kept"));
  ASSERT_EQ(ItemCollection::FromSafeArray(array.get(), back), S_OK);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back.at(0).GetName(), L"kept");
  EXPECT_EQ(back.at(1).GetName(), L"first");
  EXPECT_EQ(back.at(2).GetName(), L"");
  EXPECT_EQ(back.at(3).GetName(), L"first");
  EXPECT_EQ(array.get()->cLocks, 0u);  // access was released
}

TEST_F(RecordArrayTest, ValuesRoundTrip) {
  auto info = Record(kDataItemValueRecord);
  // The zero character in the middle would cut the text to "a" if any step took it for a
  // terminator; the length of 3 has to travel with the string.
  const wchar_t raw[] = {L'a', L'\0', L'b'};
  ItemValueCollection values;
  values.Add(ItemValue(L"int", com::Variant::I4(-7).raw()));
  values.Add(ItemValue(L"text", com::Variant::Str(std::wstring_view(raw, 3)).raw()));
  values.Add(ItemValue(L"empty"));
  values.Add(ItemValue(L"real", com::Variant::R8(0.125).raw()));
  com::SafeArray array(ItemValueCollection::ToSafeArray(values, info.get()));
  ASSERT_TRUE(array);
  ItemValueCollection back;
  ASSERT_EQ(ItemValueCollection::FromSafeArray(array.get(), back), S_OK);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back.at(0).GetIntValue(), -7);
  EXPECT_EQ(back.at(1).GetStringValue(), std::wstring(raw, 3));
  EXPECT_EQ(back.at(2).Value().vt, VT_EMPTY);
  EXPECT_EQ(back.at(3).Value().vt, VT_R8);
  // 0.125 is a power of two and exact in binary, so comparing for equality is sound.
  EXPECT_EQ(back.at(3).Value().dblVal, 0.125);
  EXPECT_EQ(back.at(3).GetName(), L"real");
  // The array owns copies: its strings are not the collection's.
  EXPECT_NE(static_cast<DataItemValue*>(array.get()->pvData)[1].value.bstrVal, values.at(1).Value().bstrVal);
}

TEST_F(RecordArrayTest, ResultsRoundTripWithMessagesAndZeroReserved) {
  auto info = Record(kDataItemResultRecord);
  // Three bytes are not a whole number of wide characters, so this message survives only if it is
  // copied by its byte length. Attach hands the allocated string to the Bstr, which frees it.
  com::Bstr odd = com::Bstr::Attach(SysAllocStringByteLen("odd", 3));
  ItemResultCollection results;
  results.Add(ItemResult(L"ok", Status::kSuccess));
  results.Add(ItemResult(L"bad", Status::kTimeout, com::Bstr(L"device says no").get()));
  results.Add(ItemResult(L"raw", Status::kWriteConversionFailed, odd.get()));
  com::SafeArray array(ItemResultCollection::ToSafeArray(results, info.get()));
  ASSERT_TRUE(array);
  // The records are read in place before the way back, so that a mistake made in writing cannot be
  // hidden by the same mistake in reading.
  const auto* records = static_cast<const DataItemResult*>(array.get()->pvData);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].reserved[0], 0) << i;
    EXPECT_EQ(records[i].reserved[1], 0) << i;
  }
  // A result without a message keeps a null pointer, not an empty string, and the way back below
  // keeps it null too.
  EXPECT_EQ(records[0].message, nullptr);
  EXPECT_EQ(records[1].status, Status::kTimeout);

  ItemResultCollection back;
  ASSERT_EQ(ItemResultCollection::FromSafeArray(array.get(), back), S_OK);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back.at(0).Message(), nullptr);
  EXPECT_EQ(back.at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(com::BstrToWString(back.at(1).Message()), L"device says no");
  EXPECT_EQ(back.at(1).GetStatus(), Status::kTimeout);
  EXPECT_EQ(SysStringByteLen(back.at(2).Message()), 3u);
  EXPECT_EQ(std::memcmp(back.at(2).Message(), "odd", 3), 0);
  EXPECT_EQ(back.at(2).GetStatus(), Status::kWriteConversionFailed);
}

TEST_F(RecordArrayTest, ValueResultsRoundTripWithAuxiliary) {
  auto info = Record(kDataItemValueResultRecord);
  ItemValueResultCollection results;
  // Holds both ends of the 16-bit range, 32767 and -32768, beside -1 and 0, so a widening that
  // loses the sign would show.
  const SHORT aux[] = {-1, 0x7FFF, -32768, 0};
  for (int i = 0; i < 4; ++i)
    results.Add(ItemValueResult(L"r" + std::to_wstring(i), com::Variant::I4(i * 10).raw(),
                                i == 3 ? Status::kNoTransactionNeeded : Status::kSuccess, aux[i]));
  com::SafeArray array(ItemValueResultCollection::ToSafeArray(results, info.get()));
  ASSERT_TRUE(array);
  const auto* records = static_cast<const DataItemValueResult*>(array.get()->pvData);
  EXPECT_EQ(records[0].auxiliary, -1);  // sign-extended to 32 bits
  EXPECT_EQ(records[2].auxiliary, -32768);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].reserved[0], 0) << i;
    EXPECT_EQ(records[i].reserved[1], 0) << i;
  }

  ItemValueResultCollection back;
  ASSERT_EQ(ItemValueResultCollection::FromSafeArray(array.get(), back), S_OK);
  ASSERT_EQ(back.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(back.at(i).GetName(), L"r" + std::to_wstring(i));
    EXPECT_EQ(back.at(i).GetIntValue(), i * 10);
    EXPECT_EQ(back.at(i).GetAuxiliary(), aux[i]);
  }
  EXPECT_EQ(back.at(3).GetStatus(), Status::kNoTransactionNeeded);
}

TEST_F(RecordArrayTest, AuxiliaryIsReadFromItsLow16Bits) {
  auto info = Record(kDataItemValueResultRecord);
  SAFEARRAYBOUND bound{1, 0};
  com::SafeArray array(SafeArrayCreateEx(VT_RECORD, 1, &bound, info.get()));
  DataItemValueResult r{};
  r.name = SysAllocString(L"n");
  // The low half, 0xFFFF, read as a signed 16-bit number is -1, which is the value expected below.
  r.auxiliary = 0x0001FFFF;  // high half not zero
  r.reserved[0] = 99;        // ignored
  LONG i = 0;
  ASSERT_EQ(SafeArrayPutElement(array.get(), &i, &r), S_OK);
  // SafeArrayPutElement stores its own copy of the record, string included, so the local string is
  // still owned here and must be freed.
  SysFreeString(r.name);
  ItemValueResultCollection back;
  ASSERT_EQ(ItemValueResultCollection::FromSafeArray(array.get(), back), S_OK);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back.at(0).GetAuxiliary(), -1);
}

TEST_F(RecordArrayTest, EmptyCollectionsGiveEmptyArrays) {
  // An empty collection gives a real array with no elements. A null result means that no array
  // could be made, as when the record information is missing.
  com::SafeArray items(ItemCollection::ToSafeArray(ItemCollection(), Record(kDataItemRecord).get()));
  com::SafeArray values(ItemValueCollection::ToSafeArray(ItemValueCollection(), Record(kDataItemValueRecord).get()));
  com::SafeArray results(ItemResultCollection::ToSafeArray(ItemResultCollection(), Record(kDataItemResultRecord).get()));
  com::SafeArray valueResults(
      ItemValueResultCollection::ToSafeArray(ItemValueResultCollection(), Record(kDataItemValueResultRecord).get()));
  for (auto* a : {&items, &values, &results, &valueResults}) {
    ASSERT_TRUE(*a);
    EXPECT_EQ(a->size(), 0);
  }
  ItemCollection c1;
  ItemValueCollection c2;
  ItemResultCollection c3;
  ItemValueResultCollection c4;
  EXPECT_EQ(ItemCollection::FromSafeArray(items.get(), c1), S_OK);
  EXPECT_EQ(ItemValueCollection::FromSafeArray(values.get(), c2), S_OK);
  EXPECT_EQ(ItemResultCollection::FromSafeArray(results.get(), c3), S_OK);
  EXPECT_EQ(ItemValueResultCollection::FromSafeArray(valueResults.get(), c4), S_OK);
  EXPECT_TRUE(c1.empty() && c2.empty() && c3.empty() && c4.empty());
}

TEST_F(RecordArrayTest, NullArraysAndMissingRecordInformation) {
  ItemCollection c1;
  // Each collection gets one entry beforehand, so the size checks below can tell a target left
  // untouched from one that was cleared.
  c1.Add(Item(L"a"));
  ItemValueCollection c2;
  c2.Add(ItemValue(L"b"));
  ItemResultCollection c3;
  c3.Add(ItemResult(L"c", 0));
  ItemValueResultCollection c4;
  c4.Add(ItemValueResult(L"d", 0));

  EXPECT_EQ(ItemCollection::FromSafeArray(nullptr, c1), FWP_E_NULL_POINTER);
  EXPECT_EQ(ItemValueCollection::FromSafeArray(nullptr, c2), FWP_E_NULL_POINTER);
  EXPECT_EQ(ItemResultCollection::FromSafeArray(nullptr, c3), FWP_E_NULL_POINTER);
  EXPECT_EQ(ItemValueResultCollection::FromSafeArray(nullptr, c4), FWP_E_NULL_POINTER);
  // Pins the number behind the name, because callers that get the HRESULT see only the number.
  EXPECT_EQ(FWP_E_NULL_POINTER, static_cast<HRESULT>(0x8032001Cu));
  EXPECT_TRUE(c1.size() == 1 && c2.size() == 1 && c3.size() == 1 && c4.size() == 1);
  EXPECT_EQ(c1.at(0).GetName(), L"a");

  EXPECT_EQ(ItemCollection::ToSafeArray(c1, nullptr), nullptr);
  EXPECT_EQ(ItemValueCollection::ToSafeArray(c2, nullptr), nullptr);
  EXPECT_EQ(ItemResultCollection::ToSafeArray(c3, nullptr), nullptr);
  EXPECT_EQ(ItemValueResultCollection::ToSafeArray(c4, nullptr), nullptr);
}

TEST_F(RecordArrayTest, RecordsWithoutANameAreSkipped) {
  auto info = Record(kDataItemValueResultRecord);
  // Three elements from index 5 on are 5, 6 and 7. The loop fills 5 and 7, so 6 stays zeroed and
  // its name is null.
  SAFEARRAYBOUND bound{3, 5};  // any lower bound is read from lower to upper
  com::SafeArray array(SafeArrayCreateEx(VT_RECORD, 1, &bound, info.get()));
  for (LONG i : {5, 7}) {
    DataItemValueResult r{};
    r.name = SysAllocString(i == 5 ? L"first" : L"last");
    LONG index = i;
    ASSERT_EQ(SafeArrayPutElement(array.get(), &index, &r), S_OK);
    SysFreeString(r.name);
  }
  ItemValueResultCollection back;
  ASSERT_EQ(ItemValueResultCollection::FromSafeArray(array.get(), back), S_OK);
  // The skipped record leaves no gap: the record at index 7 becomes entry 1.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at(0).GetName(), L"first");
  EXPECT_EQ(back.at(1).GetName(), L"last");
}

TEST_F(RecordArrayTest, ArraysOfOtherElementsAreRefused) {
  // Records of another type would be read with the wrong layout.
  com::SafeArray items(ItemCollection::ToSafeArray(ItemCollection(), Record(kDataItemRecord).get()));
  // Neither array holds the records asked for: one has records of another type and no elements at
  // all, the other has plain strings. The empty one shows that the element type alone is enough
  // for a refusal.
  com::SafeArray texts(SafeArrayCreateVector(VT_BSTR, 0, 2));
  ItemValueResultCollection results;
  EXPECT_EQ(ItemValueResultCollection::FromSafeArray(items.get(), results), E_INVALIDARG);
  EXPECT_EQ(ItemValueResultCollection::FromSafeArray(texts.get(), results), E_INVALIDARG);
  ItemCollection c;
  EXPECT_EQ(ItemCollection::FromSafeArray(texts.get(), c), E_INVALIDARG);
  EXPECT_TRUE(results.empty() && c.empty());
  // A refusal must leave the array unlocked, since a locked SAFEARRAY cannot be destroyed.
  EXPECT_EQ(texts.get()->cLocks, 0u);
}

// A library whose records carry the right identifiers but another layout
// than the compiled structs: every conversion refuses it, in both directions,
// instead of copying past the struct or reading fields at wrong offsets.
TEST_F(RecordArrayTest, RecordsLaidOutOtherwiseThanCompiledAreRefused) {
  const std::string head =
      "typelib 1\nlibrary GenericDtm {6DD0E484-27E1-4F6F-88E4-2CF88B1C9BF6} 1.0\n";
  // The record name and identifier are the same in each case, so only size, field order or field
  // types can give the difference away. Two cases keep the size, so comparing sizes is not enough:
  // on a 64-bit platform a VARIANT takes 24 bytes, just as three I8 values do.
  const struct {
    const char* what;
    std::string record;
  } cases[] = {
      {"larger", "record DataItemValue {680CF539-4BF0-4FC3-85AE-AC828BE41178}\n"
                 "BSTR name\nVARIANT value\nVARIANT extra[64]\nend\n"},
      {"same size, fields swapped", "record DataItemValue {680CF539-4BF0-4FC3-85AE-AC828BE41178}\n"
                                    "VARIANT value\nBSTR name\nend\n"},
      {"same size, another type", "record DataItemValue {680CF539-4BF0-4FC3-85AE-AC828BE41178}\n"
                                  "BSTR name\nI8 value[3]\nend\n"},
      {"smaller", "record DataItemValue {680CF539-4BF0-4FC3-85AE-AC828BE41178}\nBSTR name\nend\n"},
  };
  // The process id keeps test runs going on at the same time from writing to each other's file.
  const auto file = std::filesystem::temp_directory_path() / ("otherlayout-" + std::to_string(::getpid()) + ".tlb");
  ItemValueCollection values;
  values.Add(ItemValue(L"x", *com::Variant::R8(1.5).get()));
  // The same values convert with the program folder's own library, so a null from the conversions
  // below comes from the layout and not from the values.
  com::SafeArray good(ItemValueCollection::ToSafeArray(values, Record(kDataItemValueRecord).get()));
  ASSERT_TRUE(good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is a temporary that is closed at the end of this statement, so the whole text is
    // on disk before LoadTypeLib reads it. Opening it also empties the file of the case before.
    std::ofstream(file, std::ios::binary) << head << c.record;
    com::ComPtr<ITypeLib> other;
    ASSERT_EQ(LoadTypeLib(file.wstring().c_str(), other.Out()), S_OK);
    com::ComPtr<IRecordInfo> info;
    ASSERT_EQ(other->GetRecordInfoByName(kDataItemValueRecord, info.Out()), S_OK);
    EXPECT_EQ(ItemValueCollection::ToSafeArray(values, info.get()), nullptr);

    // An array of the other layout, of the size the library gives.
    SAFEARRAYBOUND bound{1, 0};
    // The array is well formed by the other library's own description, so the refusal has to come
    // from comparing its layout with the compiled struct.
    com::SafeArray foreign(SafeArrayCreateEx(VT_RECORD, 1, &bound, info.get()));
    ASSERT_TRUE(foreign);
    ItemValueCollection back;
    EXPECT_EQ(ItemValueCollection::FromSafeArray(foreign.get(), back), E_INVALIDARG);
    EXPECT_TRUE(back.empty());
  }
  std::filesystem::remove(file);
}

}  // namespace
