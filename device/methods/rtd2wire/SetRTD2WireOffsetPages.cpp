/*
 * Runs the 2-wire offset method as a loop of four pages: choice, entry, read-back, outcome, and
 * back to the choice, which is left through Exit. The pages pass the choice and the number on in
 * wizard variables, so a variable must be set before the page that reads it is activated. The Next
 * handlers pick the following page themselves through ActivatePage and return 0. The entry page
 * writes the offset, and the read-back page then compares what the device reports with the number
 * entered.
 */
#include "device/methods/rtd2wire/SetRTD2WireOffsetPages.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SetRTD2WireOffset, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SetRTD2WireOffsetValue, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SetRTD2WireOffsetValueRead, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(SetRTD2WireOffsetMessage, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(SetRTD2WireOffset, static_cast<std::int32_t>(SetRTD2WireOffset::kTemplateId))
DTMVARN_REGISTER_PAGE(SetRTD2WireOffsetValue, static_cast<std::int32_t>(SetRTD2WireOffsetValue::kTemplateId))
DTMVARN_REGISTER_PAGE(SetRTD2WireOffsetValueRead, static_cast<std::int32_t>(SetRTD2WireOffsetValueRead::kTemplateId))
DTMVARN_REGISTER_PAGE(SetRTD2WireOffsetMessage, static_cast<std::int32_t>(SetRTD2WireOffsetMessage::kTemplateId))

namespace {

// The method's name in the log lines of its wizard variables.
constexpr char kWizardName[] = "SetRTD2WireOffset";


// Choice 3 makes both this test and the one for sensor 2 true, and choice 0 makes both false, so
// one value drives the write as well as the read-back.
bool WritesSensor1(LONG choice) { return choice == kChoiceSensor1 || choice == kChoiceBoth; }
bool WritesSensor2(LONG choice) { return choice == kChoiceSensor2 || choice == kChoiceBoth; }

}  // namespace

// ---- SetRTD2WireOffset: the choice ----

BOOL SetRTD2WireOffset::OnInitDialog() {
  // Checks sensor 1 and clears every other button with an id from 3007 to 3010, so the four radio
  // ids must stay consecutive.
  CheckRadioButton(kSensor1Radio, kExitRadio, kSensor1Radio);
  return CVarnPDtmMethodPage::OnInitDialog();
}

int SetRTD2WireOffset::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SetRTD2WireOffset::HandleOKBtnClick");
  // Exit is tested first because it stores no choice and writes no offset. The abort list is
  // emptied before the end page is chosen, since this is a regular end of the method.
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    ClearAbortMethods();
    EndAsExitChosen(*this);
    // A block found in any mode but Out of Service goes back (ReturnToAutoMode: to Auto, or to the mode it was found in).
    const bool returns = IntVariableOf(*this, kOriginalModeVariable, kWizardName) != kModeOutOfService;
    ActivatePage(returns ? std::wstring(kReturnToAutoModePage) : std::wstring(DtmLib::kMethodCompletePageName));
    return 0;
  }
  LONG choice = kChoiceNone;
  if (IsDlgButtonChecked(kSensor1Radio) == BST_CHECKED) {
    choice = kChoiceSensor1;
  } else if (IsDlgButtonChecked(kSensor2Radio) == BST_CHECKED) {
    choice = kChoiceSensor2;
  } else if (IsDlgButtonChecked(kBothRadio) == BST_CHECKED) {
    choice = kChoiceBoth;
  }
  // Stored before the activation: the entry page reads the choice in OnSetActive to decide which
  // sensor's offset to show. With no radio checked the value stays 0, for which no offset is
  // written.
  SetIntVariable(*this, kConfigChoiceVariable, choice);
  ActivatePage(kOffsetEntryPage);
  return 0;
}

// ---- SetRTD2WireOffsetValue: the entry ----

BOOL SetRTD2WireOffsetValue::OnInitDialog() {
  // The box gets its item name before the base dialog start. The guard is separate from the one
  // below, so the base start runs between the two steps.
  RunGuarded("SetRTD2WireOffsetValue::OnInitDialog", [this] {
    NameControl(*this, kEntryBox, _ProcessItem);
  });
  DtmLib::DtmPropertyPage::OnInitDialog();
  // The label takes its text once it is bound to the DTM object.
  RunGuarded("SetRTD2WireOffsetValue::OnInitDialog", [this] { ShowPageMessage(*this, kMessageLabel); });
  return TRUE;
}

