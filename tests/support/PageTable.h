// The device's page names with the dialog template id of each (-1: none),
// as the page registry of libDTMVarn.so answers them: the property sheet
// "Tab", 21 wizards, the two device base classes, 101 screens and 188 method
// pages. The registry and the data consistency tests read it.
//
// kPendingPages: the names whose classes later work brings. A pending name
// must not resolve yet (the registry test fails when it does, so the list
// only shrinks); the consistency test lets the configuration name them. It
// is empty when every page is in.
#pragma once

#include <cstdint>

namespace page_table {

// Pairs page names with dialog ids in two constant arrays that tests read directly, with no
// functions of its own. A reader walks kPages row by row, comparing the text of the name, and
// takes the id from the same row; kPendingPages is a second list keyed by the same spelling, so a
// name found there marks a page to be treated apart. Nothing is built or changed at run time, so
// no setup call is needed and tests share no mutable state. Rows are initialised by position, name
// first, so the two fields must keep their order.
struct PageRow {
  // The key of the row, compared by its characters: two equal literals need not share an address,
  // so comparing the pointers can fail even when the text matches. The literal lives for the whole
  // program, so no reader frees it or needs to copy it to keep it. The case, digits and spelling
  // all count: "ReturnToAutoMode" has 8273, "ReturnDeviceToAutoMode" 8251 and
  // "ReturningDeviceToAutoMode" 8247, so a near match picks the wrong row.
  const wchar_t* name;
  // Signed because -1 is a real value here, meaning that the page has no template; check for it
  // before using the number as a resource id. It is no key, since many pages share one template:
  // 9657 stands beside "SPMCMTrend1" as well as "SPMPM1MEAN" and "SPMPM4STD". Sharing also crosses
  // the kinds of page: 8247 belongs to "PutAllOutOfServiceWizard" and to the method page
  // "DtmMethodDelayMessage". A search by id therefore gives a set of names, not one.
  std::int32_t dialogId;
};

// Rows are grouped by kind of page and sorted neither by name nor by id: "Active" with 9755 is
// followed by "GuidedSetupDiagnostic1" with 2018, so a lookup has to scan and a binary search
// would miss rows. The compiler takes the length from the rows, so adding one needs no count
// changed here. Spellings such as "AfteSPMLlearnsProcess" or "EnterCalibratationDate" are part of
// the key; tidying one makes it a different name. Being a wizard does not imply -1:
// "MasterResetWizard" has none, while "ChangeSTBModeWizard" has 9608. The inline keyword lets
// several test sources include the table and share one object.
inline constexpr PageRow kPages[] = {
    {L"Tab", -1}, {L"RestartProcessorWizard", -1}, {L"ReturnAllToServiceWizard", -1},
    {L"ConfigureHotBackupWizard", -1}, {L"ConfigureMinMaxTrackingWizard", -1}, {L"SetRTD2WireOffsetWizard", -1},
    {L"CalibrateSensorWizard", -1}, {L"RestoreFactoryCalibrationWizard", -1}, {L"ConfigureSensorWizard", -1},
    {L"StatisticalProcessMonitorSetupWizard", -1}, {L"MasterResetWizard", -1},
    {L"ConfigureSensorDriftAlertWizard", -1}, {L"SimulationEnableDisableWizard", -1},
    {L"SimulationDisableWizard", -1}, {L"ConfigureThermocoupleResistanceWizard", 8247},
    {L"ResetSensor2MinMaxWizard", 8247}, {L"PutAllOutOfServiceWizard", 8247}, {L"ChangeSTBModeWizard", 9608},
    {L"ChangeLCDModeWizard", 9608}, {L"ChangeADBModeWizard", 9608}, {L"ChangeRESModeWizard", 9608},
    {L"ConfigureDisplayWizard", 9608}, {L"CVarnDtmPropertyPage", -1}, {L"CVarnPDtmMethodPage", -1},
    {L"About", 8146}, {L"LabelLaunchScreen", 9736}, {L"Active", 9755}, {L"GuidedSetupDiagnostic1", 2018},
    {L"Identification", 8023}, {L"Revisions", 8025}, {L"Licences", 8029}, {L"CommunicationParameter", 8317},
    {L"Sensor1", 9615}, {L"StatisticalProcessMonitor", 9642}, {L"ConfigureMonitor1", 9643},
    {L"ConfigureMonitor2", 9644}, {L"ConfigureMonitor3", 9645}, {L"ConfigureMonitor4", 9646}, {L"Features", 9647},
    {L"Display", 9648}, {L"Overview", 9649}, {L"SPMChannel1", 9650}, {L"SPMChannel2", 9651}, {L"SPMChannel3", 9652},
    {L"SPMChannel4", 9653}, {L"Device", 9654}, {L"ClassicView", 9655}, {L"SPMTrend", 9656}, {L"SPMCMTrend1", 9657},
    {L"SPMPM1MEAN", 9657}, {L"SPMPM1STD", 9657}, {L"SPMPM2MEAN", 9657}, {L"SPMPM2STD", 9657}, {L"SPMPM3MEAN", 9657},
    {L"SPMPM3STD", 9657}, {L"SPMPM4MEAN", 9657}, {L"SPMPM4STD", 9657}, {L"OverviewPV", 9658},
    {L"GuidedSetupDiagnostic2", 9659}, {L"ADBCharacteristics", 9660}, {L"ADBStandard", 9661}, {L"ADBCustom", 9662},
    {L"LCDStandard", 9663}, {L"LCDCustom", 9664}, {L"LCDCharacteristics", 9665}, {L"Sensor1Page", 9666},
    {L"Calibrate", 9667}, {L"Sensor2Page", 9668}, {L"Sensor2", 9669}, {L"Differential", 9670},
    {L"ModeSummary", 9671}, {L"DiagnosticPage1", 9672}, {L"DiagnosticPage2", 9673}, {L"VistaneAlertMask", 9674},
    {L"RBCharacteristics", 9686}, {L"TBCustom", 9689}, {L"TBCharacteristics", 9690}, {L"RBCustom", 9691},
    {L"RBStandard", 9693}, {L"RBStandardOne", 9694}, {L"TBStandard", 9696}, {L"TBStandardOne", 9697},
    {L"Variables", 9698}, {L"Sensor1Info", 9699}, {L"Sensor2Info", 9700}, {L"InvalidConfig", 9701},
    {L"Sensor1TC", 9702}, {L"DriftAlertInfo", 9703}, {L"SensorDetails", 9707}, {L"VistaneAlertMap", 9710},
    {L"Sensor1Trend", 9711}, {L"Sensor2Trend", 9712}, {L"DiffTempTrend", 9713}, {L"TermTempTrend", 9714},
    {L"SPMCMTrend1STDLarge", 9715}, {L"SPMCMTrend1MeanLarge", 9716}, {L"SPMCMTrend2STDLarge", 9717},
    {L"SPMCMTrend3STDLarge", 9718}, {L"SPMCMTrend4STDLarge", 9719}, {L"SPMCMTrend2MeanLarge", 9720},
    {L"SPMCMTrend3MeanLarge", 9721}, {L"SPMCMTrend4MeanLarge", 9723}, {L"SPMCMTrend2", 9724},
    {L"SPMCMTrend3", 9725}, {L"SPMCMTrend4", 9726}, {L"Sensor2TC", 9727}, {L"MinMaxTracking", 9728},
    {L"Simulate", 9729}, {L"ResetRestore", 9730}, {L"Sensor1NotUsed", 9732}, {L"Sensor1PageNotUsed", 9733},
    {L"Sensor2NotUsed", 9734}, {L"Sensor2PageNotUsed", 9735}, {L"Offlinetbblk", 9738}, {L"TBStandard1", 9740},
    {L"TBStandardOne1", 9741}, {L"SimulateAlert", 9743}, {L"DeviceElectronics", 9744}, {L"SensorAlerts", 9745},
    {L"DiagnosticAlerts", 9746}, {L"Maintenance", 9747}, {L"SuppressedFFIOBoardAlerts", 9748},
    {L"SuppressedSensorAlerts", 9749}, {L"SuppressedDiagnosticAlerts", 9750}, {L"SuppressedMaintenanceAlert", 9751},
    {L"AbortDueToDeviceConnectionFailure", 7020}, {L"MethodComboBoxPage", 4133},
    {L"ConfigureMinMaxTrackingValue", 4133}, {L"ConfigureThremocoupleValue", 4133},
    {L"AfteSPMLlearnsProcess", 4133}, {L"ChooseSensorDriftAlert", 4133}, {L"GoOOSMethodPage", 8160},
    {L"SelectSensorTrim", 8196}, {L"RemoveLoopWarning", 8236}, {L"MasterResetAck", 8237}, {L"SelectMRType", 8238},
    {L"SendReset", 8239}, {L"ReturningDeviceToAutoMode", 8247}, {L"DtmMethodDelayMessage", 8247},
    {L"ReturningSensorTrimToFactory", 8247}, {L"SearchingForConfiguredAIBlock", 8247},
    {L"SearchingForConfiguredAIBlockHotBackup", 8247}, {L"ReturningDeviceToAutoModeHotBackup", 8247},
    {L"ProcessorResetRequest", 8251}, {L"ReturnBlockToAuto", 8251}, {L"AIBlockConfiguredNotFound", 8251},
    {L"ResourceBlkInService", 8251}, {L"DtmMethodMessage", 8251}, {L"DtmMethodMessageWithAbortCheck", 8251},
    {L"AbortOnStatusError", 8251}, {L"AbortOnError", 8251}, {L"AbortSendMessage", 8251}, {L"AbortMessage", 8251},
    {L"ResetSensor2MinMaxMsg", 8251}, {L"ConfigureTCResistance", 8251}, {L"ConfigureMinMaxTracking", 8251},
    {L"ChangeToOutofServiceMode", 8251}, {L"SetRTD2WireOffsetValueRead", 8251}, {L"ResourceBlkOutOfService", 8251},
    {L"TransducerBlkOutOfService", 8251}, {L"LCDBlkOutOfService", 8251}, {L"SetRTD2WireOffsetMessage", 8251},
    {L"SensorOne4Wire", 8251}, {L"SensorTypeSetToPage", 8251}, {L"ErrorBothSnsrsNotUsed", 8251},
    {L"SensorConnectionSetToPage", 8251}, {L"ChangeSnsrTypeToMillVolt", 8251},
    {L"ConfigureThremocoupleMessage", 8251}, {L"ConfigureThermocoupleTriggerMessage", 8251},
    {L"ConfigureThermocoupleBaseLineValue", 8251}, {L"ResetTerminalMinMaxValue", 8251},
    {L"ResetDifferentialMinMaxValue", 8251}, {L"ResetBaselineSensor1Msg", 8251}, {L"PerformingLowerTrim", 8251},
    {L"BeginningLoweTrim", 8251}, {L"AbortSensorTrim", 8251}, {L"CalculatingBaselineValue", 8251},
    {L"ABCValuePage", 8251}, {L"ABCandAlphaBetaDeltaValuePage", 8251}, {L"ResetSensor1MinMaxMsg", 8251},
    {L"ConnectLowerReferenceInput", 8251}, {L"TrimNotDone", 8251}, {L"RevertToFactoryTrim", 8251},
    {L"ModeInServiceMsg", 8251}, {L"PutAIBlockOOS", 8251}, {L"TemperatureStable", 8251},
    {L"ExceedsLowerCalibrationLimits", 8251}, {L"PutAIBlockOOSHotBackup", 8251}, {L"TransducerBlkInService", 8251},
    {L"LCDBlkInService", 8251}, {L"AIBlockConfiguredHotBackupNotFound", 8251},
    {L"ReturnBlockToAutoHotBackup", 8251}, {L"ReturnDeviceToAutoMode", 8251}, {L"SPMAlgAttemptToLearn", 8251},
    {L"ADBBlkInService", 8251}, {L"ChangeToOutofServiceModeHotBackup", 8251}, {L"ADBBlkOutOfService", 8251},
    {L"ChangeToOutofServiceModeCalibrate", 8251}, {L"BeginningUpperTrim", 8251},
    {L"ConnectUpperReferenceInput", 8251}, {L"ExceedsLowerCalibrationLimitsUpper", 8251},
    {L"PerformingUpperTrim", 8251}, {L"TemperatureStableUpper", 8251}, {L"LowerTrimCompleted", 8251},
    {L"EnterThresholdMeanSD", 8251}, {L"ResetBaselineSensor2Msg", 8251}, {L"CalculatingBaselineSensor2Value", 8251},
    {L"Sensor1BaselineValue", 8251}, {L"DiagnosticNotRunningMsg", 8251}, {L"AIBlockModeChangeWait", 8251},
    {L"AIBlockModeChangeAutoWait", 8251}, {L"AIBlockModeChangeWaitHotBackup", 8251},
    {L"AIBlockModeChangeAutoWaitHotBackup", 8251}, {L"NewValueOfABCPage", 8251}, {L"PutAutoMode", 8251},
    {L"PutOOSMode", 8251}, {L"WriteTargetItem", 8251}, {L"ResetAllMinMaxValue", 8251},
    {L"ChangeToOOSModeSensorDriftAlert", 8251}, {L"SensorDriftDiagnostic", 8251}, {L"ReadBlockTags", 8251},
    {L"PutAutoModeSTB", 8251}, {L"ValueSuccessfullySaved", 8251}, {L"CalibrationReturnToNormal", 8251},
    {L"DtmMethodMessageAbort", 8251}, {L"DtmMethodMessageone", 8251}, {L"SelectMRTypeone", 8251},
    {L"ReturnToAutoMode", 8273}, {L"ConfigureThremocoupleOption", 8334}, {L"MethodTextBoxPage", 9516},
    {L"EnterSensorDriftAlert", 9516}, {L"MethodTextBoxNoUnit", 9547}, {L"SetRTD2WireOffsetValue", 9547},
    {L"EnterMonitoringCycleForSPM", 9547}, {L"EnterThresholdHighVariationForSPM1", 9547},
    {L"EnterThresholdHighVariationForSPM2", 9547}, {L"EnterThresholdHighVariationForSPM3", 9547},
    {L"EnterThresholdHighVariationForSPM4", 9547}, {L"EnterThresholdMeanForSPM", 9547},
    {L"EnterLowDynamicsForSPM", 9547}, {L"SimulationEnable", 9549}, {L"SimulationDisable", 9549},
    {L"AlertsSimulationDisable", 9549}, {L"SelectSensorHotbackup", 9550}, {L"SetunitHotbackupChannel", 9551},
    {L"SelectConfigureSensor", 9552}, {L"SetRTD2WireOffset", 9553}, {L"SelectSensorTypeOne", 9554},
    {L"SelectSensorTypeTwo", 9555}, {L"SelectSensorConnectionOne", 9556}, {L"SelectSensorConnectionTwo", 9557},
    {L"SelectCoefficientsType", 9558}, {L"EnterR0ValueOne", 9559}, {L"EnterR0ValueTwo", 9560},
    {L"EnterAlphaValue", 9561}, {L"EnterDeltaValue", 9562}, {L"EnterBetaValue", 9563},
    {L"SelectSensorTrimUnits", 9564}, {L"EnterAValueOne", 9565}, {L"EnterAValueTwo", 9566},
    {L"EnterBValueOne", 9567}, {L"EnterBValueTwo", 9568}, {L"EnterCValueOne", 9569}, {L"EnterCValueTwo", 9570},
    {L"SelectActiveCalibratorMode", 9571}, {L"AdvancedSensorOption", 9572}, {L"EnterValForSnsrDamping", 9573},
    {L"SensorChoice", 9574}, {L"SelectTransientFilter", 9575}, {L"AbortSend", 9576}, {L"AbortSendConfigSnsr", 9576},
    {L"Enter2WireOffsetValOne", 9580}, {L"Enter2WireOffsetValTwo", 9581}, {L"SetUnitsForSensors", 9582},
    {L"SelecWhichCalibrationPerform", 9583}, {L"EnterCalLocFactory", 9599},
    {L"EnterCalibratationPersonFactory", 9599}, {L"EnterCalibratationLocation", 9599},
    {L"EnterCalibratationPerson", 9599}, {L"EnterCalLoc", 9599}, {L"SelectNewUnitsForSensorOne", 9608},
    {L"SelectNewUnitsForSensorTwo", 9608}, {L"SelectNewUnitsForSensorThree", 9608},
    {L"SelectNewUnitsForSensorFour", 9608}, {L"SelectNewUnitsForConfigureHotBackup", 9608},
    {L"SelectNewUnitsForHotBackupOne", 9608}, {L"SelectNewUnitsForHotBackupTwo", 9608},
    {L"SelectNewUnitsForHotBackupThree", 9608}, {L"SelectNewUnitsForHotBackupFour", 9608},
    {L"HotBackupEnabled", 9617}, {L"HotBackupDisabled", 9617}, {L"SelectTheSPMToBeConfigured", 9618},
    {L"SelectTheDisplayToBeConfigured", 9618}, {L"SelectBlockParameterTransducer", 9619},
    {L"SelectBlockParameterAI1400", 9620}, {L"SelectBlockParameterISEL2000", 9621},
    {L"SelectBlockParameterCHAR2100", 9622}, {L"SelectBlockParameterARITH2200", 9623},
    {L"SelectBlockParameterOSPL2300", 9624}, {L"SelectBlockParameterPID1800", 9629},
    {L"EnterCalibratationDate", 9634}, {L"TheAlgorithmCurrentlyActive", 9637}, {L"CustomUnitsAndTags", 9637},
    {L"SelectBlockTagToBeMonitored", 9638}, {L"SelectBlockTagToBeDisplayed", 9638},
    {L"ConfigureThermocoupleTriggerLevel", 9641}, {L"TheDisplayAlreadyConfigured", 9675},
    {L"SelectCustomUnitsType", 9676}, {L"EnterCustomTag", 9677}, {L"EnterCustomUnits", 9677},
    {L"EnterDriftAlertDamping", 9742}, {L"LowTrimReferenceInputValue", 9752},
    {L"HighTrimReferenceInputValue", 9752},
};

// Bare names without ids, so a reader that needs the template of one looks it up in kPages. An
// entry has to be spelled exactly as its row there, or a comparison of the two lists passes over
// it without any error from the compiler. As in kPages, compare the text and not the pointers. The
// second const keeps the entries themselves from being reassigned, not just their characters, so
// no test can shorten the list for the tests that run after it.
inline constexpr const wchar_t* kPendingPages[] = {





































};

}  // namespace page_table
