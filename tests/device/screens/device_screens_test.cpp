// The device screens in the frame, as a user meets them: the DTM of a project
// opened by the frame of this test (offline, or online with the simulated
// transmitter), a function's user interface opened and acted on with the
// frame's user steps, and what the DTM, the frame and the transmitter saw.
//
// Use case 103 ("Device Information") shows About and Communication
// Parameters. The screen base is seen through two test screens on it
// (libScreenTestPages.so), which an edited copy of the data folder names
// under use case 901.
#include <gtest/gtest.h>

#include "tests/support/EditedData.h"
#include "tests/support/ScreenFixture.h"

namespace {

namespace fs = std::filesystem;
using frame_test::CommandResult;
using frame_test::RunCommand;
using screen_test::kData;
using screen_test::PicturePath;
using screen_test::ScreenTest;

constexpr char kWriteAccessDenied[] = "Frame application denied write access. Data exchange impossible!!!";

constexpr char kCommunicationTab[] = "Communication Parameters";

// The three stored values show as soon as the screen opens, offline and
// online, and its refreshes send nothing to the device.
TEST_F(ScreenTest, CommunicationParametersShowTheStoredValuesAtOnceAndRefreshWithoutTheDevice) {
  Install();
  for (bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    Open(online);
    Store(L"PARAM_LINK_ID", L"17");
    Store(L"PARAM_SELECTOR", L"5");
    Store(L"PARAM_VFD_TAG", L"VFD17");
    OpenFunction(103);
    Do({"--tab", kCommunicationTab});
    EXPECT_EQ(ValueOf(L"PARAM_LINK_ID"), L"17");
    EXPECT_EQ(ValueOf(L"PARAM_SELECTOR"), L"5");
    EXPECT_EQ(ValueOf(L"PARAM_VFD_TAG"), L"VFD17");
    EXPECT_FALSE(IsHot(L"PARAM_LINK_ID"));
    const auto before = transmitter_ ? transmitter_->GetCounters() : frame::sim::Transmitter::Counters{};
    Do({"--wait", "5000"});
    if (online) {
      const auto after = transmitter_->GetCounters();
      EXPECT_EQ(after.reads, before.reads) << "a refresh of the screen read the device";
      EXPECT_EQ(after.writes, before.writes);
    }
    EXPECT_EQ(ValueOf(L"PARAM_LINK_ID"), L"17");
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(online ? "comm_online.png" : "comm_offline.png")));
    Do({"--tab", "About"});
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(online ? "about_online.png" : "about_offline.png")));
    Close(false);
  }
}

// The text of a property of a control's default automation interface ("" when it has none).
std::wstring PropertyText(IUnknown* control, const wchar_t* name) {
  auto dispatch = com::ComPtr<IUnknown>(control).As<IDispatch>();
  DISPID id = 0;
  const wchar_t* names[] = {name};
  if (!dispatch || FAILED(dispatch->GetIDsOfNames(GUID{}, names, 1, 0, &id))) return L"";
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  com::Variant result;
  if (FAILED(dispatch->Invoke(id, GUID{}, 0, DISPATCH_PROPERTYGET, &none, result.Out(), nullptr, nullptr)) ||
      FAILED(result.ChangeType(VT_BSTR)))
    return L"";
  return com::BstrToWString(result.raw().bstrVal);
}

// The variables' page (function 38) shows live values only, in gauges,
// which have no mark for a value never read: the sensor and differential
// screens offer its launch online only. Offline the button is disabled, as
// the launches of the methods are there; online it opens the page, whose
// four gauges take the device's values.
TEST_F(ScreenTest, TheVariablesPageIsLaunchedOnlineOnly) {
  Install();
  const char* screens[] = {"Sensor 1", "Sensor 2", "Differential Temperature"};
  for (bool online : {false, true}) {
    Open(online);
    OpenFunction(online ? 100 : 101);
    for (const char* screen : screens) {
      SCOPED_TRACE(std::string(screen) + (online ? " online" : " offline"));
      Do({"--nav", screen});
      std::string error;
      const bool pressed = Steps({"--press", "View All Variables", "--wait", "3000"}, &error);
      const auto& hosted = frame_->UserInterfaces().Hosted();
      if (!online) {
        EXPECT_FALSE(pressed);
        EXPECT_NE(error.find("is disabled"), std::string::npos) << error;
        EXPECT_EQ(hosted.size(), 1u);
        continue;
      }
      ASSERT_TRUE(pressed) << error;
      ASSERT_EQ(hosted.size(), 2u);
      EXPECT_EQ(hosted.back().functionId, 38);
      int valued = 0;
      for (HWND hwnd : frame::DescendantWindows(hosted.back().window)) {
        IUnknown* control = platform::ui::HostedControlUnknown(hwnd);
        if (control == nullptr || !com::ComPtr<IUnknown>(control).As<IDtmDataSubscriptionControl>()) continue;
        const std::wstring value = PropertyText(control, L"IDTMDataControl_Value");
        wchar_t* end = nullptr;
        std::wcstod(value.c_str(), &end);
        valued += !value.empty() && *end == 0 ? 1 : 0;
      }
      EXPECT_EQ(valued, 4);
      const std::wstring variables = hosted.back().invokeId;
      EXPECT_EQ(frame_->CloseFunction(variables), frame::CloseOutcome::Closed);
    }
    EXPECT_TRUE(platform::ui::RenderWindowToPng(
        window_, PicturePath(std::string("variables_launch_") + (online ? "online" : "offline") + ".png")));
    Close(false);
  }
}

