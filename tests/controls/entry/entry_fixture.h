// Shared set-up of the data-entry control tests: a DTM object double with
// strings and a validator, a container double, a page host that binds,
// feeds and writes a control in the page framework's order, and a window on
// the test thread that holds the controls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controls/common/UserControl.h"
#include "controls/entry/CheckBox.h"
#include "controls/entry/DateTimeControl.h"
#include "controls/entry/TextBox.h"
#include "platform/ui/render.h"
#include "platform/win/message.h"
#include "tests/support/FakeDomElement.h"
#include "tests/support/FakeDtmContainerControl.h"
#include "tests/support/FakeGenericDtm.h"

namespace entry_test {

inline std::string PicturePath(const std::string& name) {
  std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
  return std::string(DTM_UI_PICTURE_DIR) + "/" + name;
}

// The DTM object: localised strings from a table (a key without entry gives
// itself) and one validator over the control's name and text.
class EntryDtm : public FakeGenericDtm {
 public:
  std::map<std::wstring, std::wstring> strings;
  // The refusal message, or nothing when the value is accepted.
  std::function<std::optional<std::wstring>(const std::wstring& name, const std::wstring& text)> validator;
  std::vector<std::wstring> validatedTexts;

  HRESULT GetString(BSTR key, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    const std::wstring k = com::BstrToWString(key);
    auto found = strings.find(k);
    *text = com::Bstr(found == strings.end() ? k : found->second).Detach();
    return S_OK;
  }

  HRESULT Validate(BSTR name, VARIANT value, BSTR* errorText, VARIANT_BOOL* ok) override {
    if (errorText == nullptr || ok == nullptr) return E_POINTER;
    std::wstring text;
    try {
      text = DtmControls::Variant(value).ToText();
    } catch (const DtmControls::RuntimeError&) {
      text = L"<no text>";
    }
    validatedTexts.push_back(text);
    *ok = VARIANT_TRUE;
    if (validator) {
      if (auto refusal = validator(com::BstrToWString(name), text)) {
        *ok = VARIANT_FALSE;
        SysFreeString(*errorText);
        *errorText = com::Bstr(*refusal).Detach();
      }
    }
    return S_OK;
  }

  std::vector<std::wstring> ErrorLines() const {
    std::vector<std::wstring> lines;
    for (const auto& call : LogCalls()) {
      if (call.level == L"Error") lines.push_back(call.text);
    }
    return lines;
  }
};

// The property changes a control tells its container, by member id.
class ChangeSink : public com::ComObject<DtmControls::IPropertyNotifySink> {
 public:
  HRESULT OnChanged(DISPID id) override {
    changed.push_back(id);
    return S_OK;
  }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }
  std::vector<DISPID> changed;
};

inline std::vector<DISPID> ChangesTold(IUnknown* control, const std::function<void()>& action) {
  com::ComPtr<IConnectionPointContainer> points;
  EXPECT_EQ(control->QueryInterface(uuidof<IConnectionPointContainer>(), points.OutVoid()), S_OK);
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(points->FindConnectionPoint(uuidof<DtmControls::IPropertyNotifySink>(), point.Out()), S_OK);
  auto sink = com::MakeObject<ChangeSink>();
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(static_cast<DtmControls::IPropertyNotifySink*>(sink.get()), &cookie), S_OK);
  action();
  point->Unadvise(cookie);
  return sink->changed;
}

// Plays the page framework toward one control: binding, values and writing
// in the framework's order.
struct PageHost {
  com::ComPtr<EntryDtm> dtm = com::MakeObject<EntryDtm>();
  com::ComPtr<FakeDtmContainerControl> container = com::MakeObject<FakeDtmContainerControl>();
  bool online = true;
  std::wstring role = L"engineer";

