#include "frame/core/UserSteps.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "frame/core/AtomicFile.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/ContainerHost.h"
#include "frame/core/Frame.h"
#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"
#include "frame/core/FrameLog.h"
#include "frame/core/OneProcessor.h"
#include "frame/core/ProcessEnd.h"
#include "interfaces/DtmControls.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "platform/win/paint_hold.h"
#include "platform/win/quiet.h"
#include "platform/xml/node_object.h"

namespace frame {
namespace {

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

// A whole decimal number, or -1.
long WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(text);
}

std::string NotEmpty(const std::string& value) { return value.empty() ? "takes a value" : std::string(); }

// --- the step runners ------------------------------------------------------------

// The text field inside a data control's window, where a person types; null when it has none.
HWND TextFieldOf(HWND host) {
  for (HWND hwnd : DescendantWindows(host)) {
    if (platform::ui::ClassNameOf(hwnd) == L"CtlTextField" && IsWindowVisible(hwnd)) return hwnd;
  }
  return nullptr;
}

// Types `text` over what the field holds: to its end, every character
// rubbed out, then the new text, key by key.
bool TypeOver(HWND field, const std::wstring& text) {
  if (!IsWindowEnabled(field) || !controls::FocusOn(field)) return false;
  controls::PressKey(field, controls::kKeyEnd);
  for (int held = GetWindowTextLengthW(field); held > 0; --held) controls::PressKey(field, controls::kKeyBack);
  controls::TypeText(field, text);
  return true;
}

// The drop-down inside a data control's window, where a person picks an entry; null when it has none.
controls::DropDownField* DropDownOf(HWND host) {
  for (HWND hwnd : DescendantWindows(host)) {
    if (platform::ui::ClassNameOf(hwnd) == L"CtlDropDown" && IsWindowVisible(hwnd))
      return static_cast<controls::DropDownField*>(platform::ui::WindowObject(hwnd));
  }
  return nullptr;
}

// The visible part of that window class inside a data control's window; null when it has none.
HWND ConstituentOf(HWND host, const wchar_t* className) {
  for (HWND hwnd : DescendantWindows(host)) {
    if (platform::ui::ClassNameOf(hwnd) == className && IsWindowVisible(hwnd)) return hwnd;
  }
  return nullptr;
}

// The part of a data control a person enters a value with: its text field,
// drop-down, check box, list, date picker, option button or scroll bar; null
// for a control that only shows its value (a label).
HWND InputPartOf(HWND host) {
  for (const wchar_t* kind : {L"CtlTextField", L"CtlDropDown", L"CtlCheck", L"CtlListBox", L"CtlDatePicker",
                              L"CtlOptionButton", L"CtlScrollBar"}) {
    if (HWND part = ConstituentOf(host, kind)) return part;
  }
  return nullptr;
}

// Whether a person can reach the window with a key or a click: neither it
// nor a window it lies in (up to the frame window `root`) is disabled. A
// disabled window takes no key and no click, and neither does anything inside it.
bool Reachable(HWND target, HWND root) {
  for (HWND hwnd = target; hwnd != nullptr && hwnd != root; hwnd = GetParent(hwnd))
    if (!IsWindowEnabled(hwnd)) return false;
  return true;
}

// Whether a person can enter anything in the data control: the control says
// it is enabled, and its input part is reachable.
bool AcceptsInput(IDtmControl& control, HWND part, HWND root) {
  VARIANT_BOOL enabled = VARIANT_TRUE;
  if (FAILED(control.get_Enable(&enabled)) || enabled == VARIANT_FALSE) return false;
  return Reachable(part, root);
}

// The name of the hosted control whose window is `host` (a label's text key);
// empty for another window.
std::wstring HostedControlName(HWND host) {
  IUnknown* unknown = platform::ui::HostedControlUnknown(host);
  if (unknown == nullptr) return {};
  auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
  com::Bstr name;
  if (!control || FAILED(control->get_Name(name.Out())) || name.is_null()) return {};
  return name.str();
}



std::string Quoted(const std::wstring& text) { return "\"" + cmd::ShownText(text) + "\""; }

// The entries of a drop-down, for a message: "a", "b" ...
std::string Choices(const controls::DropDownField& list) {
  std::string choices;
  for (int i = 0; i < list.ListCount(); ++i) choices += (i == 0 ? "" : ", ") + Quoted(list.List(i));
  return choices;
}

// The text of a variant as a person reads a code ("" when it has none).
std::wstring VariantText(const VARIANT& value) {
  com::Variant copy;
  if (FAILED(VariantChangeType(copy.get(), const_cast<VARIANT*>(&value), 0, VT_BSTR))) return {};
  return com::BstrToWString(copy.raw().bstrVal);
}

// The access of the item the data control shows ("Read", "ReadWrite" ...),
// as its item definition gives it; empty when the control has none.
std::wstring ItemAccess(IDTMDataControl& data) {
  com::ComPtr<IDispatch> node;
  if (FAILED(data.get_DataItemDef(node.Out())) || !node) return {};
  auto element = node.As<IXMLDOMNode>();
  return element ? element->Handle().getAttribute(L"access").value_or(L"") : std::wstring();
}

// The tooltip a data control shows ("ToolTipText"): where a page makes a
// field read only for a reason, the field's tooltip says it.
std::wstring ToolTipOf(IDTMDataControl& data) {
  com::ComPtr<IDispatch> dispatch;
  if (FAILED(data.QueryInterface(uuidof<IDispatch>(), dispatch.OutVoid())) || !dispatch) return {};
  const wchar_t* name = L"ToolTipText";
  DISPID id = 0;
  if (FAILED(dispatch->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id))) return {};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  com::Variant text;
  if (FAILED(dispatch->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, text.Out(), nullptr, nullptr)))
    return {};
  return VariantText(text.raw());
}

