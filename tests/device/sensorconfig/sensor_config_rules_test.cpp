// The device's rules in the sensor configuration method and the method's
// failure paths: connections the transmitter refuses, the types that set
// their connection themselves, sensors that are not used, the damping
// limits, the write lock, blocks that do not change their mode, Cancel, and
// device accesses that fail.
#include <cwchar>

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/sensorconfig/AIBlockPages.h"
#include "device/methods/sensorconfig/CoefficientPages.h"
#include "device/methods/sensorconfig/SensorOptionPages.h"
#include "device/methods/sensorconfig/SensorTypePages.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "tests/device/sensorconfig/SensorConfigFixture.h"

namespace varn_method_test {
namespace {

using dtmvarn::SelectConfigureSensor;
using std::chrono::milliseconds;

// The expected figures follow from alpha = a + 100b, delta = -10^4 b / alpha and beta = -10^8 c /
// alpha. For these inputs alpha is 3.9083e-3 - 5.775e-5 = 3.85055e-3, so delta is 5.775e-3 /
// 3.85055e-3, about 1.4998, and beta is 4.183e-4 / 3.85055e-3, about 0.1086.
TEST(SensorConfigConversion, TheAlphaFormOfTheStandardPlatinumCoefficientsConvertsBack) {
  const dtmvarn::AlphaForm form = dtmvarn::ToAlphaForm(3.9083e-3f, -5.775e-7f, -4.183e-12f);
  EXPECT_NEAR(form.alpha, 0.0038505, 1e-7);
  EXPECT_NEAR(form.delta, 1.4998, 1e-4);
  EXPECT_NEAR(form.beta, 0.1086, 1e-4);
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  // The alpha form is narrowed to float before it is converted back, so the round trip has to
  // survive single precision and not only the full double values.
  dtmvarn::FromAlphaForm(static_cast<float>(form.alpha), static_cast<float>(form.delta),
                         static_cast<float>(form.beta), a, b, c);
  EXPECT_FLOAT_EQ(static_cast<float>(a), 3.9083e-3f);
  EXPECT_FLOAT_EQ(static_cast<float>(b), -5.775e-7f);
  // The tolerance is relative, one part in 100,000 of c. A fixed one such as 1e-7 would be far
  // larger than c itself and would accept 0 or a wrong sign.
  EXPECT_NEAR(c, -4.183e-12, 4.183e-12 * 1e-5);
  // No alpha: delta and beta are 0, not a division by 0.
  const dtmvarn::AlphaForm none = dtmvarn::ToAlphaForm(0.0, 0.0, -4.183e-12);
  // Exact comparison is enough here: a division by the zero alpha would give infinity or NaN, and
  // neither equals 0.
  EXPECT_EQ(none.alpha, 0.0);
  EXPECT_EQ(none.delta, 0.0);
  EXPECT_EQ(none.beta, 0.0);
}

TEST(SensorConfigDamping, TheMinimumFollowsTheSensorsInUseAndTheRejection) {
  struct Case {
    LONG type1, type2, rejection;
    float minimum;
  };
  // 0xFFFE is the type Not used. With one sensor in use the minimum is 0.5 whichever sensor it is,
  // and the rows give it for rejection 1 and 0 alike. With two in use it is 0.7 for rejection 1
  // and 0.9 for rejection 0 or 2.
  const Case cases[] = {
      {128, 0xFFFE, 1, 0.5f}, {0xFFFE, 128, 0, 0.5f}, {128, 128, 1, 0.7f}, {128, 128, 0, 0.9f}, {128, 108, 2, 0.9f},
  };
  for (const Case& c : cases) EXPECT_EQ(dtmvarn::MinimumDamping(c.type1, c.type2, c.rejection), c.minimum);
}

// A refused connection writes nothing and leads back to its page.
TEST_F(SensorConfigTest, ConnectionsTheTransmitterCannotTakeAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    int sensorRadio;
    const wchar_t* typePage;
    int typeBox;
    const wchar_t* connectionPage;
    int connectionBox;
    const wchar_t* connection;
    const wchar_t* key;
  };
  // Connection codes 2, 3 and 4 are the number of wires and 250 is None. Sensor 2 has its own
  // pages and entry boxes, while the choice of both sensors begins on the pages of sensor 1, so a
  // dual 4-wire choice is already refused there.
  const Case cases[] = {
      {"none on sensor 1", SelectConfigureSensor::kSensor1Radio, L"SelectSensorTypeOne", 3142,
       L"SelectSensorConnectionOne", 3146, L"250", L"Sensor_connection_cannot_be_NONE_label"},
      {"none on sensor 2", SelectConfigureSensor::kSensor2Radio, L"SelectSensorTypeTwo", 3141,
       L"SelectSensorConnectionTwo", 3147, L"250", L"Sensor_connection_cannot_be_NONE_label"},
      {"4-wire on both", SelectConfigureSensor::kBothRadio, L"SelectSensorTypeOne", 3142,
       L"SelectSensorConnectionOne", 3146, L"4", L"Transmitter_does_not_support_dual_4_wire_connections_label"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Mode 128 is Out of Service and 8 is Auto. Starting the transducer block in 128 lets the
    // sensor choice lead straight to the type page, without the page that changes the mode.
    BlockIn(L"tb1", 128);
    Start();
    ChooseSensor(c.sensorRadio);
    ASSERT_EQ(ActiveName(), c.typePage);
    Enter(c.typeBox, L"128");
    ASSERT_EQ(ActiveName(), c.connectionPage);
    // Accesses made on the way here are dropped, so the empty write list below speaks for the
    // connection entry alone.
    device_.accesses.clear();
    Enter(c.connectionBox, c.connection);
    ASSERT_EQ(ActiveName(), L"ShowMessageActivatePage");
    EXPECT_EQ(LabelText(kMessageLabel), Text(c.key));
    EXPECT_TRUE(device_.Writes().empty());
    EXPECT_EQ(device_.Text(L"tb1_sensor_connection_1"), L"3");
    EXPECT_EQ(device_.Text(L"tb1_sensor_connection_2"), L"3");
    Press(kNext);
    EXPECT_EQ(ActiveName(), c.connectionPage);
    Close();
  }
}

// Counterpart of the dual 4-wire refusal: the same entry is accepted when only sensor 1 is being
// configured, and it reaches the device before the advanced options page is shown.
TEST_F(SensorConfigTest, FourWireOnSensorOneAloneIsTaken) {
  BlockIn(L"tb1", 128);
  Start();
  ChooseSensor(SelectConfigureSensor::kSensor1Radio);
  Enter(3142, L"128");
  Enter(3146, L"4");
  EXPECT_EQ(ActiveName(), L"AdvancedSensorOption");
  EXPECT_EQ(device_.Text(L"tb1_sensor_connection_1"), L"4");
}

TEST_F(SensorConfigTest, SensorTwoBesideAFourWireSensorOneIsSetToNotUsedWithNoConnection) {
  BlockIn(L"tb1", 128);
  // The 4-wire connection is already stored in the device before the method starts. The method
  // therefore has to look at sensor 1 even though the user configures only sensor 2.
  device_.Set(L"tb1_sensor_connection_1", com::Variant::UI1(4));
  Start();
  ChooseSensor(SelectConfigureSensor::kSensor2Radio);
  Enter(3141, L"128");
  ASSERT_EQ(ActiveName(), L"SensorOne4Wire");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Sensor_1_is_4_wire_label"));
  Draw("5000_sensor_one_4_wire.png");
  device_.accesses.clear();
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SensorTypeSetToPage");
  EXPECT_EQ(LabelText(kMessageLabel),
            L"Sensor 1 is on a 4-wire connection: the type of sensor 2 has been set to Not used.");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SensorConnectionSetToPage");
  EXPECT_EQ(LabelText(kMessageLabel), L"The connection of sensor 2 has been set to None.");
  // The full list is compared, so order and count matter: first the type, 65534 (0xFFFE, Not
  // used), then connection 250 (None). The type 128 the user entered must not appear among these
  // writes.
  EXPECT_EQ(device_.Writes(), (std::vector<std::wstring>{L"tb1_sensor_type_2=65534", L"tb1_sensor_connection_2=250"}));
  // Not used: no options, no units; the block was out of service, so the round loops.
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"SelectConfigureSensor");
  // The calibration method of sensor 2 is still read, exactly once, although the sensor ends up
  // not used.
  EXPECT_EQ(device_.Reads(L"tb1_sensor_cal_method_2"), 1);
}

TEST_F(SensorConfigTest, TheTypeDecidesWhetherTheConnectionIsChosenOrSet) {
  struct Case {
    const char* name;
    const wchar_t* type;
    const wchar_t* page;
    const wchar_t* text;  // what the page shows
  };
  // Types 134 and 32777 get their 2-wire connection at once, the millivolt input 103 announces it
  // on a page of its own first, and the ohm input 104 leaves the choice to the user.
  const Case cases[] = {
      {"a fixed-connection type", L"134", L"SensorConnectionSetToPage",
       L"The connection of sensor 1 has been set to 2-wire."},
      {"another fixed-connection type", L"32777", L"SensorConnectionSetToPage",
       L"The connection of sensor 1 has been set to 2-wire."},
      {"the millivolt input", L"103", L"ChangeSnsrTypeToMillVolt", L"A millivolt input uses a 2-wire connection. Press Next to set it."},
      {"the ohm input", L"104", L"ShowMessageActivatePage",
       L"The sensor type is set to an ohm input. Press Next to choose its connection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    BlockIn(L"tb1", 128);
    Start();
    ChooseSensor(SelectConfigureSensor::kSensor1Radio);
    // The log has to start empty here because the branch for the fixed types below looks at a
    // write by its position in the list.
    device_.accesses.clear();
    Enter(3142, c.type);
    ASSERT_EQ(ActiveName(), c.page);
    EXPECT_EQ(LabelText(kMessageLabel), c.text);
    Press(kNext);
    if (std::wstring(c.page) == L"ShowMessageActivatePage") {
      EXPECT_EQ(ActiveName(), L"SelectSensorConnectionOne");
      // The variable tells the ohm input apart from the other types: it is 1 after type 104 and 0
      // after the fixed-connection types.
      EXPECT_EQ(Variable(L"ohmSnsrType"), L"1");
    } else if (std::wstring(c.page) == L"ChangeSnsrTypeToMillVolt") {
      // The millivolt input takes one page more than the fixed types: the first Next sets the
      // connection, and the page after it reports a value that is already in the device.
      ASSERT_EQ(ActiveName(), L"SensorConnectionSetToPage");
      EXPECT_EQ(LabelText(kMessageLabel), L"The connection of sensor 1 has been set to 2-wire.");
      EXPECT_EQ(device_.Text(L"tb1_sensor_connection_1"), L"2");
    } else {
      // The configuration is written: connection 2 without a choice, then the type.
      EXPECT_EQ(ActiveName(), L"AdvancedSensorOption");
      const std::vector<std::wstring> writes = device_.Writes();
      // This stops the test before the index below could run past the end. Asking for three writes
      // also shows that the configuration goes on after the connection.
      ASSERT_GE(writes.size(), 3u);
      EXPECT_EQ(writes[1], L"tb1_sensor_connection_1=2");
      EXPECT_EQ(Variable(L"ohmSnsrType"), L"0");
    }
    Close();
  }
}

// Both sensors were chosen, but Not used for sensor 1 ends the round before any page for sensor 2.
// Sensor 2 must therefore keep its type 128, while the calibration methods of both sensors are
// each read once.
TEST_F(SensorConfigTest, BothSensorsNotUsedSetsSensorOneOnlyAndEndsTheRound) {
  BlockIn(L"tb1", 128);
  Start();
  ChooseSensor(SelectConfigureSensor::kBothRadio);
  device_.accesses.clear();
  Enter(3142, L"65534");
  ASSERT_EQ(ActiveName(), L"ErrorBothSnsrsNotUsed");
  Draw("5000_both_not_used.png");
  Press(kNext);
  // No sensor takes no connection: the type goes with NONE in one change.
  EXPECT_EQ(device_.Writes(), (std::vector<std::wstring>{L"tb1_sensor_type_1=65534", L"tb1_sensor_connection_1=250"}));
  EXPECT_EQ(device_.Text(L"tb1_sensor_type_2"), L"128");
  EXPECT_EQ(device_.Reads(L"tb1_sensor_cal_method_1"), 1);
  EXPECT_EQ(device_.Reads(L"tb1_sensor_cal_method_2"), 1);
  EXPECT_EQ(ActiveName(), L"SelectConfigureSensor");
}

TEST_F(SensorConfigTest, TheDampingTakesZeroOrTheMinimumToThirtyTwo) {
  struct Case {
    const wchar_t* entry;
    bool taken;
  };
  // The minimum here is 0.9 because both sensors are in use. The values 0.9 and 32 show that both
  // ends are included, 0.8 and 32.5 lie just outside them, and 0 is taken although it is below the
  // minimum. The entry -1 shows that this exception is for 0 alone.
  const Case cases[] = {{L"0", true}, {L"32", true}, {L"0.9", true}, {L"32.5", false}, {L"0.8", false}, {L"-1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry, c.entry + wcslen(c.entry)));
    Fresh();
    BlockIn(L"tb1", 128);
    // A fatal assertion inside a helper returns only from the helper, so this wrapper is needed to
    // end the test when the walk does not arrive.
    ASSERT_NO_FATAL_FAILURE(WalkToTheDampingEntry());
    device_.accesses.clear();
    Enter(dtmvarn::EnterValForSnsrDamping::kEntryBox, c.entry);
    if (c.taken) {
      EXPECT_EQ(ActiveName(), L"SelectTransientFilter");
      // The text the device holds is read first and then expected in both writes, which ties the
      // two dampings to one value without fixing how the number is formatted.
      const std::wstring value = device_.Text(L"tb1_primary_value_damping1");
      EXPECT_EQ(device_.Writes(), (std::vector<std::wstring>{L"tb1_primary_value_damping1=" + value,
                                                             L"tb1_primary_value_damping2=" + value}));
      // The text must parse to the same double as the entry. For 0.9 a text with float rounding,
      // such as 0.899999976, would not pass.
      EXPECT_EQ(std::stod(value), std::stod(c.entry));
    } else {
      ASSERT_EQ(ActiveName(), L"ShowMessageActivatePage");
      // The refusal names the field and the dampings it is written to (both sensors are configured).
      EXPECT_EQ(LabelText(kMessageLabel),
                L"Damping (written to Primary value damping1, Primary value damping2): The damping must be 0 or from "
                L"0.9 to 32 seconds. Press Next to enter it again.");
      EXPECT_TRUE(device_.Writes().empty());
      Press(kNext);
      ASSERT_EQ(ActiveName(), L"EnterValForSnsrDamping");
      com::Variant shown;
      ASSERT_EQ(Active()->GetDtmControlValue(L"actualvalue", shown), 1);
      // The control may hand out its value in another variant type. It has to be converted first,
      // as dblVal is meaningful only in a VT_R8 variant.
      ASSERT_TRUE(SUCCEEDED(shown.ChangeType(VT_R8)));
      // After a refusal the entry page shows 0 and not the refused number.
      EXPECT_EQ(shown.raw().dblVal, 0.0);
    }
    Close();
  }
}

TEST_F(SensorConfigTest, TheDampingMinimumIsShownForTheSensorsInUse) {
  // With sensor 2 not used the minimum falls to 0.5. This has to be set before the method starts,
  // as the walk below configures sensor 1 only.
  device_.Set(L"tb1_sensor_type_2", com::Variant::UI2(0xFFFE));
  BlockIn(L"tb1", 128);
  Start();
  ChooseSensor(SelectConfigureSensor::kSensor1Radio);
  Enter(3142, L"128");
  Enter(3146, L"3");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterValForSnsrDamping");
  EXPECT_EQ(LabelText(dtmvarn::EnterValForSnsrDamping::kMessageLabel),
            L"Enter the sensor damping in seconds: 0 (off) or 0.5 to 32.");
  // 0.6 is chosen because it is above the limit for one sensor but below both limits for two, 0.7
  // and 0.9. It is taken only if the check uses the same minimum as the message.
  Enter(dtmvarn::EnterValForSnsrDamping::kEntryBox, L"0.6");
  EXPECT_EQ(ActiveName(), L"SelectTransientFilter");
  // A 3-wire resistance sensor has no 2-wire offset.
  Enter(3162, L"0");
  EXPECT_EQ(ActiveName(), L"SetUnitsForSensors");
}

TEST_F(SensorConfigTest, AWriteLockedDeviceShowsItsMessageAndNothingIsWrittenEvenOnCancel) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  Start();
  ASSERT_EQ(ActiveName(), L"DtmMethodMessage");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Sensor_Config_Write_Lock_label"));
  Draw("5000_write_lock.png");
  // With no abort method registered, Cancel has no abort page to bring up, and so nothing that
  // could offer a mode change on a locked device.
  EXPECT_TRUE(AbortList().empty());
  Press(kCancel);
  EXPECT_TRUE(device_.Writes().empty());
  // The Cancel only reads: the lock, and the block's mode for the way out.
  const std::vector<std::wstring> log = device_.Log();
  ASSERT_FALSE(log.empty());
  // The lock has to be the very first access: it is looked at before anything else is read from
  // the device.
  EXPECT_EQ(log.front(), L"read rb_write_lock");
  for (const std::wstring& access : log) EXPECT_TRUE(access.starts_with(L"read ")) << platform::Narrow(access);
}

TEST_F(SensorConfigTest, ABlockThatNeverLeavesAutoEndsTheMethodAfterSixtyOneReads) {
  AskForOutOfServiceOfAStuckSensorOneBlock();
  // The helper's own assertions end only the helper, so the test has to leave by itself when one
  // of them failed.
  if (HasFatalFailure()) return;
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 1);
  // One read is made when the page opens and one on each of the 60 ticks of 200 ms, which gives 61
  // reads in 12 seconds. The loop also stops when the page is left, so giving up too early shows
  // as a lower count.
  for (int tick = 0; tick < 60 && ActiveName() == L"ChangeToOutofServiceMode"; ++tick) {
    LetTimePass(milliseconds(200));
    if (tick == 0) {
      EXPECT_FALSE(ButtonEnabled(kNext));
    }
  }
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 61);
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Device_is_not_in_Out_of_Service_mode_label"));
}