void SetRTD2WireOffsetValue::OnBtnOk() {
  // The edited mark goes before the base handler runs, because the box's item only carries the
  // entry; HandleOKBtnClick writes the number to the sensors' own items.
  ClearHot(kEntryBox);
  CVarnPDtmMethodPage::OnBtnOk();
}

BOOL SetRTD2WireOffsetValue::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SetRTD2WireOffsetValue::OnSetActive", [this] {
    // Emptied on each activation, so a failed read leaves VT_EMPTY and not the offset of a sensor
    // chosen earlier. ProcessReadResponse relies on this to tell whether it has a value to put in.
    _deviceOffset = com::Variant();
    const LONG choice = IntVariableOf(*this, kConfigChoiceVariable, kWizardName);
    std::wstring item = choice == kChoiceSensor2 ? kSensor2OffsetItem : kSensor1OffsetItem;
    DtmLib::ItemValueResult held;
    if (DtmLib::IsFailedStatus(ReadItem(item, held)) || DtmLib::IsFailedStatus(held.GetStatus())) {
      DTM_LOG_ERROR("SetRTD2WireOffsetValue::OnSetActive ReadItem Failed for " << DtmLib::WStringToString(item));
      return;
    }
    _deviceOffset = held.GetValue();
    SetDtmControlValue(kOffsetEntryItem, _deviceOffset);
  });
  return result;
}

void SetRTD2WireOffsetValue::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnablePageButton(kOkButtonId, TRUE);
  // Without this swap the page's own read of the entry item would replace the device's offset that
  // OnSetActive put in the box. When no offset could be read, the results pass through unchanged.
  if (_deviceOffset.vt() != VT_EMPTY && results.Find(kOffsetEntryItem) != nullptr) {
    results.Remove(kOffsetEntryItem);
    results.Add(DtmLib::ItemValueResult(kOffsetEntryItem, _deviceOffset.raw(), DtmLib::Status::kSuccess));
  }
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

int SetRTD2WireOffsetValue::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SetRTD2WireOffsetValue::HandleOKBtnClick");
  com::Variant entered;
  if (GetDtmControlValue(kOffsetEntryItem, entered) == 0) {
    DTM_LOG_ERROR("SetRTD2WireOffsetValue::HandleOKBtnClick GetDtmControlValue Failed");
    ShowAbortMessageReturnToAuto(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // Copied before ChangeType converts the entry in place, since the write check further down needs
  // the value as typed, not as rounded to a float.
  const com::Variant typed = entered;
  if (FAILED(entered.ChangeType(VT_R4))) {
    ShowValidDataWarning(kEntryBox);
    return 0;
  }
  const float offset = entered.raw().fltVal;
  SetVariable(*this, kOffsetValueVariable, com::Variant::R4(offset));
  // Written as "not inside the range" so that a value that is no number is refused too.
  if (!(offset >= kLowestOffset && offset <= kHighestOffset)) {
    ActivatePage(kOutOfRangePage);
    return 0;
  }
  // The chosen sensors' offsets are one change: judged as `write` judges it (the entry as typed), then
  // written in one request, so that the device takes both or neither.
  const LONG choice = IntVariableOf(*this, kConfigChoiceVariable, kWizardName);
  // Two parallel collections with the same items: one holds the typed value for the check, the
  // other the float for the device. An entry of 12.5 with choice 3 puts two items in each; with
  // choice 2 each holds just the sensor 2 offset.
  DtmLib::ItemValueCollection typedChange;
  DtmLib::ItemValueCollection change;
  for (const wchar_t* item : {kSensor1OffsetItem, kSensor2OffsetItem}) {
    const bool chosen = item == kSensor1OffsetItem ? WritesSensor1(choice) : WritesSensor2(choice);
    if (!chosen) continue;
    typedChange.Add(DtmLib::ItemValue(item, typed.raw()));
    change.Add(DtmLib::ItemValue(item, com::Variant::R4(offset).raw()));
  }
  if (!PassesWriteCheck(*this, typedChange, kOffsetEntryItem)) return 0;
  if (!change.empty()) {
    DtmLib::ItemResultCollection written;
    const DtmLib::StatusCode answer = WriteItems(change, written);
    // An item counts as taken only if the request as a whole was answered well and its own result
    // is present and good. If sensor 1 succeeds and sensor 2 has no result, anyTaken is true and
    // taken is false: the kept offset is noted, and the method still aborts.
    const bool answered = DtmLib::IsWrittenStatus(answer);
    bool taken = answered;
    bool anyTaken = false;
    for (const DtmLib::ItemValue& value : change) {
      const DtmLib::ItemResult* result = written.Find(value.GetName());
      const bool good = answered && result != nullptr && DtmLib::IsWrittenStatus(result->GetStatus());
      anyTaken = anyTaken || good;
      taken = taken && good;
    }
    // An offset the device took stays whatever way the method ends: a way out from now on says so.
    if (anyTaken) NoteEndingKey(kOffsetKeptKey);
    if (!taken) {
      DTM_LOG_ERROR("SetRTD2WireOffsetValue::HandleOKBtnClick WriteItems Failed");
      ShowAbortMessageReturnToAuto(kAbortOnBuiltinErrorKey);
      return 0;
    }
  }
  ClearHot(kEntryBox);
  ActivatePage(kOffsetReadPage);
  return 0;
}

// ---- SetRTD2WireOffsetValueRead: the read-back ----

BOOL SetRTD2WireOffsetValueRead::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SetRTD2WireOffsetValueRead::OnSetActive", [this] {
    ShowPageMessage(*this, kMessageLabel);
    // Follows the base activation, which sets the buttons, so that Next stays disabled until
    // OnTimer enables it.
    EnablePageButton(kOkButtonId, FALSE);
  });
  return result;
}

