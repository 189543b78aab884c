// Dictionary: hashing, chains and slot reuse, the key list, and the errors
// that leave the table as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/common/HashTable.h"
#include "platform/com/safearray.h"

namespace {

using DtmControls::Dictionary;
using DtmControls::RuntimeError;
using DtmControls::Variant;

std::vector<std::wstring> KeysOf(const Dictionary& table) {
  Variant keys = table.Keys();
  EXPECT_EQ(keys.Type(), VT_ARRAY | VT_VARIANT);
  std::vector<std::wstring> out;
  SAFEARRAY* array = keys.raw().parray;
  LONG lower = -1;
  LONG upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(lower, 0);
  for (LONG i = lower; i <= upper; ++i) {
    com::Variant element;
    EXPECT_EQ(SafeArrayGetElement(array, &i, element.get()), S_OK);
    EXPECT_EQ(element.vt(), VT_BSTR);
    out.push_back(com::BstrToWString(element.raw().bstrVal));
  }
  return out;
}

std::wstring TextOf(const Variant& value) {
  return value.Type() == VT_BSTR ? com::BstrToWString(value.raw().bstrVal) : L"<not text>";
}

class CountedObject : public com::ComObject<IUnknown> {};

TEST(DictionaryHash, BucketsFollowTheXorOfTheKeysAnsiWords) {
  struct Case {
    std::wstring key;
    LONG hashSize;
    LONG bucket;
  };
  const Case cases[] = {
      {L"abc", 1024, 609},          // 61 62 63 00 -> 0x636261
      {L"abcde", 1024, 516},        // 0x64636261 ^ 0x65 = 0x64636204
      {L"abcd", 1, 0},              // one bucket takes everything
      {L"abc\u00e9", 1000, 577},    // top bit set: 0xE9636261 still lands in range
      {L"\u4e00", 1024, 63},        // not in the code page: '?'
      {L"\u20ac", 1024, 0x80},      // the euro sign is byte 0x80 of the code page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hashSize << " buckets");
    EXPECT_EQ(Dictionary::BucketOf(c.key, c.hashSize), c.bucket);
  }
}

TEST(Dictionary, KeepsEntriesAndListsTheirKeysInOrder) {
  Dictionary table;
  EXPECT_EQ(table.HashSize(), 1024);
  EXPECT_EQ(table.SlotCapacity(), 2048);
  table.Add(L"Beta", Variant::Long(2));
  table.Add(L"alpha", Variant::Text(L"one"));
  table.SetItem(L"gamma", Variant::Double(3.5));  // created by item put: counted, not listed
  table.SetItem(L"Beta", Variant::Long(20));   // replaced, not listed again
  EXPECT_EQ(table.Count(), 3);
  EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"Beta", L"alpha"}));
  EXPECT_EQ(table.Item(L"Beta").raw().lVal, 20);
  EXPECT_EQ(TextOf(table.Item(L"alpha")), L"one");
  EXPECT_TRUE(table.Exists(L"gamma"));
  // Case-sensitive by default; an absent key reads as empty and is not created.
  EXPECT_FALSE(table.Exists(L"beta"));
  EXPECT_TRUE(table.Item(L"beta").IsEmpty());
  EXPECT_EQ(table.Count(), 3);

  table.Remove(L"alpha");
  EXPECT_FALSE(table.Exists(L"alpha"));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"Beta"}));

  // RemoveAll empties the entries and the key list.
  table.RemoveAll();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_TRUE(KeysOf(table).empty());
  EXPECT_FALSE(table.Exists(L"Beta"));
  // SetSize empties the entries only: the key list stays as it was.
  table.Add(L"delta", Variant::Long(4));
  table.SetSize(7, 0, 0);
  EXPECT_EQ(table.HashSize(), 7);
  EXPECT_EQ(table.SlotCapacity(), 2048);  // list and chunk sizes below 1 are kept
  EXPECT_EQ(table.Count(), 0);
  EXPECT_FALSE(table.Exists(L"delta"));
  EXPECT_EQ(KeysOf(table), std::vector<std::wstring>{L"delta"});
  table.Add(L"delta", Variant::Long(5));
  EXPECT_EQ(table.Item(L"delta").raw().lVal, 5);
  EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"delta", L"delta"}));
  // Remove drops every listed key spelt as given.
  table.Remove(L"delta");
  EXPECT_TRUE(KeysOf(table).empty());
}

