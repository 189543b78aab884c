// A write the frame withdraws while the DTM is writing it, as a page's
// container withdraws the write of an Apply whose wait was given up
// (IGenericDtm2::RemoveRequestFromQueueByRequestID): the change goes back as
// a failed one does. The device here is write locked and the change opens
// the lock, writes an item of the sensor transducer block (taken Out of
// Service for it and returned) and an item of AI block 1, which is taken Out
// of Service and never gets there: the write is withdrawn while the DTM waits
// for that block. The way back takes the sensor block Out of Service again
// for its item's put-back and waits for it, returns both blocks and closes
// the lock last; the AI block's item is never sent. A new process then reads
// every settable item of the device as found.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/DataItemRecords.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/Connection.h"
#include "frame/core/Frame.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/xml/dom.h"
#include "tests/frame/core/DeviceState.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace change_cancel_test {
namespace {

namespace fs = std::filesystem;
using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

constexpr char kLower[] = "tb1_primary_value_range_1_eu_0_r_1";

// One write on the bus: the item, its value and the clock time, in ms.
struct BusWrite {
  std::string item;
  std::string value;
  long long ms = 0;
};

// The writes of the transmitter's service log ("write ITEM = VALUE at S.MMM s").
std::vector<BusWrite> WritesOf(const std::string& log) {
  std::vector<BusWrite> writes;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("write ")) continue;
    const std::size_t equals = line.find(" = ");
    const std::size_t at = line.rfind(" at ");
    if (equals == std::string::npos || at == std::string::npos) continue;
    long seconds = 0;
    int millis = 0;
    if (std::sscanf(line.c_str() + at, " at %ld.%d s", &seconds, &millis) != 2) continue;
    writes.push_back({line.substr(6, equals - 6), line.substr(equals + 3, at - equals - 3), seconds * 1000LL + millis});
  }
  return writes;
}

class ChangeCancelTest : public frame_test::DeviceProjectTest {
 protected:
  // The device as a new process reads it: every item that holds a state,
  // and the actual modes of the two blocks the change takes out.
  std::map<std::string, std::string> Held() {
    std::map<std::string, std::string> held = frame_test::DeviceState(project_);
    const CommandResult modes = RunCommand({"read", project_, "tb1_mode_blk_actual", "ai1_mode_blk_actual"});
    EXPECT_EQ(modes.code, 0) << modes.out << modes.err;
    std::istringstream lines(modes.out);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("  ")) held[line.substr(2, line.find(' ', 2) - 2)] = line;
    EXPECT_EQ(held.count("tb1_mode_blk_actual") + held.count("ai1_mode_blk_actual"), 2u) << modes.out;
    return held;
  }
};

