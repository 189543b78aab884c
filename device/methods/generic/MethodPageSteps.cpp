/*
 * Provides the steps that method pages and wizards share: setting texts, checking a change with
 * the DTM, reading and writing device items, and ending a method at its start. Item access takes
 * two routes, through the page's own calls or through the wizard's container, and both logged
 * forms end in LoggedOutcome, which hands out the status and logs a failure. Other helpers turn a
 * failure into a fallback value or show the abort page themselves, so a caller has to know which
 * kind it uses. Nothing is stored here; lasting effects go to the page, the wizard or the device.
 */
#include "device/methods/generic/MethodPageSteps.h"

#include <list>
#include <stdexcept>
#include <type_traits>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/DtmControls.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

bool NameControl(CVarnPDtmMethodPage& page, int id, const std::wstring& name) {
  // The page finds its controls through its window once it has one.
  if (page._WndHandle == nullptr) page._WndHandle = page.m_hWnd;
  // SetDtmDataControlName answers 0 for success, which is turned into true here.
  return page.SetDtmDataControlName(id, name) == 0;
}

bool ShowPageMessage(CVarnPDtmMethodPage& page, int labelId) {
  // An empty message leaves the label's present text alone; the result then says whether the page
  // has that label at all.
  if (page._Message.empty()) return page.GetDtmControlFromID(labelId) != nullptr;
  return NameControl(page, labelId, page._Message);
}

std::wstring PlainMethodText(CVarnPDtmMethodPage& page, const std::wstring& key) {
  // The text is formatted without arguments, so keys used here must name texts that need no
  // inserts; RefusedModeText shows the form with one.
  return platform::text::CheckedFormat(page.GetLocalizedString(key), {});
}

std::wstring ActualModeItemOf(const std::wstring& targetItem) {
  // The part before the first underscore is taken as the block's prefix and the rest is replaced:
  // "ab_mode_blk_target" has its underscore at index 2 and gives "ab_mode_blk_actual". A name
  // without a prefix gives an empty string, which the caller has to test for.
  const std::size_t underscore = targetItem.find(L'_');
  if (underscore == std::wstring::npos || underscore == 0) return std::wstring();
  return targetItem.substr(0, underscore) + L"_mode_blk_actual";
}

std::vector<std::pair<std::wstring, std::wstring>> WriteCheckRefusals(DtmLib::DtmMethodWizard& wizard,
                                                                      const DtmLib::ItemValueCollection& change) {
  // An empty list means that the change may be written. Otherwise each pair holds an item and its
  // reason, and the reason is empty where the check gave none.
  std::vector<std::pair<std::wstring, std::wstring>> refused;
  if (change.empty()) return refused;
  // The check fails closed, as a page's Apply has it: a step's values are
  // written only where the DTM's check ran and took them.
  const std::wstring unjudged = L"The values could not be checked; nothing was written.";
  com::ComPtr<ITypeInfoProvider> provider;
  // When the check cannot run, one entry under the change's first item stands for the whole
  // change. The list is then not empty, so the caller writes nothing.
  if (!wizard._GenericDtm || FAILED(wizard._GenericDtm.As(&provider)) || !provider) {
    DTM_LOG_ERROR("WriteCheckRefusals: no DTM object to check the change");
    refused.emplace_back(change.at(0).GetName(), unjudged);
    return refused;
  }
  com::ComPtr<IRecordInfo> record;
  // The record description is needed to pack the values into a SAFEARRAY. Its return code is not
  // tested by itself: a missing record leaves `items` null and takes the refusal branch below.
  provider->GetRecordInfo(com::Bstr(L"DataItemValue").get(), record.Out());
  SAFEARRAY* items = record ? DtmLib::ItemValueCollection::ToSafeArray(change, record.get()) : nullptr;
  if (items == nullptr) {
    DTM_LOG_ERROR("WriteCheckRefusals: the change could not be packed for the DTM's check");
    refused.emplace_back(change.at(0).GetName(), unjudged);
    return refused;
  }
  SAFEARRAY* answer = nullptr;
  // Starting at VARIANT_FALSE makes a call that fails before setting its answer count as a
  // refusal, not as consent.
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT hr = wizard._GenericDtm->ValidateChange(items, &answer, &ok);
  // Both arrays are released here: the input right after the call, the answer once its records
  // have been copied into `results`.
  SafeArrayDestroy(items);
  DtmLib::ItemResultCollection results;
  if (answer != nullptr) {
    DtmLib::ItemResultCollection::FromSafeArray(answer, results);
    SafeArrayDestroy(answer);
  }
  // Every record in the answer counts as a refusal, whatever its own status says.
  for (const DtmLib::ItemResult& result : results)
    refused.emplace_back(result.GetName(), result.Message() != nullptr ? com::BstrToWString(result.Message()) : L"");
  if (FAILED(hr)) {
    DTM_LOG_ERROR("WriteCheckRefusals: ValidateChange failed hr = " << hr);
    // Refusals that came back with a failed call are kept, since they name real items; the general
    // sentence is added just when there are none.
    if (refused.empty()) refused.emplace_back(change.at(0).GetName(), unjudged);
  }
  // A refusal the check gave no record of still refuses the change.
  if (ok != VARIANT_TRUE && refused.empty()) refused.emplace_back(change.at(0).GetName(), L"");
  return refused;
}