// A yes/no the DTM of the frame's one instance answers for an application
// data key (the page's own questions: connected, settable offline); nothing
// when it cannot say or the frame holds several instances.
std::optional<bool> DtmAnswer(const UserStepContext& context, const std::wstring& key) {
  const auto& instances = context.frame.Instances();
  if (instances.size() != 1 || !instances.front()) return std::nullopt;
  const com::ComPtr<IGenericDtm> dtm = instances.front()->As<IGenericDtm>();
  com::Variant answer;
  VARIANT_BOOL found = VARIANT_FALSE;
  if (!dtm || dtm->GetApplicationData(com::Bstr(key).get(), answer.Out(), &found) != S_OK || found != VARIANT_TRUE ||
      FAILED(answer.ChangeType(VT_BOOL)))
    return std::nullopt;
  return answer.raw().boolVal != VARIANT_FALSE;
}

// Why a disabled data control takes no input, as far as the user can learn
// it: the user level observer changes nothing; an item the device only
// reports is read-only; a field its page makes read only while its block is
// in another mode says when it takes input in its tooltip; a field of the
// other way of working (online, offline) takes input only there; offline an
// item the data set does not keep for a download is set online; a field
// inside a disabled window is disabled with it; otherwise the page itself
// shows the field read-only.
std::string NoInputReason(const std::wstring& item, IDTMDataControl& data, const UserStepContext& context) {
  std::string why = "the control of " + platform::Narrow(item) + " takes no input (disabled)";
  if (cmd::IsObserver(context.frame.Options().user.userLevel))
    return why + "; the user level observer changes no value (--user-level operator or above does)";
  if (ItemAccess(data) == L"Read") return why + "; the item is read-only: the device reports it";
  if (const std::wstring tip = ToolTipOf(data); !tip.empty())
    return why + "; its tooltip says \"" + platform::Narrow(tip) + "\"";
  const auto control = com::ComPtr<IUnknown>(&data).As<IDtmControl>();
  VARIANT_BOOL enabled = VARIANT_FALSE;
  if (control && SUCCEEDED(control->get_Enable(&enabled)) && enabled != VARIANT_FALSE)
    return why + "; the page around the field is disabled now";
  const std::optional<bool> online = DtmAnswer(context, L"DATA_MODE");
  DtmDataMode mode = DtmDataModeBoth;
  if (control && SUCCEEDED(control->get_DataMode(&mode))) {
    if (online && *online && mode == DtmDataModeOffline) return why + "; the field takes input offline only";
    if (online && !*online && mode == DtmDataModeOnline) return why + "; the field takes input online only";
  }
  if (online && !*online && DtmAnswer(context, L"OFFLINE_SETTABLE::" + item) == false)
    return why + "; offline the data set does not keep the item for a download: it is set with the device online";
  return why + "; this page shows the item's value only (the page makes the field read-only)";
}

// A drop-down takes TEXT as a person gives it: the entry showing that text is
// picked from the open list; otherwise TEXT is taken as the code of an entry,
// which the list then shows. Neither: the step fails and lists the entries.
bool ChooseEntry(controls::DropDownField& list, IDTMDataControl& data, const std::wstring& item,
                 const std::wstring& text, UserStepContext& context, std::string* error) {
  for (int i = 0; i < list.ListCount(); ++i) {
    if (list.List(i) != text) continue;
    controls::FocusOn(list.GetSafeHwnd());
    list.ShowDropDown(true);
    if (!list.PickItem(i)) {
      list.ShowDropDown(false);
      *error = "the list of " + platform::Narrow(item) + " did not take the entry " + Quoted(text);
      return false;
    }
    context.settle();
    return true;
  }
  // A code: only one of an entry the list shows. The control itself takes any
  // value as its own (its present value may be none of the entries), and
  // would then show the entry it showed before, or none.
  const std::vector<std::wstring> codes = EnumerationCodes(data);
  if (std::find(codes.begin(), codes.end(), text) != codes.end()) {
    com::Variant value = com::Variant::Str(text);
    com::Variant now;
    if (SUCCEEDED(data.SetUserValue(value.get())) && SUCCEEDED(data.get_Value(now.get())) &&
        VariantText(now.raw()) == text && list.ListIndex() >= 0) {
      context.settle();
      return true;
    }
  }
  *error = "the list of " + platform::Narrow(item) + " has no entry " + Quoted(text) + "; the choices are " +
           Choices(list);
  return false;
}