// Apply stores the edited values in the application data, each item once,
// without a failure box; all three are kept with the project.
TEST_F(ScreenTest, ApplyStoresTheCommunicationParametersOnceAndTheyStay) {
  Install();
  Open(false);
  OpenFunction(103);
  Do({"--tab", kCommunicationTab, "--set", "PARAM_LINK_ID=21", "--set", "PARAM_SELECTOR=3", "--set",
      "PARAM_VFD_TAG=VFD21", "--press", "Apply"});
  EXPECT_EQ(Stored(L"PARAM_LINK_ID"), L"21");
  EXPECT_EQ(Stored(L"PARAM_SELECTOR"), L"3");
  EXPECT_EQ(Stored(L"PARAM_VFD_TAG"), L"VFD21");
  EXPECT_TRUE(Texts(frame::FrameEventKind::UserDialog).empty()) << "a box was shown";
  EXPECT_EQ(Events(frame::FrameEventKind::ErrorMessage), 0u);
  // Nothing is left edited: a second Apply writes nothing again.
  EXPECT_FALSE(IsHot(L"PARAM_LINK_ID"));
  EXPECT_FALSE(IsHot(L"PARAM_VFD_TAG"));
  Close(true);

  Open(false);
  OpenFunction(103);
  Do({"--tab", kCommunicationTab});
  EXPECT_EQ(ValueOf(L"PARAM_LINK_ID"), L"21");
  EXPECT_EQ(ValueOf(L"PARAM_SELECTOR"), L"3");
  EXPECT_EQ(ValueOf(L"PARAM_VFD_TAG"), L"VFD21");
}

// A refused value (a link id beyond 16 bits) refuses the Apply's change it
// belongs to: nothing of it is stored, the fields stay edited, one box says
// so and the audit trail records no change. The link id corrected, the next
// Apply stores the whole change.
TEST_F(ScreenTest, ARefusedLinkIdIsReportedAndNotAudited) {
  Install();
  Open(false);
  Store(L"PARAM_LINK_ID", L"4");
  const std::wstring vfdTag = Stored(L"PARAM_VFD_TAG");
  ASSERT_NE(vfdTag, L"VFD70");
  OpenFunction(103);
  Do({"--tab", kCommunicationTab, "--set", "PARAM_LINK_ID=70000", "--set", "PARAM_VFD_TAG=VFD70"});
  frame_->Container().Events().Clear();
  Do({"--press", "Apply"});
  EXPECT_EQ(Stored(L"PARAM_LINK_ID"), L"4");
  EXPECT_EQ(Stored(L"PARAM_VFD_TAG"), vfdTag) << "a value of the refused change was stored";
  EXPECT_TRUE(IsHot(L"PARAM_LINK_ID"));
  EXPECT_TRUE(IsHot(L"PARAM_VFD_TAG"));
  EXPECT_EQ(Texts(frame::FrameEventKind::UserDialog).size(), 1u) << "the refusal was not reported";
  EXPECT_TRUE(Texts(frame::FrameEventKind::AuditTrailEvent).empty()) << "a value of the refused change was audited";
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("comm_link_refused.png")));

  Do({"--set", "PARAM_LINK_ID=70", "--press", "Apply"});
  EXPECT_EQ(Stored(L"PARAM_LINK_ID"), L"70");
  EXPECT_EQ(Stored(L"PARAM_VFD_TAG"), L"VFD70");
  EXPECT_FALSE(IsHot(L"PARAM_LINK_ID") || IsHot(L"PARAM_VFD_TAG"));
  EXPECT_EQ(Texts(frame::FrameEventKind::UserDialog).size(), 1u) << "the corrected change was refused";
}

