// ConfigureSensorWizard: the method that configures the transmitter's two
// sensor inputs - sensor 1, sensor 2 or both the same. The user picks the
// sensor ("SelectConfigureSensor"); the sensor transducer block is taken out
// of service unless it already is ("ChangeToOutofServiceMode"); the type and
// then the connection are chosen under the device's rules (no connection
// NONE, no dual 4-wire, no sensor 2 beside a 4-wire sensor 1, fixed
// connection 2 for the millivolt and fixed-connection types); a user-defined
// sensor (type 0x8000) takes its Callendar-Van Dusen coefficients; the
// configuration is written; damping, transient filter and the 2-wire offset
// are offered; the units of the AI block fed by the sensor may be changed;
// and the block returns to Auto ("ReturningDeviceToAutoMode") when it was in
// Auto when the sensor was chosen, else the method loops back to the choice.
//
// Start: with the write lock on only "DtmMethodMessage" is shown. Otherwise
// "AbortSendConfigSnsr" is the abort method: Cancel anywhere lets the user
// choose the mode the block is left in.
//
// Giving the method up leaves the sensors and the AI blocks as they were
// found, by the one put-back rule (FoundValues.h): the type and connection
// of a sensor are held before the type the user chose is first written, and
// its R0, A, B and C before a coefficient is first written; until the
// configuration of that sensor is written in full, Cancel and every abort
// page put them back (each value on its own; one the device does not take
// back is named with the outcome after Cancel and on the last page). An AI
// block the method puts Out of Service for its units is held with the target
// mode it was found in, in the same way (the abort method sees only to the
// transducer block); the way through the units page returns it to Auto.
//
// What the user confirmed stays: a configuration written in full (type,
// connection and a user-defined sensor's coefficients), and each damping,
// transient filter, 2-wire offset and AI block units written by Next. A
// method given up (Cancel, an error, dtmframe's give-up) ends on
// "MethodCancelPage", never on "MethodCompletePage", whose text the wizard
// composes from the notes of the way out (DtmMethodWizard::NoteEndingText): the
// sensor configuration notes each value written that stays (label and
// value), or that none does, and any value the put-back could not put back.
//
// The six decision operations below are called by the pages; each reads the
// wizard variables it needs afresh and ends the method on "AbortOnError"
// ("Abort_On_Builtin_Error_Label") when a device access fails.
//
// The pages of the wizard itself:
// - SelectConfigureSensor (9552): radios 2207 sensor 1, 2208 sensor 2, 2209
//   both the same, 2210 Exit.
// - ChangeToOutofServiceMode (8251): writes 128 to its "processItem" and
//   polls the item named by its message every 200 ms, about 12 s at most.
// - ReturningDeviceToAutoMode (8247): after its delay writes Auto to its
//   "processItem" and goes to its "nextPage".
// - ReturnDeviceToAutoMode (8251): after 6 s writes Auto to the block and
//   goes to "MethodCompletePage"; a failed write ends on "AbortOnError" with
//   the return to Auto as the abort method.
//   Both return a block found in a mode other than Auto and Out of Service
//   to that mode instead, else to Auto (FoundModes.h); a block in neither
//   ends on "AbortOnError".
// - AbortSendConfigSnsr (9576): the mode the block is left in after Cancel.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/ModePages.h"
#include "device/pages/CVarnPDtmMethodPage.h"
#include "platform/com/variant.h"

namespace dtmvarn {

class ConfigureSensorWizard : public DtmLib::DtmMethodWizard, public HoldsFoundValues {
  DECLARE_DYNCREATE(ConfigureSensorWizard)

 public:
  BOOL OnInitDialog() override;
  // Cancel: what the method holds changed goes back first, then the abort
  // methods; the mode choice proposes the mode the block was found in (read
  // now when the user has not chosen a sensor yet).
  int ProcessAbort() override;
  // Puts back the sensors' found type, connection and coefficients and the
  // held AI block's found target mode.
  void UndoHeldChanges() override;
  FoundValues& Found() override { return _Found; }

  // Holds the target mode of the AI block `targetItem` as found, before the
  // method writes Out of Service to it; false (after aborting) when it could
  // not be read.
  bool HoldAIBlock(const std::wstring& targetItem);
  // The block is back in Auto, or the device refused Out of Service.
  void ReleaseAIBlock();

  // Holds R0, A, B and C of sensor `sensor` (1 or 2) before the method first
  // writes one of them; false (after aborting) when a read failed, as
  // nothing could be put back.
  bool HoldFoundCoefficients(LONG sensor);