// --set ITEM=TEXT: the user enters TEXT in the data control bound to ITEM:
// typed into its text field key by key, picked from its drop-down, or, for a
// control without either, handed to it as the user's value. A field that
// does not hold TEXT after the typing (it refused keys, or made something
// else of them) fails the step, naming what was typed and what it shows, so
// that nothing but what the user meant is written.
bool SetItemValue(const UserStep& step, UserStepContext& context, std::string* error) {
  const std::size_t equals = step.value.find('=');
  const std::wstring item = platform::Widen(step.value.substr(0, equals));
  const std::wstring text = platform::Widen(step.value.substr(equals + 1));
  bool hidden = false;
  bool display = false;  // a control of the item only shows its value
  std::vector<std::wstring> shown;  // the items the fields of the page shown show
  // The field of the item a person enters a value in; a page may show the
  // same item in a display too (a unit beside a value), which takes nothing.
  HWND hwnd = nullptr;
  HWND part = nullptr;
  com::ComPtr<IDtmControl> control;
  com::ComPtr<IDTMDataControl> data;
  for (HWND window : DescendantWindows(context.window)) {
    IUnknown* unknown = platform::ui::HostedControlUnknown(window);
    if (unknown == nullptr) continue;
    auto dtmControl = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
    auto dataControl = com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>();
    com::Bstr name;
    if (!dtmControl || !dataControl || FAILED(dtmControl->get_Name(name.Out())) || name.is_null()) continue;
    if (name.str() != item) {
      if (IsWindowVisible(window) && std::find(shown.begin(), shown.end(), name.str()) == shown.end())
        shown.push_back(name.str());
      continue;
    }
    if (!IsWindowVisible(window)) {
      hidden = true;  // on a page not shown: the user cannot reach it
      continue;
    }
    if (hwnd != nullptr) continue;
    if (HWND input = InputPartOf(window)) {
      hwnd = window;
      part = input;
      control = dtmControl;
      data = dataControl;
    } else {
      display = true;
    }
  }
  if (hwnd == nullptr && display) {
    *error = "the control of " + platform::Narrow(item) + " only shows its value (a label): it takes no input";
    return false;
  }
  if (hwnd != nullptr) {
    // A disabled control takes nothing, whatever form the value comes in
    // (typed, an entry's text or code, a tick).
    if (!AcceptsInput(*control, part, context.window)) {
      *error = NoInputReason(item, *data, context);
      return false;
    }
    if (HWND field = TextFieldOf(hwnd)) {
      if (!TypeOver(field, text)) {
        *error = "the field of " + platform::Narrow(item) + " cannot take the keyboard focus";
        return false;
      }
      const std::wstring shown = WindowText(field);
      if (shown != text) {
        *error = "the field of " + platform::Narrow(item) + " shows " + Quoted(shown) + " after " + Quoted(text) +
                 " was typed; nothing further is done";
        return false;
      }
      context.settle();
      return true;
    }
    if (controls::DropDownField* list = DropDownOf(hwnd)) return ChooseEntry(*list, *data, item, text, context, error);
    const HWND check = ConstituentOf(hwnd, L"CtlCheck");
    if (check != nullptr) {
      // A check box is ticked (1) or not (0); a person can do nothing else with it.
      if (text != L"0" && text != L"1") {
        *error = "the check box of " + platform::Narrow(item) + " takes 1 (ticked) or 0 (not ticked), not " +
                 Quoted(text) + "; nothing further is done";
        return false;
      }
    }
    com::Variant value = com::Variant::Str(text);
    const HRESULT hr = data->SetUserValue(value.get());
    if (FAILED(hr)) {
      *error = "the control of " + platform::Narrow(item) + " refused the value";
      return false;
    }
    // What the control holds now is what the user entered, or the step fails.
    com::Variant now;
    const std::wstring held = SUCCEEDED(data->get_Value(now.get())) ? VariantText(now.raw()) : std::wstring();
    if (held != text) {
      *error = "the control of " + platform::Narrow(item) + " holds " + Quoted(held) + " after " + Quoted(text) +
               " was given; nothing further is done";
      return false;
    }
    context.settle();
    return true;
  }
  std::string fields;
  for (const std::wstring& name : shown) fields += (fields.empty() ? "" : ", ") + platform::Narrow(name);
  *error = (hidden ? "the control of " + platform::Narrow(item) + " is not on the page shown"
                   : "no control shows the item " + platform::Narrow(item)) +
           (fields.empty() ? std::string("; the page shows no item") : "; the page's fields show " + fields);
  return false;
}