std::wstring ItemLabelOf(CVarnPDtmMethodPage& page, const std::wstring& item) {
  // The label is looked up in steps: definition, label key, localized text. Where one of them is
  // missing or empty, the item's own name is returned, so the result is blank just for a blank
  // name.
  DtmLib::DataItemDefinition* definition =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  if (definition != nullptr && !definition->GetLabel().empty()) {
    const std::wstring text = page.GetLocalizedString(definition->GetLabel());
    if (!text.empty()) return text;
  }
  return item;
}

bool PassesWriteCheck(CVarnPDtmMethodPage& page, const DtmLib::ItemValueCollection& change,
                      const std::wstring& field) {
  // True lets the caller write. On false the refusal has been shown as far as the page allows, and
  // the caller must write none of the values, even when the check refused just one of them.
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (wizard == nullptr) {
    // No wizard, no check to ask: nothing of the step is written.
    DTM_LOG_ERROR("PassesWriteCheck: the page has no wizard to check the change");
    return false;
  }
  const auto refused = WriteCheckRefusals(*wizard, change);
  if (refused.empty()) return true;
  auto labelOf = [&page](const std::wstring& item) { return ItemLabelOf(page, item); };
  std::wstring listed;
  for (const auto& [item, reason] : refused) {
    const std::wstring why = reason.empty() ? std::wstring(L"the DTM refused the value") : reason;
    DTM_LOG_INFO("PassesWriteCheck: " << DtmLib::WStringToString(item) << " refused: " << DtmLib::WStringToString(why));
    // An item may be bound to several controls or to none; each one found is marked with the
    // reason, and without one the message box still names the item.
    std::list<IDTMDataControl*> controls;
    page.FindDataControlList(item, controls);
    // The field the user typed into shows the refusal when it is bound to a
    // page item of its own (the change then names only the device's items).
    if (!field.empty() && field != item) page.FindDataControlList(field, controls);
    for (IDTMDataControl* control : controls)
      if (control != nullptr) control->SetMode(static_cast<DtmStatusMode>(DtmStatusInvalidValue), com::Bstr(why).get());
    // The box names the field as the page labels it; where its entry is
    // written to another item, that item follows.
    const std::wstring label = field.empty() || field == item
                                   ? labelOf(item)
                                   : labelOf(field) + L" (written to " + labelOf(item) + L")";
    // For example, a field labelled "Upper" whose entry goes to an item labelled "Range" gives the
    // line "Upper (written to Range): " and then the reason. Further refusals follow on lines of
    // their own.
    listed += (listed.empty() ? L"" : L"\n") + label + L": " + why;
  }
  // One entry typed is one value, whatever number of items it is written to.
  const std::wstring message =
      listed + L"\n" + (change.size() == 1 || !field.empty()
                             ? std::wstring(L"The value was not written.")
                             : L"None of the " + std::to_wstring(change.size()) + L" values was written.");
  // Without a container there is no box, but the change is still refused. Three values checked
  // without a field end the text with "None of the 3 values was written."; with a field it speaks
  // of one value.
  if (page._DtmGui != nullptr) {
    com::Bstr pressed;
    page._DtmGui->ShowUserDialog(com::Bstr(L"messageExclamation").get(), com::Bstr(L"buttonsOk").get(),
                                 com::Bstr(L"buttonOk").get(), com::Bstr(page.GetLocalizedString(L"Warning")).get(),
                                 com::Bstr(message).get(), pressed.Out());
  }
  // The refusal keeps the user on this page, so Cancel is enabled to leave a way out of the
  // method.
  if (page.m_hWnd != nullptr)
    if (HWND cancel = ::GetDlgItem(page.m_hWnd, DtmLib::DtmMethodPage::kCancelButtonId)) ::EnableWindow(cancel, TRUE);
  return false;
}