TEST_F(ChangeCancelTest, AWriteWithdrawnDuringItsChangeGoesBackWithItsBlocksWaitedForAndTheLockLast) {
  const CommandResult reset = RunCommand({"read", project_, "rb_tag_desc", "--sim-reset", "--sim", "rb_write_lock=2"});
  ASSERT_EQ(reset.code, 0) << reset.out << reset.err;
  const std::map<std::string, std::string> found = Held();

  // The device as the earlier commands left it, in this process.
  const fs::path statePath = frame::cmd::SimulatorStatePath(project_);
  std::wstring error;
  auto table = frame::sim::ParameterTable::Load(
      platform::Widen(DTM_SOURCE_DIR "/data/" + platform::Narrow(frame::sim::ParameterTable::DefaultFileName())),
      &error);
  ASSERT_TRUE(table) << platform::Narrow(error);
  auto transmitter = std::make_shared<frame::sim::Transmitter>(std::move(*table));
  {
    std::ifstream in(statePath, std::ios::binary);
    ASSERT_TRUE(in) << statePath;
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(transmitter->LoadState(text.str(), &error)) << platform::Narrow(error);
  }
  constexpr std::chrono::milliseconds kSensorBlockDelay{300};
  ASSERT_TRUE(transmitter->SetBlockModeDelay(L"tb1", kSensorBlockDelay));
  ASSERT_TRUE(transmitter->HoldMode(L"ai1"));
  transmitter->RecordServices(true);

  com::ScopedCoInit coInit;
  frame::FrameOptions options;
  options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
  auto frame = std::make_unique<frame::Frame>(options);
  std::string failure;
  ASSERT_TRUE(frame->OpenProject(project_, &failure)) << failure;
  ASSERT_EQ(frame->Instances().size(), 1u);
  frame::DtmInstance& instance = *frame->Instances().front();
  auto connection = std::make_unique<frame::DeviceConnection>(*frame, instance, transmitter);
  ASSERT_TRUE(connection->Connect(std::chrono::seconds(60), &failure)) << failure;
  transmitter->ClearServices();

  // The change, queued as a page's container queues an Apply's write.
  const com::ComPtr<IGenericDtm2> queue = instance.As<IGenericDtm2>();
  const com::ComPtr<ITypeInfoProvider> types = instance.As<ITypeInfoProvider>();
  ASSERT_TRUE(queue && types);
  com::ComPtr<IRecordInfo> record;
  ASSERT_EQ(types->GetRecordInfo(com::Bstr(DtmLib::kDataItemValueRecord).get(), record.Out()), S_OK);
  const std::vector<std::pair<std::wstring, com::Variant>> change = {
      {L"rb_write_lock", com::Variant::UI1(1)},
      {platform::Widen(kLower), com::Variant::R4(-150.0f)},
      {L"ai1_xd_scale_units_index", com::Variant::UI2(1002)}};
  SAFEARRAYBOUND bound{static_cast<ULONG>(change.size()), 0};
  com::SafeArray items(SafeArrayCreateEx(VT_RECORD, 1, &bound, record.get()));
  ASSERT_TRUE(items);
  for (LONG i = 0; i < static_cast<LONG>(change.size()); ++i) {
    com::Bstr name(change[static_cast<std::size_t>(i)].first);
    DtmLib::DataItemValue value{name.get(), change[static_cast<std::size_t>(i)].second.raw()};
    ASSERT_EQ(SafeArrayPutElement(items.get(), &i, &value), S_OK);
  }
  const com::Bstr requestId(L"withdrawn-apply");
  ASSERT_EQ(queue->WriteAsync2(items.get(), com::Bstr(L"no-page").get(), requestId.get(), 2), S_OK);

  // Withdrawn once the AI block has been sent Out of Service (it never gets
  // there) and the sensor block is back in Auto.
  const bool outOfService = frame->PumpUntil(
      [&] {
        const auto services = transmitter->ServicesOf(L"ai1_mode_blk_target");
        const std::optional<frame::sim::Bytes> sensorBlock = transmitter->ItemBytes(L"tb1_mode_blk_actual");
        return std::any_of(services.begin(), services.end(), [](const auto& service) { return service.write; }) &&
               sensorBlock == frame::sim::Bytes{0x08};
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(outOfService) << transmitter->ServiceLog();
  ASSERT_EQ(queue->RemoveRequestFromQueueByRequestID(requestId.get()), S_OK);
  // A read queued after the write is served once the write's way back has ended.
  std::vector<frame::ReadValue> read;
  ASSERT_TRUE(connection->ReadItems({L"rb_write_lock"}, &read, &failure)) << failure;
  const std::string log = transmitter->ServiceLog();

  ASSERT_TRUE(connection->Release(&failure)) << failure;
  connection.reset();
  ASSERT_TRUE(frame->ReleaseAll(&failure)) << failure;
  frame.reset();
  transmitter->CompletePendingModeChanges();
  {
    std::ofstream out(statePath, std::ios::binary | std::ios::trunc);
    out << transmitter->SaveState();
    ASSERT_TRUE(out.good());
  }

  // On the bus: the lock opened, the sensor block out and its item written,
  // the block returned, the AI block sent out; then, withdrawn, the way back:
  // the sensor block out again, waited for, its item put back, the blocks
  // returned, the lock closed last. The AI block's item was never sent.
  const std::vector<BusWrite> writes = WritesOf(log);
  std::vector<std::string> sent;
  for (const BusWrite& write : writes) sent.push_back(write.item + "=" + write.value);
  ASSERT_GE(writes.size(), 9u) << log;
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 5),
            (std::vector<std::string>{"rb_write_lock=1", "tb1_mode_blk_target=128", std::string(kLower) + "=-150",
                                      "tb1_mode_blk_target=8", "ai1_mode_blk_target=128"}))
      << log;
  EXPECT_EQ(sent.back(), "rb_write_lock=2") << log;
  for (const std::string& write : sent) EXPECT_FALSE(write.starts_with("ai1_xd_scale_units_index")) << log;
  const auto putBack = std::find(sent.begin() + 5, sent.end(), std::string(kLower) + "=-200");
  ASSERT_NE(putBack, sent.end()) << log;
  const std::size_t putBackAt = static_cast<std::size_t>(putBack - sent.begin());
  ASSERT_GE(putBackAt, 6u) << log;
  EXPECT_EQ(sent[putBackAt - 1], "tb1_mode_blk_target=128") << log;
  EXPECT_GE(writes[putBackAt].ms - writes[putBackAt - 1].ms, kSensorBlockDelay.count())
      << "the put-back did not wait for its block\n"
      << log;
  for (const std::string back : {"tb1_mode_blk_target=8", "ai1_mode_blk_target=8"})
    EXPECT_NE(std::find(sent.begin() + static_cast<std::ptrdiff_t>(putBackAt), sent.end(), back), sent.end())
        << back << "\n"
        << log;

  // A new process reads the whole device as found.
  EXPECT_EQ(Held(), found);
}

}  // namespace
}  // namespace change_cancel_test