// What a person can press on the page: a plain button, the button a launch
// or function button draws, or the picture of a picture button. Known by the
// caption it shows, by its control id, or, for the buttons a screen hosts, by
// the hosting control's id or name.
struct Pressable {
  HWND target = nullptr;  // the window the click goes to
  std::wstring caption;   // as shown; empty for a picture
  long id = -1;
  std::wstring name;      // the hosted control's name
  bool plainButton = false;
};

std::vector<Pressable> PressablesOn(HWND root) {
  std::vector<Pressable> found;
  for (HWND hwnd : DescendantWindows(root)) {
    const std::wstring kind = platform::ui::ClassNameOf(hwnd);
    if (kind == platform::ui::kButtonClass) {
      // A group box is a button window that only frames others: nothing to press.
      if ((static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & 0xF) == BS_GROUPBOX) continue;
      found.push_back({hwnd, WindowText(hwnd), GetDlgCtrlID(hwnd), {}, true});
      continue;
    }
    if (kind != L"CtlPushButton" && kind != L"CtlImage") continue;
    // The drawn buttons of a hosted control: its push button, or its picture.
    HWND owner = nullptr;
    for (HWND up = GetParent(hwnd); up != nullptr && up != root; up = GetParent(up)) {
      if (platform::ui::HostedControlUnknown(up) != nullptr) {
        owner = up;
        break;
      }
    }
    // A picture is pressable only as part of a named control (a picture button).
    if (owner == nullptr || (kind == L"CtlImage" && HostedControlName(owner).empty())) continue;
    found.push_back({hwnd, kind == L"CtlPushButton" ? WindowText(hwnd) : std::wstring(), GetDlgCtrlID(owner),
                     HostedControlName(owner), false});
  }
  return found;
}

// --press ID|CAPTION: the visible control a person can press with that
// caption, control id or control name: a button, a launch button, a picture
// button (a group box is none). A value that several controls answer to is
// refused, naming them. What it launches runs: a method in the frame's method
// host, a screen in its container.
bool PressButton(const UserStep& step, UserStepContext& context, std::string* error) {
  const long id = WholeNumber(step.value);
  const std::wstring wanted = platform::Widen(step.value);
  const std::wstring caption = ReadableCaption(wanted);
  std::vector<Pressable> matching;
  for (const Pressable& p : PressablesOn(context.window)) {
    const bool matches = (id >= 0 && p.id == id) || (!p.caption.empty() && ReadableCaption(p.caption) == caption) ||
                         (!p.name.empty() && p.name == wanted);
    if (matches && IsWindowVisible(p.target)) matching.push_back(p);
  }
  // Which of several the user means the step does not say: it names them all.
  if (matching.size() > 1) {
    std::string named;
    for (const Pressable& p : matching) {
      named += named.empty() ? "" : ", ";
      named += p.plainButton ? "the button" : p.caption.empty() ? "the picture button" : "the launch button";
      if (!p.caption.empty()) named += " " + Quoted(p.caption);
      if (!p.name.empty()) named += " named " + platform::Narrow(p.name);
      named += " (id " + std::to_string(p.id) + (Reachable(p.target, context.window) ? "" : ", disabled") + ")";
    }
    *error = step.value + " matches " + std::to_string(matching.size()) + " controls: " + named +
             "; press one by a name or id of its own";
    return false;
  }
  bool disabled = false;
  for (const Pressable& p : matching) {
    if (!Reachable(p.target, context.window)) {
      disabled = true;
      continue;
    }
    const auto before = context.methodWindows ? context.methodWindows() : std::vector<std::pair<int, HWND>>();
    std::vector<std::wstring> shownBefore;
    for (const HostedUserInterface& ui : context.frame.UserInterfaces().Hosted()) shownBefore.push_back(ui.invokeId);
    context.pressed = p.target;
    if (p.plainButton) {
      platform::ui::ClickControl(p.target);
    } else {
      controls::FocusOn(p.target);
      controls::Click(p.target);
    }
    context.settle();
    // A method the press started takes the next steps, as its window takes the user's attention.
    if (context.methodWindows) {
      for (const auto& [functionId, window] : context.methodWindows()) {
        if (std::find(before.begin(), before.end(), std::make_pair(functionId, window)) != before.end()) continue;
        context.out << "Method " << functionId << " runs in the method host; the next steps act on its window\n";
        context.window = window;
        return true;
      }
    }
    // So does a screen the press opened in a frame window of its own.
    for (const HostedUserInterface& ui : context.frame.UserInterfaces().Hosted()) {
      if (ui.window == nullptr ||
          std::find(shownBefore.begin(), shownBefore.end(), ui.invokeId) != shownBefore.end())
        continue;
      context.out << "Function " << ui.functionId << " opened as " << platform::Narrow(ui.invokeId) << " ("
                  << platform::Narrow(ui.control) << "); the next steps act on its window\n";
      context.window = ui.window;
      break;
    }
    return true;
  }
  *error = disabled ? "the button " + step.value + " is disabled" : "no button " + step.value + " is shown";
  return false;
}