// The poll of the block's mode belongs to its page: Cancel while it waits
// stops it, and the abort method's question stays where it is.
TEST_F(SensorConfigTest, CancelWhileWaitingForOutOfServiceStopsTheModePoll) {
  AskForOutOfServiceOfAStuckSensorOneBlock();
  if (HasFatalFailure()) return;
  LetTimePass(milliseconds(200));
  const int reads = device_.Reads(L"tb1_mode_blk_actual");
  // One read from opening the page and one from the first 200 ms show that the poll really was
  // running when Cancel was pressed.
  ASSERT_EQ(reads, 2);
  Press(kCancel);
  ASSERT_EQ(ActiveName(), L"AbortSendConfigSnsr");
  // 13 seconds is longer than the 12 seconds the whole poll takes. A poll that outlived its page
  // would add reads and put the error page over the question.
  LetTimePass(milliseconds(13000));
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), reads);
  EXPECT_EQ(ActiveName(), L"AbortSendConfigSnsr");
}

TEST_F(SensorConfigTest, AnAIBlockThatNeverLeavesAutoKeepsItsUnitsAndIsSentBackToAuto) {
  BlockIn(L"tb1", 128);
  device_.stuckBlocks.insert(L"ai3");
  ASSERT_NO_FATAL_FAILURE(WalkToTheAIBlockWait());
  device_.accesses.clear();
  // The page looks at the mode every 5 seconds. Next stays disabled for the first 11 looks and is
  // released by the twelfth, after 60 seconds, even though the block never changed its mode.
  for (int tick = 1; tick <= 11; ++tick) {
    LetTimePass(milliseconds(5000));
    EXPECT_FALSE(ButtonEnabled(kNext)) << "tick " << tick;
  }
  LetTimePass(milliseconds(5000));
  EXPECT_EQ(device_.Reads(L"ai3_mode_blk_actual"), 12);
  EXPECT_TRUE(ButtonEnabled(kNext));
  EXPECT_EQ(LabelText(kMessageLabel), L"AI block \"TT-101 AI3\" did not go to Out of Service mode: its units are not "
                                      L"changed. Press Next to return it to Auto mode.");
  Draw("5000_ai_not_out_of_service.png");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"ReturnBlockToAuto");
  // 1001 is the units index the block had before, so the skipped block kept its units.
  EXPECT_EQ(device_.Text(L"ai3_xd_scale_units_index"), L"1001");
}

