// DtmUIBase: value display (formatting, value and status of data controls,
// subscription controls), the page's asynchronous and synchronous reads and
// the completions of its requests.
#include <algorithm>
#include <exception>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Callback.h"
#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/Gui/FloatDisplay.h"
#include "CoreLib/DtmLib/Gui/PageExports.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace DtmLib {

namespace {

// The key of a text in the language file, not a format itself; it has to go through
// GetLocalizedString.
inline constexpr wchar_t kDefaultDisplayFormatKey[] = L"DEFAULT_DISPLAY_FORMAT";

// Clears the container's busy mark on every way out of a response.
class PageResponseBusyMark {
 public:
  explicit PageResponseBusyMark(DtmGui* gui) : gui_(gui) {
    if (gui_) gui_->_Busy = true;
  }
  // Sets false rather than a remembered value, so two marks on one container must not overlap: the
  // first to end would clear the other's.
  ~PageResponseBusyMark() {
    if (gui_) gui_->_Busy = false;
  }
  PageResponseBusyMark(const PageResponseBusyMark&) = delete;
  PageResponseBusyMark& operator=(const PageResponseBusyMark&) = delete;

 private:
  DtmGui* gui_;
};

}  // namespace

// The GUID keeps two requests of one context apart, and the context at the head lets
// ReadCallbackFunc tell kinds of request. Context " Trend " on screen "Main" gives "Trend::", the
// GUID, then "::Main"; a blank context starts with the GUID.
std::wstring DtmUIBase::MakeRequestId(const std::wstring& context) const {
  std::wstring id;
  const std::wstring trimmed = TrimString(context);
  if (!trimmed.empty()) id = trimmed + L"::";
  id += CreateGuidString();
  if (_ScreenDefinition != nullptr) id += L"::" + _ScreenDefinition->GetName();
  return id;
}

// Without a formatter a float goes through its display format and other types come back unchanged;
// with one, the named function makes the text. A missing definition, _GenericDtm or function gives
// back the value as it came, so callers must accept a result that is not a text.
com::Variant DtmUIBase::GetFormattedData(com::Variant value, DataItemDefinition* definition) {
  BlockEntryLog trace("DtmUIBase::GetFormattedData");
  if (!_GenericDtm) {
    DTM_LOG_ERROR("DtmUIBase::GetFormattedData: GenericDtm null");
    return value;
  }
  if (definition == nullptr) {
    DTM_LOG_ERROR(" DtmUIBase::GetFormattedData : DataItemDefinition null");
    return value;
  }
  if (definition->GetFormatter().empty()) {
    if (definition->GetDataType() != DataItemType_Float) return value;
    const std::wstring key =
        definition->GetFormatString().empty() ? std::wstring(kDefaultDisplayFormatKey) : definition->GetFormatString();
    return com::Variant::Str(FormatFloatValue(GetLocalizedString(key), value));
  }
  com::Bstr path;
  _GenericDtm->GetApplicationPath(path.Out());
  const std::wstring format = GetLocalizedString(definition->GetFormatString());
  // The cast checks nothing: the function found by name must have exactly the signature and
  // calling convention of DisplayFormatterFunction.
  auto formatter =
      reinterpret_cast<DisplayFormatterFunction>(GetCallbackFunction(path.str(), definition->GetFormatter()));
  if (formatter == nullptr) {
    DTM_LOG_ERROR("DtmUIBase::GetFormattedData : Formatter function null for "
                  << WStringToString(definition->GetName()));
    return value;
  }
  // The formatter also gets the page's last read values, so it can draw on other items. Attach
  // takes over the BSTR it returns, which must therefore be a fresh one that nobody else frees.
  com::Bstr text = com::Bstr::Attach(formatter(&_LastReadValues, definition, value.raw(), format));
  return com::Variant::Str(text.str());
}

std::wstring DtmUIBase::FormatFloatValue(std::wstring format, com::Variant value) {
  // A format that is not one floating conversion falls back to the default
  // format of the language file (checked as well), then to the built-in one.
  std::wstring defaultFormat;
  // The default is looked up just when it is needed: "%.2f" passes and leaves it empty, while
  // "%.2f %.2f" has two conversions and fetches it. Testing _GenericDtm first avoids the exception
  // GetLocalizedString would throw.
  if (!IsSingleFloatFormat(format) && _GenericDtm) defaultFormat = GetLocalizedString(kDefaultDisplayFormatKey);
  return FormatFloatDisplay(format, value.raw(), defaultFormat);
}

