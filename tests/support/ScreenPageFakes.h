// Test doubles for screen pages: a data control with every face a page uses
// (IDtmControl, IDTMDataControl, IDTMEnumeration) that records what it is
// told; a page (DtmUIBase) with a real window whose children map to such
// controls; and a container (DtmGui) whose reads and writes answer from
// scripted results and whose message boxes are recorded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "interfaces/DtmControls.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/ui/wnd.h"
#include "tests/support/DispatchObject.h"

namespace screen_page_fakes {

class FakeDataControl : public test_support::DispatchObject<IDtmControl, IDTMDataControl, IDTMEnumeration> {
 public:
  explicit FakeDataControl(std::wstring name) : name(std::move(name)) {}

  std::wstring name;
  com::Variant value;
  com::Variant previous;
  VARIANT_BOOL hot = VARIANT_FALSE;
  VARIANT_BOOL visible = VARIANT_TRUE;
  VARIANT_BOOL enable = VARIANT_TRUE;
  LONG access = DtmAccessReadWrite;
  LONG mode = 0;
  std::wstring modeText;
  com::ComPtr<IDispatch> enumDef;
  int enumAssignments = 0;
  HRESULT getEnumResult = S_OK;

  // The user types a value: it becomes the control's value and the control is hot.
  void Edit(com::Variant typed) {
    value = std::move(typed);
    hot = VARIANT_TRUE;
  }