TEST_F(SensorConfigTest, CancelLetsTheUserLeaveTheBlockOutOfServiceAndWarnsWhenItDoesNotGetThere) {
  // The abort page's 1000 ms waits block the thread: on a stopped clock each
  // costs exactly its time, however busy the machine.
  platform::ScopedStoppedClock stopped;
  Start();
  ChooseSensor(SelectConfigureSensor::kSensor1Radio);
  ASSERT_EQ(ActiveName(), L"SelectSensorTypeOne");
  Press(kCancel);
  ASSERT_EQ(ActiveName(), L"AbortSendConfigSnsr");
  Draw("5000_cancel.png");
  // The device stays in Auto whatever is asked.
  BlockIn(L"tb1", 8);
  device_.stuckBlocks.insert(L"tb1");
  device_.accesses.clear();
  const auto before = platform::Clock::NowMs();
  Pick(dtmvarn::AbortSendConfigSnsr::kOutOfServiceRadio);
  Press(kNext);
  const auto waited = platform::Clock::NowMs() - before;
  // On the stopped clock only the page's own waits move the time, so the comparison can be exact:
  // 5 x 1000 ms.
  EXPECT_EQ(waited, 5000u);  // five looks at the block's mode, a second apart
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 5);
  // The target mode is written once. The repeated looks read the actual mode and do not ask for
  // the change again.
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb1_mode_blk_target=128"});
  ASSERT_EQ(ActiveName(), L"ShowMessageActivatePage");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Warning_Device_cannot_be_put_in_Out_of_Service_mode"));
  Press(kNext);
  // Nothing of the configuration was written yet: the method ends saying it
  // was cancelled, never complete, and repeats the warning.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(kMessageLabel),
            L"The method was cancelled. The method wrote no configuration value to the device. Warning: the "
            L"transducer block could not be put in Out of Service mode. Press Finish to close it.");
}