// Answers 1 when the window is closing and a negative code for a missing definition, a null
// control or a refused value. Formatting happens before the try block, so an exception from it
// reaches the caller.
long DtmUIBase::SetControlValueAndStatus(IDTMDataControl*& control, ItemValueResult& result) {
  BlockEntryLog trace("DtmUIBase::SetControlValueAndStatus");
  ModuleContextScope context;
  if (_ClosingWindow) return 1;
  DataItemDefinition* definition = _ConfigurationHelper->GetDataItemDefinition(result.GetName());
  if (definition == nullptr) {
    DTM_LOG_ERROR(" DtmUIBase::SetControlValueAndStatus : dataItemDef Null ");
    return E_FAIL;
  }
  com::Variant shown = GetFormattedData(result.GetValue(), definition);
  try {
    if (control == nullptr) {
      DTM_LOG_ERROR(" DtmUIBase::SetControlValueAndStatus : dataControl Null ");
      return E_FAIL;
    }
    ApplyEditFormat(definition, control);
    // Asked again because the window may have begun to close during the calls since the first
    // test.
    if (_ClosingWindow) return 1;
    HRESULT hr = control->SetDeviceValue(shown.get());
    if (hr < 0) {
      DTM_LOG_ERROR("SetDeviceValue Failed for dtmControl in DtmUIBase::SetControlValueAndStatus hr = " << hr);
      return hr;
    }
    // Keeps the formatted value, not the raw one, and leaves the earlier entry in place when the
    // status is not good.
    if (IsGoodStatus(result.GetStatus())) _DeviceValues[result.GetName()] = shown;
    VARIANT_BOOL hot = VARIANT_FALSE;
    control->get_Hot(&hot);
    // A hot control holds an edit by the user: it has been given the device value, but its mode
    // and access stay as they are, so the edit is not marked as a good reading.
    if (hot == VARIANT_TRUE) return 0;
    if (definition->GetStorageType() == DataItemStorageType_Dynamic) {
      hr = control->SetMode(kStatusModeDynamic, com::Bstr(kDynamicValueText).get());
    } else {
      hr = control->SetMode(kStatusModeGood, com::Bstr(L"").get());
    }
    if (_UserLevel == L"observer") hr = control->put_Access(DtmAccessReadOnly);
    if (hr < 0) {
      DTM_LOG_ERROR("SetMode Failed for dtmControl in DtmUIBase::SetControlValueAndStatus hr = " << hr);
      return E_FAIL;
    }
    return hr;
  } catch (...) {
    DTM_LOG_ERROR("DtmUIBase::SetControlValueAndStatus : Set Device Value Catch block ");
    return 0;
  }
}

// 1 means that the window is closing, and ProcessReadResponse stops on it. A control that fails is
// not reported here; the loop goes on to the next one.
long DtmUIBase::SetDeviceValue(ItemValueResult& result) {
  BlockEntryLog trace("DtmUIBase::SetDeviceValue");
  ModuleContextScope context;
  auto [first, last] = _DataControls.equal_range(result.GetName());
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == nullptr) {
      DTM_LOG_ERROR(" DtmUIBase::SetDeviceValue : dataControl Null ");
      continue;
    }
    // SetControlValueAndStatus takes the pointer by non-const reference; the local copy keeps the
    // map entry out of its reach.
    IDTMDataControl* control = entry->second;
    SetControlValueAndStatus(control, result);
    if (_ClosingWindow) return 1;
  }
  return 0;
}

void DtmUIBase::SetSubscriptionControlValue(ItemValueResult result) {
  BlockEntryLog trace("DtmUIBase::SetSubscriptionControlValue");
  auto [first, last] = _SubscriptionControls.equal_range(result.GetName());
  if (first == last) return;
  DataItemDefinition* definition = _ConfigurationHelper->GetDataItemDefinition(result.GetName());
  if (definition == nullptr) {
    DTM_LOG_ERROR(" DtmUIBase::SetSubscriptionControlValue : dataItemDef Null ");
    return;
  }
  // If no subscriber is left but null entries, the value is not formatted at all.
  auto live = std::find_if(first, last, [](const auto& entry) { return entry.second != nullptr; });
  if (live == last) return;
  // Many controls may subscribe one item (every gauge its unit and range):
  // the value is formatted once and handed to each of them.
  const com::Variant shown = GetFormattedData(result.GetValue(), definition);
  const com::Bstr name(result.GetName());
  for (auto entry = live; entry != last; ++entry) {
    if (entry->second == nullptr) continue;
    if (entry->second->UpdateSubscriptionValues(name.get(), shown.raw()) < 0)
      DTM_LOG_ERROR("DtmUIBase::SetSubscriptionControlValue : UpdateSubscriptionValues Failed for dtmControl");
  }
}

