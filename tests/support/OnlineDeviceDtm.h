// A fixture with the device's DTM online: an installed DTM and project
// (DeviceProjectTest), a frame on the test thread, a new instance connected
// to a simulated transmitter of the data folder's parameter table, and the
// instance's IGenericDtm.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "frame/core/Connection.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "interfaces/GenericDtm.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace test_support {

// Releases the device connection, then every DTM of the frame, and drops
// both; a release that fails is a test failure.
inline void ReleaseConnectionAndFrame(std::unique_ptr<frame::DeviceConnection>& connection,
                                      std::unique_ptr<frame::Frame>& frame) {
  std::string error;
  if (connection) {
    EXPECT_TRUE(connection->Release(&error)) << error;
  }
  connection.reset();
  if (frame) {
    EXPECT_TRUE(frame->ReleaseAll(&error)) << error;
  }
  frame.reset();
}

class OnlineDeviceDtmTest : public frame_test::DeviceProjectTest {
 protected:
  void SetUp() override {
    DeviceProjectTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string data = DTM_SOURCE_DIR "/data";
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(data + "/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
    std::wstring tableError;
    auto table = frame::sim::ParameterTable::Load(platform::Widen(data + "/DeviceParameterTable.xml"), &tableError);
    ASSERT_TRUE(table) << platform::Narrow(tableError);
    transmitter_ = std::make_shared<frame::sim::Transmitter>(std::move(*table));
    std::string error;
    instance_ = frame_->CreateNew(frame::kDefaultDtmProgId, L"TT-101", frame::PersistenceKind::Stream, &error);
    ASSERT_NE(instance_, nullptr) << error;
    connection_ = std::make_unique<frame::DeviceConnection>(*frame_, *instance_, transmitter_);
    ASSERT_TRUE(connection_->Connect(std::chrono::seconds(60), &error)) << error;
    genericDtm_ = instance_->As<IGenericDtm>();
    ASSERT_TRUE(genericDtm_);
  }
  // Releases the DTM, the connection and the frame (a fixture releases what
  // it holds of the DTM first).
  void TearDown() override {
    genericDtm_.Reset();
    ReleaseConnectionAndFrame(connection_, frame_);
    DeviceProjectTest::TearDown();
  }

  std::unique_ptr<frame::Frame> frame_;
  std::shared_ptr<frame::sim::Transmitter> transmitter_;
  frame::DtmInstance* instance_ = nullptr;
  std::unique_ptr<frame::DeviceConnection> connection_;
  com::ComPtr<IGenericDtm> genericDtm_;
};

}  // namespace test_support