TEST(Dictionary, IgnoreCaseMatchesKeysInAnyLettersAndListsTheSpellingGiven) {
  Dictionary table;
  table.SetIgnoreCase(true);
  table.Add(L"ABC", Variant::Long(1));
  table.Add(L"Mixed", Variant::Long(2));
  EXPECT_TRUE(table.Exists(L"abc"));
  EXPECT_EQ(table.Item(L"mIXED").raw().lVal, 2);
  try {
    table.Add(L"mixed", Variant::Long(3));
    ADD_FAILURE() << "a key in other letters is the same key";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), 457);
  }
  EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"ABC", L"Mixed"}));
  // Removed in other letters: the entry goes, the listed spelling stays.
  table.Remove(L"abc");
  EXPECT_FALSE(table.Exists(L"ABC"));
  EXPECT_EQ(table.Count(), 1);
  EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"ABC", L"Mixed"}));
}

// Letters beyond a to z have their case ignored too, whatever the process's
// C locale.
TEST(Dictionary, IgnoreCaseCoversEveryLetter) {
  struct Case {
    const wchar_t* added;
    const wchar_t* lookedUp;
  };
  const Case cases[] = {
      {L"Température", L"TEMPÉRATURE"},
      {L"ÄUSSERE", L"äussere"},
      {L"давление", L"ДАВЛЕНИЕ"},
      {L"Ωmega", L"ωMEGA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.added)));
    Dictionary table;
    table.SetIgnoreCase(true);
    table.Add(c.added, Variant::Long(7));
    EXPECT_TRUE(table.Exists(c.lookedUp));
    EXPECT_EQ(table.Item(c.lookedUp).raw().lVal, 7);
    table.Remove(c.lookedUp);
    EXPECT_EQ(table.Count(), 0);
  }
}

TEST(Dictionary, ChainsSurviveRemovalAnywhereAndFreedSlotsAreReusedFirst) {
  Dictionary table;
  table.SetSize(1, 2, 3);  // one bucket: every key in one chain
  EXPECT_EQ(table.SlotCapacity(), 2);
  for (const wchar_t* key : {L"k1", L"k2", L"k3", L"k4", L"k5"}) table.Add(key, Variant::Text(key));
  EXPECT_EQ(table.SlotCapacity(), 5);  // grown once by three slots
  // Middle, head and tail of the chain.
  for (const wchar_t* key : {L"k3", L"k1", L"k5"}) table.Remove(key);
  EXPECT_EQ(table.Count(), 2);
  for (const wchar_t* key : {L"k2", L"k4"}) EXPECT_EQ(TextOf(table.Item(key)), key);
  for (const wchar_t* key : {L"k1", L"k3", L"k5"}) EXPECT_FALSE(table.Exists(key));
  // Three freed slots take three new keys before the table grows again.
  for (const wchar_t* key : {L"n1", L"n2", L"n3"}) table.Add(key, Variant::Text(key));
  EXPECT_EQ(table.SlotCapacity(), 5);
  table.Add(L"n4", Variant::Text(L"n4"));
  EXPECT_EQ(table.SlotCapacity(), 8);
  for (const wchar_t* key : {L"k2", L"k4", L"n1", L"n2", L"n3", L"n4"}) EXPECT_EQ(TextOf(table.Item(key)), key);
  EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"k2", L"k4", L"n1", L"n2", L"n3", L"n4"}));
}

TEST(Dictionary, TheTwoThousandFortyNinthKeyGrowsTheSlotsByOneChunk) {
  Dictionary table;
  for (int i = 0; i < 2048; ++i) table.Add(L"key" + std::to_wstring(i), Variant::Long(i));
  EXPECT_EQ(table.SlotCapacity(), 2048);
  table.Add(L"one more", Variant::Long(-1));
  EXPECT_EQ(table.SlotCapacity(), 3072);
  EXPECT_EQ(table.Count(), 2049);
  for (int i = 0; i < 2048; i += 97) EXPECT_EQ(table.Item(L"key" + std::to_wstring(i)).raw().lVal, i);
}

