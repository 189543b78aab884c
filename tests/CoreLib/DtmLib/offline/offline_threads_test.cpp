// The offline data source used by two workers at once (the transaction
// worker and an upload worker): every read sees a whole value, every write
// lands, and nothing races (this program also runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tests/CoreLib/DtmLib/offline/offline_test_support.h"

using namespace DtmLib;
using offline_test::OffLineSourceTest;

TEST_F(OffLineSourceTest, TwoWorkersWritingReadingAndSavingAtOnce) {
  constexpr int kRounds = 200;
  // One worker writes the Float item and appends items of its own ...
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      ItemValueCollection values;
      values.Add(ItemValue(L"F", com::Variant::R4(i % 2 ? 0.1f : 25.5f).raw()));
      values.Add(ItemValue(L"CACHED", com::Variant::R4(static_cast<float>(i)).raw()));
      ItemResultCollection results;
      source_.Write(values, results);
      for (const ItemResult& result : results) EXPECT_EQ(result.GetStatus(), Status::kSuccess);
    }
  });
  // ... while the other reads it, lists the set, serialises it and reads the
  // cache the reads fill.
  std::set<std::wstring> seen;
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      ItemCollection items;
      items.Add(Item(L"F"));
      items.Add(Item(L"CACHED"));
      ItemValueResultCollection results;
      EXPECT_EQ(source_.Read(items, results), Status::kSuccess);
      seen.insert(results.at(0).GetStringValue());
      ItemCollection names;
      source_.GetItemCollection(names);
      EXPECT_EQ(names.size(), 9u);
      EXPECT_NE(source_.GetXML().find(L"<dataItem name=\"F\""), std::wstring::npos);
      source_.GetCachedValue(L"CACHED");
    }
  });
  writer.join();
  reader.join();

  // Only whole values were ever read (the set's own text before the first
  // write, or a written one).
  const std::set<std::wstring> legal{L"25.50000000000000000000", L"0.10000000149011611938"};
  for (const std::wstring& value : seen) EXPECT_TRUE(legal.count(value)) << platform::Narrow(value);
  EXPECT_EQ(Stored(L"F"), L"0.10000000149011611938");  // the last write: round 199
  EXPECT_EQ(Stored(L"CACHED"), L"199.00000000000000000000");
}

TEST_F(OffLineSourceTest, LoadWhileAnotherWorkerWrites) {
  const std::wstring other =
      L"<configuration><dataSection><dataItem name=\"F\" isValueModified=\"false\">1</dataItem>"
      L"</dataSection></configuration>";
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) WriteOne(L"I16", com::Variant::I4(i));
  });
  std::thread loader([&] {
    for (int i = 0; i < 50; ++i) EXPECT_EQ(source_.LoadXML(i % 2 == 0 ? other : offline_test::TemplateText()), VARIANT_TRUE);
  });
  writer.join();
  loader.join();
  // The last load was the template; whatever the writer did before or after
  // it, the set is one whole document with the template's items.
  xml::Document check;
  ASSERT_TRUE(check.loadXML(source_.GetXML()));
  EXPECT_FALSE(source_.GetDataItemNode(L"B").isNull());
}
