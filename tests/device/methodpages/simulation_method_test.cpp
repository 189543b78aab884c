// The simulation methods (use cases "Simulation_Enable_Disable" and
// "Disable_Simulation") against a device model: the simulation flag and the
// state read at start, the answer each page takes ("Yes", "No", none) and the
// value it writes, failed reads and writes, and no write-lock check.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/simulation/SimulationDisableWizard.h"
#include "device/methods/simulation/SimulationEnableDisableWizard.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/WriteJudgements.h"

namespace varn_method_test {
namespace simulation_test {
namespace {

constexpr int kYes = 3000;
constexpr int kNo = 3001;
constexpr int kQuestionLabel = 3002;
constexpr int kMessageLabel = 2028;
// The high bit is set here and clear in the warning below. The two are kept apart because a read
// that brings only the warning still ends the method, while a write can be taken with one.
const DtmLib::StatusCode kRefused = DtmLib::Status::Make(0x80000005u);
const DtmLib::StatusCode kWarning = DtmLib::Status::Make(0x04000001u);

// None differs from No: it leaves the page with neither radio checked, a state the page does not
// start in because Yes is preselected.
enum class Answer { kYes, kNo, kNone };

class SimulationMethodTest : public VarnMethodTest {
 protected:
  // The default is simulation allowed and state 1, so a test that starts the enable/disable method
  // without further set-up lands on the page SimulationDisable.
  void SetUp() override {
    VarnMethodTest::SetUp();
    ResetDevice(1, 1);
  }
  // Drops every value and every injected status, so a failure set for one case cannot leak into
  // the next. The access log stays; the Start methods clear that.
  void ResetDevice(LONG flag, LONG state) {
    device_.values.clear();
    device_.readStatus.clear();
    device_.writeStatus.clear();
    device_.Set(L"rb_write_lock", com::Variant::UI1(1));
    device_.Set(L"rb_block_err_3", com::Variant::I4(flag));
    // The cast keeps the low byte only: 0x102 would be stored as 2. Tests of wider states
    // therefore set this item again as I4 after the reset.
    device_.Set(L"rb_simulate_enable_disable", com::Variant::UI1(static_cast<BYTE>(state)));
  }
  // The log is cleared before the wizard opens, so that the reads made while it opens are counted
  // and those of an earlier run are not.
  void StartEnableDisable() {
    device_.accesses.clear();
    Open(L"Simulation_Enable_Disable", RUNTIME_CLASS(dtmvarn::SimulationEnableDisableWizard));
  }
  void StartDisable() {
    device_.accesses.clear();
    Open(L"Disable_Simulation", RUNTIME_CLASS(dtmvarn::SimulationDisableWizard));
  }
  // Yes needs no step of its own, since the page preselects it. A change of that default would
  // turn the Yes cases into something else.
  void AnswerAndNext(Answer answer) {
    if (answer == Answer::kNo) Pick(kNo);
    if (answer == Answer::kNone) {
      // Clicking can only move the mark from one radio to the other, so the unchecked state has to
      // be set by message.
      for (int radio : {kYes, kNo}) ::SendMessageW(::GetDlgItem(Active()->m_hWnd, radio), BM_SETCHECK, BST_UNCHECKED, 0);
    }
    Press(kNext);
  }
  bool Checked(int radio) const { return ::IsDlgButtonChecked(Active()->m_hWnd, radio) == BST_CHECKED; }
};

// State 2 leads to the question whether to disable, and Yes writes 1; states 1 and 0 lead to the
// opposite question, and Yes writes 2. No and no answer still write: they send back the state
// found, so 2 stays 2, and end on the completion page without an acknowledgement.
TEST_F(SimulationMethodTest, TheOppositeStateIsOfferedAndTheAnswerDecidesWhatIsWritten) {
  struct Row {
    const char* name;
    LONG state;
    Answer answer;
    const wchar_t* question;
    std::vector<std::wstring> writes;
    const wchar_t* end;
  };
  const Row rows[] = {
      {"enabled, yes", 2, Answer::kYes, L"SimulationEnable", {L"rb_simulate_enable_disable=1"}, L"SimulationDisableAck"},
      {"disabled, yes", 1, Answer::kYes, L"SimulationDisable", {L"rb_simulate_enable_disable=2"}, L"SimulationEnableAck"},
      {"state 0, yes", 0, Answer::kYes, L"SimulationDisable", {L"rb_simulate_enable_disable=2"}, L"SimulationEnableAck"},
      {"enabled, no", 2, Answer::kNo, L"SimulationEnable", {L"rb_simulate_enable_disable=2"}, L"MethodCompletePage"},
      {"disabled, no", 1, Answer::kNo, L"SimulationDisable", {L"rb_simulate_enable_disable=1"}, L"MethodCompletePage"},
      {"enabled, none", 2, Answer::kNone, L"SimulationEnable", {L"rb_simulate_enable_disable=2"}, L"MethodCompletePage"},
      // Only the state's low byte counts.
      {"0x102, yes", 0x102, Answer::kYes, L"SimulationEnable", {L"rb_simulate_enable_disable=1"}, L"SimulationDisableAck"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResetDevice(1, 0);
    // Replaces the state from the reset with the full 32-bit value, which the row 0x102 needs.
    device_.Set(L"rb_simulate_enable_disable", com::Variant::I4(row.state));
    StartEnableDisable();
    // Asserted, not expected: the checks below address controls of this page by id.
    ASSERT_EQ(ActiveName(), row.question);
    EXPECT_TRUE(Checked(kYes)) << "Yes is preselected";
    EXPECT_FALSE(Checked(kNo));
    EXPECT_EQ(LabelText(kQuestionLabel),
              Text(row.state == 2 || row.state == 0x102 ? L"Simulation_Disable_Question_label"
                                                        : L"Simulation_Enable_Question_label"));
    EXPECT_TRUE(device_.Writes().empty());
    AnswerAndNext(row.answer);
    EXPECT_EQ(device_.Writes(), row.writes);
    // The state was set as I4, so finding VT_INT shows that the stored value came from the
    // method's write, even where the number is unchanged.
    EXPECT_EQ(device_.values[L"rb_simulate_enable_disable"].vt(), VT_INT);
    EXPECT_EQ(ActiveName(), row.end);
  }
}

TEST_F(SimulationMethodTest, ADeviceThatDoesNotAllowSimulationIsToldSoWithoutReadingTheState) {
  // 256 is 0x100, whose low byte is 0, so it counts as not allowed just as 0 does. State 2 is set
  // to show that the flag alone decides.
  for (LONG flag : {0, 256}) {
    SCOPED_TRACE(flag);
    ResetDevice(flag, 2);
    StartEnableDisable();
    EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
    EXPECT_EQ(LabelText(kMessageLabel), Text(L"Simulation_Not_Allowed_label"));
    EXPECT_EQ(device_.Reads(L"rb_simulate_enable_disable"), 0);
    EXPECT_TRUE(device_.Writes().empty());
  }
}

TEST_F(SimulationMethodTest, FailedReadsAndWritesEndOnTheBuiltInAbortText) {
  DtmLogCapture log;
  struct Case {
    const char* name;
    const wchar_t* item;
    // Selects the status map that gets the failure: reads if true, writes if false.
    bool read;
    DtmLib::StatusCode status;
    const char* logged;
  };
  const Case cases[] = {
      {"flag read refused", L"rb_block_err_3", true, kRefused, "SimulationEnableDisableWizard::OnInitDialog ReadItem Failed"},
      {"state read warned", L"rb_simulate_enable_disable", true, kWarning,
       "SimulationEnableDisableWizard::OnInitDialog ReadItem Failed"},
      {"write refused", L"rb_simulate_enable_disable", false, kRefused, "SimulationDisable::HandleOKBtnClick WriteItem Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDevice(1, 1);
    (c.read ? device_.readStatus : device_.writeStatus)[c.item] = c.status;
    // The first two cases log the same text under one capture, so the second already starts with
    // an entry. Only the growth by one tells whether this case logged.
    const std::size_t before = log.At("ERROR", c.logged).size();
    StartEnableDisable();
    // A failed read ends the method while it opens, before there is a question to answer; a failed
    // write needs Yes and Next first.
    if (!c.read) AnswerAndNext(Answer::kYes);
    ASSERT_EQ(ActiveName(), L"AbortOnError");
    EXPECT_EQ(LabelText(kMessageLabel), Text(L"Abort_On_Builtin_Error_Label"));
    EXPECT_EQ(log.At("ERROR", c.logged).size(), before + 1);
  }
}

// A method page judges its write as a download, `write` and a single-device
// answer do (the rows they all run): a value taken with a warning is written,
// the method goes on and keeps it; one not written ends on the abort page.
TEST_F(SimulationMethodTest, AWriteIsJudgedWrittenAsEveryOtherWriterJudgesIt) {
  for (const write_judgements::WriteJudgement& row : write_judgements::kWriteJudgements) {
    SCOPED_TRACE(row.name);
    ResetDevice(1, 1);
    device_.writeStatus[L"rb_simulate_enable_disable"] = row.status;
    StartEnableDisable();
    ASSERT_EQ(ActiveName(), L"SimulationDisable");
    AnswerAndNext(Answer::kYes);
    // The attempt is logged whatever its status, so this holds for refused rows too.
    EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"rb_simulate_enable_disable=2"});
    EXPECT_EQ(ActiveName(), row.written ? L"SimulationEnableAck" : L"AbortOnError");
    // The wizard keeps what the device took, for the ways out of the method.
    EXPECT_EQ(wizard_->Wrote(L"rb_simulate_enable_disable"), row.written);
  }
}

// Unlike the enable/disable method, No and no answer write nothing here and end on the cancel
// page.
TEST_F(SimulationMethodTest, TheDisableMethodWritesOnlyOnYes) {
  ResetDevice(1, 2);
  StartDisable();
  ASSERT_EQ(ActiveName(), L"AlertsSimulationDisable");
  EXPECT_EQ(device_.Reads(L"rb_simulate_enable_disable"), 1) << "the state is read at start";
  EXPECT_EQ(LabelText(kQuestionLabel), Text(L"Alerts_Simulation_Disable_Question_label"));
  Draw("simulation_disable_question.png");
  AnswerAndNext(Answer::kYes);
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"rb_simulate_enable_disable=1"});
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  for (Answer answer : {Answer::kNo, Answer::kNone}) {
    // The Yes above left the state at 1, with which the method would not ask at all.
    ResetDevice(1, 2);
    StartDisable();
    AnswerAndNext(answer);
    EXPECT_TRUE(device_.Writes().empty());
    EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  }
}

TEST_F(SimulationMethodTest, TheWriteLockIsNotChecked) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  StartEnableDisable();
  EXPECT_EQ(ActiveName(), L"SimulationDisable");
  EXPECT_EQ(device_.Reads(L"rb_write_lock"), 0);
  // The first method ran with state 1; the second asks its question only at state 2.
  device_.Set(L"rb_simulate_enable_disable", com::Variant::UI1(2));
  StartDisable();
  EXPECT_EQ(ActiveName(), L"AlertsSimulationDisable");
}