  // A write the user confirmed, which stays however the method ends: `item`
  // with the value written (a later write of the item replaces its value).
  // The end page's note on what stays follows ("Sensor_Config_Kept_label"
  // naming every value kept so far, in the order first written; until the
  // first, "Sensor_Config_Nothing_Written_label" while the method has written
  // no configuration value, "Sensor_Config_Nothing_Kept_label" once what it
  // wrote was put back, or, once a put-back left a value the device did not
  // take back, "Sensor_Config_Only_Not_Put_Back_Kept_label").
  void NoteKept(const std::wstring& item, const com::Variant& value);
  // "Label = value" of an item value as the user knows it: the entry's text
  // of an enumeration, a float in the item's display format with its unit.
  std::wstring ValueText(const std::wstring& item, const com::Variant& value);

  void HandleSensorTypeChange();
  void ActivateSensorConnectionPage();
  void ActivateCoefficientsOrWrite();
  void WriteSensorConfiguration();
  void ActivateAdvancedSensorOption();
  void ActivateUnitsOrReturn();

 private:
  LONG IntVariable(const std::wstring& name);
  void SetIntVariable(const std::wstring& name, LONG value);
  // Synchronous device access through the container; false when it failed.
  bool Write(const std::wstring& item, const com::Variant& value);
  bool Read(const std::wstring& item, DtmLib::ItemValueResult& result);
  // Ends the method on "AbortOnError" with "Abort_On_Builtin_Error_Label".
  void Abort();
  std::wstring LocalText(const std::wstring& key);
  // The localised label of `code` in the enumeration of `item`; false when
  // the item has no enumeration in the configuration.
  bool ConnectionText(const std::wstring& item, LONG code, std::wstring& text);
  void SetPageMessage(const std::wstring& pageName, const std::wstring& text);
  // Writes `code` as the connection of sensor `sensor` and tells the user on
  // "SensorConnectionSetToPage" (`numbered`: the text names the sensor).
  void SetConnectionAndTell(LONG sensor, LONG code, bool numbered);
  // Holds the type and connection of sensor `sensor` (1 or 2) before the
  // method first writes either; false (after aborting) when a read failed.
  bool HoldFoundSensor(LONG sensor);
  // The configuration of the held sensors is written: nothing of it to put back.
  void ReleaseFoundSensors();

  FoundValues _Found;
  std::vector<std::pair<std::wstring, com::Variant>> _Kept;  // see NoteKept, in the order first written
};

class SelectConfigureSensor : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectConfigureSensor)

 public:
  static constexpr UINT kTemplateId = 9552;
  static constexpr int kSensor1Radio = 2207;
  static constexpr int kSensor2Radio = 2208;
  static constexpr int kBothRadio = 2209;
  static constexpr int kExitRadio = 2210;

  SelectConfigureSensor() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  bool _HadAbortMethod = false;
};

class ChangeToOutofServiceMode : public OutOfServiceWaitPage {
  DECLARE_DYNCREATE(ChangeToOutofServiceMode)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr UINT_PTR kPollTimerId = 0x5C01;

  ChangeToOutofServiceMode() : OutOfServiceWaitPage(kTemplateId, kPollTimerId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

 protected:
  // The page's message names the actual-mode item it reads.
  std::wstring ActualModeItem() override { return _Message; }
};

class ReturningDeviceToAutoMode : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ReturningDeviceToAutoMode)

 public:
  static constexpr UINT kTemplateId = 8247;
  static constexpr int kMessageLabel = 8082;

  ReturningDeviceToAutoMode() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

class ReturnDeviceToAutoMode : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ReturnDeviceToAutoMode)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  static constexpr int kDelayMilliseconds = 6000;

  ReturnDeviceToAutoMode() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

// The sensor configuration's choice of the block's mode after Cancel (see
// TransducerModeChoicePage): the write's status is not looked at; the page
// reads the actual mode up to 5 times, each read
// after a 1 s pause with "Please Wait..." in the label and the radios hidden
// (a read with the warning bit still counts by its value); the outcome goes
// to "ShowMessageActivatePage" (with, in the sensor configuration, the values
// its put-back did not take back), whose Next goes
// to "MethodCompletePage" - which the wizard turns into "MethodCancelPage"
// after a Cancel or a stop.
class AbortSendConfigSnsr : public TransducerModeChoicePage {
  DECLARE_DYNCREATE(AbortSendConfigSnsr)

 public:
  static constexpr int kMessageLabel = 8083;
  static constexpr int kModeReads = 5;
  static constexpr DWORD kReadPauseMilliseconds = 1000;

  int HandleOKBtnClick() override;

 protected:
  bool WaitForMode(LONG mode) override;
  std::wstring PrepareOutcomePage(const std::wstring& text) override;
};

}  // namespace dtmvarn