// The captions of a tab control's tabs, as a person reads them, in order.
std::vector<std::wstring> TabCaptions(HWND tabs) {
  std::vector<std::wstring> captions;
  const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t buffer[256] = {};
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 255;
    captions.push_back(SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))
                           ? ReadableCaption(buffer)
                           : std::wstring());
  }
  return captions;
}

// --tab NAME|NUMBER: the tab with that caption (or index, from 0) of the first tab control that has it;
// the tab shown already is left as it is. A tab no tab control has fails naming the tabs shown.
bool PickTab(const UserStep& step, UserStepContext& context, std::string* error) {
  const long number = WholeNumber(step.value);
  const std::wstring caption = ReadableCaption(platform::Widen(step.value));
  std::string shown;  // the tabs of the tab controls shown, for the message: 0 "Setup", 1 "Info"
  for (HWND hwnd : DescendantWindows(context.window)) {
    if (platform::ui::ClassNameOf(hwnd) != platform::ui::kTabControlClass || !IsWindowVisible(hwnd)) continue;
    const std::vector<std::wstring> captions = TabCaptions(hwnd);
    const int count = static_cast<int>(captions.size());
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i)
      if (captions[static_cast<std::size_t>(i)] == caption) index = i;
    if (index < 0 && number >= 0 && number < count) index = static_cast<int>(number);
    if (index < 0) {
      for (int i = 0; i < count; ++i)
        shown += (shown.empty() ? "" : ", ") + std::to_string(i) + " " + Quoted(captions[static_cast<std::size_t>(i)]);
      continue;
    }
    // The tab shown already: the page stays, as a click on its tab leaves it.
    if (SendMessageW(hwnd, TCM_GETCURSEL, 0, 0) == index) {
      context.settle();
      return true;
    }
    if (!platform::ui::ClickControl(hwnd, index)) {
      *error = "the tab " + step.value + " cannot be picked (the page refused to be left)";
      return false;
    }
    context.settle();
    return true;
  }
  *error = "no tab " + step.value + " is shown; " +
           (shown.empty() ? std::string("the user interface shows no tabs") : "the tabs shown are " + shown);
  return false;
}

// --- the navigation pane ---------------------------------------------------------

// An item of a navigation pane: the tree that holds it, the node, and the
// bar of the pane's shortcut bar that hosts the tree.
struct NavigationPlace {
  controls::TreeField* tree = nullptr;
  const controls::TreeNode* node = nullptr;
  controls::ShortcutBarField* bar = nullptr;
  controls::ShortcutBarItem* barItem = nullptr;
};

// The hosting windows of the navigation controls on the user interface.
std::vector<HWND> NavigationPanes(HWND root) {
  std::vector<HWND> panes;
  for (HWND hwnd : DescendantWindows(root)) {
    IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
    if (unknown == nullptr || !IsWindowVisible(hwnd)) continue;
    if (com::ComPtr<IUnknown>(unknown).As<IDtmNavigation>()) panes.push_back(hwnd);
  }
  return panes;
}

// The window object of a constituent of the control library, by its window
// class ("CtlTree", "CtlShortcutBar"): the class names the kind, so the
// object is of the kind's type.
template <class Field>
Field* ConstituentOfClass(HWND hwnd, const wchar_t* className) {
  if (platform::ui::ClassNameOf(hwnd) != className) return nullptr;
  return static_cast<Field*>(platform::ui::WindowObject(hwnd));
}