// Device accesses that fail end the method on the abort page, and what was
// not yet written stays unwritten.
TEST_F(SensorConfigTest, AFailedCalibrationMethodReadAbortsInsteadOfRestoringTheFactoryTrim) {
  BlockIn(L"tb1", 128);
  // Only this read fails, so the walk passes the type and connection entries and stops where the
  // method needs the calibration method.
  device_.readStatus[L"tb1_sensor_cal_method_1"] = DtmLib::Status::kGeneralFailure;
  Start();
  ChooseSensor(SelectConfigureSensor::kSensor1Radio);
  Enter(3142, L"128");
  Enter(3146, L"3");
  ASSERT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Abort_On_Builtin_Error_Label"));
}

TEST_F(SensorConfigTest, AnAIBlockIndexOutsideTheFourBlocksAbortsInsteadOfNamingAWrongBlock) {
  BlockIn(L"tb1", 128);
  Start();
  ChooseSensor(SelectConfigureSensor::kSensor1Radio);
  Enter(3142, L"128");
  Enter(3146, L"3");
  Pick(dtmvarn::AdvancedSensorOption::kFinishRadio);
  Press(kNext);
  Press(kNext);
  LetTimePass(milliseconds(5100));
  ASSERT_EQ(ActiveName(), L"PutAIBlockOOS");
  // The index is replaced while the page is already open, so the check has to happen when Next is
  // pressed. An index of 99 must end the method before any block's mode is written.
  wizard_->SetWizardVariable(DtmLib::ItemValue(L"target_block", com::Variant::Int(99).raw()));
  device_.accesses.clear();
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_TRUE(device_.Writes().empty());
}

