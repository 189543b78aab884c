#include "controls/entry/EntryControlClasses.h"

#include "controls/entry/CheckBox.h"
#include "controls/entry/DateTimeControl.h"
#include "controls/entry/TextBox.h"
#include "platform/text/case.h"

namespace controls {

namespace {

template <class T, class... Args>
com::ComPtr<IUnknown> EntryControlMake(Args... args) {
  com::ComPtr<T> made = com::MakeObject<T>(args...);
  com::ComPtr<IUnknown> unknown;
  made->QueryInterface(uuidof<IUnknown>(), unknown.OutVoid());
  return unknown;
}

}  // namespace

const std::vector<EntryControlClass>& EntryControlClasses() {
  static const std::vector<EntryControlClass> classes = {
      {L"DTMControlsVarnP.DTMDataTextBox", DTMDataTextBox::kCLSID, [] { return EntryControlMake<DTMDataTextBox>(false); }},
      {L"DTMControlsVarnP.DTMDataMultiLnTextBox", DTMDataTextBox::kMultiLineCLSID,
       [] { return EntryControlMake<DTMDataTextBox>(true); }},
      {L"DTMControlsVarnP.DTMDataCheckBox", DTMDataCheckBox::kCLSID, [] { return EntryControlMake<DTMDataCheckBox>(); }},
      {L"DTMControlsVarnP.DTMDateTimeControl", DTMDateTimeControl::kCLSID,
       [] { return EntryControlMake<DTMDateTimeControl>(); }},
      {L"DTMControlsVarnP.DTMStatusControl", DTMStatusControl::kCLSID, [] { return EntryControlMake<DTMStatusControl>(); }},
  };
  return classes;
}

const EntryControlClass* FindEntryControlClass(std::wstring_view name) {
  for (const EntryControlClass& c : EntryControlClasses()) {
    const std::wstring_view progId = c.progId;
    const std::wstring_view className = progId.substr(progId.find(L'.') + 1);
    if (platform::text::EqualsIgnoreCase(progId, name) || platform::text::EqualsIgnoreCase(className, name)) return &c;
  }
  return nullptr;
}

const EntryControlClass* FindEntryControlClass(REFCLSID clsid) {
  for (const EntryControlClass& c : EntryControlClasses()) {
    if (c.clsid == clsid) return &c;
  }
  return nullptr;
}

DataControlCore* DataControlCoreOf(IUnknown* object) {
  if (object == nullptr) return nullptr;
  com::ComPtr<IDtmControl> control;
  if (FAILED(object->QueryInterface(uuidof<IDtmControl>(), control.OutVoid()))) return nullptr;
  if (auto* box = dynamic_cast<DTMDataTextBox*>(control.get())) return box;
  if (auto* check = dynamic_cast<DTMDataCheckBox*>(control.get())) return check;
  if (auto* date = dynamic_cast<DTMDateTimeControl*>(control.get())) return date;
  return nullptr;
}

}  // namespace controls
