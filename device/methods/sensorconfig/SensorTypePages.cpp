/*
 * Runs the steps in which the operator picks a sensor's type and connection, and the messages
 * shown between them. The Next handlers turn a page's entry into wizard variables, then either
 * leave the device write to the wizard or write the item themselves. A failed write or read ends
 * the handler before the flow moves on. Handlers that lead to a message put the composed text into
 * the target page before activating it. The pages share state through the wizard's variables, such
 * as the current sensor type, the sensor number and the flag for configuring both sensors.
 */
#include "device/methods/sensorconfig/SensorTypePages.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"
#include "device/methods/sensorconfig/SensorConfigSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace sensorconfig;

// The five message pages are registered with the same template id, 8251, so the id alone does not
// tell them apart; the class does.
IMPLEMENT_DYNCREATE(SelectSensorTypeOne, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectSensorTypeTwo, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectSensorConnectionOne, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SelectSensorConnectionTwo, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SensorTypeSetToPage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SensorConnectionSetToPage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ErrorBothSnsrsNotUsed, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SensorOne4Wire, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ChangeSnsrTypeToMillVolt, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(SelectSensorTypeOne, static_cast<std::int32_t>(SelectSensorTypeOne::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectSensorTypeTwo, static_cast<std::int32_t>(SelectSensorTypeTwo::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectSensorConnectionOne, static_cast<std::int32_t>(SelectSensorConnectionOne::kTemplateId))
DTMVARN_REGISTER_PAGE(SelectSensorConnectionTwo, static_cast<std::int32_t>(SelectSensorConnectionTwo::kTemplateId))
DTMVARN_REGISTER_PAGE(SensorTypeSetToPage, static_cast<std::int32_t>(SensorMessagePage::kTemplateId))
DTMVARN_REGISTER_PAGE(SensorConnectionSetToPage, static_cast<std::int32_t>(SensorMessagePage::kTemplateId))
DTMVARN_REGISTER_PAGE(ErrorBothSnsrsNotUsed, static_cast<std::int32_t>(SensorMessagePage::kTemplateId))
DTMVARN_REGISTER_PAGE(SensorOne4Wire, static_cast<std::int32_t>(SensorMessagePage::kTemplateId))
DTMVARN_REGISTER_PAGE(ChangeSnsrTypeToMillVolt, static_cast<std::int32_t>(SensorMessagePage::kTemplateId))

// ---- type pages ----

void SensorTypePage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // Enabled ahead of the base class, so whatever that does to the button while handling the
  // results has the last word.
  EnablePageButton(kOkButtonId, TRUE);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

// The first control whose check gives 0 ends the loop and fails the page; controls after it are
// not checked. A page without bound controls passes.
BOOL SensorTypePage::ValidateAllDataControls() {
  for (const auto& [itemName, control] : _DataControls)
    if (ValidateEmptyDataAndShowWarning(control) == 0) return FALSE;
  return TRUE;
}

int SensorTypePage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectSensorType::HandleOKBtnClick");
  com::Variant type;
  if (!ControlValueAs(*this, _Item, VT_UI4, type)) {
    ShowValidDataWarning(static_cast<UINT>(_Box));
    return 0;
  }
  // HandleSensorTypeChange takes no argument, so the choice has to be in the variable before the
  // call.
  SetVariable(*this, _Item, type);
  if (ConfigureSensorWizard* wizard = SensorWizardOf(*this)) wizard->HandleSensorTypeChange();
  ResetControlHot(_Box);
  return 0;
}

// ---- connection pages ----

void SensorConnectionPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
  // The list of a sensor that is no resistance (a thermocouple, a millivolt
  // input) offers 2-wire alone beside NONE: the 3 or 4 wires its previous type
  // left matches no entry and would show an empty list. It starts at 2-wire.
  RunGuarded("SensorConnectionPage::ProcessReadResponse", [&] {
    const DtmLib::ItemValueResult* read = results.Find(_Item);
    // The type comes from the wizard's variable, not from this read, so it must be set before the
    // page is filled. A resistance sensor keeps whatever the device reported.
    if (read == nullptr || IsOhmicSensorType(IntVariable(*this, kSensorType))) return;
    const LONG connection = IntOf(*read);
    if (connection == kTwoWire || connection == kNoConnection) return;
    com::ComPtr<IDTMDataControl> box = GetDtmDataControlFromID(_Box);
    // An entry the operator has already changed is left alone, and so is one whose edit state
    // cannot be read. For example, a thermocouple with 4-wire read back and an unedited box is set
    // to 2-wire, while one that reads 2-wire or NONE has returned above.
    VARIANT_BOOL edited = VARIANT_FALSE;
    if (!box || FAILED(box->get_Hot(&edited)) || edited != VARIANT_FALSE) return;
    SetDtmControlValue(_Item, com::Variant::Int(kTwoWire));
  });
}

int SensorConnectionPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectSensorConnection::HandleOKBtnClick");
  com::Variant connection;
  if (!ControlValueAs(*this, _Item, VT_UI4, connection)) {
    ShowValidDataWarning(static_cast<UINT>(_Box));
    return 0;
  }
  // Reading ulVal directly relies on the conversion to VT_UI4 having succeeded above.
  const LONG chosen = static_cast<LONG>(connection.raw().ulVal);
  const bool both = IntVariable(*this, kConfigBoth) == 1;
  // The transmitter takes neither NONE nor 4-wire on both sensors: such a
  // choice is refused before it reaches the device.
  const wchar_t* refusal = nullptr;
  if (chosen == kNoConnection) {
    refusal = L"Sensor_connection_cannot_be_NONE_label";
  } else if (chosen == kFourWire && both) {
    refusal = L"Transmitter_does_not_support_dual_4_wire_connections_label";
    // Only this refusal resets the shared connection variable; refusing NONE leaves it as it was.
    // With 4-wire chosen for a single sensor, neither branch applies and the choice is written.
    SetVariable(*this, kSensorConnection, com::Variant::Int(kNoConnection));
  }
  if (refusal != nullptr) {
    if (DtmLib::DtmMethodPage* notice = GetPage(kShowMessagePage)) {
      // The message page is shared, so it is told by instance name which connection page to return
      // to.
      notice->_NextPage = _Instance;
      notice->SetMessage(refusal);
      ActivatePage(kShowMessagePage);
    }
    return 0;
  }
  SetVariable(*this, _Item, connection);
  if (!WriteOrAbort(*this, _Item, connection)) return 0;
  DtmLib::ItemValueResult readBack;
  if (!ReadOrAbort(*this, _Item, readBack)) return 0;
  // Later steps work from the value the device reports after the write, not from the choice made
  // in the list.
  SetVariable(*this, kSensorConnection, com::Variant::Int(IntOf(readBack)));
  if (ConfigureSensorWizard* wizard = SensorWizardOf(*this)) wizard->ActivateCoefficientsOrWrite();
  ResetControlHot(_Box);
  return 0;
}

