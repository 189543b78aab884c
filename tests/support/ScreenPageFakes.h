// Test doubles for the device's page rules: a page (DtmUIBase) with a real,
// hidden window whose child windows map to fake controls (FakePageControl),
// and a parameter-list control that keeps the enumeration definition it is
// given, as the page's enumeration lists do.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "platform/ui/wnd.h"
#include "tests/support/FakePageControls.h"

namespace screen_page_fakes {

// An enumeration list: answers its definition back and counts assignments.
class FakeEnumerationList : public FakePageControl {
 public:
  static com::ComPtr<FakeEnumerationList> Make(std::wstring itemName) {
    auto control = com::MakeObject<FakeEnumerationList>();
    control->name = std::move(itemName);
    return control;
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == uuidof<IDTMEnumeration>() || riid == uuidof<IDTMDataControl>()) {
      return DispatchObject::QueryInterface(riid, object);
    }
    return FakePageControl::QueryInterface(riid, object);
  }
  HRESULT get_EnumDataDef(IDispatch** node) override {
    if (FAILED(getResult)) return getResult;
    *node = held.get();
    if (*node) (*node)->AddRef();
    return S_OK;
  }
  HRESULT putref_EnumDataDef(IDispatch* node) override {
    held = com::ComPtr<IDispatch>(node);
    ++assignments;
    return S_OK;
  }

  com::ComPtr<IDispatch> held;
  int assignments = 0;
  HRESULT getResult = S_OK;
};

// A plain automation object standing in for a definition node.
class FakeNode : public test_support::DispatchObject<IDispatch> {};

// A page with a real (hidden) top-level window; `AddControl` binds a control
// under its item name and, with an id, as the control of a child window.
class FakePage : public DtmLib::DtmUIBase {
 public:
  FakePage() {
    window_ = std::make_unique<CWnd>();
    window_->CreateEx(0, L"Static", L"page", WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0);
    _WndHandle = window_->m_hWnd;
  }
  ~FakePage() override {
    children_.clear();
    window_.reset();
  }

  void StartSubscription() override {}
  void StopSubscription() override {}

  FakePageControl* AddControl(const std::wstring& itemName, int id = 0) {
    return Add(FakePageControl::Make(itemName, FakePageControl::kDataControl), id);
  }
  template <class Control>
  Control* Add(com::ComPtr<Control> control, int id = 0) {
    Control* raw = control.get();
    owned_.push_back(com::ComPtr<FakePageControl>(raw));
    _DataControls.emplace(raw->name, static_cast<IDTMDataControl*>(raw));
    _Controls.emplace(raw->name, static_cast<IDtmControl*>(raw));
    if (id != 0) AddChild(id, static_cast<IDtmControl*>(raw));
    return raw;
  }
  // A child window of the page with that id (a group box, say).
  HWND AddChild(int id, IUnknown* control = nullptr) {
    auto child = std::make_unique<CWnd>();
    child->CreateEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, window_.get(), static_cast<UINT>(id));
    HWND hwnd = child->m_hWnd;
    if (control != nullptr) controlOf_[hwnd] = control;
    children_.push_back(std::move(child));
    return hwnd;
  }

 protected:
  IUnknown* GetWindowControl(HWND window) override {
    auto found = controlOf_.find(window);
    return found == controlOf_.end() ? nullptr : found->second;
  }

 private:
  std::unique_ptr<CWnd> window_;
  std::vector<std::unique_ptr<CWnd>> children_;
  std::map<HWND, IUnknown*> controlOf_;
  std::vector<com::ComPtr<FakePageControl>> owned_;
};

}  // namespace screen_page_fakes