TEST(Dictionary, LongKeyListsStayConsistent) {
  // Far past what a 16-bit counter holds: Remove and Keys keep working.
  Dictionary table;
  constexpr int kKeys = 33000;
  for (int i = 0; i < kKeys; ++i) table.Add(std::to_wstring(i), Variant::Long(i));
  table.Remove(L"0");
  table.Remove(std::to_wstring(kKeys - 1));
  EXPECT_EQ(table.Count(), kKeys - 2);
  const std::vector<std::wstring> keys = KeysOf(table);
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(kKeys - 2));
  EXPECT_EQ(keys.front(), L"1");
  EXPECT_EQ(keys.back(), std::to_wstring(kKeys - 2));
}

TEST(Dictionary, ObjectsAreHeldByReference) {
  auto object = com::MakeObject<CountedObject>();
  const ULONG before = object->RefCount();
  {
    Dictionary table;
    table.SetItemRef(L"obj", object.get());
    EXPECT_EQ(object->RefCount(), before + 1);
    Variant read = table.Item(L"obj");
    ASSERT_EQ(read.Type(), VT_UNKNOWN);
    EXPECT_EQ(read.raw().punkVal, static_cast<IUnknown*>(object.get()));
    // A removed entry lets its object go.
    table.Remove(L"obj");
    read = Variant();
    EXPECT_EQ(object->RefCount(), before);
    table.SetItemRef(L"again", object.get());
  }
  EXPECT_EQ(object->RefCount(), before);
}

TEST(Dictionary, FailedOperationsRaiseTheirErrorAndChangeNothing) {
  struct Case {
    const char* what;
    void (*operation)(Dictionary&);
    LONG number;
    const wchar_t* description;  // null: not checked
  };
  const Case cases[] = {
      {"Exists of the empty key", [](Dictionary& t) { t.Exists(L""); }, 1001, L"Invalid key"},
      {"Add of the empty key", [](Dictionary& t) { t.Add(L"", Variant::Long(1)); }, 1001, L"Invalid key"},
      {"item get of the empty key", [](Dictionary& t) { t.Item(L""); }, 1001, L"Invalid key"},
      {"item put of the empty key", [](Dictionary& t) { t.SetItem(L"", Variant::Long(1)); }, 1001,
       L"Invalid key"},
      {"item put by reference of the empty key", [](Dictionary& t) { t.SetItemRef(L"", nullptr); }, 1001,
       L"Invalid key"},
      {"Remove of the empty key", [](Dictionary& t) { t.Remove(L""); }, 1001, L"Invalid key"},
      {"Add of a present key", [](Dictionary& t) { t.Add(L"present", Variant::Long(9)); }, 457, nullptr},
      {"Remove of an absent key", [](Dictionary& t) { t.Remove(L"absent"); }, 5, nullptr},
      {"Remove in other letters, case-sensitive", [](Dictionary& t) { t.Remove(L"PRESENT"); }, 5, nullptr},
      {"IgnoreCase with entries", [](Dictionary& t) { t.SetIgnoreCase(true); }, 1001,
       L"The Hash Table isn't empty"},
      {"no buckets", [](Dictionary& t) { t.SetSize(0, 10, 10); }, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dictionary table;
    table.Add(L"present", Variant::Long(1));
    try {
      c.operation(table);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), c.number);
      if (c.description != nullptr) {
        EXPECT_EQ(error.description(), c.description);
      }
    }
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Item(L"present").raw().lVal, 1);
    EXPECT_EQ(KeysOf(table), std::vector<std::wstring>{L"present"});
    EXPECT_FALSE(table.IgnoreCase());
    EXPECT_EQ(table.HashSize(), 1024);
  }
  // Once empty again, the setting may change.
  Dictionary table;
  table.Add(L"x", Variant::Long(1));
  table.Remove(L"x");
  table.SetIgnoreCase(true);
  EXPECT_TRUE(table.IgnoreCase());
}

}  // namespace

namespace {

TEST(DataConstants, HoldsTheFlowUnitDictionaryByReference) {
  DtmControls::DataConstants constants;
  EXPECT_EQ(constants.FlowUnit(), nullptr);
  auto units = std::make_shared<Dictionary>();
  constants.SetFlowUnit(units);
  units->Add(L"l/min", Variant::Long(1));
  ASSERT_NE(constants.FlowUnit(), nullptr);
  EXPECT_TRUE(constants.FlowUnit()->Exists(L"l/min"));
}

}  // namespace