// ---- message pages ----

BOOL SensorMessagePage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SensorMessagePage::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int SensorTypeSetToPage::HandleOKBtnClick() {
  if (ConfigureSensorWizard* wizard = SensorWizardOf(*this)) wizard->ActivateSensorConnectionPage();
  return 0;
}

int SensorConnectionSetToPage::HandleOKBtnClick() {
  if (ConfigureSensorWizard* wizard = SensorWizardOf(*this)) wizard->ActivateCoefficientsOrWrite();
  return 0;
}

int ErrorBothSnsrsNotUsed::HandleOKBtnClick() {
  if (ConfigureSensorWizard* wizard = SensorWizardOf(*this)) wizard->ActivateCoefficientsOrWrite();
  return 0;
}

int SensorOne4Wire::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SensorOne4Wire::HandleOKBtnClick");
  // The shared type variable is changed along with sensor 2's own, so that both agree with the
  // value about to be written.
  SetVariable(*this, kSensorType, com::Variant::Int(kSensorNotUsed));
  SetVariable(*this, kType2, com::Variant::Int(kSensorNotUsed));
  if (!WriteOrAbort(*this, kType2, com::Variant::Int(kSensorNotUsed))) return 0;
  std::wstring item = kType2;
  DtmLib::ItemValueResult readBack;
  const DtmLib::StatusCode status = ReadItem(item, readBack);
  // A negative status from the call itself takes precedence; otherwise the item's own status
  // decides, because a read can succeed as a call and still fail for the item.
  const DtmLib::StatusCode itemStatus = status < 0 ? status : readBack.GetStatus();
  if (DtmLib::IsFailedStatus(itemStatus)) {
    ShowAbortErrorCode(itemStatus);
    return 0;
  }
  std::wstring code;
  try {
    // The enumeration lookup needs the code as text. A value that does not convert to an integer
    // is taken as it is when it is a string, and otherwise gives an empty code.
    code = std::to_wstring(readBack.GetIntValue());
  } catch (const std::runtime_error&) {
    code = readBack.GetValue().vt() == VT_BSTR ? readBack.GetStringValue() : std::wstring();
  }
  std::wstring enumeration;
  if (DtmLib::DataItemDefinition* definition =
          _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetDataItemDefinition(kType2) : nullptr) {
    enumeration = definition->GetEnumerationName();
  }
  const std::wstring label = GetEnumLabel(enumeration, code);
  const std::wstring text = ComposeText(*this, L"SensorType_set_to_Label", {std::wstring(L"2"), label});
  if (DtmLib::DtmMethodPage* page = GetPage(kSensorTypeSetToPage)) page->_Message = text;
  ActivatePage(kSensorTypeSetToPage);
  return 0;
}

int ChangeSnsrTypeToMillVolt::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ChangeSnsrTypeToMillVolt::HandleOKBtnClick");
  const LONG sensor = IntVariable(*this, kSensorNumber);
  // The connection item follows the sensor number variable, so the same page serves whichever
  // sensor is being configured.
  const wchar_t* item = ConnectionItemOf(sensor);
  SetVariable(*this, item, com::Variant::Int(kTwoWire));
  if (!WriteOrAbort(*this, item, com::Variant::Int(kTwoWire))) return 0;
  std::wstring enumeration;
  if (DtmLib::DataItemDefinition* definition =
          _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetDataItemDefinition(item) : nullptr) {
    enumeration = definition->GetEnumerationName();
  }
  // The label is looked up from the constant just written; unlike the type step for sensor 2,
  // nothing is read back here.
  const std::wstring label = GetEnumLabel(enumeration, std::to_wstring(kTwoWire));
  // With both sensors configured together the text names no sensor and takes the label alone.
  // Otherwise the number comes first, so sensor 1 passes 1 and then the label.
  const std::wstring text =
      IntVariable(*this, kConfigBoth) != 0
          ? ComposeText(*this, L"Sensor_connection_with_out_number_set_to_label", {label})
          : ComposeText(*this, L"SensorConnection_set_to_Label", {std::int64_t{sensor}, label});
  if (DtmLib::DtmMethodPage* page = GetPage(kSensorConnectionSetToPage)) page->_Message = text;
  ActivatePage(kSensorConnectionSetToPage);
  return 0;
}

}  // namespace dtmvarn