// Finds the item `name` in the panes: by the name the configuration gives
// it first, then by the caption shown. False when no pane holds it.
bool FindNavigationItem(const std::vector<HWND>& panes, const std::wstring& name, NavigationPlace* place) {
  for (const bool byCaption : {false, true}) {
    for (HWND pane : panes) {
      const std::vector<HWND> windows = DescendantWindows(pane);
      for (HWND hwnd : windows) {
        auto* tree = ConstituentOfClass<controls::TreeField>(hwnd, L"CtlTree");
        if (tree == nullptr) continue;
        for (int index = 0; index < tree->NodeCount(); ++index) {
          const controls::TreeNode* node = tree->Node(index);
          const bool matches = byCaption ? ReadableCaption(node->text) == ReadableCaption(name) : node->key == name;
          if (!matches) continue;
          *place = NavigationPlace{tree, node, nullptr, nullptr};
          for (HWND other : windows) {
            auto* bar = ConstituentOfClass<controls::ShortcutBarField>(other, L"CtlShortcutBar");
            if (bar == nullptr) continue;
            for (int i = 1; i <= bar->Count(); ++i) {
              if (bar->Bar(i)->hosted != hwnd) continue;
              place->bar = bar;
              place->barItem = bar->Bar(i);
            }
          }
          return true;
        }
      }
    }
  }
  return false;
}

// The items of the panes a person can open, in the order the trees hold them, for a message:
// each by its name and the caption shown (NavSensor "Sensor 1", ...).
std::string NavigationItemList(const std::vector<HWND>& panes) {
  std::string list;
  for (HWND pane : panes) {
    for (HWND hwnd : DescendantWindows(pane)) {
      const auto* tree = ConstituentOfClass<controls::TreeField>(hwnd, L"CtlTree");
      for (int index = 0; tree != nullptr && index < tree->NodeCount(); ++index) {
        const controls::TreeNode* node = tree->Node(index);
        if (node->tag.empty()) continue;  // a heading: nothing to open
        list += (list.empty() ? "" : ", ") + platform::Narrow(node->key) + " " + Quoted(ReadableCaption(node->text));
      }
    }
  }
  return list.empty() ? std::string("none") : list;
}

// The name of the item the panes mark as shown: the selected node of the
// tree in the open bar; empty when none is marked.
std::wstring MarkedNavigationItem(const std::vector<HWND>& panes) {
  for (HWND pane : panes) {
    for (HWND hwnd : DescendantWindows(pane)) {
      auto* bar = ConstituentOfClass<controls::ShortcutBarField>(hwnd, L"CtlShortcutBar");
      controls::ShortcutBarItem* open = bar != nullptr ? bar->OpenBar() : nullptr;
      if (open == nullptr || open->hosted == nullptr) continue;
      auto* tree = ConstituentOfClass<controls::TreeField>(open->hosted, L"CtlTree");
      const controls::TreeNode* selected = tree != nullptr ? tree->SelectedNode() : nullptr;
      if (selected != nullptr) return selected->key;
    }
  }
  return std::wstring();
}

// --nav NAME: the user clicks the item of the navigation pane with that name
// (or, when no item has that name, that caption). An item in a bar that is
// not open is reached as a person reaches it: its bar's header first (which
// opens the bar's first item), then the item. The user interface switches
// its screen; when it refuses (busy) it marks the screen it stays on, and the
// step fails. An item no pane has fails naming the items there are.
bool PickNavigationItem(const UserStep& step, UserStepContext& context, std::string* error) {
  const std::wstring name = platform::Widen(step.value);
  const std::vector<HWND> panes = NavigationPanes(context.window);
  if (panes.empty()) {
    *error = "the user interface has no navigation pane";
    return false;
  }
  NavigationPlace place;
  if (!FindNavigationItem(panes, name, &place)) {
    *error = "the navigation pane has no item " + step.value + "; its items are " + NavigationItemList(panes);
    return false;
  }
  if (place.node->tag.empty()) {
    *error = step.value + " is a heading of the navigation pane, not an item to open";
    return false;
  }
  if (!IsWindowVisible(place.tree->GetSafeHwnd()) && place.barItem != nullptr) {
    if (!place.bar->ClickBar(place.barItem)) {
      *error = "the bar of the navigation item " + step.value + " cannot be opened";
      return false;
    }
    context.settle();
    // The switch to the bar's first item may have changed the panes.
    if (!FindNavigationItem(NavigationPanes(context.window), name, &place)) {
      *error = "the navigation pane has no item " + step.value + " any more";
      return false;
    }
  }
  HWND treeWindow = place.tree->GetSafeHwnd();
  if (!IsWindowVisible(treeWindow)) {
    *error = "the navigation item " + step.value + " is not shown (its bar stays closed)";
    return false;
  }
  // A collapsed heading above the item is opened as the user would.
  place.tree->EnsureVisible(place.node);
  const std::wstring key = place.node->key;
  controls::FocusOn(treeWindow);
  if (!place.tree->ClickNode(place.node)) {
    *error = "the navigation item " + step.value + " cannot be clicked (the pane is disabled)";
    return false;
  }
  context.settle();
  // The user interface marks the screen it shows: the picked item, or the
  // screen it stayed on when it refused the switch.
  const std::wstring shown = MarkedNavigationItem(NavigationPanes(context.window));
  if (shown != key) {
    *error = "the user interface stayed on " + (shown.empty() ? std::string("no screen") : platform::Narrow(shown)) +
             " (it refused the switch)";
    return false;
  }
  return true;
}

