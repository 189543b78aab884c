// The wizards' page graphs in the data folder's configuration against what
// their code relies on: every page instance name a wizard's code or one of
// its page classes activates is configured in that wizard's use case (a name
// that is not "does nothing" at run time, and the method hangs on its page);
// every message key a page entry names is a language key; and each language
// text the method pages format takes exactly the arguments their code passes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/text/checked_format.h"
#include "platform/xml/dom.h"

namespace method_graph_test {
namespace {

// DTM_SOURCE_DIR has to be a macro that expands to a string literal, because it is joined to
// "/data/" by the concatenation of adjacent literals. The trailing slash belongs to the value: the
// callers append a bare file name such as DtmConfiguration.xml straight to it.
const std::string kDataFolder = DTM_SOURCE_DIR "/data/";

// Names stay wide strings for all lookups and comparisons and are narrowed here just for failure
// messages and traces, which are built as std::string.
std::string N(const std::wstring& text) { return platform::Narrow(text); }

// One configured wizard run, flattened so that the tests need no XML. The name serves the
// messages, while the type is the key that is looked up in kActivatedByWizard. Two use cases may
// share a type; each is then held against the same row separately, since a page present in one
// does not help the other.
struct UseCase {
  std::wstring name;
  std::wstring type;  // the wizard's class
  // The names a page can be activated by within this use case. As a set it drops repeats, and a
  // screenInfo without a name adds the empty string, which no table row asks for.
  std::set<std::wstring> instances;
  // Filled through the screen section, because a screenInfo gives the instance name and not the
  // class. Several instances of one class leave a single entry here, so that class's row in
  // kActivatedByPageClass is applied once per use case. An instance without a matching screen adds
  // nothing.
  std::set<std::wstring> classes;  // page classes of its instances
  // A list of pairs rather than a map, so that two pages naming the same unknown key are both
  // reported, each under its own instance name. Pages with an absent or empty message are not
  // recorded.
  std::vector<std::pair<std::wstring, std::wstring>> messages;  // instance, key
};

// What the three tests share from the two data files: the page graphs from the configuration, the
// keys and texts from the language file. It is filled once in Data() and is read-only after that.
struct Configuration {
  std::vector<UseCase> useCases;
  // The same names that index texts. The message test needs membership alone and uses this set;
  // the format test needs the wording and uses the map.
  std::set<std::wstring> keys;
  // If a string name occurs twice in the language file, the later text replaces the earlier one,
  // so the format test judges the last occurrence.
  std::map<std::wstring, std::wstring> texts;
  // Becomes true once both files have been loaded, and says nothing about how much was found in
  // them. A configuration without any use case would still count as loaded; the first test would
  // then report every wizard of its table as not run by a use case.
  bool loaded = false;
};

// Reads the files on the first call and hands out the same object from then on. The result of a
// failed load is kept as well: loaded stays false for the rest of the process, and each test that
// asserts on it fails rather than trying the files again.
const Configuration& Data() {
  static const Configuration data = [] {
    Configuration c;
    xml::Document doc;
    // An early return leaves loaded false, so the tests stop at their first assertion and do not
    // draw conclusions from empty sets.
    if (!doc.load(platform::Widen(kDataFolder + "DtmConfiguration.xml"))) return c;
    // Built before the use cases are walked, since it is the bridge from an instance name to its
    // page class. The two tables are keyed differently: kActivatedByPageClass by class, but the
    // names it lists are instances, so both have to be known for each use case.
    std::map<std::wstring, std::wstring> screenType;
    for (const auto& screen : doc.selectNodes(L"/configuration/screenSection/screen"))
      screenType[screen.getAttribute(L"name").value_or(L"")] = screen.getAttribute(L"type").value_or(L"");
    for (const auto& node : doc.selectNodes(L"/configuration/useCaseSection/useCase")) {
      // The braces fill the members by position: name, type, then the three empty containers.
      // Reordering the members of UseCase would need the same change here; name and type are both
      // wide strings, so swapping them would still compile and no wizard row would match as
      // intended.
      UseCase useCase{node.getAttribute(L"name").value_or(L""), node.getAttribute(L"type").value_or(L""), {}, {}, {}};
      for (const auto& info : node.selectNodes(L"screenInfo")) {
        const std::wstring name = info.getAttribute(L"name").value_or(L"");
        useCase.instances.insert(name);
        // A find rather than operator[], which would insert an empty type for an unknown instance
        // and put an empty class name into the set. An instance without a screen entry still
        // counts as configured, but brings no demands of its own.
        if (auto type = screenType.find(name); type != screenType.end()) useCase.classes.insert(type->second);
        // A page may do without a message. The attribute can be missing or present and empty, and
        // both are skipped here; otherwise the message test would look for a language key with an
        // empty name.
        if (auto message = info.getAttribute(L"message"); message && !message->empty())
          useCase.messages.emplace_back(name, *message);
      }
      // The local is moved from last, after its sets and messages are complete. The next turn of
      // the loop declares a new one, so nothing reads the moved-from object.
      c.useCases.push_back(std::move(useCase));
    }
    // The texts come from the 1033 folder alone, so a key or a placeholder changed in another
    // language folder is not seen by these tests.
    xml::Document strings;
    // At this point the use cases are already filled, yet returning here still leaves loaded
    // false. The tests therefore never run on half of the data, where each page message would look
    // like an unknown key.
    if (!strings.load(platform::Widen(kDataFolder + "Languages/1033/string.xml"))) return c;
    for (const auto& node : strings.selectNodes(L"/configuration/stringSection/string")) {
      const std::wstring name = node.getAttribute(L"name").value_or(L"");
      c.keys.insert(name);
      c.texts[name] = node.text();
    }
    // Has to stay the last step before the return: it vouches for both files, and setting it
    // earlier would let a failed language file pass as loaded.
    c.loaded = true;
    return c;
  }();
  // The object lives until the program ends, so references and iterators taken through separate
  // calls of Data() belong to the same containers and can be compared with one another.
  return data;
}

// Page instance names that a page class activates by name, in any wizard it stands in.
const std::map<std::wstring, std::vector<std::wstring>> kActivatedByPageClass = {
    {L"AbortMessage", {L"MethodCompletePage"}},
    {L"AbortSendMessage", {L"MethodCompletePage"}},
    {L"DtmMethodMessageWithAbortCheck", {L"MethodCompletePage"}},
    {L"AbortOnStatusError", {L"MethodCompletePage"}},
    {L"GoOOSMethodPage", {L"AbortMessage", L"ReturnToAutoMode", L"MethodCompletePage"}},
    {L"ReturnToAutoMode", {L"AbortOnError", L"MethodCompletePage", L"MethodCancelPage"}},
    {L"AbortSend", {L"AbortSendMessage", L"AbortOnError", L"MethodCompletePage"}},
    {L"DtmMethodMessageAbort", {L"ReturnToAutoMode", L"MethodCompletePage"}},
    // Sensor configuration method
    {L"AbortSendConfigSnsr", {L"ShowMessageActivatePage", L"MethodCompletePage"}},
    {L"ReturnDeviceToAutoMode", {L"AbortOnError", L"ReturnToAutoMode", L"MethodCompletePage"}},
    // Master reset, processor restart, min/max tracking and simulation methods
    {L"SelectMRType", {L"SelectMRTypeone", L"SendingResetRequest", L"AbortOnError"}},
    {L"SelectMRTypeone", {L"SendingResetRequest", L"AbortOnError"}},
    {L"SendReset", {L"ReturnToNormalCal"}},
    {L"ProcessorResetRequest", {L"ProcessorResetCompleted", L"AbortOnError"}},
    {L"ConfigureMinMaxTracking", {L"ConfigureMinMaxTrackingValue", L"GoOOSMethodPage", L"AbortOnError"}},
    {L"ConfigureMinMaxTrackingValue", {L"ReturnToAutoMode", L"MethodCompletePage", L"AbortOnError"}},
    {L"ResetSensor1MinMaxMsg", {L"ResetSensor1MinMaxClearMsg", L"AbortOnError"}},
    {L"ResetSensor2MinMaxMsg", {L"ResetSensor2MinMaxClearMsg", L"AbortOnError"}},
    {L"ResetDifferentialMinMaxValue", {L"ResetSensor1MinMaxClearMsg", L"AbortOnError"}},
    {L"ResetTerminalMinMaxValue", {L"ResetSensor1MinMaxClearMsg", L"AbortOnError"}},
    {L"ResetAllMinMaxValue", {L"ResetSensor1MinMaxClearMsg", L"AbortOnError"}},
    {L"SimulationEnable", {L"SimulationDisableAck", L"MethodCompletePage", L"AbortOnError"}},
    {L"SimulationDisable", {L"SimulationEnableAck", L"MethodCompletePage", L"AbortOnError"}},
    {L"AlertsSimulationDisable", {L"MethodCompletePage", L"MethodCancelPage", L"AbortOnError"}},
    // Calibration: sensor trim and factory calibration restore
    {L"ChangeToOutofServiceModeCalibrate", {L"ReturnToAutoMode", L"AbortOnError"}},
    {L"SelectSensorTrim", {L"ReturnToAutoMode", L"MethodCompletePage", L"SelectSensorTrimUnits", L"AbortOnError"}},
    {L"SelectSensorTrimUnits",
     {L"TrimNotDoneSensor1", L"TrimNotDoneSensor2", L"ReturnToAutoMode", L"SelectActiveCalibratorMode",
      L"AbortOnError"}},
    {L"SelectActiveCalibratorMode",
     {L"Sensor1Configured", L"Sensor2Configured", L"SelecWhichCalibrationPerform", L"AbortOnError"}},
    {L"SelecWhichCalibrationPerform",
     {L"EnterCalibratationDate", L"SelectSensorTrim", L"BeginningLoweTrim", L"BeginningUpperTrim", L"AbortOnError"}},
    {L"BeginningLoweTrim",
     {L"TrimNotDoneSensor1", L"TrimNotDoneSensor2", L"ReturnToAutoMode", L"ReturnToNormal",
      L"ConnectLowerReferenceInput", L"ConnectUpperReferenceInput", L"AbortOnError"}},
    {L"BeginningUpperTrim",
     {L"TrimNotDoneSensor1", L"TrimNotDoneSensor2", L"ReturnToAutoMode", L"ReturnToNormal",
      L"ConnectLowerReferenceInput", L"ConnectUpperReferenceInput", L"AbortOnError"}},
    {L"ConnectLowerReferenceInput", {L"TemperatureStable", L"AbortOnError"}},
    {L"ConnectUpperReferenceInput", {L"TemperatureStableUpper", L"AbortOnError"}},
    {L"TemperatureStable", {L"LowTrimReferenceInputValue"}},
    {L"TemperatureStableUpper", {L"HighTrimReferenceInputValue"}},
    {L"LowTrimReferenceInputValue", {L"ExceedCalLimit", L"ExceedsLowerCalibrationLimits", L"PerformingLowerTrim"}},
    {L"HighTrimReferenceInputValue",
     {L"ExceedCalLimit", L"ExceedsLowerCalibrationLimitsUpper", L"PerformingUpperTrim"}},
    {L"ExceedsLowerCalibrationLimits", {L"LowTrimReferenceInputValue"}},
    {L"ExceedsLowerCalibrationLimitsUpper", {L"HighTrimReferenceInputValue"}},
    {L"PerformingLowerTrim", {L"LowerTrimCompleted", L"AbortOnError"}},
    {L"PerformingUpperTrim", {L"UpperTrimCompleted", L"AbortOnError"}},
    {L"LowerTrimCompleted",
     {L"ValueSuccessfullySaved", L"SelecWhichCalibrationPerform", L"BeginningUpperTrim", L"AbortOnError"}},
    {L"ValueSuccessfullySaved", {L"SelecWhichCalibrationPerform", L"BeginningUpperTrim"}},
    {L"TrimNotDone", {L"AbortSensorTrim", L"AbortOnError"}},
    {L"AbortSensorTrim", {L"ReturnToAutoMode", L"AbortOnError"}},
    {L"CalibrationReturnToNormal", {L"MethodCompletePage"}},
    {L"EnterCalibratationDate", {L"AbortOnError"}},
    {L"EnterCalibratationPerson", {L"AbortOnError"}},
    // (its end of the method on a sensor number 3 never comes in the trim method, the only one it serves)
    {L"EnterCalibratationLocation", {L"SelectSensorTrim", L"AbortOnError"}},
    {L"ModeInServiceMsg", {L"ReturnToAutoMode", L"SensorChoice", L"DeviceOutOfServiceMsg", L"AbortOnError"}},
    {L"SensorChoice", {L"RevertToFactoryTrim"}},
    {L"RevertToFactoryTrim", {L"AbortOnError"}},
    {L"EnterCalibratationPersonFactory", {L"AbortOnError"}},
    {L"EnterCalLocFactory", {L"ReturnDeviceToAutoMode", L"MethodCompletePage", L"AbortOnError"}},
    {L"EnterCalLoc", {L"ReturnDeviceToAutoMode", L"MethodCompletePage", L"AbortOnError"}},
    {L"ReturningSensorTrimToFactory", {L"AdvancedSensorOption", L"AbortOnError"}},
    // Thermocouple degradation diagnostic and baseline reset
    {L"ConfigureTCResistance", {L"ReturnToNormalCal", L"ConfigureThremocoupleOption"}},
    {L"ConfigureThremocoupleOption",
     {L"MethodCompletePage", L"Sensor1Thermocouple", L"Sensor2Thermocouple", L"Sensor1Status", L"Sensor2Status",
      L"Sensor3Status", L"AbortOnError"}},
    {L"ConfigureThremocoupleValue",
     {L"ConfigureThermocoupleTriggerLevel", L"ConfigureThermocoupleTriggerLevelsnsr1",
      L"ConfigureThermocoupleTriggerLevelsnsr2", L"ConfigureThremocoupleMessage", L"AbortOnError",
      L"MethodCompletePage"}},
    {L"ConfigureThremocoupleMessage", {L"ConfigureThremocoupleOption"}},
    {L"ConfigureThermocoupleTriggerLevel",
     {L"DtmMethodMessage", L"ConfigureThermocoupleBaseLineValue", L"ConfigureThremocoupleMessage", L"AbortOnError",
      L"MethodCompletePage"}},
    {L"ConfigureThermocoupleTriggerMessage",
     {L"ConfigureThermocoupleBaseLineValue", L"ConfigureThremocoupleMessage", L"AbortOnError"}},
    {L"ConfigureThermocoupleBaseLineValue", {L"ConfigureThremocoupleOption"}},
    {L"ResetBaselineSensor1Msg",
     {L"Sensor1Thermocouple", L"ReturnToNormalCal", L"DiagnosticNotRunningMsg", L"AbortOnError"}},
    {L"ResetBaselineSensor2Msg",
     {L"Sensor2Thermocouple", L"ReturnToNormalCal", L"DiagnosticNotRunningMsg", L"AbortOnError"}},
    {L"CalculatingBaselineValue", {L"Sensor1BaselineValue", L"AbortOnError"}},
    {L"CalculatingBaselineSensor2Value", {L"Sensor1BaselineValue", L"AbortOnError"}},
    {L"Sensor1BaselineValue", {L"MethodCompletePage"}},
    {L"DiagnosticNotRunningMsg", {L"MethodCancelPage"}},
};

// Page instance names that a wizard's own code and its pages activate or register.
const std::map<std::wstring, std::vector<std::wstring>> kActivatedByWizard = {
    {L"SetRTD2WireOffsetWizard",
     {L"DtmMethodMessageWriteLock", L"SetRTD2WireOffset", L"GoOOSMethodPage", L"SetRTD2WireOffsetValue",
      L"SetRTD2WireOffsetValueRead", L"SetRTD2WireOffsetMessage", L"DtmMethodMessage", L"ReturnToAutoMode",
      L"MethodCompletePage", L"MethodCancelPage", L"AbortOnError", L"AbortSendConfigSnsr"}},
    // Block service-state and block mode change methods
    {L"PutAllOutOfServiceWizard",
     {L"DtmMethodMessage", L"OutOfServiceMsg", L"ResourceBlkOutOfService", L"ResourceBlkIsOutOfService",
      L"ResourceBlkIsNotOfService", L"TransducerBlkOutOfService", L"TransducerBlkIsOutOfService",
      L"TransducerBlkIsNotOfService", L"LCDBlkOutOfService", L"LCDBlkIsOutOfService", L"LCDBlkIsNotOfService",
      L"ADBBlkOutOfService", L"ADBBlkIsOutOfService", L"ADBBlkIsNotOfService", L"MethodCompletePage",
      L"MethodCancelPage", L"BlockServicePutBack"}},
    {L"ReturnAllToServiceWizard",
     {L"DtmMethodMessage", L"InServiceMsg", L"ResourceBlkInService", L"ResourceBlkIsInService",
      L"ResourceBlkIsNotInService", L"TransducerBlkInService", L"TransducerBlkIsInService",
      L"TransducerBlkIsNotInService", L"LCDBlkInService", L"LCDBlkIsInService", L"LCDBlkIsNotInService",
      L"ADBBlkInService", L"ADBBlkIsInService", L"ADBBlkIsNotInService", L"MethodCompletePage",
      L"MethodCancelPage", L"BlockServicePutBack"}},
    {L"ChangeSTBModeWizard",
     {L"DtmMethodMessage", L"AbortOnError", L"WriteTargetItemAuto", L"WriteTargetItemOOS", L"PutAutoModeSTB",
      L"PutOOSMode", L"DeviceNotAutoMode", L"MethodCancelPage"}},
    {L"ChangeLCDModeWizard",
     {L"DtmMethodMessage", L"AbortOnError", L"WriteTargetItemAuto", L"WriteTargetItemOOS", L"PutAutoMode",
      L"PutOOSMode", L"MethodCancelPage"}},
    {L"ChangeADBModeWizard",
     {L"DtmMethodMessage", L"AbortOnError", L"WriteTargetItemAuto", L"WriteTargetItemOOS", L"PutAutoMode",
      L"PutOOSMode", L"MethodCancelPage"}},
    {L"ChangeRESModeWizard",
     {L"DtmMethodMessage", L"AbortOnError", L"WriteTargetItemAuto", L"WriteTargetItemOOS", L"PutAutoMode",
      L"PutOOSMode", L"MethodCancelPage"}},
    // Sensor configuration method: the wizard and the pages of its flow
    {L"ConfigureSensorWizard",
     {L"DtmMethodMessage", L"AbortSendConfigSnsr", L"AbortOnError", L"MethodCompletePage", L"MethodCancelPage",
      L"SelectConfigureSensor", L"ChangeToOutofServiceMode", L"SelectSensorTypeOne", L"SelectSensorTypeTwo",
      L"SensorOne4Wire", L"SensorTypeSetToPage", L"ErrorBothSnsrsNotUsed", L"ChangeSnsrTypeToMillVolt",
      L"SensorConnectionSetToPage", L"SelectSensorConnectionOne", L"SelectSensorConnectionTwo",
      L"ShowMessageActivatePage", L"SelectCoefficientsType", L"EnterR0ValueOne", L"EnterR0ValueTwo",
      L"EnterAValueOne", L"EnterAValueTwo", L"EnterBValueOne", L"EnterBValueTwo", L"EnterCValueOne",
      L"EnterCValueTwo", L"ABCValuePage", L"EnterAlphaValue", L"EnterDeltaValue", L"EnterBetaValue",
      L"ABCandAlphaBetaDeltaValuePage", L"NewValueOfABCPage", L"AdvancedSensorOption", L"EnterValForSnsrDamping",
      L"SelectTransientFilter", L"Enter2WireOffsetValOne", L"Enter2WireOffsetValTwo", L"SetUnitsForSensors",
      L"SearchingForConfiguredAIBlock", L"AIBlockConfiguredNotFound", L"PutAIBlockOOS", L"AIBlockModeChangeWait",
      L"SelectNewUnitsForSensorOne", L"SelectNewUnitsForSensorTwo", L"SelectNewUnitsForSensorThree",
      L"SelectNewUnitsForSensorFour", L"ReturnBlockToAuto", L"AIBlockModeChangeAutoWait",
      L"ReturningDeviceToAutoMode", L"ReturningSensorTrimToFactory"}},
    // Master reset, processor restart, min/max tracking and simulation methods
    {L"MasterResetWizard",
     {L"DtmMethodMessage", L"RemoveLoopWarning", L"SelectMRTypeone", L"SendingResetRequest", L"ReturnToNormalCal",
      L"AbortOnError", L"MethodCompletePage", L"MethodCancelPage"}},
    {L"RestartProcessorWizard",
     {L"DtmMethodMessage", L"RestartProcessorMsg", L"ProcessorResetCompleted", L"AbortOnError", L"MethodCompletePage",
      L"MethodCancelPage"}},
    {L"ConfigureMinMaxTrackingWizard",
     {L"DtmMethodMessageWriteLock", L"AbortOnError", L"ConfigureMinMaxTrackingValue", L"GoOOSMethodPage",
      L"ReturnToAutoMode", L"MethodCompletePage", L"MethodCancelPage"}},
    {L"ResetSensor2MinMaxWizard",
     {L"DtmMethodMessageWriteLock", L"AbortOnError", L"ResetSensor1MinMaxClearMsg", L"ResetSensor2MinMaxClearMsg",
      L"MethodCompletePage", L"MethodCancelPage"}},
    {L"SimulationEnableDisableWizard",
     {L"AbortOnError", L"DtmMethodMessage", L"SimulationEnable", L"SimulationDisable", L"SimulationEnableAck",
      L"SimulationDisableAck", L"MethodCompletePage", L"MethodCancelPage"}},
    {L"SimulationDisableWizard",
     {L"AlertsSimulationDisable", L"DtmMethodMessage", L"AbortOnError", L"MethodCompletePage", L"MethodCancelPage"}},
    // Calibration: sensor trim and factory calibration restore
    {L"CalibrateSensorWizard",
     {L"DtmMethodMessage", L"AbortOnError", L"SelectSensorTrim", L"ChangeToOutofServiceModeCalibrate",
      L"ReturnToAutoMode", L"MethodCompletePage", L"MethodCancelPage", L"TrimNotDoneSensor1", L"TrimNotDoneSensor2",
      L"AbortSensorTrim", L"ReturnToNormal"}},
    {L"RestoreFactoryCalibrationWizard",
     {L"DtmMethodMessageWriteLock", L"AbortSendConfigSnsr", L"AbortOnError", L"SensorChoice", L"ModeInServiceMsg",
      L"DeviceOutOfServiceMsg", L"RevertToFactoryTrim", L"ReturnDeviceToAutoMode", L"ReturnToAutoMode",
      L"MethodCompletePage", L"MethodCancelPage"}},
    // Thermocouple degradation diagnostic and baseline reset: the wizard's start
    {L"ConfigureThermocoupleResistanceWizard", {L"DtmMethodMessageWriteLock", L"NotLicensed", L"AbortOnError"}},
    // Hot backup and sensor drift alert methods
    {L"ConfigureHotBackupWizard",
     {L"DtmMethodMessage", L"AbortSendConfigSnsr", L"AbortOnError", L"MethodCompletePage", L"MethodCancelPage",
      L"ChangeToOutofServiceModeHotBackup", L"HotBackupEnabledAck", L"HotBackupDisabledAck",
      L"SelectSensorHotbackup", L"SetunitHotbackupChannel", L"SearchingForConfiguredAIBlockHotBackup",
      L"AIBlockConfiguredHotBackupNotFound", L"PutAIBlockOOSHotBackup", L"AIBlockModeChangeWaitHotBackup",
      L"SelectNewUnitsForHotBackupOne", L"SelectNewUnitsForHotBackupTwo", L"SelectNewUnitsForHotBackupThree",
      L"SelectNewUnitsForHotBackupFour", L"ReturnBlockToAutoHotBackup", L"AIBlockModeChangeAutoWaitHotBackup",
      L"ReturningDeviceToAutoModeHotBackup", L"HotBackupPutBack"}},
    {L"ConfigureSensorDriftAlertWizard",
     {L"DtmMethodMessage", L"SensorDriftDiagnostic", L"Drift_alert_diagnostic", L"ChooseSensorDriftAlert",
      L"ChangeToOOSModeSensorDriftAlert", L"DtmMethodMessageAbort", L"EnterSensorDriftAlert",
      L"InvalidThresholdSelection", L"EnterDriftAlertDamping", L"InvalidDampingSelection", L"ReturnDeviceToAutoMode",
      L"ReturnToAutoMode", L"MethodCompletePage", L"MethodCancelPage", L"AbortOnError", L"DriftAlertPutBack"}},
    // SPM set-up and display configuration methods
    {L"StatisticalProcessMonitorSetupWizard",
     {L"DtmMethodMessage", L"ReadBlockTags", L"SelectTheSPMToBeConfigured", L"SelectBlockTagToBeMonitored",
      L"TheAlgorithmCurrentlyActive", L"SelectBlockParameterTransducer", L"SelectBlockParameterAI1400",
      L"SelectBlockParameterISEL2000", L"SelectBlockParameterCHAR2100", L"SelectBlockParameterARITH2200",
      L"SelectBlockParameterOSPL2300", L"SelectBlockParameterPID1800", L"EnterMonitoringCycleForSPM",
      L"InValidParemeter", L"AfteSPMLlearnsProcess", L"SPMAlgAttemptToLearn", L"EnterThresholdMeanSD",
      L"EnterThresholdMeanForSPM1", L"EnterThresholdMeanForSPM2", L"EnterThresholdMeanForSPM3",
      L"EnterThresholdMeanForSPM4", L"EnterLowDynamicsForSPM1", L"EnterLowDynamicsForSPM2",
      L"EnterLowDynamicsForSPM3", L"EnterLowDynamicsForSPM4", L"EnterThresholdHighVariationForSPM1",
      L"EnterThresholdHighVariationForSPM2", L"EnterThresholdHighVariationForSPM3",
      L"EnterThresholdHighVariationForSPM4", L"InValidParemeterMeanSPM1", L"InValidParemeterMeanSPM2",
      L"InValidParemeterMeanSPM3", L"InValidParemeterMeanSPM4", L"InValidParemeterMeanLowDynamicsSPM1",
      L"InValidParemeterMeanLowDynamicsSPM2", L"InValidParemeterMeanLowDynamicsSPM3",
      L"InValidParemeterMeanLowDynamicsSPM4", L"InValidParemeterHighVariationSPM1",
      L"InValidParemeterHighVariationSPM2", L"InValidParemeterHighVariationSPM3",
      L"InValidParemeterHighVariationSPM4", L"ExitGuidedSetup", L"AbortOnError", L"MethodCompletePage",
      L"MethodCancelPage", L"SpmConfigurationPutBack"}},
    {L"ConfigureDisplayWizard",
     {L"DtmMethodMessageWriteLock", L"ReadBlockTags", L"SelectTheDisplayToBeConfigured",
      L"TheDisplayAlreadyConfigured", L"SelectBlockTagToBeDisplayed", L"SelectBlockParameterTransducer",
      L"SelectBlockParameterAI1400", L"SelectBlockParameterISEL2000", L"SelectBlockParameterCHAR2100",
      L"SelectBlockParameterARITH2200", L"SelectBlockParameterOSPL2300", L"SelectBlockParameterPID1800",
      L"CustomUnitsAndTags", L"EnterCustomTag", L"SelectCustomUnitsType", L"EnterCustomUnits",
      L"ConfigurationSuccessfullyRemoved", L"AbortOnError", L"MethodCompletePage", L"MethodCancelPage",
      L"DisplayPutBack"}},
};

// Each use case is asked for pages from two sides: by its wizard class and by the classes of the
// pages it contains. If a ConfigureSensorWizard use case lacked SensorOne4Wire, its line would
// name that page and give the wizard class as the reason. The check runs one way: a configured
// page that no row mentions is not reported. All findings are gathered first, so one run shows the
// whole list instead of the first gap.
TEST(MethodGraphs, EveryInstanceACodePathActivatesIsConfiguredInItsWizard) {
  ASSERT_TRUE(Data().loaded);
  std::vector<std::string> problems;
  // Remembers which rows of the wizard table were put to use, for the reverse check after the
  // loop.
  std::set<std::wstring> wizardsSeen;
  for (const UseCase& useCase : Data().useCases) {
    // Defined inside the loop because it captures the current use case by reference. The second
    // argument is the wizard or page class that makes the demand and ends up in brackets in the
    // message. One missing page can give several lines: MethodCompletePage, for example, is wanted
    // by many rows, and each line then points to another piece of code that would activate it.
    auto need = [&](const std::wstring& instance, const std::wstring& why) {
      if (!useCase.instances.count(instance))
        problems.push_back("use case " + N(useCase.name) + ": no page \"" + N(instance) + "\" (" + N(why) + ")");
    };
    // A use case whose type has no row is not an error. It skips this block, and the demands of
    // its page classes are still checked below.
    if (auto wizard = kActivatedByWizard.find(useCase.type); wizard != kActivatedByWizard.end()) {
      wizardsSeen.insert(useCase.type);
      for (const std::wstring& instance : wizard->second) need(instance, useCase.type);
    }
    // The demands are followed step by step through the set of classes, without recursion. Take a
    // use case with a page of class AbortSend: its row asks for AbortSendMessage. If that instance
    // is configured with the class AbortSendMessage, this class is in the set too, and its own row
    // asks for MethodCompletePage. If the instance is missing, that gap is reported, and whatever
    // its class would ask for is not pursued.
    for (const std::wstring& cls : useCase.classes) {
      // A page class without a row has no recorded activations by name and is passed over. A new
      // page class that activates other pages therefore needs a row in kActivatedByPageClass
      // before this test can hold its use cases to it.
      if (auto page = kActivatedByPageClass.find(cls); page != kActivatedByPageClass.end())
        for (const std::wstring& instance : page->second) need(instance, cls);
    }
  }
  // The reverse direction. Were a wizard's type renamed in the configuration or in the table, its
  // row would match no use case and none of its pages would be checked, with the test still
  // passing. This loop turns such a row into a failure of its own.
  for (const auto& [wizard, names] : kActivatedByWizard)
    if (!wizardsSeen.count(wizard)) problems.push_back("no use case runs " + N(wizard));
  // The findings are joined into one text, one indented line per finding, so that a single
  // expectation reports them together. With no findings the text is empty and the expectation
  // holds.
  std::string text;
  for (const std::string& line : problems) text += "  " + line + "\n";
  EXPECT_TRUE(problems.empty()) << text;
}

// Looks up the message of each configured page by its exact name. A failing line reads use case,
// slash, instance, then the key, which is enough to find the screenInfo in the configuration.
// Pages without a message never reach this test, as Data() leaves them out.
TEST(MethodGraphs, EveryPageMessageIsALanguageKey) {
  ASSERT_TRUE(Data().loaded);
  std::vector<std::string> problems;
  for (const UseCase& useCase : Data().useCases)
    for (const auto& [instance, key] : useCase.messages)
      if (!Data().keys.count(key))
        problems.push_back(N(useCase.name) + "/" + N(instance) + ": message \"" + N(key) + "\" is no language key");
  std::string text;
  for (const std::string& line : problems) text += "  " + line + "\n";
  EXPECT_TRUE(problems.empty()) << text;
}

// The language texts the method pages pass through the checked formatter,
// with the kinds of the arguments their code gives ("" for none).
struct FormatKey {
  // Points at the string literals of the table below, which last as long as the program, so no
  // copy is needed. It becomes a std::wstring where the text is looked up.
  const wchar_t* key;
  // The values are samples; their type, number and order are what counts. Integers are therefore
  // written as std::int64_t{1} and floating point values as 1.0, and the two must not be
  // exchanged. SensorConnection_set_to_Label takes its number as an integer, while
  // SensorType_set_to_Label takes the digit 2 as a text. An empty list stands for a text that is
  // formatted without arguments.
  std::vector<platform::text::FormatArg> args;
};

// This table is kept by hand and is the test's sole knowledge of what the pages pass. When a page
// starts to pass another argument, or the same ones in another order, its row has to change along
// with the language text. Similar keys can differ: The_Trigger_Level_for_Sensor takes integer,
// number, integer, number, and the variant for both sensors takes four numbers.
const std::vector<FormatKey>& MethodFormatKeys() {
  // Built on the first call and kept for the whole run, so the test can hold references to the
  // rows and a span over their arguments without copying them.
  static const std::vector<FormatKey> keys = {
      {L"Device_has_returned_to_Auto_mode", {}},
      {L"Device_has_returned_to_Out_of_Service_mode", {}},
      {L"Warning_Device_cannot_be_put_in_Auto_mode", {}},
      {L"Warning_Device_cannot_be_put_in_Out_of_Service_mode", {}},
      {L"Device_is_not_in_Out_of_Service_mode_label", {}},
      {L"RTD2_Wire_Offset_Sensor1", {}},
      {L"RTD2_Wire_Offset_Sensor2", {}},
      {L"RTD2_Wire_Offset_updated", {}},
      {L"Cannot_update_RTD2_Wire", {}},
      // Block service-state pages: the block's tag
      {L"resource_blk_msg_label1", {std::wstring()}},
      {L"transducer_mode_label1", {std::wstring()}},
      {L"lcd_mode_label1", {std::wstring()}},
      {L"adb_mode_label1", {std::wstring()}},
      {L"resource_in_label1", {std::wstring()}},
      {L"resource_blk_not_in_service_label1", {std::wstring()}},
      {L"transducer_in_service_label1", {std::wstring()}},
      {L"transducer_not_in_auto_label1", {std::wstring()}},
      {L"lcd_in_service_label1", {std::wstring()}},
      {L"lcd_not_in_label1", {std::wstring()}},
      {L"adb_in_service_label1", {std::wstring()}},
      {L"adb_not_in_label1", {std::wstring()}},
      {L"resource_label1", {std::wstring()}},
      {L"resource_blk_not_out_label1", {std::wstring()}},
      {L"transducer_label1", {std::wstring()}},
      {L"transducer_label_not_out_label1", {std::wstring()}},
      {L"lcd_out_of_service_label1", {std::wstring()}},
      {L"lcd_not_out_label1", {std::wstring()}},
      {L"adb_out_of_service_label1", {std::wstring()}},
      {L"adb_not_out_label1", {std::wstring()}},
      // Master reset: the text of the reset type sent
      {L"MR_Reset_Stays_label", {std::wstring(L"Restart with defaults")}},
      {L"MR_No_Reset_label", {std::wstring(L"Run")}},
      // A method's start: the sensor whose trend scale it set
      {L"MinMax_Unused_Sensor_Upper_label", {std::int64_t{2}}},
      // Block mode change methods
      {L"ResourceBlockOutofService", {}},
      {L"Abort_On_Builtin_Error_Label", {}},
      // Sensor configuration method
      {L"SensorConnection_set_to_Label", {std::int64_t{1}, std::wstring(L"2-wire")}},
      {L"Sensor_connection_with_out_number_set_to_label", {std::wstring(L"2-wire")}},
      {L"SensorType_set_to_Label", {std::wstring(L"2"), std::wstring(L"Not used")}},
      {L"A_B_C_Value_Label", {1.0, 1.0, 1.0}},
      {L"New_values_of_ABC_Label", {1.0, 1.0, 1.0, 1.0}},
      {L"ABCandAlphaBetaDeltaValue_label", {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
      {L"Enter_a_value_for_sensor_damping_label", {0.9}},
      {L"Invalid_Sensor_Damping_Selection_Label", {0.9}},
      {L"An_AI_block_configured_for_Sensor_was_not_found_label", {std::int64_t{2}}},
      {L"Warning_Analog_Input_block_label", {std::wstring(L"AI"), std::int64_t{1}}},
      {L"Waiting_for_mode_change_on_AI_block_label", {std::wstring(L"AI")}},
      {L"AI_block_is_in_Out_of_Service_Label", {std::wstring(L"AI")}},
      {L"AI_block_was_not_able_to_be_placed_to_Out_of_Service_label", {std::wstring(L"AI")}},
      {L"Warning_Analog_Input_block_will_be_placed_back_into_Auto_Mode_Label", {std::wstring(L"AI")}},
      {L"The_AI_Units_have_been_changed_and_Block_has_returned_to_Auto_mode_label", {std::wstring(L"AI")}},
      {L"AI_block_was_not_able_to_return_to_Auto_mode_label", {std::wstring(L"AI")}},
      {L"Warning_Analog_Input_block_will_be_returned_to_its_found_mode_Label", {std::wstring(L"AI")}},
      {L"The_AI_Units_have_been_changed_and_Block_is_in_its_found_mode_label", {std::wstring(L"AI")}},
      {L"AI_block_was_not_able_to_return_to_its_found_mode_label", {std::wstring(L"AI")}},
      {L"Values_Not_Put_Back_label", {std::wstring(L"Drift alert")}},
      {L"AI_Units_not_changed_and_Block_has_returned_to_Auto_mode_label", {std::wstring(L"AI")}},
      {L"AI_Units_not_changed_and_Block_is_in_its_found_mode_label", {std::wstring(L"AI")}},
      {L"AI_Block_Units_Not_Changed_Ending_label", {std::wstring(L"AI")}},
      // Block modes a step did not change, and how a method with such a step ends
      {L"Block_Mode_Refused_label", {std::wstring(L"Auto")}},
      {L"Block_Mode_Not_Reached_label", {std::wstring(L"Auto")}},
      {L"Block_Mode_Target_Not_Followed_label", {std::wstring(L"Auto"), std::wstring(L"Out of Service")}},
      {L"Method_Incomplete_Notes_label", {std::wstring(L"A note.")}},
      {L"Method_Not_Taken_Back_Notes_label", {std::wstring(L"A note.")}},
      // How a method ends: what stays however it ends, an end the user chose
      {L"Method_Complete_Notes_label", {std::wstring(L"A note.")}},
      {L"Method_Ended_label", {std::wstring(L"Exiting.")}},
      {L"Method_Ended_Notes_label", {std::wstring(L"Exiting."), std::wstring(L"A note.")}},
      {L"Method_Close_Sentence_label", {}},
      // The mode a way out leaves a block in: the block, the mode it was found in
      {L"Block_Stays_In_Found_Mode_label", {std::wstring(L"the sensor transducer block"), std::wstring(L"Manual")}},
      {L"Block_Returned_To_Found_Mode_label", {std::wstring(L"AI block 2"), std::wstring(L"Manual")}},
      {L"Block_Auto_Not_Found_Mode_label", {std::wstring(L"AI block 2"), std::wstring(L"Cascade")}},
      {L"Block_Found_Mode_Not_Returned_label", {std::wstring(L"AI block 2"), std::wstring(L"Cascade")}},
      {L"Block_Auto_Mode_Not_Returned_label", {std::wstring(L"AI block 2"), std::wstring(L"Auto")}},
      // Where a block is left, read from the device as the last page is composed
      {L"Block_Mode_Now_label", {std::wstring(L"the resource block"), std::wstring(L"Out of Service")}},
      {L"Block_Mode_Target_Differs_label",
       {std::wstring(L"the sensor transducer block"), std::wstring(L"Auto"), std::wstring(L"Out of Service")}},
      {L"Block_Mode_Not_Read_label", {std::wstring(L"the LCD transducer block")}},
      {L"Method_Cancelled_After_Stop_Blocks_label", {std::wstring(L"A note.")}},
      {L"Returning_Block_To_Found_Mode_label", {}},
      {L"Return_Loop_To_Found_Mode_label", {std::wstring(L"Manual")}},
      {L"Block_Not_Returned_To_Auto_label", {std::wstring(L"the sensor transducer block")}},
      {L"The_AI_Units_have_been_changed_and_Block_is_in_Auto_instead_label", {std::wstring(L"AI")}},
      {L"AI_Units_not_changed_and_Block_is_in_Auto_instead_label", {std::wstring(L"AI")}},
      {L"MR_Run_Sent_label", {std::wstring(L"Run")}},
      {L"TC_Diagnostic_Not_Running_End_label", {}},
      {L"Reset_Baseline_Sensor1_Not_TC_Kept_label", {}},
      {L"Reset_Baseline_Sensor2_Not_TC_Kept_label", {}},
      // Calibration: sensor trim and factory calibration restore
      {L"Reverting_to_factory_setting_sensor1_label", {std::int64_t{20}}},
      {L"Reverting_to_factory_setting_sensor2_label", {std::int64_t{20}}},
      {L"Performing_lower_trim_label", {std::int64_t{10}}},
      {L"Performing_upper_trim_label", {std::int64_t{10}}},
      {L"ConnectLowerReferenceInput_label", {-200.0, 850.0, std::wstring(L"degC")}},
      {L"ConnectUpperReferenceInput_label", {-200.0, 850.0, std::wstring(L"degC")}},
      {L"ConnectLowerReferenceInput_Nan_label", {-200.0, std::wstring(L"degC")}},
      {L"Press_Next_when_temperature_is_stable_label", {21.5, std::wstring(L"degC")}},
      {L"Press_Next_when_temperature_is_stable_nan_label", {std::wstring(L"degC")}},
      {L"LowTrimReferenceInputValue_label", {-200.0, 850.0, std::wstring(L"degC"), std::wstring(L"degC")}},
      {L"HighTrimReferenceInputValue_label", {-200.0, 850.0, std::wstring(L"degC"), std::wstring(L"degC")}},
      {L"LowTrimReferenceInputValue_nan_label", {-200.0, std::wstring(L"degC"), std::wstring(L"degC")}},
      {L"Value_successfully_saved", {0.0, 0.03}},
      {L"LowerTrimCompletedWithErrors_label", {}},
      {L"UpperTrimCompletedWithErrors_label", {}},
      {L"Returning_Sensor_1_Trim_to_Factory_Label", {}},
      {L"Returning_Sensor_2_Trim_to_Factory_Label", {}},
      {L"Sensor_trim_reverting_to_Factory_Setting_label", {}},
      // Thermocouple degradation diagnostic and baseline reset
      {L"The_thermocouple_resistance_disabled", {}},
      {L"The_thermocouple_resistance_sensor1_disabled", {}},
      {L"The_thermocouple_resistance_sensor2_disabled", {}},
      {L"Calculating_Baseline_Value", {12.5}},
      {L"Calculating_Baseline_Value_Both", {12.5, 13.5}},
      {L"The_Trigger_Level_for_Sensor", {std::int64_t{1}, 5000.0, std::int64_t{1}, 12.5}},
      {L"The_Trigger_Level_for_Sensor_both", {5000.0, 12.5, 5000.0, 13.5}},
      {L"calculating_baseline_label", {12.5}},
      {L"baseline_calculated_label", {12.5}},
      {L"Baseline_Calculation_Timeout_label", {}},
      // Hot backup and sensor drift alert methods
      {L"Warning_Analog_Input_block_for_Hotbackup_label", {std::wstring(L"AI")}},
      {L"InvalidThresholdSelection_label", {100.0}},
      {L"Drift_Alert_Threshold_Refused_label", {5.0, std::wstring(L"Drift alert thresh")}},
      {L"Drift_Alert_Damping_Refused_label", {2.0, std::wstring(L"Drift alert damping")}},
      // SPM set-up and display configuration methods
      {L"Reading_Block_Tags_label", {std::int64_t{10}}},
      {L"SPMAlgAttemptToLearn_label", {std::int64_t{60}}},
  };
  return keys;
}

// Two calls of the formatter enclose the right number of arguments. A_B_C_Value_Label passes three
// numbers: the text must be accepted with three and refused with two. A text with a fourth
// placeholder would fail the first check, and a text that uses only the first two would pass it
// and fail the second.
TEST(MethodGraphs, FormattedMethodTextsTakeExactlyTheArgumentsTheirPagesPass) {
  ASSERT_TRUE(Data().loaded);
  for (const FormatKey& format : MethodFormatKeys()) {
    // Adds the key to each failure raised in this turn of the loop. Most of the expectations below
    // do not mention it themselves, so without the trace a failure could not be matched to its
    // row.
    SCOPED_TRACE(N(format.key));
    auto text = Data().texts.find(format.key);
    // An assertion and not an expectation, because the lines below dereference the iterator and
    // that is undefined at the end of the map. It leaves the whole test, so the rows after a
    // missing key are not examined until that key exists.
    ASSERT_NE(text, Data().texts.end()) << "no language text";
    EXPECT_FALSE(text->second.empty());
    // A text that merely repeats its key must not count as wording. For a row without arguments,
    // such as RTD2_Wire_Offset_updated, the check for left-over arguments is skipped, so this
    // comparison is what tells such a text from a real one.
    EXPECT_NE(text->second, format.key) << "a stand-in text";
    // The formatter must take it as a format (not fall back to the text as written) ...
    const auto formatted = platform::text::TryCheckedFormat(text->second, format.args);
    // The formatter gives its reason in rejection, which is printed so that a wrong kind of
    // argument can be told from a wrong number of them.
    EXPECT_TRUE(formatted.formatted) << formatted.rejection;
    // ... and no argument may be left over: one fewer would have to be refused.
    if (!format.args.empty()) {
      // Views all arguments but the last, without copying. The enclosing test for an empty list is
      // needed: with no arguments, size() - 1 would wrap round to a huge unsigned value. With one
      // argument, as for Calculating_Baseline_Value, the span is empty and the text must be
      // refused when it is given nothing.
      const std::span<const platform::text::FormatArg> fewer(format.args.data(), format.args.size() - 1);
      // Here a refusal is the good outcome. Were the shorter list accepted, the text would not use
      // the last argument, and the value the page passes would silently be missing from what the
      // user reads.
      EXPECT_FALSE(platform::text::TryCheckedFormat(text->second, fewer).formatted);
    }
  }
}

}  // namespace
}  // namespace method_graph_test
