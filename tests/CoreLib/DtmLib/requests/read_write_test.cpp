// The single-item operations of IReadWrite, through a fake implementer whose
// collection reads answer from a script.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreLib/DtmLib/ReadWrite.h"
#include "platform/com/variant.h"

namespace {

using DtmLib::ItemCollection;
using DtmLib::ItemValueResult;
using DtmLib::ItemValueResultCollection;
using DtmLib::StatusCode;

// The single-item calls are not overridden here, so the tests run the inherited code and see it
// come back in through these three overrides. Scripted answers go in before a call, and recorded
// questions are read after it.
class FakeReadWrite : public DtmLib::IReadWrite {
 public:
  // What the next collection read answers.
  StatusCode status = 0;
  std::vector<ItemValueResult> answer;
  // Returned by WriteDataToCache alone; the reads return status instead.
  StatusCode writeStatus = 0;

  // What the fake was asked.
  std::vector<std::wstring> calls;  // "ReadItems" or "ReadDataFromCache"
  // Gains one name per item over all reads, so a single entry proves that one read asked for one
  // item.
  std::vector<std::wstring> askedNames;
  // Stays disengaged until a write arrives, which tells no write at all from a write of an empty
  // collection.
  std::optional<DtmLib::ItemValueCollection> written;

  StatusCode ReadItems(const ItemCollection& items, ItemValueResultCollection& results) override {
    return Answer(L"ReadItems", items, results);
  }
  StatusCode ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) override {
    return Answer(L"ReadDataFromCache", items, results);
  }
  StatusCode WriteDataToCache(DtmLib::ItemValueCollection values) override {
    // The collection is taken by value, so it can be moved from. A second write would replace the
    // first.
    written = std::move(values);
    return writeStatus;
  }

 private:
  StatusCode Answer(const wchar_t* call, const ItemCollection& items, ItemValueResultCollection& results) {
    calls.push_back(call);
    for (const auto& item : items) askedNames.push_back(item.GetName());
    // Results are delivered whatever the status, so a case can combine a failure with a result.
    // They are appended, never cleared first.
    for (const auto& r : answer) results.Add(r);
    return status;
  }
};

enum class Form { ByName, ByItem, FromCache };

struct ReadCase {
  const char* name;
  Form form;
  StatusCode status;
  // Independent of status: a read may succeed with nothing or fail with something.
  bool withResult;  // the collection read delivers one result
  const wchar_t* expectedCall;
};

class SingleItemRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SingleItemRead, GoesThroughTheCollectionReadAndCopiesTheFirstResult) {
  const ReadCase& c = GetParam();
  FakeReadWrite rw;
  rw.status = c.status;
  if (c.withResult) {
    rw.answer.emplace_back(L"PV", com::Variant::R4(3.5f).raw(), c.status, SHORT{7});
    // A second result that must be ignored. If the last one were copied instead of the first, the
    // name would be SECOND and the value 1.
    rw.answer.emplace_back(L"SECOND", com::Variant::I4(1).raw(), 0);
  }
  // Recognisable old contents, so the test can tell an output left alone from one that was reset.
  ItemValueResult out(L"untouched", com::Variant::Str(L"before").raw(), 0x1234);

  StatusCode got = 0;
  switch (c.form) {
    // The explicit argument types select the overload: a std::wstring for the name form, an Item
    // for the other.
    case Form::ByName: got = rw.ReadItem(std::wstring(L"PV"), out); break;
    case Form::ByItem: got = rw.ReadItem(DtmLib::Item(L"PV"), out); break;
    case Form::FromCache: got = rw.ReadItemFromCache(L"PV", out); break;
  }

  EXPECT_EQ(got, c.status);
  // Comparing the whole vector also rules out a second read or a detour through the other
  // collection call.
  EXPECT_EQ(rw.calls, std::vector<std::wstring>{c.expectedCall});
  EXPECT_EQ(rw.askedNames, std::vector<std::wstring>{L"PV"});
  if (c.withResult) {
    // Copied whatever the status: name, value, status and auxiliary.
    EXPECT_EQ(out.GetName(), L"PV");
    EXPECT_FLOAT_EQ(out.GetFloatValue(), 3.5f);
    EXPECT_EQ(out.GetStatus(), c.status);
    EXPECT_EQ(out.GetAuxiliary(), 7);
  } else {
    // With no result the output keeps its old contents, even when the read returned 0, as in
    // ByNameGoodWithoutResult. The caller learns of a failure from the returned status alone.
    EXPECT_EQ(out.GetName(), L"untouched");
    EXPECT_EQ(out.GetStringValue(), L"before");
    EXPECT_EQ(out.GetStatus(), 0x1234);
  }
}

constexpr StatusCode kFail = DtmLib::Status::kCommunicationError;

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleItemRead,
    ::testing::Values(ReadCase{"ByNameGood", Form::ByName, 0, true, L"ReadItems"},
                      ReadCase{"ByItemFailureWithResult", Form::ByItem, kFail, true, L"ReadItems"},
                      ReadCase{"ByItemFailureWithoutResult", Form::ByItem, kFail, false, L"ReadItems"},
                      ReadCase{"ByNameGoodWithoutResult", Form::ByName, 0, false, L"ReadItems"},
                      ReadCase{"FromCacheGood", Form::FromCache, 0, true, L"ReadDataFromCache"},
                      ReadCase{"FromCacheNotCached", Form::FromCache, DtmLib::Status::kNotInCache, false,
                               L"ReadDataFromCache"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteItemToCache, PassesOneCopiedValueAndReturnsTheWriteStatus) {
  FakeReadWrite rw;
  rw.writeStatus = DtmLib::Status::kNoTransactionNeeded;
  com::Variant value = com::Variant::Str(L"text value");

  EXPECT_EQ(rw.WriteItemToCache(L"TAG_DESC", value.raw()), DtmLib::Status::kNoTransactionNeeded);

  ASSERT_TRUE(rw.written.has_value());
  ASSERT_EQ(rw.written->size(), 1u);
  const DtmLib::ItemValue& v = rw.written->at(0);
  EXPECT_EQ(v.GetName(), L"TAG_DESC");
  EXPECT_EQ(v.GetStringValue(), L"text value");
  // A copy, not the caller's string.
  EXPECT_NE(v.Value().bstrVal, value.raw().bstrVal);
  // Writing must not read the item first.
  EXPECT_TRUE(rw.calls.empty());
}

}  // namespace