// --wait MILLISECONDS: that much clock time passes as it would in real time:
// the clock moves from one timed event to the next (a timer falling due, a
// wait's time-out coming, of any thread), and what each brings is served
// before the clock moves on, so a repeating timer ticks as often as it would,
// the messages a tick posts are handled before the next tick, and a device
// that changes with time has changed by then. Nothing timed in between: one
// step, whatever the length. The windows are painted once, at the end.
bool LetTimePass(const UserStep& step, UserStepContext& context, std::string* error) {
  const long millis = WholeNumber(step.value);
  context.settle();
  using platform::Clock;
  const Clock::Duration start = Clock::Now();
  const Clock::Duration length = std::chrono::milliseconds(millis);
  if (length > Clock::kLimit - start) {
    *error = "the clock cannot go that far (clock time stays within " +
             std::to_string(std::chrono::duration_cast<std::chrono::hours>(Clock::kLimit).count() / 24 / 365) +
             " years; it is at " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(start).count()) +
             " ms)";
    return false;
  }
  const Clock::Duration end = start + length;
  {
    // No one looks at the windows between the ticks: what the ticks change
    // is painted once, when the wait is over (a chart draws its last state,
    // not each of the thousands before it).
    const platform::win::ScopedPaintHold unseen;
    // A long wait runs its ticks with every thread on one processor (see
    // OneProcessor.h); a short one is over before that pays.
    std::optional<ScopedOneProcessor> lockStep;
    if (length >= std::chrono::minutes(1)) lockStep.emplace();
    for (;;) {
      const Clock::Duration now = Clock::Now();
      if (now >= end) break;
      const std::optional<Clock::Duration> next = platform::win::NextTimedEvent(now);
      const Clock::Duration to = next && *next < end ? *next : end;
      Clock::Advance(to - now);
      context.settle();
    }
  }
  context.settle();
  return true;
}

// --answer-next BUTTON: the next dialog gets BUTTON.
bool AnswerNextDialog(const UserStep& step, UserStepContext& context, std::string*) {
  context.frame.User().Script(L"*", platform::Widen(step.value));
  return true;
}

// --png FILE: a picture of the frame window as it is now. Written as the
// frame writes its files (AtomicFile.h): a new file or one that replaces a
// picture or an empty file, never another file (cmd::PictureReplaceRefusal),
// a FIFO or device; a failure says why.
bool WritePicture(const UserStep& step, UserStepContext& context, std::string* error) {
  if (std::string refusal = cmd::PictureReplaceRefusal(step.value); !refusal.empty()) {
    *error = std::move(refusal);
    return false;
  }
  context.settle();
  const std::string png = platform::ui::RenderWindow(context.window).EncodePng();
  if (png.empty()) {
    *error = "the picture " + step.value + " cannot be drawn (the window has no size)";
    return false;
  }
  if (!WriteFileAtomically(step.value, png, error)) return false;  // "cannot write FILE: why"

  context.out << "Picture written: " << step.value << "\n";
  return true;
}

std::mutex& StepTableLock() {
  static std::mutex lock;
  return lock;
}

std::vector<UserStepOption>& StepTable() {
  static std::vector<UserStepOption> table = {
      {"--set", "ITEM=TEXT", "enter TEXT in the control of the item ITEM", SetItemValue,
       [](const std::string& value) -> std::string {
         const std::size_t equals = value.find('=');
         return equals == std::string::npos || equals == 0 ? "takes ITEM=TEXT" : std::string();
       }},
      {"--press", "ID|CAPTION", "press the button, launch button or picture button with that caption, id or name",
       PressButton, NotEmpty},
      {"--tab", "NAME|NUMBER", "pick the tab with that caption (or number, from 0)", PickTab, NotEmpty},
      {"--nav", "NAME", "click the item of the navigation pane with that name (or caption)", PickNavigationItem,
       NotEmpty},
      {"--wait", "MILLISECONDS", "let that much (virtual) time pass", LetTimePass,
       [](const std::string& value) -> std::string {
         if (WholeNumber(value) >= 0) return {};
         // A number larger than one step takes: the limit is named.
         const std::size_t first = value.find_first_not_of('0');
         if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
             first != std::string::npos && value.size() - first > 9)
           return "takes at most 999999999 milliseconds (about 11 days); let more time pass with several --wait steps";
         return "takes a whole number of milliseconds from 0 to 999999999, in 9 digits at most";
       }},
      {"--answer-next", "BUTTON", "the next dialog gets BUTTON (buttonYes, buttonNo, buttonOk, buttonCancel ...)",
       AnswerNextDialog, NotEmpty},
      {"--png", "FILE", "write a picture of the user interface as it is now", WritePicture, NotEmpty},
  };
  return table;
}

}  // namespace

