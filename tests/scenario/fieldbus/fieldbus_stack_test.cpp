// Reads and writes through the whole fieldbus stack: the transaction manager's
// queue and worker, the fieldbus data source with its commands and document
// objects, the frame's H1 channel answering on the frame thread, and the
// simulated transmitter, whose counters show the FMS transactions the device
// really served. Bus faults come from the transmitter's bus conditions; clock
// time is stepped (platform::Clock::Advance) where a scenario needs a late
// answer, a time-out or an old cache entry.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"
#include "platform/win/clock.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FieldbusStack.h"

namespace {

using namespace std::chrono_literals;
using DtmLib::StatusCode;
using fieldbus_stack::FieldbusStack;
using fieldbus_stack::StackOptions;
using fieldbus_stack::WaitUntil;
namespace Status = DtmLib::Status;

constexpr wchar_t kPvStatus[] = L"tb1_primary_value_1_status";
constexpr wchar_t kPvValue[] = L"tb1_primary_value_1_value";
constexpr wchar_t kStRev[] = L"tb1_st_rev";
constexpr wchar_t kDamping[] = L"tb1_primary_value_damping1";
constexpr wchar_t kAlertKey[] = L"tb1_alert_key";

double Number(const VARIANT& value) {
  com::Variant copy(value);
  if (FAILED(copy.ChangeType(VT_R8))) return std::nan("");
  return copy.get()->dblVal;
}

template <class Collection>
auto Result(const Collection& results, const wchar_t* name) {
  auto found = results.Find(name);
  if (!found) throw std::runtime_error("no result for " + platform::Narrow(name));
  return *found;
}

std::vector<std::wstring> Names(const DtmLib::ItemValueResultCollection& results) {
  std::vector<std::wstring> names;
  for (const auto& result : results) names.push_back(result.GetName());
  return names;
}

class FieldbusStackTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }

  void Start(StackOptions options) {
    stack_.reset();
    stack_ = std::make_unique<FieldbusStack>(std::move(options));
    stack_->Connect();
  }
  int Reads() { return stack_->Device().GetCounters().reads; }
  int Writes() { return stack_->Device().GetCounters().writes; }
  int Accepted() { return stack_->Channel().GetCounters().accepted; }
  int Answered() { return stack_->Channel().GetCounters().answered; }

  // Waits until the channel has accepted `count` requests, then a little longer
  // so that the worker is waiting for the answer.
  void AwaitAccepted(int count) {
    ASSERT_TRUE(WaitUntil([&] { return Accepted() >= count; }));
    std::this_thread::sleep_for(50ms);
  }

  std::unique_ptr<FieldbusStack> stack_;
};

// The fixture's commands address the objects the transmitter builds from the
// device parameter table: index, whole object, and the item's place in it.
TEST_F(FieldbusStackTest, FixtureCommandsAddressTheTransmitterObjects) {
  const frame::sim::ParameterTable& table = stack_->Device().Table();
  for (const wchar_t* name : {kPvStatus, kPvValue, kStRev, kDamping, kAlertKey}) {
    SCOPED_TRACE(platform::Narrow(name));
    const frame::sim::ItemSpec* item = table.Item(name);
    ASSERT_NE(item, nullptr);
    const FieldbusLib::FieldbusCommandDefinition* read = stack_->FieldbusConfiguration().GetReadCommandDefinition(name);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetIndex(), static_cast<std::int32_t>(item->index));
    EXPECT_EQ(read->GetSubIndex(), 0);
    const DtmLib::ParameterDefinition* parameter = nullptr;
    for (const auto* element : *read->GetReplyParameters()) {
      const auto* candidate = FieldbusLib::CommandSupport::AsParameter(element);
      if (candidate && candidate->GetName() == name) parameter = candidate;
    }
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetPosition(), static_cast<std::int32_t>(item->position));
    EXPECT_EQ(parameter->GetLength(), static_cast<std::int32_t>(item->length));
    EXPECT_EQ(parameter->GetDataType(), item->type);
  }
  const FieldbusLib::FieldbusCommandDefinition* write = stack_->FieldbusConfiguration().GetWriteCommandDefinition(kDamping);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->GetIndex(), static_cast<std::int32_t>(table.Item(kDamping)->index));
}