int ReadOutOfServiceOrAbort(CVarnPDtmMethodPage& page, const std::wstring& item, const char* where) {
  std::wstring name = item;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode status = page.ReadItem(name, result);
  // The call can succeed while the item itself failed, so both are tested. After -1 the abort page
  // has been requested and the caller must not go on with its step; 1 means out of service and 0
  // another mode.
  if (status < 0 || result.GetStatus() < 0) {
    DTM_LOG_ERROR(where << " ReadItem Failed");
    page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return -1;
  }
  try {
    return result.GetIntValue() == kModeOutOfService ? 1 : 0;
  } catch (const std::runtime_error&) {
    // A value that does not convert to an integer counts as not out of service and does not end
    // the method.
    return 0;
  }
}

void NoteModeNotFollowed(DtmLib::DtmMethodPage& page, const std::wstring& targetItem) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  // A page without a wizard has nowhere to note the mode, so nothing happens.
  if (wizard == nullptr) return;
  wizard->ForgetWritten(targetItem);
  wizard->NoteModeNotReached(targetItem);
}

bool ReadUntilMode(CVarnPDtmMethodPage& page, const std::wstring& item, LONG mode, int tries,
                   const std::function<void(DtmLib::StatusCode)>& onFailedRead) {
  // Every pass uses up a try, whether the read failed, the value was no integer or the mode was
  // another one. With three tries, a failed read, then another mode, then the wanted one gives
  // true after one callback. With `tries` at 0 or below nothing is read and the result is false.
  for (int attempt = 0; attempt < tries; ++attempt) {
    std::wstring name = item;
    DtmLib::ItemValueResult result;
    const DtmLib::StatusCode status = page.ReadItem(name, result);
    const DtmLib::StatusCode itemStatus = status < 0 ? status : result.GetStatus();
    if (DtmLib::IsFailedStatus(itemStatus)) {
      // Just failed reads reach the callback; a value that is no integer is logged instead. The
      // loop itself has no wait between reads.
      if (onFailedRead) onFailedRead(itemStatus);
      continue;
    }
    try {
      if (result.GetIntValue() == mode) return true;
    } catch (const std::runtime_error& error) {
      DTM_LOG_DEBUG("ReadUntilMode: the value of " << DtmLib::WStringToString(item) << " is no mode: " << error.what());
    }
  }
  return false;
}

std::wstring EnumValueText(CVarnPDtmMethodPage& page, const std::wstring& item, LONG value) {
  DtmLib::DataItemDefinition* definition =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  // Empty means that the item has no enumeration to name the value with; ModeText then falls back
  // on the number, so a mode of 16 reads "16".
  if (definition == nullptr || definition->GetEnumerationName().empty()) return std::wstring();
  return page.GetEnumLabel(definition->GetEnumerationName(), std::to_wstring(value));
}