  // Binds through IDtmControl and IDTMDataControl; false when the control
  // stays unbound.
  bool Bind(IUnknown* object, IDispatch* itemNode) {
    com::ComPtr<IDtmControl> control;
    if (FAILED(object->QueryInterface(uuidof<IDtmControl>(), control.OutVoid()))) return false;
    if (FAILED(control->Init(dtm.get()))) return false;
    control->put_DtmContainer(container.get());
    DtmDataMode mode = DtmDataModeBoth;
    if (FAILED(control->get_DataMode(&mode))) mode = DtmDataModeBoth;
    com::Bstr name;
    if (SUCCEEDED(control->get_Name(name.Out())) && name.get() != nullptr) {
      if ((mode == DtmDataModeOffline && online) || (mode == DtmDataModeOnline && !online))
        control->put_Enable(VARIANT_FALSE);
    }
    com::ComPtr<IDTMDataControl> data;
    if (FAILED(object->QueryInterface(uuidof<IDTMDataControl>(), data.OutVoid()))) return true;
    if (role.empty() || role == L"observer") control->put_Enable(VARIANT_FALSE);
    data->SetMode(DtmStatusNotLoaded, com::Bstr(L"Insecure Value").get());
    VARIANT_BOOL active = VARIANT_FALSE;
    if (FAILED(data->get_Active(&active))) return false;
    if (itemNode == nullptr) return false;
    if (active != VARIANT_FALSE) return SUCCEEDED(data->putref_DataItemDef(itemNode));
    return true;
  }

  // One value of a completed read.
  void Feed(IUnknown* object, const com::Variant& value, const std::wstring& editFormat = L"", bool dynamic = false) {
    com::ComPtr<IDTMDataControl> data;
    ASSERT_TRUE(SUCCEEDED(object->QueryInterface(uuidof<IDTMDataControl>(), data.OutVoid())));
    com::ComPtr<IDTMControlFormatter> formatter;
    if (!editFormat.empty() && SUCCEEDED(object->QueryInterface(uuidof<IDTMControlFormatter>(), formatter.OutVoid())))
      formatter->put_EditFormat(com::Bstr(editFormat).get());
    com::Variant copy = value;
    data->SetDeviceValue(copy.get());
    VARIANT_BOOL hot = VARIANT_FALSE;
    data->get_Hot(&hot);
    if (hot != VARIANT_FALSE) return;
    if (dynamic) {
      data->SetMode(DtmStatusDynamic, com::Bstr(L"DYNAMIC_VALUE").get());
    } else {
      data->SetMode(DtmStatusGood, com::Bstr(L"").get());
    }
    if (role == L"observer") data->put_Access(DtmAccessReadOnly);
  }

  // Writes the control's edit when it is hot: the value written, or nothing.
  std::optional<std::wstring> Write(IUnknown* object) {
    com::ComPtr<IDTMDataControl> data;
    if (FAILED(object->QueryInterface(uuidof<IDTMDataControl>(), data.OutVoid()))) return std::nullopt;
    VARIANT_BOOL hot = VARIANT_FALSE;
    data->get_Hot(&hot);
    if (hot == VARIANT_FALSE) return std::nullopt;
    com::Variant value;
    data->get_Value(value.Out());
    data->put_Hot(VARIANT_FALSE);
    data->SetMode(DtmStatusNone, com::Bstr(L"").get());
    return DtmControls::Variant(value.raw()).ToText();
  }
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::EnsureMessageQueue();
    ASSERT_TRUE(host_.CreateEx(0, L"EntryPage", L"", WS_VISIBLE, RECT{0, 0, 520, 400}, nullptr, 0));
    ::SendMessageW(host_, WM_SETFONT, reinterpret_cast<WPARAM>(platform::ui::DialogFont()), 0);
  }
  void TearDown() override {
    made_.clear();
    host_.DestroyWindow();
    platform::win::PumpPendingMessages();
  }

  // A new control of class T, started as its class factory starts it and
  // activated in the page at `rect` (pixels).
  template <class T>
  com::ComPtr<T> Make(RECT rect) {
    com::ComPtr<T> control = com::MakeObject<T>();
    EXPECT_EQ(control->Start(), S_OK);
    EXPECT_EQ(control->DoVerb(0, nullptr, nullptr, 0, host_, &rect), S_OK);
    made_.push_back(control);
    return control;
  }

  com::ComPtr<controls::DTMDataTextBox> MakeTextBox(RECT rect, bool multiLine) {
    if (multiLine) return Make<controls::DTMDataMultiLnTextBox>(rect);
    return Make<controls::DTMDataTextBox>(rect);
  }

  // The controls go before the page window.
  std::vector<com::ComPtr<IOleObject>> made_;
  CWnd host_;
};

inline com::ComPtr<FakeDomElement> ItemNode(const std::wstring& name, const std::wstring& help = L"",
                                            const std::wstring& format = L"") {
  auto node = com::MakeObject<FakeDomElement>();
  node->Set(L"name", name);
  if (!help.empty()) node->Set(L"help", help);
  if (!format.empty()) node->Set(L"formatString", format);
  return node;
}

}  // namespace entry_test