// Two items of one command definition: one FMS read, two results in ascending
// name order, each the device's current value.
TEST_F(FieldbusStackTest, TwoItemsOfOneCommandCostOneTransaction) {
  const int before = Reads();
  const auto first = stack_->Read({kPvValue, kPvStatus});
  EXPECT_EQ(first.status, Status::kSuccess);
  EXPECT_EQ(Reads(), before + 1);
  EXPECT_EQ(Names(first.results), (std::vector<std::wstring>{kPvStatus, kPvValue}));
  EXPECT_EQ(Result(first.results, kPvStatus).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Result(first.results, kPvValue).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Number(Result(first.results, kPvStatus).Value()), 0x80);
  EXPECT_FLOAT_EQ(static_cast<float>(Number(Result(first.results, kPvValue).Value())), 21.53f);

  // Not cachable: the next read asks the device again and sees its new value.
  ASSERT_TRUE(stack_->Device().SetItem(kPvValue, L"42.25"));
  const auto second = stack_->Read({kPvStatus, kPvValue});
  EXPECT_EQ(Reads(), before + 2);
  EXPECT_EQ(Number(Result(second.results, kPvValue).Value()), 42.25);
}

// A cachable item younger than its cacheExpiry is served from the cache; from
// then on the device is asked again.
TEST_F(FieldbusStackTest, FreshCachableItemCostsNoTransaction) {
  const int before = Reads();
  const auto first = stack_->Read({kDamping});
  ASSERT_EQ(first.status, Status::kSuccess);
  EXPECT_EQ(Number(Result(first.results, kDamping).Value()), 5.0);
  EXPECT_EQ(Reads(), before + 1);

  ASSERT_TRUE(stack_->Device().SetItem(kDamping, L"7"));  // behind the DTM's back
  const auto cached = stack_->Read({kDamping});
  EXPECT_EQ(cached.status, Status::kSuccess);
  EXPECT_EQ(Result(cached.results, kDamping).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Number(Result(cached.results, kDamping).Value()), 5.0);
  EXPECT_EQ(Reads(), before + 1);

  platform::Clock::Advance(61s);  // cacheExpiry 60
  const auto expired = stack_->Read({kDamping});
  EXPECT_EQ(Number(Result(expired.results, kDamping).Value()), 7.0);
  EXPECT_EQ(Reads(), before + 2);
}

// A write drops the written item and its refresh relations from the cache:
// both are read from the device again and show the write and the static
// revision the device counted up.
TEST_F(FieldbusStackTest, WriteExpiresTheItemAndItsRefreshRelations) {
  const int reads = Reads();
  const int writes = Writes();
  stack_->Read({kDamping, kStRev});
  const auto cached = stack_->Read({kDamping, kStRev});
  EXPECT_EQ(Reads(), reads + 2);
  EXPECT_EQ(Number(Result(cached.results, kStRev).Value()), 0);

  const auto written = stack_->Write({{kDamping, com::Variant::R4(2.5f)}});
  EXPECT_EQ(written.status, Status::kSuccess);
  EXPECT_EQ(Result(written.results, kDamping).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Writes(), writes + 1);
  EXPECT_EQ(stack_->Device().ItemNumber(kDamping), 2.5);
  EXPECT_EQ(stack_->Dtm().AppData(L"DTM_WRITE_FROM_DTM").get()->lVal, 1);

  const auto after = stack_->Read({kDamping, kStRev});
  EXPECT_EQ(after.status, Status::kSuccess);
  EXPECT_EQ(Reads(), reads + 4);
  EXPECT_EQ(Number(Result(after.results, kDamping).Value()), 2.5);
  EXPECT_EQ(Number(Result(after.results, kStRev).Value()), 1);
}