void SetRTD2WireOffsetValueRead::OnTimer(UINT_PTR timerId) {
  // Other timers belong to the base class. The delay timer enables Next and then presses it, so
  // the read-back starts without the user.
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  EnablePageButton(kOkButtonId, TRUE);
  OnBtnOk();
}

int SetRTD2WireOffsetValueRead::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SetRTD2WireOffsetValueRead::HandleOKBtnClick");
  const LONG choice = IntVariableOf(*this, kConfigChoiceVariable, kWizardName);
  const float entered = FloatVariableOf(*this, kOffsetValueVariable, kWizardName);
  // Reads `item` until it reports the entered value; false after a failed read (the page has aborted).
  auto readBack = [&](const wchar_t* item, bool& reported) {
    reported = false;
    // The reads follow one another without a pause, and a value that does not convert uses up an
    // attempt. A mismatch after 60 reads still returns true with `reported` false, so only a
    // failed read ends the handler early.
    for (int attempt = 0; attempt < kReadBacks && !reported; ++attempt) {
      std::wstring name = item;
      DtmLib::ItemValueResult result;
      ReadItem(name, result);
      if (result.GetStatus() < 0) {
        ShowAbortErrorCode(result.GetStatus());
        DTM_LOG_ERROR("SetRTD2WireOffsetValueRead::HandleOKBtnClick ReadItem Failed");
        return false;
      }
      try {
        // Exact comparison works because the entry page stored and wrote the same float. A device
        // that rounds the offset never matches and counts as not updated.
        reported = result.GetFloatValue() == entered;
      } catch (const std::runtime_error&) {
        reported = false;
      }
    }
    return true;
  };
  bool sensor1 = false;
  bool sensor2 = false;
  if (WritesSensor1(choice) && !readBack(kSensor1OffsetItem, sensor1)) return 0;
  if (WritesSensor2(choice) && !readBack(kSensor2OffsetItem, sensor2)) return 0;
  std::wstring key;
  // For both sensors one mismatch is enough for the failure text: sensor 1 matching and sensor 2
  // not gives "Cannot_update_RTD2_Wire". Choice 0 leaves the key empty, and so the text of the
  // outcome page.
  switch (choice) {
    case kChoiceSensor1: key = sensor1 ? L"RTD2_Wire_Offset_Sensor1" : L"Cannot_update_RTD2_Wire"; break;
    case kChoiceSensor2: key = sensor2 ? L"RTD2_Wire_Offset_Sensor2" : L"Cannot_update_RTD2_Wire"; break;
    case kChoiceBoth: key = sensor1 && sensor2 ? L"RTD2_Wire_Offset_updated" : L"Cannot_update_RTD2_Wire"; break;
    default: break;
  }
  SetPageText(*this, kOffsetOutcomePage, key.empty() ? std::wstring() : PlainMethodText(*this, key));
  ActivatePage(kOffsetOutcomePage);
  return 0;
}

// ---- SetRTD2WireOffsetMessage: the outcome ----

BOOL SetRTD2WireOffsetMessage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SetRTD2WireOffsetMessage::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int SetRTD2WireOffsetMessage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SetRTD2WireOffsetMessage::HandleOKBtnClick");
  // Shown after success and mismatch alike, so the user can set the other sensor or try again; the
  // method ends through Exit there.
  ActivatePage(kOffsetChoicePage);
  return 0;
}

}  // namespace dtmvarn
