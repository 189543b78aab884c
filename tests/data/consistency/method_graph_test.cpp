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

const std::string kDataFolder = DTM_SOURCE_DIR "/data/";

std::string N(const std::wstring& text) { return platform::Narrow(text); }

struct UseCase {
  std::wstring name;
  std::wstring type;  // the wizard's class
  std::set<std::wstring> instances;
  std::set<std::wstring> classes;  // page classes of its instances
  std::vector<std::pair<std::wstring, std::wstring>> messages;  // instance, key
};

struct Configuration {
  std::vector<UseCase> useCases;
  std::set<std::wstring> keys;
  std::map<std::wstring, std::wstring> texts;
  bool loaded = false;
};

const Configuration& Data() {
  static const Configuration data = [] {
    Configuration c;
    xml::Document doc;
    if (!doc.load(platform::Widen(kDataFolder + "DtmConfiguration.xml"))) return c;
    std::map<std::wstring, std::wstring> screenType;
    for (const auto& screen : doc.selectNodes(L"/configuration/screenSection/screen"))
      screenType[screen.getAttribute(L"name").value_or(L"")] = screen.getAttribute(L"type").value_or(L"");
    for (const auto& node : doc.selectNodes(L"/configuration/useCaseSection/useCase")) {
      UseCase useCase{node.getAttribute(L"name").value_or(L""), node.getAttribute(L"type").value_or(L""), {}, {}, {}};
      for (const auto& info : node.selectNodes(L"screenInfo")) {
        const std::wstring name = info.getAttribute(L"name").value_or(L"");
        useCase.instances.insert(name);
        if (auto type = screenType.find(name); type != screenType.end()) useCase.classes.insert(type->second);
        if (auto message = info.getAttribute(L"message"); message && !message->empty())
          useCase.messages.emplace_back(name, *message);
      }
      c.useCases.push_back(std::move(useCase));
    }
    xml::Document strings;
    if (!strings.load(platform::Widen(kDataFolder + "Languages/1033/string.xml"))) return c;
    for (const auto& node : strings.selectNodes(L"/configuration/stringSection/string")) {
      const std::wstring name = node.getAttribute(L"name").value_or(L"");
      c.keys.insert(name);
      c.texts[name] = node.text();
    }
    c.loaded = true;
    return c;
  }();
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
      L"MethodCancelPage"}},
    {L"ReturnAllToServiceWizard",
     {L"DtmMethodMessage", L"InServiceMsg", L"ResourceBlkInService", L"ResourceBlkIsInService",
      L"ResourceBlkIsNotInService", L"TransducerBlkInService", L"TransducerBlkIsInService",
      L"TransducerBlkIsNotInService", L"LCDBlkInService", L"LCDBlkIsInService", L"LCDBlkIsNotInService",
      L"ADBBlkInService", L"ADBBlkIsInService", L"ADBBlkIsNotInService", L"MethodCompletePage",
      L"MethodCancelPage"}},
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
      L"ReturningDeviceToAutoMode"}},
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
      L"MethodCancelPage"}},
    {L"ConfigureDisplayWizard",
     {L"DtmMethodMessageWriteLock", L"ReadBlockTags", L"SelectTheDisplayToBeConfigured",
      L"TheDisplayAlreadyConfigured", L"SelectBlockTagToBeDisplayed", L"SelectBlockParameterTransducer",
      L"SelectBlockParameterAI1400", L"SelectBlockParameterISEL2000", L"SelectBlockParameterCHAR2100",
      L"SelectBlockParameterARITH2200", L"SelectBlockParameterOSPL2300", L"SelectBlockParameterPID1800",
      L"CustomUnitsAndTags", L"EnterCustomTag", L"SelectCustomUnitsType", L"EnterCustomUnits",
      L"ConfigurationSuccessfullyRemoved", L"AbortOnError", L"MethodCompletePage", L"MethodCancelPage"}},
};

TEST(MethodGraphs, EveryInstanceACodePathActivatesIsConfiguredInItsWizard) {
  ASSERT_TRUE(Data().loaded);
  std::vector<std::string> problems;
  std::set<std::wstring> wizardsSeen;
  for (const UseCase& useCase : Data().useCases) {
    auto need = [&](const std::wstring& instance, const std::wstring& why) {
      if (!useCase.instances.count(instance))
        problems.push_back("use case " + N(useCase.name) + ": no page \"" + N(instance) + "\" (" + N(why) + ")");
    };
    if (auto wizard = kActivatedByWizard.find(useCase.type); wizard != kActivatedByWizard.end()) {
      wizardsSeen.insert(useCase.type);
      for (const std::wstring& instance : wizard->second) need(instance, useCase.type);
    }
    for (const std::wstring& cls : useCase.classes) {
      if (auto page = kActivatedByPageClass.find(cls); page != kActivatedByPageClass.end())
        for (const std::wstring& instance : page->second) need(instance, cls);
    }
  }
  for (const auto& [wizard, names] : kActivatedByWizard)
    if (!wizardsSeen.count(wizard)) problems.push_back("no use case runs " + N(wizard));
  std::string text;
  for (const std::string& line : problems) text += "  " + line + "\n";
  EXPECT_TRUE(problems.empty()) << text;
}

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
  const wchar_t* key;
  std::vector<platform::text::FormatArg> args;
};

const std::vector<FormatKey>& MethodFormatKeys() {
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
      // SPM set-up and display configuration methods
      {L"Reading_Block_Tags_label", {std::int64_t{10}}},
      {L"SPMAlgAttemptToLearn_label", {std::int64_t{60}}},
  };
  return keys;
}

TEST(MethodGraphs, FormattedMethodTextsTakeExactlyTheArgumentsTheirPagesPass) {
  ASSERT_TRUE(Data().loaded);
  for (const FormatKey& format : MethodFormatKeys()) {
    SCOPED_TRACE(N(format.key));
    auto text = Data().texts.find(format.key);
    ASSERT_NE(text, Data().texts.end()) << "no language text";
    EXPECT_FALSE(text->second.empty());
    EXPECT_NE(text->second, format.key) << "a stand-in text";
    // The formatter must take it as a format (not fall back to the text as written) ...
    const auto formatted = platform::text::TryCheckedFormat(text->second, format.args);
    EXPECT_TRUE(formatted.formatted) << formatted.rejection;
    // ... and no argument may be left over: one fewer would have to be refused.
    if (!format.args.empty()) {
      const std::span<const platform::text::FormatArg> fewer(format.args.data(), format.args.size() - 1);
      EXPECT_FALSE(platform::text::TryCheckedFormat(text->second, fewer).formatted);
    }
  }
}

}  // namespace
}  // namespace method_graph_test