const std::vector<UserStepOption>& UserStepOptions() {
  std::lock_guard lock(StepTableLock());
  return StepTable();
}

void AddUserStepOption(UserStepOption option) {
  std::lock_guard lock(StepTableLock());
  auto& table = StepTable();
  auto it = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.option == option.option; });
  if (it != table.end()) {
    *it = std::move(option);
  } else {
    table.push_back(std::move(option));
  }
}

std::string UserStepHelp() {
  std::string help;
  for (const UserStepOption& row : UserStepOptions()) {
    std::string head = "  " + row.option + " " + row.valueForm;
    if (head.size() < 27) head.resize(27, ' ');
    help += head + " " + row.help + "\n";
  }
  return help;
}

bool ExtractUserSteps(const std::vector<std::string>& args, std::vector<std::string>* rest,
                      std::vector<UserStep>* steps, std::ostream& err) {
  const std::vector<UserStepOption>& table = UserStepOptions();
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.option == args[i]; });
    if (row == table.end()) {
      rest->push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) {
      err << "dtmframe: " << row->option << " takes " << row->valueForm << "\n";
      return false;
    }
    const std::string& value = args[++i];
    if (row->check) {
      if (const std::string why = row->check(value); !why.empty()) {
        err << "dtmframe: " << row->option << " " << value << ": " << why << "\n";
        return false;
      }
    }
    steps->push_back({*row, value});
  }
  return true;
}

bool RunUserSteps(const std::vector<UserStep>& steps, UserStepContext& context, std::string* error,
                  const std::function<void(const UserStep&)>& ran) {
  const HWND home = context.window;
  for (const UserStep& step : steps) {
    if (context.window != home && !IsWindow(context.window)) {
      context.out << "The method closed; the next steps act on the window they started on\n";
      context.window = home;
    }
    // The step as a line quotes it back (a value's control characters escaped).
    const std::string named = step.option.option + " " + cmd::ShownText(platform::Widen(step.value));
    if (ProcessEndWatch::Requested()) {
      *error = named + ": not run, the DTM ended the process";
      return false;
    }
    FRAME_LOG_INFO("user step " << step.option.option << " " << step.value);
    context.pressed = nullptr;
    std::string why;
    if (!step.option.run(step, context, &why)) {
      *error = named + ": " + why;
      return false;
    }
    if (ran) ran(step);
    // A dialog of the step got an answer the script meant for a button it does not have: no further step.
    if (const std::vector<DialogRecord> misfits = context.frame.User().TakeMisfits(); !misfits.empty()) {
      *error = named + ": " + ScriptedUser::DescribeMisfit(misfits.front());
      return false;
    }
  }
  return true;
}

std::vector<std::string> UnappliedValues(HWND root) {
  std::vector<std::string> values;
  for (HWND hwnd : DescendantWindows(root)) {
    IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
    if (unknown == nullptr) continue;
    auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
    auto data = com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>();
    VARIANT_BOOL hot = VARIANT_FALSE;
    com::Bstr name;
    if (!control || !data || FAILED(data->get_Hot(&hot)) || hot != VARIANT_TRUE ||
        FAILED(control->get_Name(name.Out())) || name.is_null())
      continue;
    com::Variant value;
    const std::wstring text = SUCCEEDED(data->get_Value(value.get())) ? VariantText(value.raw()) : std::wstring();
    values.push_back(platform::Narrow(name.str()) + "=" + platform::Narrow(text));
  }
  return values;
}

std::vector<HWND> DescendantWindows(HWND root) {
  std::vector<HWND> all;
  std::vector<HWND> pending = platform::ui::ChildWindows(root);
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    HWND next = pending.back();
    pending.pop_back();
    all.push_back(next);
    std::vector<HWND> children = platform::ui::ChildWindows(next);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return all;
}

std::wstring ReadableCaption(const std::wstring& text) {
  std::wstring readable;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    else if (text[i] == L'&') continue;
    readable += text[i];
  }
  return readable;
}

std::vector<std::wstring> EnumerationCodes(IDTMDataControl& data) {
  std::vector<std::wstring> codes;
  auto enumeration = com::ComPtr<IUnknown>(static_cast<IUnknown*>(&data)).As<IDTMEnumeration>();
  com::ComPtr<IDispatch> node;
  if (!enumeration || FAILED(enumeration->get_EnumDataDef(node.Out())) || !node) return codes;
  auto element = node.As<IXMLDOMNode>();
  if (!element) return codes;
  for (const xml::Node& entry : element->Handle().childNodes()) {
    if (entry.nodeType() != xml::NodeType::Element) continue;
    if (auto code = entry.getAttribute(L"code")) codes.push_back(*code);
  }
  return codes;
}

}  // namespace frame