  // IDtmControl
  HRESULT Init(IGenericDtm*) override { return S_OK; }
  HRESULT get_GenericDtm(IGenericDtm**) override { return E_NOTIMPL; }
  HRESULT put_GenericDtm(IGenericDtm*) override { return S_OK; }
  HRESULT get_DtmContainer(IDtmContainerControl**) override { return E_NOTIMPL; }
  HRESULT put_DtmContainer(IDtmContainerControl*) override { return S_OK; }
  HRESULT get_DataMode(DtmDataMode* m) override {
    *m = DtmDataModeBoth;
    return S_OK;
  }
  HRESULT put_DataMode(DtmDataMode) override { return S_OK; }
  HRESULT get_Name(BSTR* out) override {
    *out = com::AllocBstr(name);
    return S_OK;
  }
  HRESULT put_Name(BSTR n) override {
    name = com::BstrToWString(n);
    return S_OK;
  }
  HRESULT get_Enable(VARIANT_BOOL* e) override {
    *e = enable;
    return S_OK;
  }
  HRESULT put_Enable(VARIANT_BOOL e) override {
    enable = e;
    return S_OK;
  }
  HRESULT get_Visible(VARIANT_BOOL* v) override {
    *v = visible;
    return S_OK;
  }
  HRESULT put_Visible(VARIANT_BOOL v) override {
    visible = v;
    return S_OK;
  }
  // IDTMDataControl
  HRESULT get_Hot(VARIANT_BOOL* h) override {
    *h = hot;
    return S_OK;
  }
  HRESULT put_Hot(VARIANT_BOOL h) override {
    hot = h;
    return S_OK;
  }
  HRESULT get_Source(DtmValueSource* s) override {
    *s = DtmValueSourceDevice;
    return S_OK;
  }
  HRESULT put_Source(DtmValueSource) override { return S_OK; }
  HRESULT get_Access(DtmAccess* a) override {
    *a = static_cast<DtmAccess>(access);
    return S_OK;
  }
  HRESULT put_Access(DtmAccess a) override {
    access = a;
    return S_OK;
  }
  HRESULT get_Value(VARIANT* v) override { return VariantCopy(v, value.get()); }
  HRESULT put_Value(VARIANT v) override { return VariantCopy(value.Out(), &v); }
  HRESULT get_PreviousValue(VARIANT* v) override { return VariantCopy(v, previous.get()); }
  HRESULT put_PreviousValue(VARIANT v) override { return VariantCopy(previous.Out(), &v); }
  HRESULT get_Active(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Active(VARIANT_BOOL) override { return S_OK; }
  HRESULT get_CanSubscribe(VARIANT_BOOL* c) override {
    *c = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_CanSubscribe(VARIANT_BOOL) override { return S_OK; }
  HRESULT get_DataItemDef(IDispatch**) override { return E_NOTIMPL; }
  HRESULT putref_DataItemDef(IDispatch*) override { return S_OK; }
  HRESULT get_DeviceDataDef(IDispatch**) override { return E_NOTIMPL; }
  HRESULT putref_DeviceDataDef(IDispatch*) override { return S_OK; }
  HRESULT SetMode(DtmStatusMode m, BSTR text) override {
    mode = m;
    modeText = com::BstrToWString(text);
    return S_OK;
  }
  HRESULT Validate(VARIANT_BOOL* r) override {
    *r = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT CanWrite(VARIANT_BOOL* r) override {
    *r = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT IsError(VARIANT_BOOL* r) override {
    *r = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT ErrorString(BSTR* t) override {
    *t = nullptr;
    return S_OK;
  }
  HRESULT SetUserValue(VARIANT* v) override { return VariantCopy(value.Out(), v); }
  // The device value: shown and remembered as the previous value.
  HRESULT SetDeviceValue(VARIANT* v) override {
    VariantCopy(previous.Out(), v);
    return VariantCopy(value.Out(), v);
  }
  // IDTMEnumeration
  HRESULT get_EnumDataDef(IDispatch** node) override {
    if (FAILED(getEnumResult)) return getEnumResult;
    *node = enumDef.get();
    if (*node) (*node)->AddRef();
    return S_OK;
  }
  HRESULT putref_EnumDataDef(IDispatch* node) override {
    enumDef = com::ComPtr<IDispatch>(node);
    ++enumAssignments;
    return S_OK;
  }
};

// A plain automation object standing in for an XML node handed to a control.
class FakeNode : public test_support::DispatchObject<IDispatch> {};

// A page with a real (hidden) top-level window; `AddControl` binds a fake
// control under its name and, with an id, as the control of a child window.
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

  FakeDataControl* AddControl(const std::wstring& itemName, int id = 0) {
    auto control = com::MakeObject<FakeDataControl>(itemName);
    FakeDataControl* raw = control.get();
    owned_.push_back(control);
    _DataControls.emplace(itemName, static_cast<IDTMDataControl*>(raw));
    _Controls.emplace(itemName, static_cast<IDtmControl*>(raw));
    if (id != 0) AddChild(id, static_cast<IDtmControl*>(raw));
    return raw;
  }
  // A child window of the page with that id (a group box, say).
  HWND AddChild(int id, IUnknown* control = nullptr, const wchar_t* cls = L"Button", DWORD style = 0) {
    auto child = std::make_unique<CWnd>();
    child->CreateEx(0, cls, L"", WS_CHILD | WS_VISIBLE | style, RECT{0, 0, 50, 20}, window_.get(),
                    static_cast<UINT>(id));
    HWND hwnd = child->m_hWnd;
    if (control != nullptr) controlOf_[hwnd] = control;
    children_.push_back(std::move(child));
    return hwnd;
  }
  CWnd* Window() const { return window_.get(); }

 protected:
  IUnknown* GetWindowControl(HWND window) override {
    auto found = controlOf_.find(window);
    return found == controlOf_.end() ? nullptr : found->second;
  }

 private:
  std::unique_ptr<CWnd> window_;
  std::vector<std::unique_ptr<CWnd>> children_;
  std::map<HWND, IUnknown*> controlOf_;
  std::vector<com::ComPtr<FakeDataControl>> owned_;
};

// A container whose synchronous reads answer from `readResults` (items not
// there get no answer) and whose writes answer with `writeStatuses` (items
// not there: success). Message boxes are recorded.
class FakeGui : public DtmLib::DtmGui {
 public:
  struct Box {
    std::wstring icon, title, message;
  };
  std::map<std::wstring, DtmLib::ItemValueResult> readResults;
  std::map<std::wstring, DtmLib::StatusCode> writeStatuses;
  std::map<std::wstring, std::wstring> writeMessages;
  std::vector<DtmLib::ItemValueCollection> writes;
  std::vector<std::wstring> reads;
  std::vector<Box> boxes;
  long writeAnswer = 0;
  // Runs inside a write, as a message pumped during the wait would.
  std::function<void()> duringWrite;

  void Close() override {}
  void Launch() override {}
  void CancelCallback(std::wstring) override {}
  void ShowUserDialog(BSTR icon, BSTR, BSTR, BSTR title, BSTR message, BSTR* pressed) override {
    boxes.push_back({com::BstrToWString(icon), com::BstrToWString(title), com::BstrToWString(message)});
    if (pressed) *pressed = com::AllocBstr(L"buttonOk");
  }
  long WriteItemsAsync(DtmLib::ItemValueCollection&, DtmLib::ItemResultCollection&,
                       DtmLib::ReadWriteCallbackInterface*) override {
    return E_NOTIMPL;
  }
  long ReadItem(std::wstring, DtmLib::Item& item, DtmLib::ItemValueResult& result) override {
    DtmLib::ItemValueResultCollection results;
    DtmLib::ItemCollection items;
    items.Add(item);
    ReadItems(items, results);
    if (results.empty()) return E_FAIL;
    result = results.at(0);
    return 0;
  }
  long ReadItem(DtmLib::Item& item, DtmLib::ItemValueResult& result) override { return ReadItem(L"", item, result); }
  long ReadItems(std::wstring, DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    for (const DtmLib::Item& item : items) {
      reads.push_back(item.GetName());
      auto found = readResults.find(item.GetName());
      if (found != readResults.end()) results.Add(found->second);
    }
    return 0;
  }
  long ReadItems(DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    return ReadItems(L"", items, results);
  }
  long WriteItem(DtmLib::ItemValue& value, DtmLib::ItemResult& result) override {
    DtmLib::ItemValueCollection values;
    values.Add(value);
    DtmLib::ItemResultCollection results;
    const long status = WriteItems(values, results);
    if (!results.empty()) result = results.at(0);
    return status;
  }
  long WriteItems(DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override {
    writes.push_back(values);
    if (duringWrite) duringWrite();
    if (writeAnswer != 0) return writeAnswer;
    for (const DtmLib::ItemValue& value : values) {
      auto status = writeStatuses.find(value.GetName());
      const DtmLib::StatusCode code = status == writeStatuses.end() ? 0 : status->second;
      auto message = writeMessages.find(value.GetName());
      if (message != writeMessages.end()) {
        results.Add(DtmLib::ItemResult(value.GetName(), code, com::Bstr(message->second).get()));
      } else {
        results.Add(DtmLib::ItemResult(value.GetName(), code));
      }
    }
    return 0;
  }
  DtmLib::StatusCode ReadItems(const DtmLib::ItemCollection& items, DtmLib::ItemValueResultCollection& results) override {
    DtmLib::ItemCollection copy = items;
    return static_cast<DtmLib::StatusCode>(ReadItems(L"", copy, results));
  }
  DtmLib::ItemCollection GetFeatureRelationItems(std::vector<std::wstring>&) override { return {}; }
  DtmLib::ItemCollection GetFeatureRelationItems(std::wstring) override { return {}; }
  int CheckConnection() override { return 1; }
  bool IsDeviceConnected() override { return true; }
  DtmLib::StatusCode ReadDataFromCache(const DtmLib::ItemCollection&, DtmLib::ItemValueResultCollection&) override {
    return DtmLib::Status::kGeneralFailure;
  }
  DtmLib::StatusCode WriteDataToCache(DtmLib::ItemValueCollection) override { return DtmLib::Status::kGeneralFailure; }
};

}  // namespace screen_page_fakes