// The device refuses a write with an FMS error: the item's result carries the
// status of the error and the device's own text; the device keeps its value,
// and the item's cache entry is dropped all the same.
TEST_F(FieldbusStackTest, RefusedWriteReturnsTheDevicesMessage) {
  struct Case {
    const char* name;
    const wchar_t* lockItem;  // set to 2 on the device first (null: none)
    float value;
    LONG errorKey;
    const wchar_t* message;
  } cases[] = {
      {"value outside the limits", nullptr, 100.0f, 5 * 256 + 3, L"value out of range"},
      {"device write locked", L"rb_write_lock", 1.0f, 6 * 256 + 3, L"object access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({});
    if (c.lockItem) {
      ASSERT_TRUE(stack_->Device().SetItem(c.lockItem, L"2"));
    }
    stack_->Read({kDamping});
    const int reads = Reads();
    const int refused = stack_->Device().GetCounters().failedServices;

    const auto written = stack_->Write({{kDamping, com::Variant::R4(c.value)}});
    const StatusCode expected = stack_->Source().GetErrorStatusCode(c.errorKey);
    ASSERT_TRUE(DtmLib::IsFailedStatus(expected));
    EXPECT_EQ(written.status, expected);
    const DtmLib::ItemResult result = Result(written.results, kDamping);
    EXPECT_EQ(result.GetStatus(), expected);
    EXPECT_EQ(com::BstrToWString(result.Message()), c.message);
    EXPECT_EQ(stack_->Device().GetCounters().failedServices, refused + 1);
    EXPECT_EQ(stack_->Device().ItemNumber(kDamping), 5.0);

    const auto reread = stack_->Read({kDamping});
    EXPECT_EQ(Reads(), reads + 1);
    EXPECT_EQ(Number(Result(reread.results, kDamping).Value()), 5.0);
  }
}

// A request cancelled while its first command waits for the device: that
// command's results remain, the next command is not sent, and the request
// ends with 0x8000002C.
TEST_F(FieldbusStackTest, CancelledReadEndsBeforeItsNextCommand) {
  const int reads = Reads();
  const int accepted = Accepted();
  stack_->Device().Bus().DelayNextAnswers(5s);
  auto pending = stack_->QueueRead({kPvStatus, kStRev});
  AwaitAccepted(accepted + 1);
  pending->Cancel();
  platform::Clock::Advance(6s);  // the delayed answer comes, well within the time-out
  ASSERT_TRUE(pending->Wait());

  const DtmLib::DtmReadRequest& request = pending->Request();
  EXPECT_EQ(request.GetStatusCode(), Status::kRequestStopped);
  EXPECT_EQ(request.GetState(), DtmLib::Request::kCompleted);
  EXPECT_EQ(Result(request.Results(), kPvStatus).GetStatus(), Status::kSuccess);
  EXPECT_FALSE(request.Results().Contains(kStRev));
  EXPECT_EQ(Reads(), reads + 1);
  EXPECT_EQ(Accepted(), accepted + 1);

  // The stack goes on serving.
  EXPECT_EQ(stack_->Read({kStRev}).status, Status::kSuccess);
  EXPECT_EQ(Reads(), reads + 2);
}

// The connection breaks while a transaction waits: every requested item gets
// 0x80000027, later requests fail at once without reaching the frame, and a
// new connection serves again.
TEST_F(FieldbusStackTest, LostConnectionGives80000027) {
  const int reads = Reads();
  stack_->Device().Bus().LoseConnectionAtNextTransaction();
  const auto lost = stack_->Read({kPvStatus, kPvValue, kStRev});
  EXPECT_EQ(lost.status, Status::kNotConnected);
  for (const wchar_t* name : {kPvStatus, kPvValue, kStRev}) {
    SCOPED_TRACE(platform::Narrow(name));
    const DtmLib::ItemValueResult result = Result(lost.results, name);
    EXPECT_EQ(result.GetStatus(), Status::kNotConnected);
    EXPECT_EQ(result.Value().vt, VT_INT);
  }
  EXPECT_EQ(stack_->Events().Aborts(), 1);
  EXPECT_EQ(stack_->Manager().GetCommunicationStatus(), DtmLib::CommunicationStatus_Aborted);
  EXPECT_EQ(Reads(), reads);

  const int accepted = Accepted();
  const auto write = stack_->Write({{kDamping, com::Variant::R4(3.0f)}});
  EXPECT_EQ(write.status, Status::kNotConnected);
  EXPECT_EQ(Result(write.results, kDamping).GetStatus(), Status::kNotConnected);
  EXPECT_EQ(Accepted(), accepted);
  EXPECT_EQ(stack_->Device().ItemNumber(kDamping), 5.0);

  stack_->Connect();
  const auto again = stack_->Read({kPvStatus, kPvValue, kStRev});
  EXPECT_EQ(again.status, Status::kSuccess);
  EXPECT_EQ(Reads(), reads + 2);
}

// An answer later than the time-out: the transaction ends with 0x80000016 for
// every requested item; when the late answer finally arrives while the next
// transaction waits, it is not taken for that transaction's answer.
TEST_F(FieldbusStackTest, LateAnswerTimesOutAndIsNotTakenForTheNext) {
  DtmLogCapture log;
  StackOptions options;
  options.timeout = 2 * 60 * 60 * 1000;  // 2 h of clock time
  Start(options);
  stack_->Device().SetItem(kPvValue, L"11.5");

  stack_->Device().Bus().DelayNextAnswers(3h);
  int accepted = Accepted();
  auto late = stack_->QueueRead({kPvStatus, kPvValue});
  AwaitAccepted(accepted + 1);
  platform::Clock::Advance(2h + 1min);
  ASSERT_TRUE(late->Wait());
  EXPECT_EQ(late->Request().GetStatusCode(), Status::kTimeout);
  for (const wchar_t* name : {kPvStatus, kPvValue}) {
    SCOPED_TRACE(platform::Narrow(name));
    EXPECT_EQ(Result(late->Request().Results(), name).GetStatus(), Status::kTimeout);
    EXPECT_EQ(Result(late->Request().Results(), name).Value().vt, VT_INT);
  }

  // The next transaction's answer is due after the late one.
  stack_->Device().Bus().DelayNextAnswers(90min);
  accepted = Accepted();
  const int answered = Answered();
  auto next = stack_->QueueRead({kPvValue});
  AwaitAccepted(accepted + 1);
  platform::Clock::Advance(1h);  // the late answer arrives
  ASSERT_TRUE(WaitUntil([&] { return Answered() == answered + 1; }));
  ASSERT_TRUE(WaitUntil([&] {
    return !log.At("ERROR", "TransactionManager::OnTransactionResponse Response not match with Request").empty();
  }));
  EXPECT_FALSE(next->Done());
  stack_->Device().SetItem(kPvValue, L"12.75");
  platform::Clock::Advance(31min);  // the next answer arrives
  ASSERT_TRUE(next->Wait());
  EXPECT_EQ(next->Request().GetStatusCode(), Status::kSuccess);
  EXPECT_EQ(Number(Result(next->Request().Results(), kPvValue).Value()), 12.75);
}

}  // namespace

