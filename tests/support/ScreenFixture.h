// The device screens' test fixture: the DTM of a project opened by a frame
// on the test thread (offline, or online with the simulated transmitter), a
// function's user interface opened and acted on with the frame's user steps,
// and what the DTM, the frame and the transmitter saw.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/core/Connection.h"
#include "frame/core/ContainerHost.h"
#include "frame/core/FrameContainer.h"
#include "frame/core/UserSteps.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "interfaces/DtmControls.h"
#include "interfaces/GenericDtm.h"
#include "platform/ui/control_host.h"
#include "platform/ui/render.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace screen_test {

namespace fs = std::filesystem;
using frame_test::CommandResult;
using frame_test::RunCommand;

// Drives one function's user interface from a test, step by step. The calls build on each other:
// Install writes the project, Open loads it and sets the frame and the instance, and OpenFunction
// sets the window that the steps and control lookups work on. A helper called before its stage
// finds null members. Close takes the stages down in reverse and clears them, so a test can save,
// close and open the same project again to see what was kept.
inline const std::string kData = DTM_SOURCE_DIR "/data";

// Makes the picture folder on each call, which does nothing when it exists, so tests can ask in
// any order. Give a plain file name: a subfolder in `name` would not be created.
inline std::string PicturePath(const std::string& name) {
  fs::create_directories(DTM_SCREEN_PICTURE_DIR);
  return std::string(DTM_SCREEN_PICTURE_DIR) + "/" + name;
}

class ScreenTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    // The skip returns from this function only, so a derived SetUp has to check IsSkipped() before
    // it goes on. TearDown still runs after a skip, which is why Close accepts null members.
    if (!fs::exists(fs::path(platform::GetProgramFolder()) / "libDTMVarn.so"))
      GTEST_SKIP() << "libDTMVarn.so is not in the program folder";
  }
  void TearDown() override {
    // Has to come before the base TearDown, while the test folder's fixture is still up. It finds
    // nothing to do when the test has already called Close.
    Close(false);
    FrameFolderTest::TearDown();
  }

  // Installs the DTM with `dataFolder` and makes a project of one instance tagged `tag`.
  void Install(const std::string& dataFolder = kData, const std::string& tag = "TT-101") {
    CommandResult registered =
        RunCommand({"register", "--data", dataFolder, "--no-log", "--log-dir", (folder_ / "log").string()});
    // An ASSERT in a helper ends the helper, not the test: a test that must stop here checks
    // HasFatalFailure() after the call.
    ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
    project_ = folder_ / "device.dtmproj";
    CommandResult created = RunCommand({"new", project_.string(), "--tag", tag});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
  }

  // Opens the project in a frame on this thread; online with a simulated transmitter.
  void Open(bool online) {
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(kData + "/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
    std::string error;
    ASSERT_TRUE(frame_->OpenProject(project_, &error)) << error;
    ASSERT_EQ(frame_->Instances().size(), 1u);
    instance_ = frame_->Instances().front().get();
    genericDtm_ = instance_->As<IGenericDtm>();
    ASSERT_TRUE(genericDtm_);
    if (!online) return;
    Device();
    // A failed ASSERT inside Device() only returned from it, so the result is checked again before
    // it is used.
    ASSERT_TRUE(transmitter_);
    connection_ = std::make_unique<frame::DeviceConnection>(*frame_, *instance_, transmitter_);
    ASSERT_TRUE(connection_->Connect(std::chrono::seconds(60), &error)) << error;
  }

  // The simulated transmitter, made on first use (a test may set its parameters before going online).
  void Device() {
    // Keeps the parameters a test has already set. Close does not drop the transmitter either, so
    // the device's values last through a close and a second Open.
    if (transmitter_) return;
    std::wstring tableError;
    auto table = frame::sim::ParameterTable::Load(platform::Widen(kData + "/DeviceParameterTable.xml"), &tableError);
    ASSERT_TRUE(table) << platform::Narrow(tableError);
    transmitter_ = std::make_shared<frame::sim::Transmitter>(std::move(*table));
  }

  // Closes the user interface, the connection and the frame (saving the project first when asked).
  void Close(bool save) {
    std::string error;
    if (frame_ && !invokeId_.empty()) {
      const frame::CloseOutcome closed = frame_->CloseFunction(invokeId_);
      // EXPECT rather than ASSERT throughout Close: a failure is recorded and the remaining
      // releases still run.
      EXPECT_NE(closed, frame::CloseOutcome::Refused) << "the user interface refused to close";
    }
    invokeId_.clear();
    window_ = nullptr;
    if (connection_) {
      EXPECT_TRUE(connection_->Release(&error)) << error;
    }
    connection_.reset();
    // The fixture's own reference goes before ReleaseAll, so that it does not keep the DTM alive
    // past the frame.
    genericDtm_.Reset();
    // Saving has to come before ReleaseAll, while the frame still has its instances.
    if (frame_ && save) {
      EXPECT_TRUE(frame_->SaveProject(project_, &error)) << error;
    }
    if (frame_) {
      EXPECT_TRUE(frame_->ReleaseAll(&error)) << error;
    }
    frame_.reset();
    // Pointed into the frame's instance list, so it dangles once the frame is gone.
    instance_ = nullptr;
  }

  // The fixture tracks one function at a time: a second call replaces the invoke id and window,
  // and Close then closes only the later one by id.
  void OpenFunction(int functionId) {
    std::string error;
    invokeId_ = frame_->OpenFunction(*instance_, functionId, &error);
    ASSERT_FALSE(invokeId_.empty()) << error;
    frame_->Settle();
    const frame::HostedUserInterface* ui = frame_->UserInterfaces().Find(invokeId_);
    ASSERT_NE(ui, nullptr);
    window_ = ui->window;
    ASSERT_NE(window_, nullptr);
  }

  // Runs user steps ("--tab", "Communication Parameters", ...); false with the reason.
  bool Steps(const std::vector<std::string>& args, std::string* error) {
    std::vector<std::string> rest;
    std::vector<frame::UserStep> steps;
    std::ostringstream err;
    // A parse error returns before any step has run, so the user interface is untouched.
    if (!frame::ExtractUserSteps(args, &rest, &steps, err)) {
      *error = err.str();
      return false;
    }
    std::ostringstream out;
    // What the steps print goes to `out` and is dropped; the caller gets only the result and the
    // error.
    frame::UserStepContext context{*frame_, window_, [this] { frame_->Settle(); }, out};
    return frame::RunUserSteps(steps, context, error);
  }
  void Do(const std::vector<std::string>& args) {
    std::string error;
    ASSERT_TRUE(Steps(args, &error)) << error;
  }

  // The shown data control bound to `item`.
  com::ComPtr<IDTMDataControl> ControlOf(const std::wstring& item) const {
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
      // An item whose control sits on a page not shown counts as not found, so select its tab
      // first.
      if (unknown == nullptr || !::IsWindowVisible(hwnd)) continue;
      auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
      auto data = com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>();
      com::Bstr name;
      if (control && data && SUCCEEDED(control->get_Name(name.Out())) && name.str() == item) return data;
    }
    return nullptr;
  }
  // Failures come back as marker texts, so a comparison in a test prints the reason instead of
  // crashing on null.
  std::wstring ValueOf(const std::wstring& item) const {
    auto control = ControlOf(item);
    if (!control) return L"<no control>";
    com::Variant value;
    control->get_Value(value.Out());
    if (value.ChangeType(VT_BSTR) != S_OK) return L"<no text>";
    return com::BstrToWString(value.raw().bstrVal);
  }
  // True while the control of `item` holds an edit not yet stored.
  bool IsHot(const std::wstring& item) const {
    // False also covers a control that is not shown or a failed call, so a test expecting false
    // should first make sure the control is there.
    auto control = ControlOf(item);
    VARIANT_BOOL hot = VARIANT_FALSE;
    return control && SUCCEEDED(control->get_Hot(&hot)) && hot == VARIANT_TRUE;
  }
  std::wstring Stored(const wchar_t* key) const {
    com::Variant value;
    VARIANT_BOOL found = VARIANT_FALSE;
    // Needs both the result code and the flag, since a call can succeed without finding the key.
    if (genericDtm_->GetApplicationData(com::Bstr(key).get(), value.Out(), &found) != S_OK || found != VARIANT_TRUE)
      return L"<not found>";
    if (value.ChangeType(VT_BSTR) != S_OK) return L"<no text>";
    return com::BstrToWString(value.raw().bstrVal);
  }
  void Store(const wchar_t* key, const wchar_t* text) {
    com::Variant value = com::Variant::Str(text);
    VARIANT_BOOL stored = VARIANT_FALSE;
    ASSERT_EQ(genericDtm_->SetApplicationData(com::Bstr(key).get(), value.raw(), &stored), S_OK);
    ASSERT_EQ(stored, VARIANT_TRUE);
  }
  std::size_t Events(frame::FrameEventKind kind) const { return frame_->Container().Events().Count(kind); }
  // Returns copies, which stay valid after Close has dropped the frame.
  std::vector<std::wstring> Texts(frame::FrameEventKind kind) const {
    std::vector<std::wstring> texts;
    for (const auto& event : frame_->Container().Events().Of(kind)) texts.push_back(event.text);
    return texts;
  }
  void RefuseDataSetLock() {
    // Starts from default answers, so only the data set lock is set to be refused.
    frame::ContainerAnswers answers;
    answers.lockDataSet = frame::Answer::Refuse;
    frame_->Container().SetAnswers(answers);
  }

  fs::path project_;
  // Declared before the frame, the DTM pointer and the connection: members are destroyed in
  // reverse order, so COM stays initialised until those are gone.
  com::ScopedCoInit coInit_;
  std::unique_ptr<frame::Frame> frame_;
  frame::DtmInstance* instance_ = nullptr;
  com::ComPtr<IGenericDtm> genericDtm_;
  std::shared_ptr<frame::sim::Transmitter> transmitter_;
  std::unique_ptr<frame::DeviceConnection> connection_;
  std::wstring invokeId_;
  HWND window_ = nullptr;
};

}  // namespace screen_test