void DtmUIBase::RefreshDataAsync() {
  BlockEntryLog trace("DtmUIBase::RefreshDataAsync");
  ItemCollection items = _ReadItems;
  items.Append(_SubscriptionItems);
  if (!items.empty()) AsyncReadItems(items);
}

void DtmUIBase::AsyncReadItems(ItemCollection& items) { AsyncReadItems(kRefreshContext, items); }

void DtmUIBase::AsyncReadItems(std::wstring context, ItemCollection& items) {
  BlockEntryLog trace("DtmUIBase::AsyncReadItems");
  ModuleContextScope scope;
  if (_ClosingWindow || items.empty()) return;
  // The array belongs to this method and is destroyed below, as soon as Read returns, though the
  // answer comes later.
  SAFEARRAY* array = ItemCollection::ToSafeArray(items, _DataItemRecordInfo.get());
  const std::wstring requestId = MakeRequestId(context);
  if (_DtmGui != nullptr) {
    // From here on the callback belongs to the container's request table.
    auto* callback = new AsyncCallback(this);
    _DtmGui->Read(array, requestId, callback, 0);
    DTM_LOG_DEBUG("DtmUIBase::AsyncReadItems RequestId " << WStringToString(requestId));
  } else {
    DTM_LOG_ERROR(" DtmUIBase::AsyncReadItems DtmGui Null ");
  }
  if (array != nullptr) SafeArrayDestroy(array);
}

// Success means that an answer is present for each item, even one with an error status. If A and B
// are asked and just A comes back, B is added as a timeout, or as a general failure when the call
// itself was refused, and the return is kGeneralFailure.
StatusCode DtmUIBase::ReadItems(const ItemCollection& items, ItemValueResultCollection& results) {
  if (_DtmGui == nullptr) return Status::kGeneralFailure;
  ItemCollection requested = items;
  const std::wstring requestId = CreateGuidString();
  const long answer = _DtmGui->ReadItems(requestId, requested, results);
  bool complete = answer >= 0;
  for (const Item& item : items) {
    if (!results.Contains(item.GetName())) complete = false;
  }
  if (complete) return Status::kSuccess;
  // A wait that timed out or was aborted, or a refused read: the request must
  // not complete later into a caller that has moved on, and the caller must
  // not take missing values for read ones.
  _DtmGui->CancelCallback(requestId);
  if (_GenericDtm) {
    if (auto queue = _GenericDtm.As<IGenericDtm2>()) queue->RemoveRequestFromQueueByRequestID(com::Bstr(requestId).get());
  }
  const StatusCode failure = answer >= 0 ? Status::kTimeout : Status::kGeneralFailure;
  for (const Item& item : items) {
    if (!results.Contains(item.GetName())) results.Add(ItemValueResult(item.GetName(), failure));
  }
  DTM_LOG_ERROR("DtmUIBase::ReadItems : the read gave no answer for every item, hr = " << answer);
  return Status::kGeneralFailure;
}

StatusCode DtmUIBase::ReadItem(std::wstring& itemName, ItemValueResult& result) {
  BlockEntryLog trace("DtmUIBase::ReadItem");
  ModuleContextScope context;
  ItemCollection items;
  items.Add(Item(itemName));
  ItemValueResultCollection results;
  const StatusCode status = ReadItems(items, results);
  if (!results.empty()) {
    result = results.at(0);
  } else {
    // Reached when the page has no container; otherwise ReadItems leaves an entry even for a
    // failed item.
    result.SetStatus(Status::kGeneralFailure);
  }
  return status;
}

