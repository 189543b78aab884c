/*
 * Takes one sensor, or both, through a new type, connection and, where needed, coefficients, and
 * gives the transducer block its mode back afterwards. The pages pass their choices through wizard
 * variables, and the wizard reads these to write the device and to pick the next page by name.
 * SelectConfigureSensor stores the sensor and the mode found; HandleSensorTypeChange,
 * ActivateSensorConnectionPage, ActivateCoefficientsOrWrite and WriteSensorConfiguration then
 * follow in that order. Values about to change are held in _Found first, so that Abort or a Cancel
 * can put them back until the configuration is complete. From then on they are released and listed
 * in _Kept for the end page. The mode pages at the end work on timers and write the mode found, or
 * Auto.
 */
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/Gui/FloatDisplay.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/calibration/ReturningSensorTrimToFactory.h"
#include "device/methods/generic/AIBlockHold.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/sensorconfig/SensorConfigSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/FeaturePredicates.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/text/checked_format.h"
#include "platform/win/clock.h"

namespace dtmvarn {

using namespace sensorconfig;

// The second argument has to be the direct base, since MFC builds its run-time class chain from
// it: ChangeToOutofServiceMode names OutOfServiceWaitPage, the class whose waiting it reuses.
IMPLEMENT_DYNCREATE(ConfigureSensorWizard, DtmLib::DtmMethodWizard)
IMPLEMENT_DYNCREATE(SelectConfigureSensor, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ChangeToOutofServiceMode, OutOfServiceWaitPage)
IMPLEMENT_DYNCREATE(ReturningDeviceToAutoMode, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ReturnDeviceToAutoMode, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AbortSendConfigSnsr, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(ConfigureSensorWizard, -1)
DTMVARN_REGISTER_PAGE(SelectConfigureSensor, static_cast<std::int32_t>(SelectConfigureSensor::kTemplateId))
DTMVARN_REGISTER_PAGE(ChangeToOutofServiceMode, static_cast<std::int32_t>(ChangeToOutofServiceMode::kTemplateId))
DTMVARN_REGISTER_PAGE(ReturningDeviceToAutoMode, static_cast<std::int32_t>(ReturningDeviceToAutoMode::kTemplateId))
DTMVARN_REGISTER_PAGE(ReturnDeviceToAutoMode, static_cast<std::int32_t>(ReturnDeviceToAutoMode::kTemplateId))
DTMVARN_REGISTER_PAGE(AbortSendConfigSnsr, static_cast<std::int32_t>(AbortSendConfigSnsr::kTemplateId))

namespace {

// Names of the wizard variables that carry the coefficients. WriteSensorConfiguration looks them
// up by these texts, so they must stay the same as those the coefficient pages set.
constexpr wchar_t kCoefficientA[] = L"A";
constexpr wchar_t kCoefficientB[] = L"B";
constexpr wchar_t kCoefficientC[] = L"C";
constexpr wchar_t kCoefficientR0[] = L"R0";

// The topic of the end page's note on what stays (see NoteKept).
constexpr wchar_t kKeptTopic[] = L"sensor configuration kept";

// A sensor's coefficient items in the order the wizard holds them.
std::array<const wchar_t*, 4> CoefficientItems(LONG sensor) {
  // HoldFoundCoefficients and ReleaseFoundSensors both take their names from this list, so an item
  // added here is held and released alike.
  const SensorCoefficients items = CoefficientsOf(sensor);
  return {items.a, items.b, items.c, items.r0};
}

}  // namespace

// ---- the wizard ----

BOOL ConfigureSensorWizard::OnInitDialog() {
  // The abort page is registered before the write lock is checked and taken away again when the
  // device is locked, so a Cancel at any point after the check finds the right state. The note
  // that nothing was written is set only for a method that may go on.
  DtmLib::BlockEntryLog trace("ConfigureSensorWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  // The first page may have registered it already when it was shown.
  if (!HasAbortMethod(kAbortSendConfigSnsrPage)) AddAbortMethod(kAbortSendConfigSnsrPage, true);
  ReadFeatureItems(kWriteLockFeature);
  if (IsFeatureEnabled(kWriteLockFeature) == 1) {
    // Nothing may be written to a locked device, not even the mode after a Cancel.
    RemoveAbortMethod(kAbortSendConfigSnsrPage);
    EndOnStartCheckPage(*this, kWriteLockMessagePage);
    return FALSE;
  }
  // Until the method writes a value, a method given up wrote nothing.
  NoteEndingText(LocalText(L"Sensor_Config_Nothing_Written_label"), kKeptTopic);
  return TRUE;
}

LONG ConfigureSensorWizard::IntVariable(const std::wstring& name) { return IntOf(GetWizardVariable(name)); }

// Stores the value as an integer variant, the form in which the codes, the sensor number and the 0
// or 1 flags of this method are kept; IntVariable reads them back.
void ConfigureSensorWizard::SetIntVariable(const std::wstring& name, LONG value) {
  SetWizardVariable(DtmLib::ItemValue(name, com::Variant::Int(value).raw()));
}

// False means the value is not confirmed on the device. The callers in this class then call Abort
// and return, without trying the writes that were to follow.
bool ConfigureSensorWizard::Write(const std::wstring& item, const com::Variant& value) {
  return WriteLogged(*this, "ConfigureSensorWizard", item, value);
}

bool ConfigureSensorWizard::Read(const std::wstring& item, DtmLib::ItemValueResult& result) {
  // A read that came back without the item (a wait that ended early) failed too.
  return ReadLogged(*this, "ConfigureSensorWizard", item, result);
}

// Puts the held values back before the message is shown, so that the notes for the end page are
// already right when the user reads it. It does not end the calling method: a caller has to return
// straight after it, or it would go on writing to a device that was just restored.
void ConfigureSensorWizard::Abort() {
  UndoHeldChanges();
  ShowAbortMessage(kAbortOnBuiltinErrorKey);
}

// The held values go back before the base starts the abort pages, which then speak of a device
// that is already restored.
int ConfigureSensorWizard::ProcessAbort() {
  UndoHeldChanges();
  // Before a sensor is chosen the block is as found: the mode choice proposes the mode it has.
  if (GetWizardVariable(kTransducerModeFoundVariable).GetValue().vt() == VT_EMPTY) {
    // The variable is still empty when SelectConfigureSensor's Next has not stored a mode. If this
    // read fails too, it stays empty and the abort goes on all the same.
    DtmLib::ItemValueResult found;
    if (Read(kTransducerTargetMode, found)) SetIntVariable(kTransducerModeFoundVariable, IntOf(found));
  }
  return DtmLib::DtmMethodWizard::ProcessAbort();
}

// Keeps one entry per item in the order of first writing. An item written twice in one method,
// such as by a second round from the first page, keeps its place and shows the later value.
void ConfigureSensorWizard::NoteKept(const std::wstring& item, const com::Variant& value) {
  auto kept = std::find_if(_Kept.begin(), _Kept.end(), [&item](const auto& entry) { return entry.first == item; });
  if (kept != _Kept.end()) {
    kept->second = value;
  } else {
    _Kept.emplace_back(item, value);
  }
  // The note is one text, so it is built anew from the full list on each call. Two entries give
  // "label = value, label = value".
  std::wstring values;
  for (const auto& [name, written] : _Kept) values += (values.empty() ? L"" : L", ") + ValueText(name, written);
  NoteEndingText(platform::text::CheckedFormat(LocalText(L"Sensor_Config_Kept_label"), {values}), kKeptTopic);
}

// Gives "label = value" for the end page. An item with an enumeration shows the label of its code,
// a float its configured format and unit, and anything else, or a value for which these give no
// text, its plain string form.
std::wstring ConfigureSensorWizard::ValueText(const std::wstring& item, const com::Variant& value) {
  DtmLib::DataItemDefinition* definition =
      _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  // Without a definition, or with one that has no label, the item name itself is shown, so an
  // entry is never left without a name.
  std::wstring label = item;
  if (definition != nullptr && !definition->GetLabel().empty()) label = LocalText(definition->GetLabel());
  std::wstring text;
  com::Variant shown = value;
  if (definition != nullptr && !definition->GetEnumerationName().empty()) {
    DtmLib::EnumerationDefinition* enumeration =
        _ConfigurationHelper->GetEnumerationDefinition(definition->GetEnumerationName());
    // ChangeType converts the copy in place, which is why the fallback below starts again from the
    // value given.
    if (enumeration != nullptr && SUCCEEDED(shown.ChangeType(VT_I4))) {
      const std::wstring key = enumeration->GetEnumLabel(std::to_wstring(shown.raw().lVal));
      if (!key.empty()) text = LocalText(key);
    }
  } else if (definition != nullptr && definition->GetDataType() == DtmLib::DataItemType_Float) {
    const std::wstring fallback = LocalText(L"DEFAULT_DISPLAY_FORMAT");
    const std::wstring format =
        definition->GetFormatString().empty() ? fallback : LocalText(definition->GetFormatString());
    text = DtmLib::FormatFloatDisplay(format, value.raw(), fallback);
    if (!definition->GetUnit().empty()) text += L" " + definition->GetUnit();
  }
  // Reached with an empty text also when the enumeration has no label for the code: a code 7
  // without a label is shown as "label = 7".
  if (text.empty()) {
    shown = value;
    if (SUCCEEDED(shown.ChangeType(VT_BSTR)) && shown.raw().bstrVal != nullptr) text = shown.raw().bstrVal;
  }
  return label + L" = " + text;
}

void ConfigureSensorWizard::UndoHeldChanges() {
  // The AI block held Out of Service goes back with the other values: the last page names the mode it is given.
  _Found.PutBackNotingBlocks(*this, "ConfigureSensorWizard::UndoHeldChanges",
                             std::vector<std::wstring>(std::begin(AIBlockHold::kTargetItems),
                                                       std::end(AIBlockHold::kTargetItems)),
                             true);
  // Without a confirmed write the note on what stays said nothing was
  // written: once values were written and put back, none was kept; a value
  // the device did not take back stays all the same.
  if (_Kept.empty() && !_Found.NotPutBack().empty()) {
    // This test has to come before the next one. A value the device did not take back was held as
    // well, so in the other order the text that nothing was kept would hide it.
    NoteEndingText(LocalText(L"Sensor_Config_Only_Not_Put_Back_Kept_label"), kKeptTopic);
  } else if (_Kept.empty() && _Found.EverHeld()) {
    // When nothing was ever held, neither branch runs and the note from OnInitDialog stands. With
    // entries in _Kept the list made by NoteKept stands.
    NoteEndingText(LocalText(L"Sensor_Config_Nothing_Kept_label"), kKeptTopic);
  }
}

// Call before the block's target mode is changed, since what is held is the mode found. False
// means that Abort has already run and the abort message is up, so the caller has only to return.
bool ConfigureSensorWizard::HoldAIBlock(const std::wstring& targetItem) {
  WatchBlockMode(targetItem);
  if (_Found.Hold(*this, "ConfigureSensorWizard::HoldAIBlock", {targetItem})) return true;
  Abort();
  return false;
}

// After this an Abort or a Cancel no longer puts the AI block modes back; call it only once they
// need no restoring.
void ConfigureSensorWizard::ReleaseAIBlock() {
  for (const wchar_t* item : AIBlockHold::kTargetItems) _Found.Release(item);
}

// Has to run before the first write to the sensor, or the values held would be the new ones. False
// means that Abort has already run.
bool ConfigureSensorWizard::HoldFoundSensor(LONG sensor) {
  // Put back in the reverse order: the connection first, as the configuration itself is written.
  if (_Found.Hold(*this, "ConfigureSensorWizard::HoldFoundSensor", {TypeItemOf(sensor), ConnectionItemOf(sensor)}))
    return true;
  Abort();
  return false;
}

bool ConfigureSensorWizard::HoldFoundCoefficients(LONG sensor) {
  // Held after the type: they go back first, while the sensor still has the type they were written under.
  const auto names = CoefficientItems(sensor);
  // The four items are held together although the coefficient pages write them one at a time, so a
  // Cancel between two pages restores the full set and not a mixture.
  if (_Found.Hold(*this, "ConfigureSensorWizard::HoldFoundCoefficients",
                  std::vector<std::wstring>(names.begin(), names.end())))
    return true;
  Abort();
  return false;
}

// Lets go of both sensors whichever was configured. Call it only after the last write of the
// configuration has succeeded, because a later Abort has nothing left to put these items back
// from.
void ConfigureSensorWizard::ReleaseFoundSensors() {
  for (LONG sensor = 1; sensor <= 2; ++sensor) {
    _Found.Release(TypeItemOf(sensor));
    _Found.Release(ConnectionItemOf(sensor));
    for (const wchar_t* item : CoefficientItems(sensor)) _Found.Release(item);
  }
}

// Falls back to the key when there is no GenericDtm or when GetString leaves a null string.
// Callers that use the result as a format then get the key as the format.
std::wstring ConfigureSensorWizard::LocalText(const std::wstring& key) {
  if (!_GenericDtm) return key;
  com::Bstr text;
  _GenericDtm->GetString(com::Bstr(key).get(), text.Out());
  return text.get() != nullptr ? text.str() : key;
}

// True says that the item has an enumeration, not that the enumeration has a label for this code.
// On false the text is left untouched.
bool ConfigureSensorWizard::ConnectionText(const std::wstring& item, LONG code, std::wstring& text) {
  if (_ConfigurationHelper == nullptr) return false;
  DtmLib::DataItemDefinition* definition = _ConfigurationHelper->GetDataItemDefinition(item);
  if (definition == nullptr || definition->GetEnumerationName().empty()) return false;
  DtmLib::EnumerationDefinition* enumeration =
      _ConfigurationHelper->GetEnumerationDefinition(definition->GetEnumerationName());
  if (enumeration == nullptr) return false;
  text = LocalText(enumeration->GetEnumLabel(std::to_wstring(code)));
  return true;
}

// Call before ActivatePage, so that the text is in place when the page comes up. A name without a
// page is passed over.
void ConfigureSensorWizard::SetPageMessage(const std::wstring& pageName, const std::wstring& text) {
  if (DtmLib::DtmMethodPage* page = GetPage(pageName)) page->_Message = text;
}

// Used where the type leaves the user no choice of connection: it writes the code and shows a page
// that says so. With `numbered` the text names the sensor; when both sensors are configured with a
// 2-wire type the text goes without a number, as the connection is meant for both.
void ConfigureSensorWizard::SetConnectionAndTell(LONG sensor, LONG code, bool numbered) {
  const wchar_t* item = ConnectionItemOf(sensor);
  // WriteSensorConfiguration later writes the connection from this variable and not from the
  // device, so it has to hold the code although no page asked for it.
  SetIntVariable(item, code);
  if (!Write(item, com::Variant::Int(code))) {
    Abort();
    return;
  }
  std::wstring connection;
  if (!ConnectionText(item, code, connection)) {
    DTM_LOG_ERROR("ConfigureSensorWizard: no enumeration for " << DtmLib::WStringToString(item));
    return;
  }
  const std::wstring text =
      numbered ? platform::text::CheckedFormat(LocalText(L"SensorConnection_set_to_Label"),
                                               {std::int64_t{sensor}, connection})
               : platform::text::CheckedFormat(LocalText(L"Sensor_connection_with_out_number_set_to_label"),
                                               {connection});
  SetPageMessage(kSensorConnectionSetToPage, text);
  ActivatePage(kSensorConnectionSetToPage);
}

// Runs once the type page has put its choice in the variable named after the type item. It holds
// the sensor, writes the type, reads it back and moves on to the connection. Each failure ends in
// Abort, which restores type and connection.
void ConfigureSensorWizard::HandleSensorTypeChange() {
  DtmLib::BlockEntryLog trace("ConfigureSensorWizard::HandleSensorTypeChange");
  const LONG sensor = IntVariable(kSensorNumber);
  const wchar_t* item = TypeItemOf(sensor);
  if (!HoldFoundSensor(sensor)) return;
  // A type that offers no connection of the wires the sensor holds (a
  // thermocouple, a millivolt input or no sensor after a 3- or 4-wire
  // resistance) goes in one change with the connection the method gives such
  // a type next (2-wire, or none for no sensor): the device takes no type
  // whose list lacks the connection it is left with.
  const com::Variant chosen = GetWizardVariable(item).GetValue();
  DtmLib::ItemValueCollection change;
  change.Add(DtmLib::ItemValue(item, chosen.raw()));
  // The conversion is done on a copy, because the change above carries the value in the form the
  // page gave it. A value that is no integer adds no connection to the change.
  com::Variant chosenType = chosen;
  if (SUCCEEDED(chosenType.ChangeType(VT_I4)) && !IsOhmicSensorType(chosenType.raw().lVal)) {
    const wchar_t* connectionItem = ConnectionItemOf(sensor);
    DtmLib::ItemValueResult held;
    if (!Read(connectionItem, held)) {
      Abort();
      return;
    }
    if (const LONG wires = IntOf(held); wires != kTwoWire && wires != kNoConnection) {
      // Example: a sensor held at 4-wire that is given type 134 gets 134 and 2-wire in one write,
      // and given "not used" it gets that type and no connection. A sensor already at 2-wire or
      // without a connection gets the type alone.
      const LONG connection = chosenType.raw().lVal == kSensorNotUsed ? kNoConnection : kTwoWire;
      change.Add(DtmLib::ItemValue(connectionItem, com::Variant::Int(connection).raw()));
    }
  }
  DtmLib::ItemResultCollection results;
  // The status of the whole call is not enough: each item has to have a result of its own with a
  // written status, and an item missing from the results counts as not written. Without a _DtmGui
  // nothing is written and the method aborts.
  bool taken = _DtmGui != nullptr && DtmLib::IsWrittenStatus(_DtmGui->WriteItems(change, results));
  for (const DtmLib::ItemValue& value : change) {
    const DtmLib::ItemResult* result = results.Find(value.GetName());
    taken = taken && result != nullptr && DtmLib::IsWrittenStatus(result->GetStatus());
  }
  if (!taken) {
    DTM_LOG_ERROR("ConfigureSensorWizard::HandleSensorTypeChange WriteItem Failed for the sensor type");
    Abort();
    return;
  }
  DtmLib::ItemValueResult type;
  if (!Read(item, type)) {
    Abort();
    return;
  }
  const LONG code = IntOf(type);
  // From here on the method branches on the type the device reports, not on the one chosen on the
  // page.
  SetIntVariable(kSensorType, code);
  // Applies to sensor 2 alone, since a choice of both runs with sensor number 1. A sensor 2 in use
  // beside a 4-wire sensor 1 is sent to its own page instead of the connection choice; sensor 2
  // set to "not used" needs no such check.
  if (sensor != 1 && code != kSensorNotUsed) {
    DtmLib::ItemValueResult connection1;
    if (!Read(kConnection1, connection1)) {
      Abort();
      return;
    }
    if (IntOf(connection1) == kFourWire) {
      ActivatePage(L"SensorOne4Wire");
      return;
    }
  }
  ActivateSensorConnectionPage();
}

// Needs the sensor number, the both flag and kSensorType to be set. "Not used" gets no connection,
// the types with a fixed connection get 2-wire or the millivolt page, and the rest let the user
// choose.
void ConfigureSensorWizard::ActivateSensorConnectionPage() {
  DtmLib::BlockEntryLog trace("ConfigureSensorWizard::ActivateSensorConnectionPage");
  const LONG sensor = IntVariable(kSensorNumber);
  const LONG type = IntVariable(kSensorType);
  const bool both = IntVariable(kConfigBoth) == 1;
  if (type == kSensorNotUsed) {
    // "Not used" for both sensors would leave the device without a sensor, so this goes to an
    // error page before any connection is written.
    if (both) {
      ActivatePage(L"ErrorBothSnsrsNotUsed");
      return;
    }
    SetConnectionAndTell(sensor, kNoConnection, true);
    return;
  }
  // The range takes in both ends. Type 140 chosen for sensor 1 alone sets kOhmSensorType to 0 and
  // writes 2-wire with a text that names sensor 1. HandleSensorTypeChange asks IsOhmicSensorType
  // about the same types, so a type added here has to be judged to match there.
  const bool fixed = type == kMillivoltSensor || (type >= 134 && type <= 144) || type == 0x8002 || type == 0x8009;
  if (fixed) {
    SetIntVariable(kOhmSensorType, 0);
    if (type == kMillivoltSensor) {
      ActivatePage(L"ChangeSnsrTypeToMillVolt");
      return;
    }
    SetConnectionAndTell(sensor, kTwoWire, !both);
    return;
  }
  SetIntVariable(kOhmSensorType, 1);
  const std::wstring target = sensor == 1 ? L"SelectSensorConnectionOne" : L"SelectSensorConnectionTwo";
  if (type == kOhmSensor) {
    // The message page is shared, and PrepareOutcomePage gives it another next page, so message
    // and next page are both set before this use.
    if (DtmLib::DtmMethodPage* notice = GetPage(kShowMessagePage)) {
      notice->SetMessage(L"Changing_the_sensor_type_to_Ohms_Label");
      notice->_NextPage = target;
    }
    ActivatePage(kShowMessagePage);
    return;
  }
  ActivatePage(target);
}

// The two ways meet again: a user-defined sensor goes through the coefficient pages, which end in
// WriteSensorConfiguration, and other types go there directly.
void ConfigureSensorWizard::ActivateCoefficientsOrWrite() {
  if (IntVariable(kSensorType) == kUserDefinedSensor) {
    // The coefficient pages write to the device before the configuration is complete.
    if (!HoldFoundCoefficients(IntVariable(kSensorNumber) == 2 ? 2 : 1)) return;
    ActivatePage(L"SelectCoefficientsType");
    return;
  }
  WriteSensorConfiguration();
}

// The steps depend on their order. The chosen sensor is written first, then copied to sensor 2 if
// both are configured; only then are the held values released and noted as kept. The range reads
// and the trim check come last, because they concern a configuration that is already complete.
void ConfigureSensorWizard::WriteSensorConfiguration() {
  DtmLib::BlockEntryLog trace("ConfigureSensorWizard::WriteSensorConfiguration");
  const bool both = IntVariable(kConfigBoth) == 1;
  LONG type = IntVariable(kSensorType);
  const LONG sensor = IntVariable(kSensorNumber);
  // With both chosen and the type "not used" there is nothing left to write for a connection or
  // for sensor 2, so only the type of sensor 1 is noted.
  const bool firstUnused = both && type == kSensorNotUsed;
  // What the configuration writes, which stays once it is written in full.
  std::vector<std::pair<std::wstring, com::Variant>> written;
  if (firstUnused) {
    // The type "not used" went to sensor 1 when it was chosen.
    written.emplace_back(kType1, GetWizardVariable(kType1).GetValue());
  } else {
    const LONG configured = sensor == 2 ? 2 : 1;
    const wchar_t* connectionItem = ConnectionItemOf(configured);
    const wchar_t* typeItem = TypeItemOf(configured);
    const com::Variant connection = GetWizardVariable(connectionItem).GetValue();
    const com::Variant typeCode = GetWizardVariable(typeItem).GetValue();
    // The connection goes first, because the device refuses a type whose list lacks the connection
    // it holds at that moment. If the connection fails, the type is not tried.
    if (!Write(connectionItem, connection) || !Write(typeItem, typeCode)) {
      Abort();
      return;
    }
    // Collected here and passed to NoteKept only after the release. If a later step fails, Abort
    // puts these values back, and the end page must not list them as kept.
    written.emplace_back(typeItem, typeCode);
    written.emplace_back(connectionItem, connection);
    if (type == kUserDefinedSensor) {
      // The coefficient pages wrote them before.
      const SensorCoefficients items = CoefficientsOf(configured);
      const std::pair<const wchar_t*, const wchar_t*> coefficients[] = {
          {kCoefficientR0, items.r0}, {kCoefficientA, items.a}, {kCoefficientB, items.b}, {kCoefficientC, items.c}};
      for (const auto& [variable, item] : coefficients)
        written.emplace_back(item, GetWizardVariable(variable).GetValue());
    }
  }
  // Sensor 2 is copied from what sensor 1 reports, not from the user's entries. If sensor 1 reads
  // back type 140 and 2-wire, exactly these two codes go to sensor 2.
  if (both && type != kSensorNotUsed) {
    DtmLib::ItemValueResult type1;
    DtmLib::ItemValueResult connection1;
    if (!Read(kType1, type1)) {
      Abort();
      return;
    }
    type = IntOf(type1);
    // Both variables follow the device, since ActivateAdvancedSensorOption and
    // ActivateUnitsOrReturn later choose their page by kSensorType.
    SetIntVariable(kSensorType, type);
    if (!Read(kConnection1, connection1)) {
      Abort();
      return;
    }
    const LONG connection = IntOf(connection1);
    SetIntVariable(kSensorConnection, connection);
    // Sensor 2 is held only now: with both chosen, the earlier steps wrote to sensor 1 alone, so
    // its values are still those found.
    if (!HoldFoundSensor(2)) return;
    if (!Write(kConnection2, com::Variant::Int(connection)) || !Write(kType2, com::Variant::Int(type))) {
      Abort();
      return;
    }
    written.emplace_back(kType2, com::Variant::Int(type));
    written.emplace_back(kConnection2, com::Variant::Int(connection));
    if (type == kUserDefinedSensor) {
      if (!HoldFoundCoefficients(2)) return;
      const SensorCoefficients items = CoefficientsOf(2);
      const std::pair<const wchar_t*, const wchar_t*> coefficients[] = {
          {kCoefficientA, items.a}, {kCoefficientB, items.b}, {kCoefficientC, items.c}, {kCoefficientR0, items.r0}};
      for (const auto& [variable, item] : coefficients) {
        com::Variant value = GetWizardVariable(variable).GetValue();
        // The items take single precision, so a value is converted before it is written. One that
        // cannot be converted, such as a variable never set, aborts before its write.
        if (FAILED(value.ChangeType(VT_R4)) || !Write(item, value)) {
          Abort();
          return;
        }
        written.emplace_back(item, value);
      }
    }
  }
  // The configuration is on the device as the user chose it.
  ReleaseFoundSensors();
  for (const auto& [item, value] : written) NoteKept(item, value);
  // The ranges follow the new configuration; the reads refresh the cached values.
  const bool doesSensor1 = sensor == 1 || both;
  // A choice of both keeps sensor number 1, so the flag alone brings sensor 2 in here.
  const bool doesSensor2 = sensor == 2 || both;
  if (doesSensor1) {
    // The values are not used here, and a failed read does not end the method, as the
    // configuration itself is already written.
    for (const wchar_t* item : {L"tb1_sensor_range_1_eu_0_r_1", L"tb1_sensor_range_1_eu_100_r_1",
                                L"tb1_primary_value_range_1_eu_0_r_1", L"tb1_primary_value_range_1_eu_100_r_1"}) {
      DtmLib::ItemValueResult ignored;
      Read(item, ignored);
    }
  }
  if (doesSensor2) {
    for (const wchar_t* item : {L"tb1_sensor_range_2_eu_0_r_2", L"tb1_sensor_range_2_eu_100_r_2",
                                L"tb1_primary_value_range_2_eu_0_r_2", L"tb1_primary_value_range_2_eu_100_r_2"}) {
      DtmLib::ItemValueResult ignored;
      Read(item, ignored);
    }
  }
  // A sensor that is not on the factory trim returns to it. The calibration
  // method must be known: a restore on a guess would discard a valid user trim.
  bool restore[2] = {false, false};
  const wchar_t* methods[2] = {L"tb1_sensor_cal_method_1", L"tb1_sensor_cal_method_2"};
  const bool does[2] = {doesSensor1, doesSensor2};
  for (int index = 0; index < 2; ++index) {
    if (!does[index]) continue;
    DtmLib::ItemValueResult method;
    if (!Read(methods[index], method)) {
      Abort();
      return;
    }
    // Example: sensor 2 alone, in use and with another calibration method than the factory trim,
    // gives false for sensor 1 and true for sensor 2. With both chosen, `type` is by now the one
    // read back from sensor 1 and holds for both.
    restore[index] = IntOf(method) != kFactoryTrim && type != kSensorNotUsed;
  }
  if (restore[0] || restore[1]) {
    if (DtmLib::DtmMethodPage* page = GetPage(L"ReturningSensorTrimToFactory")) {
      if (auto* restorePage = dynamic_cast<ReturningSensorTrimToFactory*>(page)) {
        // The flags have to be set before the page is activated, since they tell it which sensors
        // to restore. Both are assigned, so a flag from an earlier round does not remain.
        restorePage->_revertSensor1 = restore[0];
        restorePage->_revertSensor2 = restore[1];
      }
      DTM_LOG_DEBUG("ConfigureSensorWizard::WriteSensorConfiguration factory trim restore for sensor 1: "
                    << restore[0] << ", sensor 2: " << restore[1]);
      ActivatePage(L"ReturningSensorTrimToFactory");
      return;
    }
    // A configuration without the restore page goes on with the options.
    DTM_LOG_ERROR("ConfigureSensorWizard::WriteSensorConfiguration no page ReturningSensorTrimToFactory");
  }
  // Reached directly when no sensor needs its trim restored.
  ActivateAdvancedSensorOption();
}

// A sensor that is not used has no options to set, so it skips both this page and the units page.
void ConfigureSensorWizard::ActivateAdvancedSensorOption() {
  if (IntVariable(kSensorType) == kSensorNotUsed) {
    ActivateUnitsOrReturn();
    return;
  }
  // Set anew each time, so that the page does not start from the choice of an earlier round.
  SetIntVariable(kConfigChoice, 1);
  ActivatePage(L"AdvancedSensorOption");
}

// The block is returned only if it was found in a mode other than Out of Service, that is, if this
// method changed it.
void ConfigureSensorWizard::ActivateUnitsOrReturn() {
  if (IntVariable(kSensorType) != kSensorNotUsed) {
    ActivatePage(L"SetUnitsForSensors");
  } else if (IntVariable(kOriginalMode) != kModeOutOfService) {
    ActivatePage(kReturningDeviceToAutoPage);
  } else {
    // The method starts over in the same wizard. The abort methods are cleared here, and
    // SelectConfigureSensor::OnSetActive registers the abort page again for the next round.
    ClearAbortMethods();
    ActivatePage(kSelectConfigureSensorPage);
  }
}

// ---- SelectConfigureSensor ----

BOOL SelectConfigureSensor::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  // CheckRadioButton clears every button whose id lies from the first to the second argument and
  // checks the third, so the ids of this group have to stay within that range.
  CheckRadioButton(kSensor1Radio, kExitRadio, kSensor1Radio);
  return TRUE;
}

BOOL SelectConfigureSensor::OnSetActive() {
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
    // The page can come up before the wizard's OnInitDialog has run, and again after a round that
    // cleared the abort methods. In both cases a Cancel needs the abort page, so it is added when
    // missing.
    _HadAbortMethod = wizard->HasAbortMethod(kAbortSendConfigSnsrPage);
    if (!_HadAbortMethod) wizard->AddAbortMethod(kAbortSendConfigSnsrPage, true);
  }
  // Reset at each showing, so a second round does not inherit sensor 2 or the both flag from the
  // first.
  SetVariable(*this, kSensorNumber, com::Variant::Int(1));
  SetVariable(*this, kConfigBoth, com::Variant::Int(0));
  return CVarnPDtmMethodPage::OnSetActive();
}

// Exit is handled before anything is read or stored. Otherwise the choice is stored, the target
// mode is read, and the method goes either straight to the type page or first to the page that
// takes the block out of service.
int SelectConfigureSensor::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectConfigureSensor::HandleOKBtnClick");
  LONG sensor = 1;
  LONG both = 0;
  // The default also serves the choice of both: sensor number 1, flag 1 and the type page of
  // sensor 1, with sensor 2 copied from it at the end.
  std::wstring typePage = L"SelectSensorTypeOne";
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    ClearAbortMethods();
    EndAsExitChosen(*this);
    ActivatePage(DtmLib::kMethodCompletePageName);
    return 0;
  }
  if (IsDlgButtonChecked(kSensor2Radio) == BST_CHECKED) {
    sensor = 2;
    typePage = L"SelectSensorTypeTwo";
  } else if (IsDlgButtonChecked(kBothRadio) == BST_CHECKED) {
    both = 1;
  }
  SetVariable(*this, kSensorNumber, com::Variant::Int(sensor));
  SetVariable(*this, kConfigBoth, com::Variant::Int(both));
  std::wstring item = kTransducerTargetMode;
  DtmLib::ItemValueResult target;
  const DtmLib::StatusCode status = ReadItem(item, target);
  // Only a negative status counts: a warning bit alone still carries the mode.
  if (status < 0 || target.GetStatus() < 0) {
    DTM_LOG_ERROR("SelectConfigureSensor::HandleOKBtnClick ReadItem Failed");
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  LONG mode = 0;
  // GetIntValue throws when the value is no integer. It is caught here so that the user gets the
  // abort message, and no mode is stored for the return.
  try {
    mode = target.GetIntValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR("SelectConfigureSensor::HandleOKBtnClick the target mode is no integer: " << error.what());
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // ActivateUnitsOrReturn and ReturningDeviceToAutoMode compare this with Out of Service to decide
  // whether the block has to be returned at all.
  SetVariable(*this, kOriginalMode, com::Variant::Int(mode));
  // A Cancel proposes to leave the block in the mode it was found in.
  SetVariable(*this, kTransducerModeFoundVariable, com::Variant::Int(mode));
  // The block is already where the method needs it, so no mode is written and no wait is needed.
  if (mode == kModeOutOfService) {
    ActivatePage(typePage);
    return 0;
  }
  if (DtmLib::DtmMethodPage* page = GetPage(L"ChangeToOutofServiceMode")) {
    // The page has no target of its own: its Next writes _ProcessItem and goes on to _NextPage, so
    // both are set before it is activated.
    page->_NextPage = typePage;
    page->_ProcessItem = kTransducerTargetMode;
    page->SetMessage(kTransducerActualMode);
  }
  ActivatePage(L"ChangeToOutofServiceMode");
  return 0;
}

// ---- ChangeToOutofServiceMode ----

BOOL ChangeToOutofServiceMode::OnSetActive() {
  const BOOL result = OutOfServiceWaitPage::OnSetActive();
  RunGuarded("ChangeToOutofServiceMode::OnSetActive",
             [this] { NameControl(*this, kMessageLabel, L"Change_To_Out_of_Service_Mode_label"); });
  (void)result;
  // MFC takes a zero from OnSetActive as a refusal to show the page, so the base's answer is
  // dropped and the page comes up in any case.
  return TRUE;
}

// Writes the target mode and leaves the rest to the base. A target written is only a request, and
// the block may take time to reach it, which is why success does not lead straight to the type
// page.
int ChangeToOutofServiceMode::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChangeToOutofServiceMode::HandleOKBtnClick");
  DtmLib::ItemResult written;
  const DtmLib::StatusCode status = WriteItem(_ProcessItem, com::Variant::Int(kModeOutOfService).raw(), written);
  if (!DtmLib::IsWrittenStatus(status)) {
    DTM_LOG_ERROR("ChangeToOutofServiceMode::HandleOKBtnClick WriteItem Failed");
    // The stop page names the item not written and the device's reason (a refusal, or no answer).
    const DtmLib::StatusCode reason = DtmLib::IsFailedStatus(written.GetStatus()) ? written.GetStatus() : status;
    com::Bstr description;
    if (_GenericDtm) _GenericDtm->GetProtocolErrorDescription(reason, description.Out());
    DtmLib::DtmMethodWizard* wizard = Wizard();
    const std::wstring name = wizard != nullptr ? ValueNameForUser(*wizard, _ProcessItem) : _ProcessItem;
    ShowAbortMessage(platform::text::CheckedFormat(GetLocalizedString(L"Out_Of_Service_Not_Written_label"),
                                                   {name, _ProcessItem, description.str()}));
    return 0;
  }
  return FollowOrWait("ChangeToOutofServiceMode::HandleOKBtnClick");
}