// The question says that the device simulates: a device that does not is
// told so and nothing is written; a state that cannot be read ends on the
// abort page.
TEST_F(SimulationMethodTest, TheDisableMethodAsksOnlyWhileTheDeviceSimulates) {
  // 0x101 has the low byte 1 and so counts as not simulating, although the whole value is neither
  // 0 nor 1.
  for (LONG state : {0, 1, 0x101}) {
    SCOPED_TRACE(state);
    ResetDevice(1, 0);
    device_.Set(L"rb_simulate_enable_disable", com::Variant::I4(state));
    StartDisable();
    EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
    EXPECT_EQ(LabelText(kMessageLabel), Text(L"Simulation_Not_Active_label"));
    EXPECT_TRUE(device_.Writes().empty());
  }
  // Only the low byte counts.
  ResetDevice(1, 0);
  device_.Set(L"rb_simulate_enable_disable", com::Variant::I4(0x102));
  StartDisable();
  EXPECT_EQ(ActiveName(), L"AlertsSimulationDisable");
  DtmLogCapture log;
  ResetDevice(1, 2);
  // Must follow the reset, which clears the read statuses.
  device_.readStatus[L"rb_simulate_enable_disable"] = kRefused;
  StartDisable();
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Abort_On_Builtin_Error_Label"));
  // Only one start runs under this capture, so the count can be exact.
  EXPECT_EQ(log.At("ERROR", "SimulationDisableWizard::OnInitDialog ReadItem Failed").size(), 1u);
  EXPECT_TRUE(device_.Writes().empty());
}

}  // namespace
}  // namespace simulation_test
}  // namespace varn_method_test
