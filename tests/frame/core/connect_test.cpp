// The program online with the device's own DTM (libDTMVarn.so): `dtmframe
// connect` and the frame's DeviceConnection give the DTM the FF H1 channel to
// the simulated transmitter, wait until it is online, read the device's
// identity through the DTM and release the communication again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frame/core/Commands.h"
#include "frame/core/Connection.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/win/module.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::RunCommand;

using frame_test::Contains;

frame::sim::ParameterTable Table() {
  std::wstring error;
  auto table = frame::sim::ParameterTable::Load(
      platform::Widen(DTM_SOURCE_DIR "/data/" + platform::Narrow(frame::sim::ParameterTable::DefaultFileName())),
      &error);
  if (!table) throw std::runtime_error(platform::Narrow(error));
  return std::move(*table);
}

// The initial text of a simple parameter of the table, without its padding.
std::string Initial(const frame::sim::ParameterTable& table, const wchar_t* item) {
  const frame::sim::ItemSpec* spec = table.Item(item);
  if (spec == nullptr || spec->parameter == nullptr) return "(no such item)";
  std::wstring text = spec->parameter->initial;
  while (!text.empty() && text.back() == L' ') text.pop_back();
  return platform::Narrow(text);
}

class ConnectTest : public frame_test::InstalledDtmTest {};

TEST_F(ConnectTest, ConnectPrintsTheStatusAndTheIdentityTheDtmReadsAndDisconnects) {
  const std::string project = (folder_ / "device.dtmproj").string();
  CommandResult created = RunCommand({"new", project, "--tag", "TT-101"});
  ASSERT_EQ(created.code, 0) << created.out << created.err;

  CommandResult connected = RunCommand({"connect", project, "--verbose"});
  ASSERT_EQ(connected.code, 0) << connected.out << connected.err;
  const std::string& out = connected.out;
  const frame::sim::ParameterTable table = Table();
  const frame::sim::DeviceIdentity& identity = table.Identity();
  EXPECT_TRUE(Contains(out, "event: OnOnlineStateChanged TT-101: online")) << out;
  EXPECT_TRUE(Contains(out, "Connection status: 1 (online)\n")) << out;
  EXPECT_TRUE(Contains(out, "  Manufacturer: " + std::to_string(identity.manufacturerId) + "\n")) << out;
  EXPECT_TRUE(Contains(out, "  Device type: " + std::to_string(identity.deviceType) + "\n")) << out;
  EXPECT_TRUE(Contains(out, "  Device revision: " + std::to_string(identity.deviceRevision) + "\n")) << out;
  EXPECT_TRUE(Contains(out, "  Software revision: " + Initial(table, L"rb_software_rev") + "\n")) << out;
  EXPECT_TRUE(Contains(out, "  Hardware revision: " + Initial(table, L"rb_hardware_revision") + "\n")) << out;
  EXPECT_TRUE(Contains(out, "  Tag: " + platform::Narrow(identity.pdTag) + "\n")) << out;
  // Released: the DTM disconnected and went offline before the instance was released.
  const std::size_t offline = out.find("event: OnOnlineStateChanged TT-101: offline");
  const std::size_t disconnected = out.find("Disconnected\n");
  ASSERT_NE(offline, std::string::npos) << out;
  ASSERT_NE(disconnected, std::string::npos) << out;
  EXPECT_LT(offline, disconnected) << out;
  EXPECT_LT(disconnected, out.find("event: OnPreparedToRelease TT-101")) << out;
}

TEST_F(ConnectTest, ConnectRefusesWrongUsageAndAMissingProject) {
  const std::string missing = (folder_ / "missing.dtmproj").string();
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"connect"}, 2},
      {{"connect", missing, "--timeout", "0"}, 2},
      {{"connect", missing, "--timeout", "soon"}, 2},
      {{"connect", missing}, 1},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, c.code) << c.args.size() << " arguments: " << result.out << result.err;
    EXPECT_FALSE(result.err.empty());
  }
}

// The frame's connection over a transmitter the test shapes: what the DTM
// reports is what the device answered.
class DeviceConnectionTest : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
    transmitter_ = std::make_shared<frame::sim::Transmitter>(Table());
  }
  void TearDown() override {
    if (frame_) {
      std::string error;
      EXPECT_TRUE(frame_->ReleaseAll(&error)) << error;
      frame_.reset();
    }
    ConnectTest::TearDown();
  }

  com::ScopedCoInit coInit_;
  std::unique_ptr<frame::Frame> frame_;
  std::shared_ptr<frame::sim::Transmitter> transmitter_;
};

TEST_F(DeviceConnectionTest, TheDtmReadsTheDeviceAndChecksItsIdentity) {
  struct Case {
    const wchar_t* item;  // an identity item the device is given
    const wchar_t* value;
    LONG status;          // the DTM's connection status once it has checked the identity
  };
  const Case cases[] = {
      {L"rb_pid_tag", L"XY-7", frame::kConnected},
      {L"rb_manufac_id", L"4242", frame::kInvalidDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.item));
    // A DTM of its own per device.
    std::string error;
    frame::DtmInstance* instance =
        frame_->CreateNew(frame::kDefaultDtmProgId, frame_->NewSystemTag(), frame::PersistenceKind::Stream, &error);
    ASSERT_NE(instance, nullptr) << error;
    transmitter_->Reset();
    std::wstring setError;
    ASSERT_TRUE(transmitter_->SetItem(c.item, c.value, &setError)) << platform::Narrow(setError);
    const auto before = transmitter_->GetCounters();
    const std::size_t errors = frame_->Container().Events().Count(frame::FrameEventKind::ErrorMessage, instance->SystemTag());

    frame::DeviceConnection connection(*frame_, *instance, transmitter_);
    // Connect waits for the DTM's check of the device and succeeds only with a device it serves.
    ASSERT_EQ(connection.Connect(std::chrono::seconds(30), &error), c.status == frame::kConnected) << error;
    EXPECT_TRUE(connection.Channel().IsConnected());
    const auto online = transmitter_->GetCounters();
    EXPECT_GT(online.identifies, before.identifies);
    EXPECT_GT(online.initiates, before.initiates);

    if (c.status == frame::kConnected) {
      std::vector<frame::ReadValue> values;
      ASSERT_TRUE(connection.ReadItems({c.item}, &values, &error)) << error;
      ASSERT_EQ(values.size(), 1u);
      EXPECT_EQ(values[0].name, c.item);
      EXPECT_TRUE(values[0].good()) << values[0].status;
      std::wstring read = values[0].text;
      while (!read.empty() && read.back() == L' ') read.pop_back();
      EXPECT_EQ(read, c.value);
      EXPECT_GT(transmitter_->GetCounters().reads, online.reads);
      EXPECT_EQ(connection.ConnectionStatus(), c.status);
    } else {
      // The DTM checks the identity with a read of its own that completes on
      // its own schedule; a device of another maker takes it offline.
      frame_->PumpUntil([&] { return connection.ConnectionStatus() == c.status; }, std::chrono::seconds(30));
      EXPECT_EQ(connection.ConnectionStatus(), c.status);
      EXPECT_GT(frame_->Container().Events().Count(frame::FrameEventKind::ErrorMessage, instance->SystemTag()), errors);
    }

    ASSERT_TRUE(connection.Release(&error)) << error;
    EXPECT_FALSE(connection.Channel().IsConnected());
    EXPECT_EQ(connection.ConnectionStatus(), frame::kNotConnected);
  }
}

}  // namespace