// dtmframe open: what Apply stored is in the project afterwards (the DTM asks
// to be saved and the frame saves it).
TEST_F(ScreenTest, TheOpenCommandKeepsWhatApplyStored) {
  Install();
  CommandResult applied = RunCommand({"open", project_.string(), "103", "--offline", "--tab", kCommunicationTab, "--set",
                                      "PARAM_LINK_ID=23", "--set", "PARAM_SELECTOR=6", "--set", "PARAM_VFD_TAG=VFD23",
                                      "--press", "Apply"});
  ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
  EXPECT_NE(applied.out.find("Link ID: 0 -> 23; Selector: 0 -> 6; VFD Tag: FB VFD -> VFD23"), std::string::npos)
      << applied.out;
  Open(false);
  EXPECT_EQ(Stored(L"PARAM_LINK_ID"), L"23");
  EXPECT_EQ(Stored(L"PARAM_SELECTOR"), L"6");
  EXPECT_EQ(Stored(L"PARAM_VFD_TAG"), L"VFD23");
  Close(false);

  // A link id the DTM refuses: the command reports the failure box, the
  // audit trail records nothing and the stored values stay.
  CommandResult refused = RunCommand({"open", project_.string(), "103", "--offline", "--tab", kCommunicationTab,
                                      "--set", "PARAM_LINK_ID=70000", "--press", "Apply", "--answer-next", "buttonNo"});
  ASSERT_EQ(refused.code, 0) << refused.out << refused.err;
  EXPECT_NE(refused.out.find(" -> buttonOk (default)"), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("OnAuditTrailEvent"), std::string::npos) << refused.out;
  Open(false);
  EXPECT_EQ(Stored(L"PARAM_LINK_ID"), L"23");
  EXPECT_EQ(Stored(L"PARAM_VFD_TAG"), L"VFD23");
}

// With the data set locked by another user Apply changes nothing: the frame
// hears why, each edited field shows failed and stays edited for the next
// Apply, and one box says so.
TEST_F(ScreenTest, ARefusedDataSetLockStoresNothingAndMarksTheEditedFieldsFailed) {
  Install();
  Open(false);
  Store(L"PARAM_LINK_ID", L"4");
  RefuseDataSetLock();
  OpenFunction(103);
  Do({"--tab", kCommunicationTab, "--set", "PARAM_LINK_ID=9", "--set", "PARAM_VFD_TAG=OTHER"});
  frame_->Container().Events().Clear();
  Do({"--press", "Apply"});
  EXPECT_EQ(Stored(L"PARAM_LINK_ID"), L"4");
  EXPECT_NE(Stored(L"PARAM_VFD_TAG"), L"OTHER");
  EXPECT_EQ(Texts(frame::FrameEventKind::ErrorMessage), std::vector<std::wstring>{platform::Widen(kWriteAccessDenied)});
  EXPECT_TRUE(IsHot(L"PARAM_LINK_ID"));
  EXPECT_TRUE(IsHot(L"PARAM_VFD_TAG"));
  EXPECT_FALSE(IsHot(L"PARAM_SELECTOR"));  // not edited
  const auto boxes = Texts(frame::FrameEventKind::UserDialog);
  ASSERT_EQ(boxes.size(), 1u) << "one failure box, not two";
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("comm_lock_refused.png")));
  // Asked on closing whether to apply the edits still pending, the user says no.
  Do({"--answer-next", "buttonNo"});
}

// About asks for the data-set lock at every activation; the frame hears of
// each refusal once per activation. A granted lock stays with the DTM, which
// then grants it again itself.
TEST_F(ScreenTest, AboutLocksTheDataSetAtEveryActivation) {
  struct Case {
    const char* name;
    bool refuse;
    std::size_t frameLocks;  // LockDataSet calls that reach the frame over three activations
    std::size_t reports;
  };
  const Case cases[] = {{"granted", false, 1, 0}, {"refused", true, 3, 3}};
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(false);
    if (c.refuse) RefuseDataSetLock();
    OpenFunction(103);  // About is the first screen
    Do({"--tab", kCommunicationTab, "--tab", "About", "--tab", kCommunicationTab, "--tab", "About"});
    EXPECT_EQ(Events(frame::FrameEventKind::LockDataSet), c.frameLocks);
    const auto reports = Texts(frame::FrameEventKind::ErrorMessage);
    EXPECT_EQ(reports.size(), c.reports);
    for (const auto& text : reports) EXPECT_EQ(text, platform::Widen(kWriteAccessDenied));
    Close(false);
  }
}