std::wstring ModeText(CVarnPDtmMethodPage& page, const std::wstring& item, LONG mode) {
  const std::wstring text = EnumValueText(page, item, mode);
  return text.empty() ? std::to_wstring(mode) : text;
}

std::wstring RefusedModeText(CVarnPDtmMethodPage& page, const std::wstring& targetItem) {
  DtmLib::ItemValueResult target;
  std::wstring modeText = L"?";
  // The target is read again at this moment, so the text names the mode the device holds now,
  // which need not be the one the caller wrote. A failed read or a value that is no integer shows
  // as "?".
  if (ReadLogged(page, "RefusedModeText", targetItem, target)) {
    try {
      modeText = ModeText(page, targetItem, target.GetIntValue());
    } catch (const std::runtime_error&) {
      modeText = L"?";
    }
  }
  return platform::text::CheckedFormat(page.GetLocalizedString(L"Block_Mode_Refused_label"), {modeText});
}

void SetPageText(CVarnPDtmMethodPage& page, const std::wstring& pageName, const std::wstring& text) {
  // The text has to be set before the target page becomes active, because ShowPageMessage takes
  // `_Message` at that time. An unknown page name is passed over.
  if (DtmLib::DtmMethodPage* target = page.GetPage(pageName)) target->_Message = text;
}

LONG IntOfLogged(const DtmLib::ItemValue& value, const char* wizard) {
  try {
    return value.GetIntValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR(wizard << ": " << DtmLib::WStringToString(value.GetName()) << " is no integer: " << error.what());
    // The caller gets 0 both for a real zero and for a value that does not convert; the log line
    // tells them apart. FloatOfLogged follows the same rule.
    return 0;
  }
}

DtmLib::StatusCode ItemReadStatus(DtmLib::StatusCode call, const DtmLib::ItemValueResult& result) {
  // A failed call outranks the item's status, which may hold nothing useful when the call brought
  // no answer.
  return call < 0 ? call : result.GetStatus();
}

float FloatOfLogged(const DtmLib::ItemValue& value, const char* wizard) {
  try {
    return value.GetFloatValue();
  } catch (const std::runtime_error& error) {
    DTM_LOG_ERROR(wizard << ": " << DtmLib::WStringToString(value.GetName()) << " is no number: " << error.what());
    return 0.0f;
  }
}

namespace {

// The start of the log line of a wizard variable that does not convert.
std::string VariableLogStart(const char* wizard, const std::wstring& name) {
  const std::string variable = DtmLib::WStringToString(name);
  // Without a wizard name the line starts as a sentence of its own; with one, the name and a colon
  // come first. The callers add the end, such as " is no integer".
  if (wizard == nullptr) return "The wizard variable " + variable;
  return std::string(wizard) + ": the wizard variable " + variable;
}

}  // namespace

LONG IntVariableOf(DtmLib::DtmMethodPage& page, const std::wstring& name, const char* wizard) {
  com::Variant value = page.GetWizardVariable(name).GetValue();
  // A variable that holds nothing gives 0 without a log line, since that is no conversion error; a
  // value that does not convert gives 0 with one.
  if (value.vt() == VT_EMPTY) return 0;
  if (FAILED(value.ChangeType(VT_I4))) {
    DTM_LOG_ERROR(VariableLogStart(wizard, name) << " is no integer");
    return 0;
  }
  // The union member `lVal` is valid here because the conversion to VT_I4 succeeded;
  // FloatVariableOf reads `fltVal` after VT_R4 for the same reason.
  return value.raw().lVal;
}

