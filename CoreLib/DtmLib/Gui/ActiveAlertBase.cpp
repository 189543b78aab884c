/*
 * Turns the set alerts of a read response into hosted launch-button controls and removes them
 * again. ShowAlerts clears the caller's list, filters the results against the alert group and
 * calls CreateButton for each hit, then lets the derived class adjust the page through Customize.
 * CreateButton hosts the control, hands its window to the list and configures it by name through
 * InvokeControlMember. An exception from a button leaves ShowAlerts before Customize runs, with
 * the buttons made so far still in the list for the next CleanAlerts.
 */
#include "CoreLib/DtmLib/Gui/ActiveAlertBase.h"

#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "platform/ui/control_host.h"

namespace DtmLib {

HRESULT ActiveAlertBase::InvokeControlMember(IDispatch* object, const wchar_t* name, WORD flags,
                                             std::vector<com::Variant> args) {
  DISPID id = DISPID_UNKNOWN;
  const wchar_t* names[] = {name};
  HRESULT hr = object->GetIDsOfNames(GUID{}, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANTARG> reversed;
  // DISPPARAMS holds arguments last first, so (a, b) is passed as {b, a}. The entries are raw
  // copies whose contents still belong to args, which therefore has to outlive the Invoke call.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->raw());
  DISPID named = DISPID_PROPERTYPUT;
  // Automation requires the new value of a property put to be a named argument with the id
  // DISPID_PROPERTYPUT; a method call passes no named arguments.
  DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                    static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  com::Variant result;
  EXCEPINFO error{};
  UINT argError = 0;
  hr = object->Invoke(id, GUID{}, 0, flags, &params, result.Out(), &error, &argError);
  if (error.bstrSource) SysFreeString(error.bstrSource);
  if (error.bstrDescription) SysFreeString(error.bstrDescription);
  return hr;
}

ActiveAlertBase::ActiveAlertBase() : DtmPropertyPage(kTemplateId) {
  LOGFONTW font{};
  font.lfHeight = 13;
  font.lfOutPrecision = 4;  // OUT_TT_PRECIS
  const wchar_t face[] = L"Tahoma";
  // The array size includes the terminator, so seven characters are copied for "Tahoma".
  for (std::size_t i = 0; i < sizeof(face) / sizeof(face[0]); ++i) font.lfFaceName[i] = face[i];
  _Font = CreateFontIndirectW(&font);
}

ActiveAlertBase::~ActiveAlertBase() {
  if (_Font != nullptr) DeleteObject(_Font);
}

void ActiveAlertBase::ShowAlerts(int x, int y, ItemValueResultCollection& results, AlertDefinition* alertGroup,
                                 std::list<CWnd*>* buttons) {
  BlockEntryLog trace("ActiveAlertBase::ShowAlerts");
  ModuleContextScope context;
  CleanAlerts(buttons);
  if (alertGroup != nullptr) {
    for (const ItemValueResult& result : results) {
      if (!alertGroup->HasAlert(result.GetName())) continue;
      com::Variant value = result.GetValue();
      // The value is converted in place to a 16-bit integer, and only exactly 1 means set. A value
      // that cannot be converted is skipped like an alert that is off.
      if (FAILED(VariantChangeType(value.get(), value.get(), 0, VT_I2)) || value.raw().iVal != 1) continue;
      Alert* alert = alertGroup->GetAlert(result.GetName());
      if (alert == nullptr) continue;
      if (!_GenericDtm) throw com::ComError(E_POINTER);
      com::Bstr caption;
      _GenericDtm->GetString(com::Bstr(alert->GetAlertLabel()).get(), caption.Out());
      CreateButton(caption.str(), x, y, alert->GetFunctionId(), buttons);
      // Advances only after a button was made, so skipped alerts leave no gap: from y = 10 the
      // buttons sit at 10, 55 and 100.
      y += kButtonSpacing;
    }
  }
  Customize();
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void ActiveAlertBase::CreateButton(const std::wstring& caption, int x, int y, int functionId,
                                   std::list<CWnd*>* buttons) {
  BlockEntryLog trace("ActiveAlertBase::CreateButton");
  auto* window = new CWnd();
  RECT client{};
  if (::IsWindow(m_hWnd)) GetClientRect(&client);
  // For x = 10 and y = 55 this gives left 10, top 55, right 248, bottom 90, which leaves 10 pixels
  // before the next button at 100.
  const RECT rect{x, client.top + y, x + kButtonWidth, client.top + y + kButtonHeight};
  if (!window->CreateControl(kLaunchButtonProgId, L"", WS_CHILD | WS_VISIBLE, rect, this,
                             static_cast<UINT>(_NextControlId))) {
    DTM_LOG_ERROR("ActiveAlertBase::CreateButton CreateControl Failed");
  }
  // Counted up before the checks below and not reset by CleanAlerts, so buttons made after a
  // refresh get new ids.
  ++_NextControlId;
  com::ComPtr<IDispatch> control;
  HRESULT hr = E_NOINTERFACE;
  if (IUnknown* unknown = window->GetControlUnknown()) hr = unknown->QueryInterface(uuidof<IDispatch>(), control.OutVoid());
  // Until the push_back below, this function owns the window and must delete it before each throw.
  // A missing IDispatch is left to the null check that follows, which reports E_POINTER.
  if (FAILED(hr) && hr != E_NOINTERFACE) {
    delete window;
    throw com::ComError(hr);
  }
  if (!control) {
    delete window;
    throw com::ComError(E_POINTER);
  }
  // The window belongs to the list from here on, whatever the calls below do.
  buttons->push_back(window);
  com::Variant dtm = com::Variant::Unknown(_GenericDtm.get());
  // Initialisation comes before the property puts and is the one call here whose failure ends the
  // method.
  hr = InvokeControlMember(control.get(), L"IDTMControl_Init", DISPATCH_METHOD, {dtm});
  if (FAILED(hr)) throw com::ComError(hr);
  InvokeControlMember(control.get(), L"IDtmControl_GenericDtm", DISPATCH_PROPERTYPUT, {dtm});
  InvokeControlMember(control.get(), L"IDTMControl_Caption", DISPATCH_PROPERTYPUT, {com::Variant::Str(caption)});
  InvokeControlMember(control.get(), L"IDTMControl_FunctionID", DISPATCH_PROPERTYPUT, {com::Variant::I4(functionId)});
  InvokeControlMember(control.get(), L"IDtmControl_LaunchType", DISPATCH_PROPERTYPUT,
                          {com::Variant::I4(LaunchTypeOpenDialogActiveX)});
  com::ComPtr<IOleObject> ole;
  if (SUCCEEDED(control->QueryInterface(uuidof<IOleObject>(), ole.OutVoid())) && ole) {
    RECT size{};
    window->GetClientRect(&size);
    // OLE extents are measured in units of 0.01 mm, not pixels, so the client size is converted
    // before the control is told its size.
    SIZEL extent{platform::ui::PixelsToHimetric(size.right - size.left),
                 platform::ui::PixelsToHimetric(size.bottom - size.top)};
    ole->SetExtent(DVASPECT_CONTENT, &extent);
    ole->Update();
  }
}

void ActiveAlertBase::CleanAlerts(std::list<CWnd*>* buttons) {
  BlockEntryLog trace("ActiveAlertBase::CleanAlerts");
  if (buttons == nullptr) return;
  for (CWnd* window : *buttons) {
    if (window == nullptr) continue;
    // The window has to go before its CWnd object does; a failed destroy is logged and the object
    // is deleted all the same.
    if (!window->DestroyWindow()) DTM_LOG_ERROR("ActiveAlertBase::CleanAlerts DestroyWindow failed");
    delete window;
  }
  buttons->clear();
}

}  // namespace DtmLib