// ---- the screen base, through the test screens ----

class ScreenBaseTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    ASSERT_TRUE(CopyEditedData(&why)) << why;
    Install((folder_ / "data").string());
    auto reads = reinterpret_cast<std::vector<std::vector<std::wstring>>* (*)()>(
        GetProcAddress(LoadLibraryW(L"ScreenTestPages"), "ScreenTestReads"));
    ASSERT_NE(reads, nullptr);
    reads_ = reads();
    reads_->clear();
  }

  // The data folder with the test screens' use case and their page registry.
  bool CopyEditedData(std::string* why) {
    const test_support::TextEdits edits = {
        {"module=\"DTMVarn.GetDtmRuntimeClass\"", "module=\"ScreenTestPages.GetDtmRuntimeClass\""},
        {"  </screenSection>",
         "    <screen name=\"RevisionScreen\" type=\"RevisionScreen\" label=\"About_label\"/>\n"
         "    <screen name=\"ModeScreen\" type=\"ModeScreen\" label=\"CommunicationParameter_label\"/>\n"
         "  </screenSection>"},
        {"  </useCaseSection>",
         "    <useCase name=\"ScreenBase\" id=\"901\" label=\"Device_Information_label\" type=\"Tab\" "
         "progId=\"DtmVarn.DtmGuiContainer\" operationalMode=\"OfflineOnline\" apply=\"true\">\n"
         "      <screenInfo name=\"RevisionScreen\" canSubscriped=\"true\" subscriptionInterval=\"1000\"/>\n"
         "      <screenInfo name=\"ModeScreen\" canSubscriped=\"true\" subscriptionInterval=\"1000\"/>\n"
         "    </useCase>\n"
         "  </useCaseSection>"}};
    return test_support::CopyDataWithEditedConfiguration(kData, folder_ / "data", edits, why);
  }

  std::vector<std::vector<std::wstring>>* reads_ = nullptr;
};

// A screen that binds no item still reads the four blocks' static revisions,
// in order, on every refresh - the reads reach the transmitter.
TEST_F(ScreenBaseTest, AScreenWithoutItemsReadsTheStaticRevisionsOnEveryRefresh) {
  Open(true);
  OpenFunction(901);
  const int before = transmitter_->GetCounters().reads;
  Do({"--wait", "3500"});
  ASSERT_GE(reads_->size(), 2u) << "the screen refreshed less than twice";
  const std::vector<std::wstring> revisions = {L"rb_st_rev", L"tb1_st_rev", L"tb2_st_rev", L"tb3_st_rev"};
  for (const auto& read : *reads_) {
    ASSERT_GE(read.size(), revisions.size());
    EXPECT_EQ(std::vector<std::wstring>(read.begin(), read.begin() + 4), revisions);
    for (const auto& name : read) EXPECT_NE(std::find(revisions.begin(), revisions.end(), name), revisions.end());
  }
  EXPECT_GT(transmitter_->GetCounters().reads, before);
}

// A text box stored with access 0 stays read-only on a writable item; a
// control of data mode 0 is disabled offline and usable online.
TEST_F(ScreenBaseTest, StoredAccessAndDataModeDecideWhatTheUserCanEdit) {
  struct Case {
    bool online;
    const char* item;
    bool editable;
  };
  const Case cases[] = {
      {false, "rb_tag_desc", false}, {true, "rb_tag_desc", false},
      {false, "rb_strategy", false}, {true, "rb_strategy", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + (c.online ? " online" : " offline"));
    Open(c.online);
    OpenFunction(901);
    std::string error;
    const bool edited = Steps({"--tab", "Communication Parameters", "--set", std::string(c.item) + "=12"}, &error);
    EXPECT_EQ(edited, c.editable) << error;
    if (!c.editable) {
      EXPECT_NE(error.find("takes no input"), std::string::npos) << error;
    }
    EXPECT_TRUE(platform::ui::RenderWindowToPng(
        window_, PicturePath(std::string("mode_screen_") + (c.online ? "online" : "offline") + ".png")));
    Close(false);
  }
}

}  // namespace