float FloatVariableOf(DtmLib::DtmMethodPage& page, const std::wstring& name, const char* wizard) {
  com::Variant value = page.GetWizardVariable(name).GetValue();
  if (value.vt() == VT_EMPTY) return 0.0f;
  if (FAILED(value.ChangeType(VT_R4))) {
    DTM_LOG_ERROR(VariableLogStart(wizard, name) << " is no number");
    return 0.0f;
  }
  return value.raw().fltVal;
}

void SetVariable(DtmLib::DtmMethodPage& page, const std::wstring& name, const com::Variant& value) {
  page.SetWizardVariable(DtmLib::ItemValue(name, value.raw()));
}

void SetIntVariable(DtmLib::DtmMethodPage& page, const std::wstring& name, LONG value) {
  SetVariable(page, name, com::Variant::Int(value));
}

void SetIntVariable(DtmLib::DtmMethodWizard& wizard, const std::wstring& name, LONG value) {
  // This overload serves code that has the wizard but no page, and sets the variable on the wizard
  // directly.
  wizard.SetWizardVariable(DtmLib::ItemValue(name, com::Variant::Int(value).raw()));
}

namespace {

// The end of every logged read or write: `status` handed out, a failed one
// logged as "`where` <operation> Failed (<item>, StatusCode : <status>)".
// `done` is the caller's judgement: written for a write, good for a read.
bool LoggedOutcome(const char* where, const char* operation, const std::wstring& item, DtmLib::StatusCode answer,
                   bool done, DtmLib::StatusCode* status) {
  // The status is handed out before the outcome is judged, so the caller gets the code for a
  // success as well; a null pointer means that it does not want it.
  if (status != nullptr) *status = answer;
  if (done) return true;
  DTM_LOG_ERROR(where << " " << operation << " Failed (" << DtmLib::WStringToString(item)
                      << ", StatusCode : " << answer << ")");
  return false;
}

// The status of a wizard's read or write of one item through its container:
// the call's when it failed, else the item's own result (a failure when the
// answer did not name the item).
template <class Result>
DtmLib::StatusCode ContainerCallStatus(long call, const Result* itemResult) {
  const auto answer = static_cast<DtmLib::StatusCode>(call);
  const bool write = std::is_same_v<Result, DtmLib::ItemResult>;
  // The result type selects the test: a write must count as written, while a read just must not
  // have failed. A call that passes still depends on the item's own result.
  if (write ? !DtmLib::IsWrittenStatus(answer) : DtmLib::IsFailedStatus(answer)) return answer;
  return itemResult != nullptr ? itemResult->GetStatus() : DtmLib::Status::kGeneralFailure;
}

}  // namespace

bool WriteLogged(CVarnPDtmMethodPage& page, const char* where, const std::wstring& item, const com::Variant& value,
                 DtmLib::StatusCode* status) {
  DtmLib::ItemResult written;
  // The page's return value alone decides the outcome; the item result in `written` is not looked
  // at.
  const DtmLib::StatusCode answer = page.WriteItem(item, value.raw(), written);
  return LoggedOutcome(where, "WriteItem", item, answer, DtmLib::IsWrittenStatus(answer), status);
}

bool ReadLogged(CVarnPDtmMethodPage& page, const char* where, const std::wstring& item,
                DtmLib::ItemValueResult& result, DtmLib::StatusCode* status) {
  std::wstring name = item;
  const DtmLib::StatusCode answer = ItemReadStatus(page.ReadItem(name, result), result);
  return LoggedOutcome(where, "ReadItem", item, answer, !DtmLib::IsFailedStatus(answer), status);
}

bool WriteLogged(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item,
                 const com::Variant& value, DtmLib::StatusCode* status) {
  // Starting from a general failure makes a wizard without a container report and log a failed
  // write, not a silent success. The wizard form of ReadLogged starts the same way.
  DtmLib::StatusCode answer = DtmLib::Status::kGeneralFailure;
  if (wizard._DtmGui != nullptr) {
    DtmLib::ItemValueCollection values;
    values.Add(DtmLib::ItemValue(item, value.raw()));
    DtmLib::ItemResultCollection results;
    const long call = wizard._DtmGui->WriteItems(values, results);
    answer = ContainerCallStatus(call, results.Find(item));
  }
  return LoggedOutcome(where, "WriteItem", item, answer, DtmLib::IsWrittenStatus(answer), status);
}