namespace {

// The data folder's own DtmConfiguration.xml and FieldbusConfiguration.xml on
// the same stack: their commands address the transmitter's objects, share
// transactions, use the cache, write, and carry the device's refusals.
TEST(FieldbusStackDataFiles, ServeTheSimulatedTransmitter) {
  StackOptions options;
  options.dtmConfiguration = fieldbus_stack::SourcePath("data/DtmConfiguration.xml");
  options.fieldbusConfiguration = fieldbus_stack::SourcePath("data/FieldbusConfiguration.xml");
  FieldbusStack stack(options);
  stack.Connect();
  auto reads = [&] { return stack.Device().GetCounters().reads; };
  const int start = reads();

  // Status and value of the primary value: one command, one transaction.
  const auto pv = stack.Read({kPvValue, kPvStatus});
  EXPECT_EQ(pv.status, Status::kSuccess);
  EXPECT_EQ(reads(), start + 1);
  EXPECT_EQ(Number(Result(pv.results, kPvStatus).Value()), 0x80);
  EXPECT_FLOAT_EQ(static_cast<float>(Number(Result(pv.results, kPvValue).Value())), 21.53f);

  // A cachable item: read once, served from the cache, written, read again.
  stack.Read({kAlertKey});
  const auto cached = stack.Read({kAlertKey});
  EXPECT_EQ(reads(), start + 2);
  EXPECT_EQ(Number(Result(cached.results, kAlertKey).Value()), 1);
  const auto written = stack.Write({{kAlertKey, com::Variant::UI1(7)}});
  EXPECT_EQ(written.status, Status::kSuccess);
  EXPECT_EQ(stack.Device().ItemNumber(kAlertKey), 7);
  EXPECT_EQ(Number(Result(stack.Read({kAlertKey}).results, kAlertKey).Value()), 7);
  EXPECT_EQ(reads(), start + 3);

  // The range's unit may be written out of service only: the device refuses
  // it in AUTO with its own text; the unit and its refresh relations are read
  // from the device again.
  constexpr wchar_t kUnits[] = L"tb1_primary_value_range_1_units_index_r_1";
  constexpr wchar_t kEu100[] = L"tb1_primary_value_range_1_eu_100_r_1";
  const auto range = stack.Read({kUnits, kEu100});
  EXPECT_EQ(Number(Result(range.results, kUnits).Value()), 1001);
  EXPECT_EQ(Number(Result(range.results, kEu100).Value()), 850);
  const auto refused = stack.Write({{kUnits, com::Variant::UI2(1000)}});
  const StatusCode expected = stack.Source().GetErrorStatusCode(5 * 256 + 1);
  ASSERT_TRUE(DtmLib::IsFailedStatus(expected));
  EXPECT_EQ(Result(refused.results, kUnits).GetStatus(), expected);
  EXPECT_EQ(com::BstrToWString(Result(refused.results, kUnits).Message()),
            L"write not allowed in the block's actual mode");
  EXPECT_EQ(stack.Device().ItemNumber(kUnits), 1001);
  const int afterWrite = reads();
  stack.Read({kUnits, kEu100});
  EXPECT_EQ(reads(), afterWrite + 1);  // both expired; one command carries both
}

}  // namespace