// ---- ReturningDeviceToAutoMode ----

BOOL ReturningDeviceToAutoMode::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  RunGuarded("ReturningDeviceToAutoMode::OnInitDialog", [this] {
    // A block found Out of Service stays there, so the page gives way to the first one. This is
    // checked when the dialog is created, not at each showing.
    if (IntVariable(*this, kOriginalMode) == kModeOutOfService) {
      ClearAbortMethods();
      ActivatePage(kSelectConfigureSensorPage);
    }
  });
  return TRUE;
}

BOOL ReturningDeviceToAutoMode::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ReturningDeviceToAutoMode::OnSetActive", [this] {
    ShowPageMessage(*this, kMessageLabel);
    // A block found in another mode is returned to that one.
    if (TransducerFoundInOtherMode(*this))
      NameControl(*this, kMessageLabel, PlainMethodText(*this, L"Returning_Block_To_Found_Mode_label"));
  });
  // Next stays disabled until the delay timer has fired; OnTimer enables it again before it writes
  // the mode.
  EnablePageButton(kOkButtonId, FALSE);
  return TRUE;
}

// Does its work once, on the delay timer; other timers go to the base. It goes on to _NextPage
// only after the mode is written, and a failure shows the abort message with the abort methods
// still registered.
void ReturningDeviceToAutoMode::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("ReturningDeviceToAutoMode::OnTimer", [this] {
    EnablePageButton(kOkButtonId, TRUE);
    // A block found in another mode goes back to it, else to Auto.
    if (const std::optional<LONG> found = TransducerFoundInOtherMode(*this)) {
      if (ReturnTransducerToFoundMode(*this, "ReturningDeviceToAutoMode::OnTimer", *found) == ModeReturn::kNeither) {
        ShowAbortMessage(kAbortOnBuiltinErrorKey);
        return;
      }
      // Cleared only after the block has its mode back: a Cancel from here on has no mode left to
      // offer a choice for.
      ClearAbortMethods();
      ActivatePage(_NextPage);
      return;
    }
    DtmLib::ItemResult written;
    const DtmLib::StatusCode status = WriteItem(_ProcessItem, com::Variant::Int(kModeAuto).raw(), written);
    if (!DtmLib::IsWrittenStatus(status)) {
      if (DtmLib::DtmMethodWizard* wizard = Wizard()) NoteNotReturnedToAuto(*wizard, _ProcessItem);
      DTM_LOG_ERROR("ReturningDeviceToAutoMode WriteItem Failed for " << DtmLib::WStringToString(_ProcessItem));
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    NoteLeftInAuto(*this, _ProcessItem);
    ClearAbortMethods();
    ActivatePage(_NextPage);
  });
}

