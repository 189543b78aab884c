// The device data source's static-revision watch: on its own (results handed
// to the watch, the value cache inspected) and through the whole fieldbus
// stack against the simulated transmitter, whose ST_REV is changed behind the
// DTM's back or raised by the DTM's own writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "device/datasource/CVarnDataSource.h"
#include "platform/com/classreg.h"
#include "platform/win/clock.h"
#include "tests/device/dtm/DeviceDtmFixture.h"
#include "tests/support/FieldbusStack.h"

namespace device_test {
namespace {

using namespace std::chrono_literals;
using DtmLib::ItemValueResult;
using DtmLib::ItemValueResultCollection;
namespace Status = DtmLib::Status;

double Number(const VARIANT& value) {
  com::Variant copy(value);
  if (FAILED(copy.ChangeType(VT_R8))) return std::nan("");
  return copy.get()->dblVal;
}

double ResultNumber(const ItemValueResultCollection& results, const wchar_t* name) {
  const ItemValueResult* result = results.Find(name);
  if (result == nullptr) return std::nan("");
  return Number(result->Value());
}

// The stack with the device's data source and the data folder's configurations.
class StaticRevisionTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    for (const wchar_t* library : {L"GenericVarnP", L"FieldbusVarnP"})
      ASSERT_EQ(com::RegisterServerLibrary(library), S_OK);
    fieldbus_stack::StackOptions options;
    options.dtmConfiguration = fieldbus_stack::SourcePath("data/DtmConfiguration.xml");
    options.fieldbusConfiguration = fieldbus_stack::SourcePath("data/FieldbusConfiguration.xml");
    options.makeSource = [] { return std::make_unique<dtmvarn::CVarnDataSource>(); };
    stack_ = std::make_unique<fieldbus_stack::FieldbusStack>(std::move(options));
    stack_->Connect();
    source_ = dynamic_cast<dtmvarn::CVarnDataSource*>(&stack_->Source());
    ASSERT_NE(source_, nullptr);
  }
  void TearDown() override {
    stack_.reset();
    RegistryFolderTest::TearDown();
  }

  // A value cached now (as a read would leave it).
  void Cache(const wchar_t* item, LONG value) {
    source_->UpdateCacheValue(item, platform::Clock::Now(), com::Variant::I4(value).raw());
  }
  bool Dropped(const wchar_t* item) const { return source_->IsCacheExpired(item, 1e9); }

  static ItemValueResultCollection Revisions(std::initializer_list<std::pair<const wchar_t*, LONG>> values,
                                             DtmLib::StatusCode status = Status::kSuccess) {
    ItemValueResultCollection results;
    for (const auto& [item, value] : values)
      results.Add(ItemValueResult(item, com::Variant::UI2(static_cast<USHORT>(value)).raw(), status));
    return results;
  }

  int DeviceReads() const { return stack_->Device().GetCounters().reads; }

  std::unique_ptr<fieldbus_stack::FieldbusStack> stack_;
  dtmvarn::CVarnDataSource* source_ = nullptr;
};