void DtmUIBase::ReadCallbackFunc(ItemValueResultCollection& results, std::wstring& requestId, StatusCode status) {
  BlockEntryLog trace("DtmUIBase::ReadCallbackFunc");
  ModuleContextScope context;
  // At every read of the page, each refresh among them: DEBUG.
  DTM_LOG_DEBUG("DtmUIBase::ReadCallbackFunc" << WStringToString(requestId));
  // An item the device refused or did not answer is told to the window, as
  // for a synchronous read: a method's record holds it as a failure.
  if (_DtmWindow != nullptr) {
    for (const ItemValueResult& result : results)
      if (result.GetStatus() < 0) _DtmWindow->NoteFailedAccess(result.GetName());
  }
  if (!ContainsString(L"REFRESH::", requestId)) ProcessContextReadResponse(requestId, results);
  // An answer to RefreshItems ends here: it replaces neither _LastReadValues nor the page's
  // display, and starts no subscription.
  if (ContainsString(kRefreshRelationContext, requestId)) return;
  _FeatureCache.clear();
  if (_ClosingWindow) {
    DTM_LOG_ERROR("_ClosingWindow DtmUIBase::ReadCallbackFunc returning");
    return;
  }
  ProcessReadResponse(results);
  StartSubscription();
}

void DtmUIBase::WriteCallbackFunc(ItemResultCollection& results, std::wstring requestId, StatusCode status) {
  BlockEntryLog trace("DtmUIBase::WriteCallbackFunc");
  ModuleContextScope context;
  DTM_LOG_INFO("DtmUIBase::WriteCallbackFunc" << WStringToString(requestId));
  // An item the device did not take is told to the window, as for a synchronous write.
  if (_DtmWindow != nullptr) {
    for (const ItemResult& result : results)
      if (IsFailedAccess(result.GetStatus())) _DtmWindow->NoteFailedAccess(result.GetName());
  }
  if (_ClosingWindow) {
    DTM_LOG_ERROR("_ClosingWindow DtmUIBase::WriteCallbackFunc returning");
    return;
  }
  ProcessWriteResult(results);
  // Processing the results may change hot marks, so the flag is recomputed after it and before the
  // page is drawn.
  ValidatePageSanity();
  ReDraw();
}

void DtmUIBase::ProcessReadResponse(ItemValueResultCollection& results) {
  BlockEntryLog trace("DtmUIBase::ProcessReadResponse");
  ModuleContextScope context;
  if (_ClosingWindow) {
    DTM_LOG_ERROR("_ClosingWindow DtmUIBase::ProcessReadResponse returning");
    return;
  }
  // Must come before any value is shown: GetFormattedData hands _LastReadValues to the formatter
  // functions.
  _LastReadValues = results;
  if (!_EnumerationsApplied) {
    SetAllEnumerations();
    _EnumerationsApplied = true;
  }
  PreProcessReadResponse(results);
  SetDtmBarChartControlValue(results);
  {
    // The mark lasts to the end of this block, early returns included, and is gone before the
    // redraw below.
    PageResponseBusyMark busy(_DtmGui);
    if (results.empty()) DTM_LOG_ERROR("DtmUIBase::ProcessReadResponse : Value Collection is 0");
    DTM_LOG_DEBUG("DtmUIBase::ProcessReadResponse valueCollection size = " << results.size());
    ApplyPostProcessors(results);
    // A copy: a post-read action or a control may call back into the page.
    const std::vector<ItemValueResult> list = results.List();
    for (const ItemValueResult& entry : list) {
      if (_ClosingWindow) return;
      // A failed read leaves its controls as they were (value and status).
      if (entry.GetStatus() < 0) continue;
      // SetDeviceValue needs a modifiable result, and the entries of `list` are const.
      ItemValueResult result = entry;
      if (SetDeviceValue(result) == 1) return;
      SetSubscriptionControlValue(result);
      ApplyPostReadAction(result.GetName());
    }
    // The trend controls take the whole collection at once, failed items included, unlike the loop
    // above.
    SetDtmTrendControlValue(results);
    SetDtmWaveFormTrendControlValue(results);
    PostProcessReadResponse(results);
  }
  if (_WndHandle != nullptr)
    RedrawWindow(_WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void DtmUIBase::InitializeScreenSubscription() {
  InitializeScreen();
  // Runs after InitializeScreen. With dynamic subscription the static items are not added here.
  if (_CanSubscribe && !_DynamicSubscription) AddStaticItemsToSubscribtion();
}

void DtmUIBase::RefreshWindow() {
  if (_DtmContainer != nullptr) _DtmContainer->RefreshWindow();
}

}  // namespace DtmLib