// ---- ReturnDeviceToAutoMode ----

BOOL ReturnDeviceToAutoMode::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ReturnDeviceToAutoMode::OnSetActive", [this] {
    ShowPageMessage(*this, kMessageLabel);
    // A block found in another mode is returned to that one.
    if (TransducerFoundInOtherMode(*this))
      NameControl(*this, kMessageLabel, PlainMethodText(*this, L"Returning_Block_To_Found_Mode_label"));
  });
  EnablePageButton(kOkButtonId, FALSE);
  // Cancel is disabled as well, unlike on ReturningDeviceToAutoMode, so the return of the block
  // cannot be broken off during the delay.
  EnablePageButton(kCancelButtonId, FALSE);
  // The interval has to be set before the timer is started.
  _DelayInterval = kDelayMilliseconds;
  StartDelayTimer();
  return TRUE;
}

void ReturnDeviceToAutoMode::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("ReturnDeviceToAutoMode::OnTimer", [this] {
    // A block found in another mode goes back to it, else to Auto.
    if (const std::optional<LONG> found = TransducerFoundInOtherMode(*this)) {
      if (ReturnTransducerToFoundMode(*this, "ReturnDeviceToAutoMode::OnTimer", *found) == ModeReturn::kNeither) {
        // Cleared before the message, so the abort does not lead to the pages registered for a
        // Cancel. The failed write to Auto below differs in that it registers a page for another
        // try.
        ClearAbortMethods();
        ShowAbortMessage(kAbortOnBuiltinErrorKey);
        return;
      }
      ClearAbortMethods();
      ActivatePage(DtmLib::kMethodCompletePageName);
      return;
    }
    DtmLib::ItemResult written;
    const DtmLib::StatusCode status = WriteItem(kTransducerTargetMode, com::Variant::Int(kModeAuto).raw(), written);
    if (!DtmLib::IsWrittenStatus(status)) {
      if (DtmLib::DtmMethodWizard* wizard = Wizard()) NoteNotReturnedToAuto(*wizard, kTransducerTargetMode);
      // The block may still be out of service: the abort page's Next tries the return to Auto again.
      DTM_LOG_ERROR("ReturnDeviceToAutoMode WriteItem Failed StatusCode : " << status);
      // The old abort methods have to go before the new one is added, so that the return to Auto
      // is the only one left to run.
      ClearAbortMethods();
      if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->AddAbortMethod(kReturnToAutoModePage, true);
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    NoteLeftInAuto(*this, kTransducerTargetMode);
    ClearAbortMethods();
    ActivatePage(DtmLib::kMethodCompletePageName);
  });
}