TEST_F(StaticRevisionTest, FirstRevisionIsABaselineAndOnlyAChangeDropsItsBlock) {
  EXPECT_TRUE(source_->OwnWriteDone());  // the first read takes what it finds
  Cache(L"tb1_strategy", 1);
  Cache(L"rb_strategy", 2);

  source_->WatchStaticRevisions(Revisions({{L"tb1_st_rev", 4}}));
  EXPECT_EQ(source_->LastStaticRevision(L"TB1Block"), 4);
  EXPECT_EQ(source_->LastStaticRevision(L"ResourceBlock"), -1);
  EXPECT_FALSE(source_->OwnWriteDone());
  EXPECT_FALSE(source_->RevisionsTaken());
  EXPECT_FALSE(Dropped(L"tb1_strategy"));

  // ResourceBlock: its first revision is a baseline as well, the same value
  // again drops nothing, another value drops the block's items once.
  source_->WatchStaticRevisions(Revisions({{L"rb_st_rev", 10}}));
  source_->WatchStaticRevisions(Revisions({{L"rb_st_rev", 10}}));
  EXPECT_FALSE(Dropped(L"rb_strategy"));
  source_->WatchStaticRevisions(Revisions({{L"rb_st_rev", 11}}));
  EXPECT_TRUE(Dropped(L"rb_strategy"));
  EXPECT_FALSE(Dropped(L"tb1_strategy"));  // another block
  EXPECT_EQ(source_->LastStaticRevision(L"ResourceBlock"), 11);

  Cache(L"rb_strategy", 2);
  source_->WatchStaticRevisions(Revisions({{L"rb_st_rev", 11}}));
  EXPECT_FALSE(Dropped(L"rb_strategy"));  // the new value is the baseline now
}

TEST_F(StaticRevisionTest, FailedRevisionResultsAreSkipped) {
  source_->WatchStaticRevisions(Revisions({{L"tb3_st_rev", 1}}));
  Cache(L"tb3_strategy", 1);
  source_->WatchStaticRevisions(Revisions({{L"tb3_st_rev", 2}}, Status::kTimeout));
  EXPECT_EQ(source_->LastStaticRevision(L"TB3Block"), 1);
  EXPECT_FALSE(Dropped(L"tb3_strategy"));

  // A value that is not a number says nothing either.
  ItemValueResultCollection text;
  text.Add(ItemValueResult(L"tb3_st_rev", com::Variant::Str(L"n/a").raw(), Status::kSuccess));
  source_->WatchStaticRevisions(text);
  EXPECT_EQ(source_->LastStaticRevision(L"TB3Block"), 1);
  EXPECT_FALSE(Dropped(L"tb3_strategy"));
}

TEST_F(StaticRevisionTest, OwnWriteWindowTakesTheNextRevisionsWithoutDropping) {
  source_->WatchStaticRevisions(Revisions({{L"tb2_st_rev", 3}, {L"tb3_st_rev", 5}}));
  ASSERT_FALSE(source_->OwnWriteDone());

  const auto written = stack_->Write({{L"tb1_alert_key", com::Variant::UI1(7)}});
  ASSERT_EQ(written.status, Status::kSuccess);
  EXPECT_TRUE(source_->OwnWriteDone());

  // Reads without any revision keep the window open.
  source_->WatchStaticRevisions(ItemValueResultCollection());
  source_->WatchStaticRevisions(Revisions({{L"tb3_st_rev", 6}}, Status::kNotConnected));
  EXPECT_TRUE(source_->OwnWriteDone());

  Cache(L"tb2_strategy", 1);
  source_->WatchStaticRevisions(Revisions({{L"tb2_st_rev", 4}}));
  EXPECT_FALSE(Dropped(L"tb2_strategy"));
  EXPECT_EQ(source_->LastStaticRevision(L"TB2Block"), 4);
  EXPECT_FALSE(source_->OwnWriteDone());

  // TB3's revision was not seen in the window: its change later drops its items.
  Cache(L"tb3_strategy", 1);
  source_->WatchStaticRevisions(Revisions({{L"tb3_st_rev", 6}}));
  EXPECT_TRUE(Dropped(L"tb3_strategy"));
  // And TB2's next change is noticed again.
  source_->WatchStaticRevisions(Revisions({{L"tb2_st_rev", 5}}));
  EXPECT_TRUE(Dropped(L"tb2_strategy"));
}

