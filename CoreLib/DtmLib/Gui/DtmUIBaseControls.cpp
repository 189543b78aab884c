// DtmUIBase: control access by item name or dialog id, hot marks, localised
// texts, re-reads on request and the page's cache face.
#include <exception>
#include <map>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/Gui/OffLineFields.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/win/window.h"

namespace DtmLib {

namespace {

// The IDtmControl of a data control; com::ComError(E_POINTER) when it has none.
com::ComPtr<IDtmControl> DtmControlOf(IDTMDataControl* data) {
  com::ComPtr<IDtmControl> control = QueryControlInterface<IDtmControl>(data);
  if (!control) throw com::ComError(E_POINTER);
  return control;
}

// Shows or hides the child window of `page` that hosts `control`: a control
// made visible shows its window even where the template placed it hidden.
void ShowHostWindow(HWND page, IUnknown* control, bool visible) {
  if (page == nullptr || !::IsWindow(page)) return;
  // COM fixes one pointer per object for IUnknown alone, so both sides are brought to IUnknown
  // before they are compared; other interface pointers of the same object may differ.
  const com::ComPtr<IUnknown> identity = QueryControlInterface<IUnknown>(control);
  if (!identity) return;
  // The enumeration callback can capture nothing, so the pointer sought and the window found
  // travel through its LPARAM. A stack object is enough, as EnumChildWindows returns after the
  // last callback.
  struct Search {
    IUnknown* identity;
    HWND host;
  } search{identity.get(), nullptr};
  ::EnumChildWindows(
      page,
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        CWnd* wnd = CWnd::FromHandle(window);
        const com::ComPtr<IUnknown> hosted =
            QueryControlInterface<IUnknown>(wnd != nullptr ? wnd->GetControlUnknown() : nullptr);
        if (hosted && hosted.get() == s->identity) s->host = window;
        // FALSE ends the enumeration at the first window that hosts the control.
        return s->host == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  if (search.host != nullptr) ::ShowWindow(search.host, visible ? SW_SHOW : SW_HIDE);
}

}  // namespace

// Goes from dialog id to child window to hosted control, which is asked for IDtmControl. The
// pointer is empty when the page has no window or the id no child, so callers test it.
com::ComPtr<IDtmControl> DtmUIBase::GetDtmControlFromID(int id) {
  BlockEntryLog trace("DtmUIBase::GetDtmControlFromID");
  ModuleContextScope context;
  if (_WndHandle == nullptr || CWnd::FromHandle(_WndHandle) == nullptr) return nullptr;
  HWND child = ::GetDlgItem(_WndHandle, id);
  if (child == nullptr) return nullptr;
  return QueryControlInterface<IDtmControl>(GetWindowControl(child));
}

com::ComPtr<IDTMDataControl> DtmUIBase::GetDtmDataControlFromID(int id) {
  BlockEntryLog trace("DtmUIBase::GetDtmDataControlFromID");
  com::ComPtr<IDtmControl> control = GetDtmControlFromID(id);
  return QueryControlInterface<IDTMDataControl>(control.get());
}

// Appends to `controls` without emptying it and copies the map's raw pointers without taking
// references, so the list must not outlive the page's hold on the controls. Null entries are
// passed on; the loops over these lists skip them.
void DtmUIBase::FindDataControlList(const std::wstring& itemName, std::list<IDTMDataControl*>& controls) {
  BlockEntryLog trace("DtmUIBase::FindDataControlList");
  auto [first, last] = _DataControls.equal_range(itemName);
  for (auto entry = first; entry != last; ++entry) controls.push_back(entry->second);
}

void DtmUIBase::FindControlList(const std::wstring& controlName, std::list<IDtmControl*>& controls) {
  BlockEntryLog trace("DtmUIBase::FindControlList");
  auto [first, last] = _Controls.equal_range(controlName);
  for (auto entry = first; entry != last; ++entry) controls.push_back(entry->second);
}

// -1 is VARIANT_TRUE, with all bits set, not 1; the number reaches put_Enable or put_Visible
// unchanged.
void DtmUIBase::EnableControl(std::wstring itemName) { EnableControls(std::move(itemName), -1); }
void DtmUIBase::DisableControl(std::wstring itemName) { EnableControls(std::move(itemName), 0); }
void DtmUIBase::ShowControl(std::wstring itemName) { ShowControls(std::move(itemName), -1); }
void DtmUIBase::HideControl(std::wstring itemName) { ShowControls(std::move(itemName), 0); }

// Looks in _Controls first and in _DataControls only when that gives nothing, so a name present in
// both reaches just the first group. Exceptions from the lookup and the controls end here: an
// unknown name or a failing control shows up in the log alone.
void DtmUIBase::EnableControls(std::wstring itemName, short enable) {
  BlockEntryLog trace("DtmUIBase::EnableControls 3 argument");
  ModuleContextScope context;
  if (enable != 0 && IsOffLineLocked(*this, itemName)) return;  // read-only offline, whatever asks
  try {
    std::list<IDtmControl*> controls;
    FindControlList(itemName, controls);
    if (!controls.empty()) {
      EnableControls(controls, enable);
      return;
    }
    std::list<IDTMDataControl*> dataControls;
    FindDataControlList(itemName, dataControls);
    if (!dataControls.empty()) {
      EnableControls(dataControls, enable);
      return;
    }
    DTM_LOG_ERROR("DtmUIBase::EnableControls dataControlList Null ");
  } catch (...) {
    DTM_LOG_DEBUG("DtmUIBase::EnableControls Catch block ");
  }
}

void DtmUIBase::EnableControls(std::list<IDtmControl*> controls, short enable) {
  BlockEntryLog trace("DtmUIBase::EnableControls 2 argument");
  ModuleContextScope context;
  for (IDtmControl* control : controls) {
    if (control == nullptr) continue;
    if (control->put_Enable(enable) != 0) DTM_LOG_DEBUG("DtmUIBase::EnableControls PutEnable failed ");
  }
}

void DtmUIBase::EnableControls(std::list<IDTMDataControl*> controls, short enable) {
  BlockEntryLog trace("DtmUIBase::EnableControls 2 argument");
  ModuleContextScope context;
  for (IDTMDataControl* data : controls) {
    if (data == nullptr) continue;
    // A control being disabled gives up its hot mark first; otherwise EditedValue could go on
    // answering with its content. The page's flag is then recomputed, since another control may
    // still be hot.
    if (enable == 0) {
      VARIANT_BOOL hot = VARIANT_FALSE;
      data->get_Hot(&hot);
      if (hot == VARIANT_TRUE) {
        data->put_Hot(VARIANT_FALSE);
        ValidatePageSanity();
      }
    }
    // A data control without IDtmControl throws here, and those after it in the list stay
    // unchanged. The overload by name catches this; a direct caller has to do so itself.
    if (DtmControlOf(data)->put_Enable(enable) != 0) DTM_LOG_DEBUG("DtmUIBase::EnableControls PutEnable failed ");
  }
}

void DtmUIBase::ShowControls(std::wstring itemName, short visible) {
  BlockEntryLog trace("DtmUIBase::ShowDtmControls 2 argument itemName & isVisible ");
  ModuleContextScope context;
  try {
    std::list<IDtmControl*> controls;
    FindControlList(itemName, controls);
    if (!controls.empty()) {
      ShowControls(controls, visible);
      return;
    }
    std::list<IDTMDataControl*> dataControls;
    FindDataControlList(itemName, dataControls);
    if (!dataControls.empty()) {
      ShowControls(dataControls, visible);
      return;
    }
    DTM_LOG_ERROR("DtmUIBase::EnableControls dataControlList Null ");
  } catch (...) {
    DTM_LOG_DEBUG("DtmUIBase::ShowDtmControls Catch block ");
  }
}

void DtmUIBase::ShowControls(std::list<IDtmControl*> controls, short visible) {
  BlockEntryLog trace("DtmUIBase::ShowDtmControls 2 argument controlList & isVisible ");
  ModuleContextScope context;
  for (IDtmControl* control : controls) {
    if (control == nullptr) continue;
    if (control->put_Visible(visible) != 0) DTM_LOG_DEBUG("DtmUIBase::ShowDtmControls put_Visible failed ");
    // Runs even when put_Visible reported a failure. Before the page has a window, just the
    // control's own property changes.
    ShowHostWindow(_WndHandle, control, visible != 0);
  }
}

void DtmUIBase::ShowControls(std::list<IDTMDataControl*> controls, short visible) {
  BlockEntryLog trace("DtmUIBase::ShowControls 2 argument");
  ModuleContextScope context;
  for (IDTMDataControl* data : controls) {
    if (data == nullptr) continue;
    if (DtmControlOf(data)->put_Visible(visible) != 0) DTM_LOG_DEBUG("DtmUIBase::ShowControls PutEnable failed ");
    ShowHostWindow(_WndHandle, data, visible != 0);
  }
}

// The first non-null control of the item decides. 1 means that such a control exists, 0 that none
// does; a failed get_Value is logged and still answers 1, so the return value does not prove that
// `value` was filled.
int DtmUIBase::GetDtmControlValue(const std::wstring& itemName, com::Variant& value) {
  std::list<IDTMDataControl*> controls;
  FindDataControlList(itemName, controls);
  for (IDTMDataControl* control : controls) {
    if (control == nullptr) continue;
    const HRESULT hr = control->get_Value(value.Out());
    if (FAILED(hr)) DTM_LOG_ERROR(" DtmUIBase::GetDtmControlValue get_Value failed hr = " << hr);
    return 1;
  }
  return 0;
}

// Sends the value to the item's controls by the same path as a read value, formatting included. If
// the second of three controls throws, the first has been handled, the third is not reached, and
// the answer is 1.
int DtmUIBase::SetDtmControlValue(const std::wstring& itemName, const com::Variant& value) {
  std::list<IDTMDataControl*> controls;
  FindDataControlList(itemName, controls);
  int result = 0;
  try {
    for (IDTMDataControl* control : controls) {
      if (control == nullptr) continue;
      // The success status makes SetControlValueAndStatus treat this as a good device value, which
      // it also records in _DeviceValues.
      ItemValueResult shown(itemName, value.raw(), Status::kSuccess);
      SetControlValueAndStatus(control, shown);
      result = 1;
    }
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR(" DtmUIBase::SetDtmControlValue Configuring catch block hr = "
                  << error.Error() << ", Description = " << WStringToString(error.Description()));
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("DtmUIBase::SetDtmControlValue Exception in Configuring " << error.what());
  }
  return result;
}

// 0 is success here and 1 means no such control, the reverse of GetDtmControlValue and
// SetDtmControlValue.
int DtmUIBase::SetDtmDataControlName(int id, const std::wstring& name) {
  BlockEntryLog trace("DtmUIBase::SetDtmDataControlName");
  ModuleContextScope context;
  com::ComPtr<IDtmControl> control = GetDtmControlFromID(id);
  if (!control) return 1;
  control->put_Name(com::Bstr(name).get());
  return 0;
}

HRESULT DtmUIBase::ClearHot(int id) {
  BlockEntryLog trace("DtmUIBase::ClearHot");
  ModuleContextScope context;
  com::ComPtr<IDTMDataControl> control = GetDtmDataControlFromID(id);
  if (!control) return E_FAIL;
  control->put_Hot(VARIANT_FALSE);
  return S_OK;
}

// Rebuilds _HasHotControls from the controls themselves. The flag is cleared first, so a page
// without a window ends with false; the first hot control settles the answer.
void DtmUIBase::ValidatePageSanity() {
  BlockEntryLog trace("DtmUIBase::ValidatePageSanity");
  _HasHotControls = false;
  if (!IsWindow(_WndHandle)) return;
  for (const auto& [name, control] : _DataControls) {
    if (control == nullptr) continue;
    VARIANT_BOOL hot = VARIANT_FALSE;
    control->get_Hot(&hot);
    if (hot == VARIANT_TRUE) {
      _HasHotControls = true;
      return;
    }
  }
}

std::wstring DtmUIBase::GetLocalizedString(const std::wstring& key) {
  BlockEntryLog trace("DtmUIBase::GetLocalizedString");
  if (!_GenericDtm) throw com::ComError(E_POINTER);
  com::Bstr text;
  _GenericDtm->GetString(com::Bstr(key).get(), text.Out());
  return text.str();
}

// Adds an item once for each data control registered under its name: three controls give three
// adds, and none drops the item. If nothing is left, AsyncReadItems returns without a request.
void DtmUIBase::RefreshItems(ItemCollection& items) {
  ItemCollection shown;
  for (const Item& item : items) {
    const std::size_t controls = _DataControls.count(item.GetName());
    for (std::size_t i = 0; i < controls; ++i) shown.Add(Item(item.GetName()));
  }
  AsyncReadItems(kRefreshRelationContext, shown);
}

// While _AnswersEditedValues is set, hot controls answer for their items and the cache for the
// rest. Asked for A, B and C with B hot, `edited` holds B, the cache is asked for A and C, and the
// results come out as A, B, C.
StatusCode DtmUIBase::ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) {
  BlockEntryLog trace("DtmLib::ReadDataFromCache");
  ModuleContextScope context;
  if (_DtmGui == nullptr) return Status::kGeneralFailure;
  if (!_AnswersEditedValues) return _DtmGui->ReadDataFromCache(items, results);
  std::map<std::wstring, com::Variant> edited;
  ItemCollection cached;
  for (const Item& item : items) {
    if (std::optional<com::Variant> value = EditedValue(item.GetName())) {
      edited.emplace(item.GetName(), std::move(*value));
    } else {
      cached.Add(item);
    }
  }
  ItemValueResultCollection fromCache;
  // If every item was edited, the cache is not asked; otherwise the status speaks for the cached
  // part alone.
  const StatusCode status = cached.empty() ? Status::kSuccess : _DtmGui->ReadDataFromCache(cached, fromCache);
  // In the order asked; an item the cache did not answer stays unanswered.
  for (const Item& item : items) {
    if (auto found = edited.find(item.GetName()); found != edited.end()) {
      results.Add(ItemValueResult(item.GetName(), found->second.raw(), Status::kSuccess));
    } else if (const ItemValueResult* result = fromCache.Find(item.GetName())) {
      results.Add(*result);
    }
  }
  return status;
}

// Of several controls showing one item, the first in map order that is hot and readable wins. A
// control that fails is passed over; nullopt sends ReadDataFromCache to the cache.
std::optional<com::Variant> DtmUIBase::EditedValue(const std::wstring& itemName) const {
  auto [first, last] = _DataControls.equal_range(itemName);
  for (auto it = first; it != last; ++it) {
    IDTMDataControl* control = it->second;
    VARIANT_BOOL hot = VARIANT_FALSE;
    if (control == nullptr || FAILED(control->get_Hot(&hot)) || hot != VARIANT_TRUE) continue;
    com::Variant value;
    if (FAILED(control->get_Value(value.Out()))) continue;
    return value;
  }
  return std::nullopt;
}

// Keeps the former setting so that an inner scope, on ending, leaves an outer one in force.
// _FeatureCache is emptied at both ends, so nothing kept under one setting is used under the
// other. The page must outlive this object.
DtmUIBase::EditedValuesAnswered::EditedValuesAnswered(DtmUIBase& page)
    : _Page(page), _Before(page._AnswersEditedValues) {
  _Page._AnswersEditedValues = true;
  _Page._FeatureCache.clear();
}

DtmUIBase::EditedValuesAnswered::~EditedValuesAnswered() {
  _Page._AnswersEditedValues = _Before;
  _Page._FeatureCache.clear();
}

StatusCode DtmUIBase::WriteDataToCache(ItemValueCollection values) {
  if (_DtmGui == nullptr) return Status::kGeneralFailure;
  return _DtmGui->WriteDataToCache(std::move(values));
}

}  // namespace DtmLib