// ---- AbortSendConfigSnsr ----

int AbortSendConfigSnsr::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AbortSendConfigSnsr::HandleOKBtnClick");
  LeaveInChosenMode();
  return 0;
}

// Reads the actual mode until it equals `mode` or kModeReads reads are used up, and tells whether
// it was reached. The waiting is done with Sleep on the calling thread, so the call can last
// kModeReads pauses plus the reads, and the page takes no input meanwhile.
bool AbortSendConfigSnsr::WaitForMode(LONG mode) {
  EnablePageButton(kCancelButtonId, FALSE);
  // Stands for "no mode read" and is set again after a value that is no integer, so a result from
  // an earlier attempt is not taken for the present one.
  LONG last = -1;
  for (int attempt = 0; attempt < kModeReads; ++attempt) {
    // The pause comes before the read, which gives the block time to move even ahead of the first
    // attempt.
    Sleep(kReadPauseMilliseconds);
    NameControl(*this, kMessageLabel, L"Please Wait...");
    for (int radio : {kAutoRadio, kOutOfServiceRadio}) {
      if (CWnd* button = GetDlgItem(radio)) button->ShowWindow(SW_HIDE);
    }
    std::wstring item = kTransducerActualMode;
    DtmLib::ItemValueResult result;
    const DtmLib::StatusCode status = ReadItem(item, result);
    // A negative status of the call outweighs that of the item. A failure is only logged, and the
    // loop goes on to the next attempt.
    const DtmLib::StatusCode itemStatus = status < 0 ? status : result.GetStatus();
    if (DtmLib::IsFailedStatus(itemStatus)) {
      DTM_LOG_DEBUG("Reading of tb1_mode_blk_actual failed on AbortSendConfigSnsr statusCode = " << itemStatus);
    }
    try {
      last = result.GetIntValue();
    } catch (const std::runtime_error&) {
      last = -1;
    }
    if (last == mode) break;
  }
  return last == mode;
}

// Sets up the shared message page and returns its name; showing it is left to the caller. Text and
// next page are set together, since ActivateSensorConnectionPage may have left its own there.
std::wstring AbortSendConfigSnsr::PrepareOutcomePage(const std::wstring& text) {
  // What the sensor configuration could not put back as found is said with
  // the outcome (the put-back noted it for the end page). The page's Next goes on to the
  // page that would call the method complete: the wizard ends a method that
  // was cancelled or stopped on its cancel page instead.
  ConfigureSensorWizard* wizard = SensorWizardOf(*this);
  // ProcessAbort has put the held values back before the abort pages run, so the list is complete
  // here. Without a sensor wizard, or with nothing left over, the notice is empty and the outcome
  // is shown alone.
  const std::wstring notice = wizard != nullptr ? NotPutBackText(*wizard, wizard->Found().NotPutBack()) : std::wstring();
  if (DtmLib::DtmMethodPage* page = GetPage(kShowMessagePage)) {
    page->_Message = notice.empty() ? text : text + L" " + notice;
    page->_NextPage = DtmLib::kMethodCompletePageName;
  }
  return kShowMessagePage;
}

}  // namespace dtmvarn