TEST_F(StaticRevisionTest, FailedWriteOpensNoWindow) {
  struct Case {
    const char* name;
    const wchar_t* item;
    com::Variant value;
    bool sent;  // sent and refused by the device, or never sent
  };
  const Case cases[] = {
      // ALERT_KEY 0 is outside the device's limits: the device refuses the write.
      {"refused by the device", L"tb1_alert_key", com::Variant::UI1(0), true},
      // A year the device's date cannot hold: the value is never sent.
      {"not sent", L"tb1_sensor_cal_date_1", com::Variant::Str(L"01/15/2099 10:00:00"), false},
  };
  std::int32_t revision = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_->WatchStaticRevisions(Revisions({{L"tb1_st_rev", revision}}));
    ASSERT_FALSE(source_->OwnWriteDone());
    const auto refused = stack_->Write({{c.item, c.value}});
    if (c.sent) {
      ASSERT_LT(refused.status, 0);
    } else {
      ASSERT_EQ(refused.status, Status::kWriteConversionFailed);
    }
    EXPECT_FALSE(source_->OwnWriteDone());
    // A change of the revision is then someone else's: the block's values are read anew.
    Cache(L"tb1_strategy", 1);
    source_->WatchStaticRevisions(Revisions({{L"tb1_st_rev", ++revision}}));
    EXPECT_TRUE(Dropped(L"tb1_strategy"));
  }
}

TEST_F(StaticRevisionTest, ChangeBehindTheDtmsBackRefetchesTheBlockButOwnWritesDoNot) {
  const std::vector<std::wstring> screen = {L"tb1_st_rev", L"tb2_st_rev", L"tb1_strategy", L"tb2_strategy"};
  const auto first = stack_->Read(screen);
  ASSERT_EQ(first.status, Status::kSuccess);
  const double tb1Revision = ResultNumber(first.results, L"tb1_st_rev");
  ASSERT_FALSE(std::isnan(tb1Revision));
  EXPECT_EQ(ResultNumber(first.results, L"tb1_strategy"), 0);

  // Someone else changes TB1 and TB2 values; only TB1's revision moves.
  ASSERT_TRUE(stack_->Device().SetItem(L"tb1_strategy", L"5"));
  ASSERT_TRUE(stack_->Device().SetItem(L"tb2_strategy", L"6"));
  ASSERT_TRUE(stack_->Device().SetItem(L"tb1_st_rev", std::to_wstring(static_cast<int>(tb1Revision) + 1)));
  platform::Clock::Advance(2s);  // the static revisions are cached for one second

  // The next screen read still shows the cached strategy, but sees the new revision.
  const auto second = stack_->Read(screen);
  EXPECT_EQ(ResultNumber(second.results, L"tb1_st_rev"), tb1Revision + 1);
  EXPECT_EQ(ResultNumber(second.results, L"tb1_strategy"), 0);
  // From then on TB1 comes from the device; TB2 stays cached.
  const int before = DeviceReads();
  const auto third = stack_->Read({L"tb1_strategy", L"tb2_strategy"});
  EXPECT_EQ(ResultNumber(third.results, L"tb1_strategy"), 5);
  EXPECT_EQ(ResultNumber(third.results, L"tb2_strategy"), 0);
  EXPECT_GT(DeviceReads(), before);

  // The DTM's own write raises TB1's revision on the device: not a foreign change.
  ASSERT_EQ(stack_->Write({{L"tb1_alert_key", com::Variant::UI1(9)}}).status, Status::kSuccess);
  ASSERT_TRUE(stack_->Device().SetItem(L"tb1_strategy", L"8"));  // unseen: no revision change
  platform::Clock::Advance(2s);
  const auto fourth = stack_->Read({L"tb1_st_rev"});
  EXPECT_GT(ResultNumber(fourth.results, L"tb1_st_rev"), tb1Revision + 1);
  const int afterWrite = DeviceReads();
  const auto fifth = stack_->Read({L"tb1_strategy"});
  EXPECT_EQ(ResultNumber(fifth.results, L"tb1_strategy"), 5);  // still the cached value
  EXPECT_EQ(DeviceReads(), afterWrite);
}

}  // namespace
}  // namespace device_test
