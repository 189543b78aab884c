// The SPM set-up (use case 10200) and the display configuration (use case
// 10300) against the device method tests' device model: the sensor
// transducer and ten function blocks with tags and profiles (AI 1 ... AI 4
// 257, PID 264, ISEL 294, CHAR 285, ARITH 295, OSPL 284), eight blocks
// without tag or profile, four SPM channels whose algorithms are not running
// (user command 3), and display entries 1 and 2 on.
#pragma once

#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "platform/win/clock.h"
#include "device/methods/display/ConfigureDisplayWizard.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/StatisticalProcessMonitorSetupWizard.h"
#include "tests/device/methodpages/VarnMethodFixture.h"

namespace spm_display_test {

using varn_method_test::kCancel;
using varn_method_test::kNext;

// The status of a read or write the device model refuses.
inline constexpr DtmLib::StatusCode kRefused = static_cast<DtmLib::StatusCode>(0x80000002u);

inline constexpr int kMessageLabel = 2028;
inline constexpr int kEntryBox = 2109;
inline constexpr int kChoiceBox = 4174;

// The block-tag buttons of template 9638.
inline constexpr int kTransducerButton = 3049;
inline constexpr int kAi1Button = 3050;
inline constexpr int kAi2Button = 3051;
inline constexpr int kAi3Button = 7155;
inline constexpr int kAi4Button = 3052;

class SpmDisplayTest : public varn_method_test::VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    device_.Set(L"rb_write_lock", com::Variant::UI1(1));  // not locked
    const wchar_t* tags[] = {L"TT-101 STB", L"TT-101 AI1", L"TT-101 AI2", L"TT-101 AI3", L"TT-101 AI4",
                             L"TT-101 PID1", L"TT-101 PID2", L"TT-101 ISEL", L"TT-101 CHAR", L"TT-101 ARITH",
                             L"TT-101 OSPL"};
    const USHORT profiles[] = {0, 257, 257, 257, 257, 264, 264, 294, 285, 295, 284};
    for (std::size_t row = 0; row < dtmvarn::blockchoice::kBlocks.size(); ++row) {
      const auto& block = dtmvarn::blockchoice::kBlocks[row];
      device_.Set(block.tagItem, com::Variant::Str(row < 11 ? tags[row] : L""));
      if (block.profileItem != nullptr)
        device_.Set(block.profileItem, com::Variant::UI2(row < 11 ? profiles[row] : 0));
    }
    device_.Set(L"tb3_spm_active", com::Variant::UI1(1));
    device_.Set(L"tb3_spm_monitoring_cycle", com::Variant::UI2(15));
    device_.Set(L"tb3_spm_bypass_verification", com::Variant::UI1(0));
    for (int channel = 1; channel <= 4; ++channel) {
      const std::wstring spm = L"tb3_spm" + std::to_wstring(channel);
      device_.Set(spm + L"_user_command", com::Variant::UI1(3));
      device_.Set(spm + L"_block_type", com::Variant::UI2(0));
      device_.Set(spm + L"_param_index", com::Variant::UI1(0));
      device_.Set(spm + L"_block_tag", com::Variant::Str(L""));
      device_.Set(spm + L"_mean_lim", com::Variant::R4(2.0f));
      device_.Set(spm + L"_low_dynamics_lim", com::Variant::R4(-10.0f));
      device_.Set(spm + L"_high_variation_lim", com::Variant::R4(10.0f));
      const std::wstring n = std::to_wstring(channel);
      device_.Set(L"tb2_blk_tag_" + n, com::Variant::Str(L""));
      device_.Set(L"tb2_blk_type_" + n, com::Variant::UI2(0));
      device_.Set(L"tb2_param_index_" + n, com::Variant::UI1(0));
      device_.Set(L"tb2_custom_tag_" + n, com::Variant::Str(L""));
      device_.Set(L"tb2_units_type_" + n, com::Variant::UI1(1));
      device_.Set(L"tb2_custom_units_" + n, com::Variant::Str(L""));
    }
    device_.Set(L"tb2_display_param_sel", com::Variant::UI1(3));
  }

  void StartSpm() {
    DropPendingReads();
    Open(L"Statistical_Process_Monitoring_Setup", RUNTIME_CLASS(dtmvarn::StatisticalProcessMonitorSetupWizard));
  }
  void StartDisplay() {
    DropPendingReads();
    Open(L"Configure_Display", RUNTIME_CLASS(dtmvarn::ConfigureDisplayWizard));
  }
  // The reads of a method closed before are withdrawn, as the container does when it closes.
  void DropPendingReads() {
    Close();
    device_.DropPendingReads();
  }

  // Clock time in steps no longer than the progress page's, so that each of its ticks fires.
  void Pass(long ms) { VarnMethodTest::Pass(ms, 1000); }
  // From the start to the page after the progress page.
  void WaitForTags() {
    ASSERT_EQ(ActiveName(), L"ReadBlockTags");
    Pass(23000);
  }
  // Answers the page's pending reads from the device model.
  void AnswerReads() {
    while (!device_.pending.empty()) {
      DtmLib::ItemValueResultCollection results;
      for (const DtmLib::Item& item : device_.pending.front().items) {
        auto value = device_.values.find(item.GetName());
        if (value != device_.values.end())
          results.Add(DtmLib::ItemValueResult(item.GetName(), value->second.raw(), 0));
      }
      device_.CompleteOldest(results);
      platform::win::PumpPendingMessages();
    }
  }
  // Types into the entry box of the active page and presses Next.
  void Enter(const std::wstring& text) {
    AnswerReads();
    Type(kEntryBox, text);
    Press(kNext);
  }
  void Choose(int radio) {
    Pick(radio);
    Press(kNext);
  }
  // The write requests since `from` (an index into the requests), each as its items joined by ",".
  std::vector<std::wstring> RequestsSince(std::size_t from) const {
    std::vector<std::wstring> requests;
    for (std::size_t i = from; i < device_.writeRequests.size(); ++i) {
      std::wstring joined;
      for (const std::wstring& item : device_.writeRequests[i]) joined += (joined.empty() ? L"" : L",") + item;
      requests.push_back(joined);
    }
    return requests;
  }
  int WritesOf(const std::wstring& item) const {
    int writes = 0;
    for (const auto& access : device_.accesses) writes += access.write && access.item == item;
    return writes;
  }
  std::wstring Variable(const std::wstring& name) {
    com::Variant value = wizard_->GetWizardVariable(name).GetValue();
    if (value.vt() == VT_EMPTY) return L"(empty)";
    if (FAILED(value.ChangeType(VT_BSTR))) return L"?";
    return com::BstrToWString(value.raw().bstrVal);
  }
  // Real time (drawing, pumping) barely moves the clock: times are those of the steps.
  platform::ScopedClockRate slow_{0.001};
};

}  // namespace spm_display_test