TEST_F(SensorConfigTest, ReadsAndWritesThatFailEndOnTheAbortPage) {
  struct Case {
    const char* name;
    const wchar_t* item;
    bool write;
  };
  const Case cases[] = {
      {"the type write", L"tb1_sensor_type_1", true},
      {"the connection write", L"tb1_sensor_connection_1", true},
      {"the target mode read", L"tb1_mode_blk_target", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The statuses are kept per item, so one access fails and the others work as usual.
    if (c.write) {
      device_.writeStatus[c.item] = DtmLib::Status::kGeneralFailure;
    } else {
      device_.readStatus[c.item] = DtmLib::Status::kGeneralFailure;
    }
    Start();
    Pick(SelectConfigureSensor::kSensor1Radio);
    Press(kNext);
    // One walk serves all three cases: each page is filled in only if it is reached. A case that
    // aborts early falls through the remaining steps to the checks, and the block, not set to Out
    // of Service beforehand, may bring up the mode page first.
    if (ActiveName() == L"ChangeToOutofServiceMode") Press(kNext);
    if (ActiveName() == L"SelectSensorTypeOne") Enter(3142, L"128");
    if (ActiveName() == L"SelectSensorConnectionOne") Enter(3146, L"3");
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    EXPECT_EQ(LabelText(kMessageLabel), Text(L"Abort_On_Builtin_Error_Label"));
    Close();
  }
}

// The timed return to Auto that other methods place by configuration
// ("FixtureTimedReturnToAuto" of the fixture's use case).
TEST_F(SensorConfigTest, TheTimedReturnToAutoEndsTheMethodOrKeepsTheReturnForTheAbortPage) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the write fails" : "the write succeeds");
    Fresh();
    BlockIn(L"tb1", 128);
    if (fails) device_.writeStatus[L"tb1_mode_blk_target"] = DtmLib::Status::kGeneralFailure;
    Open(L"GenericPages", RUNTIME_CLASS(DtmLib::DtmMethodWizard));
    // An abort method is registered beforehand so that the checks at the end can tell whether the
    // page cleared or replaced it.
    wizard_->AddAbortMethod(L"AbortSendConfigSnsr", true);
    wizard_->ActivatePage(L"FixtureTimedReturnToAuto");
    platform::win::PumpPendingMessages();
    ASSERT_EQ(ActiveName(), L"FixtureTimedReturnToAuto");
    EXPECT_FALSE(ButtonEnabled(kNext));
    EXPECT_FALSE(ButtonEnabled(kCancel));
    // The two waits bracket the write: nothing has been written after 5 seconds, and the single
    // write of mode 8 (Auto) is there by 6.1 seconds.
    LetTimePass(milliseconds(5000));
    EXPECT_TRUE(device_.Writes().empty());
    LetTimePass(milliseconds(1100));
    EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb1_mode_blk_target=8"});
    if (fails) {
      ASSERT_EQ(ActiveName(), L"AbortOnError");
      EXPECT_EQ(LabelText(kMessageLabel), Text(L"Abort_On_Builtin_Error_Label"));
      // After the failed write the list holds the return to Auto in place of the method registered
      // above. After a successful one it is empty, as nothing is left to undo.
      EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"ReturnToAutoMode"});
    } else {
      EXPECT_EQ(ActiveName(), L"MethodCompletePage");
      EXPECT_TRUE(AbortList().empty());
    }
    Close();
  }
}