bool ReadLogged(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item,
                DtmLib::ItemValueResult& result, DtmLib::StatusCode* status) {
  DtmLib::StatusCode answer = DtmLib::Status::kGeneralFailure;
  if (wizard._DtmGui != nullptr) {
    DtmLib::ItemCollection items;
    items.Add(DtmLib::Item(item));
    DtmLib::ItemValueResultCollection results;
    const long call = wizard._DtmGui->ReadItems(items, results);
    const DtmLib::ItemValueResult* found = results.Find(item);
    // When the answer does not name the item, `result` keeps what the caller had in it, so it may
    // be used just after a true return.
    if (found != nullptr) result = *found;
    answer = ContainerCallStatus(call, found);
  }
  return LoggedOutcome(where, "ReadItem", item, answer, !DtmLib::IsFailedStatus(answer), status);
}

bool ShowWriteLockPage(DtmLib::DtmMethodWizard& wizard, const wchar_t* lockPage) {
  // The feature's items are read first, so the test below judges what the device reports now. Just
  // the answer 1 counts as locked; with another answer the method goes on. After true the caller
  // must start nothing more.
  wizard.ReadFeatureItems(kWriteLockFeature);
  if (wizard.IsFeatureEnabled(kWriteLockFeature) != 1) return false;
  EndOnStartCheckPage(wizard, lockPage);
  return true;
}

void EndAsExitChosen(CVarnPDtmMethodPage& page) {
  if (DtmLib::DtmMethodWizard* wizard = page.Wizard())
    wizard->EndMethodAsChosen(PlainMethodText(page, L"Method_Exit_Chosen_label"));
}

void EndOnStartCheckPage(DtmLib::DtmMethodWizard& wizard, const wchar_t* page) {
  // The wizard gets the page's sentence before the page is activated. A page of another class or
  // without a message skips this step, but is still activated.
  if (auto* shown = dynamic_cast<CVarnPDtmMethodPage*>(wizard.GetPage(page)); shown != nullptr && !shown->_Message.empty())
    wizard.EndMethodAtStartCheck(PlainMethodText(*shown, shown->_Message));
  wizard.ActivatePage(page);
}

bool ReadLowByteOrAbort(DtmLib::DtmMethodWizard& wizard, const wchar_t* item, LONG& value, const char* where) {
  DtmLib::ItemValueResult result;
  DtmLib::StatusCode status = DtmLib::Status::kGeneralFailure;
  if (wizard._DtmGui != nullptr) {
    DtmLib::Item name(item);
    // A COM error thrown by the container is turned into a failed status, so it ends on the abort
    // page like other failed reads and does not leave this function.
    try {
      status = static_cast<DtmLib::StatusCode>(wizard._DtmGui->ReadItem(name, result));
    } catch (const com::ComError&) {
      status = DtmLib::Status::kGeneralFailure;
    }
  }
  // A read that brought no result leaves the result's status unset: it failed too.
  bool failed = DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(result.GetStatus()) ||
                result.GetName().empty();
  if (!failed) {
    try {
      // Just the lowest eight bits are kept: 384 (0x180) gives 128 (0x80). When the read or the
      // conversion fails, `value` stays as the caller set it.
      value = result.GetIntValue() & 0xFF;
    } catch (const std::runtime_error&) {
      failed = true;
    }
  }
  // The failed read and the failed conversion meet here, so the abort page is requested once for
  // either; a caller that gets false has to stop.
  if (failed) {
    DTM_LOG_ERROR(where << " ReadItem Failed");
    wizard.ShowAbortMessage(kAbortOnBuiltinErrorKey);
  }
  return !failed;
}

}  // namespace dtmvarn