// Giving the method up while it holds an AI block Out of Service for its
// units - a failed read on the wait page (abort page) or Cancel on the units
// page - writes that block's target back to Auto before anything else.
TEST_F(SensorConfigTest, AnAIBlockHeldOutOfServiceReturnsToAutoBeforeTheMethodIsGivenUp) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel on the units page" : "a failed read while waiting");
    Fresh();
    BlockIn(L"tb1", 128);
    ASSERT_NO_FATAL_FAILURE(WalkToTheAIBlockWait());
    // The failure is set only after the walk has reached the wait page, so it hits the first look
    // at the mode, which falls within the 5.1 seconds below.
    if (!cancel) device_.readStatus[L"ai3_mode_blk_actual"] = DtmLib::Status::kGeneralFailure;
    LetTimePass(milliseconds(5100));
    if (cancel) {
      ASSERT_TRUE(ButtonEnabled(kNext));
      Press(kNext);
      ASSERT_EQ(ActiveName(), L"SelectNewUnitsForSensorThree");
      // Clearing the log here means the write checked below must come from Cancel and not from an
      // earlier step.
      device_.accesses.clear();
      Press(kCancel);
      EXPECT_EQ(ActiveName(), L"AbortSendConfigSnsr");
    } else {
      EXPECT_EQ(ActiveName(), L"AbortOnError");
    }
    const std::vector<std::wstring> writes = device_.Writes();
    ASSERT_FALSE(writes.empty());
    // Only the last write is compared because in the failed-read case the log still holds the
    // writes made during the walk. The return to Auto has to come after all of them.
    EXPECT_EQ(writes.back(), L"ai3_mode_blk_target=8");
    EXPECT_EQ(device_.Text(L"ai3_xd_scale_units_index"), L"1001");
    Close();
  }
}

}  // namespace
}  // namespace varn_method_test
