/*
 * Shows the active alerts of four groups as boxes created at run time and stacked on a scrolling
 * page. Subscribe gathers the alerts' input items; a read response then passes through
 * ProcessReadResponse to ShowAlerts, which evaluates the alerts and lays the groups out again when
 * a state changed. The previous-state map decides what counts as a change, the per-group state
 * maps what is drawn, and the handle maps which box windows can be used again. The hosted controls
 * belong to one list, which OnDestroy empties while the page's window still exists.
 */
#include "device/screens/Active.h"

#include <algorithm>
#include <exception>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/PageControls.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/AlertConditions.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(Active, DtmLib::ActiveAlertBase)
DTMVARN_REGISTER_PAGE(Active, static_cast<std::int32_t>(Active::kTemplateId))

BEGIN_MESSAGE_MAP(Active, DtmLib::ActiveAlertBase)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

using DtmLib::DTMAlertsType;

// The groups in the order they are evaluated and laid out, with their
// configuration names and titles.
struct GroupInfo {
  DTMAlertsType type;
  const wchar_t* configurationName;
  const wchar_t* title;
};
constexpr GroupInfo kGroups[] = {
    {DTMAlertsType::Failed, L"alertFailed", L"Failure - Fix Now"},
    {DTMAlertsType::OutOfSpecification, L"alertOOS", L"Out of Specification - Fix Soon"},
    {DTMAlertsType::Maintenance, L"alertMaintenance", L"Maintenance Required"},
    {DTMAlertsType::Advisory, L"alertAdvisory", L"Function Check"},
};

// Window styles of the plain windows the screen creates.
constexpr DWORD kGroupBoxStyle = 0x50000007;  // child, visible, group box
constexpr DWORD kTextStyle = 0x50002000;      // child, visible, word-wrapping left text
constexpr DWORD kControlStyle = 0x50000000;   // child, visible

// Sizes of the hosted controls.
// A status picture stays inside the smallest alert box (120 pixels, the
// picture 22 down) and, below a gauge, inside its box's lower row.
constexpr int kPictureWidth = 335, kPictureHeight = 77;
// The gauge height also fixes kLowerRowTop below: the two must be changed together.
constexpr int kGaugeWidth = 270, kGaugeHeight = 200;
constexpr int kLaunchButtonWidth = 170, kLaunchButtonHeight = 35;
// Positions inside an alert box.
constexpr int kTextLeft = 50, kTextTop = 30, kTextWidth = 350, kTextGap = 37;
// The lower row begins at 222, the action top of 22 plus the gauge height of 200, so what stands
// there starts exactly where a gauge ends.
constexpr int kActionLeft = 420, kActionTop = 22, kLowerRowTop = 222;
// With a width of 170 the detail button covers 95 to 265, which leaves 15 pixels before the
// restore button at 280.
constexpr int kDetailButtonLeft = 95, kRestoreButtonLeft = 280;

constexpr wchar_t kCalibrationErrorLabel[] = L"Calibration Error";
constexpr wchar_t kRestoreCaptionKey[] = L"Restore Factory Calibration";
constexpr wchar_t kRestoreTooltip[] =
    L"Revert to Factory Trim settings. This can be set to User by executing a complete Sensor Input Trim.";
constexpr int kRestoreFunctionId = 3160;

// The child gets no menu handle and thus id 0, so it is reached by its window handle alone.
// Windows destroys it together with its parent; no code here has to. A null return means that
// creation failed.
HWND CreateChild(const wchar_t* className, const std::wstring& text, DWORD style, int x, int y, int width, int height,
                 HWND parent) {
  return ::CreateWindowExW(0, className, text.c_str(), style, x, y, width, height, parent, nullptr);
}

}  // namespace

// The cast keeps 16 bits, so kContentExtent must not exceed 65535.
Active::Active() {
  // The run-time content is far taller than the page: it scrolls over all of it.
  _PageHeight = static_cast<std::uint16_t>(kContentExtent);
}

Active::~Active() = default;

// ---- the page -------------------------------------------------------------------------------

void Active::DoDataExchange(CDataExchange* dx) {
  DtmLib::ActiveAlertBase::DoDataExchange(dx);
  // Data exchange runs repeatedly, but a control may be attached to its member only once; the test
  // of m_hWnd makes later passes skip it. GetDlgItem is asked as well, so a box that the template
  // does not have is passed over.
  if (_NoAlertsGroupBox.m_hWnd == nullptr && ::GetDlgItem(m_hWnd, kNoAlertsBox) != nullptr)
    _NoAlertsGroupBox.SubclassDlgItem(kNoAlertsBox, this);
  if (_SimulationGroupBox.m_hWnd == nullptr && ::GetDlgItem(m_hWnd, kSimulationBox) != nullptr)
    _SimulationGroupBox.SubclassDlgItem(kSimulationBox, this);
}

BOOL Active::OnInitDialog() {
  DtmLib::BlockEntryLog trace("Active::OnInitDialog");
  DtmLib::ActiveAlertBase::OnInitDialog();
  return TRUE;
}

// The group boxes are made after the base activation. Later activations find them alive and keep
// them, together with the alert boxes inside.
BOOL Active::OnSetActive() {
  DtmLib::BlockEntryLog trace("Active::OnSetActive");
  DtmLib::ActiveAlertBase::OnSetActive();
  CreateTopAlertGroups();
  return TRUE;
}

BOOL Active::OnKillActive() { return DtmLib::ActiveAlertBase::OnKillActive(); }

// The hosted controls are removed before the base class handles the message, while the alert boxes
// that are their parents still exist.
void Active::OnDestroy() {
  DtmLib::BlockEntryLog trace("Active::OnDestroy");
  CleanAlertButtons();
  DtmLib::ActiveAlertBase::OnDestroy();
}

// Looks up each group's definition by its configuration name and keeps the pointer for Definition
// and ShowAlerts. A group that is not found is passed over here, but ShowAlerts evaluates nothing
// unless all four are present.
void Active::Subscribe() {
  DtmLib::BlockEntryLog trace("Active::Subscribe");
  if (!_GenericDtm || _ConfigurationHelper == nullptr) {
    DTM_LOG_ERROR("Active::Subscribe GenericDtmPtr null");
    return;
  }
  _AlertFailedDefinition = _ConfigurationHelper->GetAlertDefinition(L"alertFailed");
  if (_AlertFailedDefinition != nullptr) AddAlertItemsToSubscription(_AlertFailedDefinition);
  _AlertOOSDefinition = _ConfigurationHelper->GetAlertDefinition(L"alertOOS");
  if (_AlertOOSDefinition != nullptr) AddAlertItemsToSubscription(_AlertOOSDefinition);
  _AlertMaintenanceDefinition = _ConfigurationHelper->GetAlertDefinition(L"alertMaintenance");
  if (_AlertMaintenanceDefinition != nullptr) AddAlertItemsToSubscription(_AlertMaintenanceDefinition);
  _AlertAdvisoryDefinition = _ConfigurationHelper->GetAlertDefinition(L"alertAdvisory");
  if (_AlertAdvisoryDefinition != nullptr) AddAlertItemsToSubscription(_AlertAdvisoryDefinition);
}

// An alert with an item name contributes just that item, whose value is its state. An alert
// without one is judged by a condition function, so the children of its `alertItems` element are
// subscribed instead, to have their values in the results that the function receives.
void Active::AddAlertItemsToSubscription(DtmLib::AlertDefinition* group) {
  DtmLib::BlockEntryLog trace("Active::AddAlertItemsToSubscription");
  if (group == nullptr) return;
  // Many alerts share their inputs: each item is read once per refresh.
  auto add = [this](const std::wstring& item) {
    if (!item.empty() && !_SubscriptionItems.Contains(item)) _SubscriptionItems.Add(DtmLib::Item(item));
  };
  for (const auto& entry : group->GetAlertCollection()) {
    auto* alert = dynamic_cast<DtmLib::Alert*>(entry);
    if (alert == nullptr) continue;
    if (!alert->GetItemName().empty()) {
      add(alert->GetItemName());
      continue;
    }
    DtmLib::ConfigurationElementDefinition* items = alert->GetChildElement(L"alertItems");
    if (items == nullptr) continue;
    for (const auto& child : items->GetChildren()) {
      if (child != nullptr) add(child->GetName());
    }
  }
}

// ---- group boxes and layout -------------------------------------------------------------------

void Active::CreateTopAlertGroups() {
  DtmLib::BlockEntryLog trace("Active::CreateTopAlertGroups");
  if (!::IsWindow(m_hWnd)) return;
  for (const GroupInfo& group : kGroups) {
    HWND& box = _GroupBox[Index(group.type)];
    // Created once: the alert boxes live in these group boxes from then on.
    if (box != nullptr && ::IsWindow(box)) continue;
    // The height of 100 and the failure group's top are provisional: the box is hidden right away,
    // and LayoutGroup gives it its real place and size before showing it.
    box = CreateChild(L"Button", group.title, kGroupBoxStyle, kGroupLeft, _GroupTop[Index(DTMAlertsType::Failed)],
                      kGroupWidth, 100, m_hWnd);
    // A box that could not be made stays null and is tried again at the next activation.
    if (box == nullptr) continue;
    ::ShowWindow(box, SW_HIDE);
    ::UpdateWindow(box);
  }
}

// Returns the pointer that Subscribe stored, which can be null: LayoutGroup tests for that, and
// ShowAlerts has ruled it out before it uses the result.
DtmLib::AlertDefinition* Active::Definition(DTMAlertsType type) const {
  switch (type) {
    case DTMAlertsType::Failed: return _AlertFailedDefinition;
    case DTMAlertsType::OutOfSpecification: return _AlertOOSDefinition;
    case DTMAlertsType::Maintenance: return _AlertMaintenanceDefinition;
    case DTMAlertsType::Advisory: return _AlertAdvisoryDefinition;
  }
  return nullptr;
}

void Active::CreateFailedAlerts() {
  DtmLib::BlockEntryLog trace("Active::CreateFailedAlerts");
  LayoutGroup(DTMAlertsType::Failed);
}

void Active::CreateOOSAlerts() {
  DtmLib::BlockEntryLog trace("Active::CreateOOSAlerts");
  if (_AlertOOSDefinition == nullptr) {
    DTM_LOG_ERROR("Active::CreateOOSAlerts null");
    return;
  }
  LayoutGroup(DTMAlertsType::OutOfSpecification);
}

void Active::CreateMaintenanceAlerts() {
  DtmLib::BlockEntryLog trace("Active::CreateMaintenanceAlerts");
  if (_AlertMaintenanceDefinition == nullptr) {
    DTM_LOG_ERROR("Active::CreateMaintenanceAlerts _AlertMaintenanceDefinition null");
    return;
  }
  LayoutGroup(DTMAlertsType::Maintenance);
}

void Active::CreateAdvisoryAlerts() {
  DtmLib::BlockEntryLog trace("Active::CreateAdvisoryAlerts");
  LayoutGroup(DTMAlertsType::Advisory);
}

// Draws one group from its state map: an alert with state 1 is shown, its window being created at
// first need, and any other is hidden but kept for its return. Groups must be laid out from
// failure down to advisory, because each call sets the tops of the groups below it.
void Active::LayoutGroup(DTMAlertsType type) {
  DtmLib::AlertDefinition* definition = Definition(type);
  if (definition == nullptr) return;
  const std::size_t index = Index(type);
  HWND groupBox = _GroupBox[index];
  std::map<std::wstring, HWND>& handles = _AlertHandleMap[index];
  // `y` is measured inside the group box and ends up as its height. Two active alerts of heights
  // 120 and 300 give kAlertTop + 420 + 2 * kAlertSpacing.
  int y = kAlertTop;
  bool shown = false;
  for (const auto& [name, state] : _AlertStateMap[index]) {
    if (state == 1) {
      DtmLib::Alert* alert = definition->GetAlert(name);
      // A name that the definition does not know is skipped before `y` moves, so it takes no room.
      if (alert == nullptr) continue;
      const int height = alert->GetHeight();
      HWND box = nullptr;
      // A null handle counts as missing, since the map also holds names that have been seen but
      // never had a window. Such an alert gets its box now.
      if (auto found = handles.find(name); found != handles.end() && found->second != nullptr) {
        box = found->second;
      } else if (groupBox != nullptr) {
        CreateAlert(alert, groupBox, box);
        handles[name] = box;
      }
      if (box != nullptr) {
        ::MoveWindow(box, kAlertLeft, y, kAlertWidth, height, TRUE);
        ::ShowWindow(box, SW_SHOW);
        ::UpdateWindow(box);
      }
      y += height + kAlertSpacing;
      shown = true;
    } else if (auto found = handles.find(name); found != handles.end() && found->second != nullptr) {
      ::ShowWindow(found->second, SW_HIDE);
      ::UpdateWindow(found->second);
    }
    // A name without a window enters the map with none.
    if (HWND window = handles[name]; window != nullptr) ::UpdateWindow(window);
  }
  // A reference, but read only: this group's own top was set by an earlier call or, for the
  // failure group, by ShowAlerts.
  int& top = _GroupTop[index];
  if (groupBox != nullptr) {
    ::MoveWindow(groupBox, kGroupLeft, top, kGroupWidth, y, TRUE);
    ::ShowWindow(groupBox, shown ? SW_SHOW : SW_HIDE);
  }
  // The groups below start under this one, or where it would have started.
  const int next = shown ? top + y + kAlertSpacing : top;
  // All lower groups receive `next`, not only the following one, so that empty groups in between
  // take no room. A failure group at 100 with a height of 400 puts the other three at 500 +
  // kAlertSpacing; if the second group is then hidden, the third keeps that top.
  switch (type) {
    case DTMAlertsType::Failed:
      _GroupTop[Index(DTMAlertsType::OutOfSpecification)] = next;
      _GroupTop[Index(DTMAlertsType::Maintenance)] = next;
      _GroupTop[Index(DTMAlertsType::Advisory)] = next;
      break;
    case DTMAlertsType::OutOfSpecification:
      _GroupTop[Index(DTMAlertsType::Maintenance)] = next;
      _GroupTop[Index(DTMAlertsType::Advisory)] = next;
      break;
    case DTMAlertsType::Maintenance: _GroupTop[Index(DTMAlertsType::Advisory)] = next; break;
    case DTMAlertsType::Advisory: break;
  }
}

// ---- one alert box ----------------------------------------------------------------------------

bool Active::CreateAlert(DtmLib::Alert* alert, HWND groupBox, HWND& alertBox) {
  DtmLib::BlockEntryLog trace("Active::CreateAlert");
  // Cleared first, so the caller holds null unless the frame window itself has been created.
  alertBox = nullptr;
  if (alert == nullptr) return false;
  const std::wstring label = GetLocalizedString(alert->GetAlertLabel());
  // Position 100, 100 is provisional; LayoutGroup moves the box right after this function returns.
  HWND box = CreateChild(L"Button", label, kGroupBoxStyle, 100, 100, kAlertWidth, alert->GetHeight(), groupBox);
  if (box == nullptr) {
    DtmLib::BlockEntryLog failed("Active::CreateAlert failed to create Button");
    return false;
  }
  // Handed out as soon as the frame exists: if a later step fails, LayoutGroup still records the
  // box and uses it again instead of creating a second one.
  alertBox = box;
  // FromHandle may return a temporary wrapper that MFC owns and discards later. It serves as the
  // parent within this call and must not be stored or deleted.
  CWnd* boxWindow = CWnd::FromHandle(box);
  if (boxWindow == nullptr) {
    DtmLib::BlockEntryLog failed("Active::CreateAlert failed to get  handle");
    return false;
  }
  const int descriptionHeight = alert->GetDescriptionHeight();
  HWND description = CreateChild(L"Static", GetLocalizedString(alert->GetDescription()), kTextStyle, kTextLeft,
                                 kTextTop, kTextWidth, descriptionHeight, box);
  if (description == nullptr) {
    DtmLib::BlockEntryLog failed("Active::CreateAlert failed to create static label 1");
    return false;
  }
  ::SendMessageW(description, WM_SETFONT, reinterpret_cast<WPARAM>(_Font), TRUE);
  // The second text starts at the description's height plus 37. A description 60 high covers 30 to
  // 90, and the action text begins at 97, 7 pixels below it.
  HWND action = CreateChild(L"Static", GetLocalizedString(alert->GetRecommendedAction()), kTextStyle, kTextLeft,
                            descriptionHeight + kTextGap, kTextWidth, alert->GetRAHeight(), box);
  if (action == nullptr) {
    DtmLib::BlockEntryLog failed("Active::CreateAlert failed to create static label 2");
    return false;
  }
  ::SendMessageW(action, WM_SETFONT, reinterpret_cast<WPARAM>(_Font), TRUE);

  const std::wstring help = GetLocalizedString(alert->GetHelp());
  // The configured launch type is a fallback for the picture, the status picture and the launch
  // and detail buttons: ScreenLaunchType replaces it when their function is a screen.
  const auto launchType = static_cast<LaunchType>(alert->GetLaunchType());
  const std::wstring& controlType = alert->GetControlType();
  // The type strings are compared exactly as spelt here. A type that matches none of them adds no
  // control at this point, though the two buttons below may still follow.
  if (controlType == L"Picture") {
    CreatePictureControl(boxWindow, alert->GetControlName(), alert->GetFunctionId(), kActionLeft, kActionTop,
                         &_AlertControlList, ScreenLaunchType(alert->GetFunctionId(), launchType));
  } else if (controlType == L"Guage") {
    CreateGaugeControl(boxWindow, alert->GetControlName(), alert->GetControlLabel(), alert->GetControlUnitItem(),
                       kActionLeft, kActionTop, &_AlertControlList);
    if (!alert->GetGaugeStatusImage().empty())
      CreatePictureControl(boxWindow, alert->GetGaugeStatusImage(), alert->GetFunctionId(), kActionLeft, kLowerRowTop,
                           &_AlertControlList, ScreenLaunchType(alert->GetFunctionId(), launchType));
  } else if (controlType == L"Button") {
    CreateButton(boxWindow, help, alert->GetControlName(), alert->GetFunctionId(), kActionLeft, kActionTop,
                 &_AlertControlList, ScreenLaunchType(alert->GetFunctionId(), launchType));
  }
  if (alert->GetIsDetailAvailable() == L"true")
    CreateButton(boxWindow, help, alert->GetTextBoxLabel(), alert->GetFunctionId(), kDetailButtonLeft, kLowerRowTop,
                 &_AlertControlList, ScreenLaunchType(alert->GetFunctionId(), launchType));
  // Unlike the other controls, this button takes the alert's own launch type without passing it
  // through ScreenLaunchType. It shares the lower row with the detail button, so both fit in one
  // box.
  if (label == kCalibrationErrorLabel)
    CreateButton(boxWindow, kRestoreTooltip, kRestoreCaptionKey, kRestoreFunctionId, kRestoreButtonLeft, kLowerRowTop,
                 &_AlertControlList, launchType);

  for (HWND window : {description, action, box, groupBox}) {
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
  }
  return true;
}

// Goes from the function id to a use-case name and from there to its definition; id 42 is looked
// up as the text "42". Without a configuration helper, without a use case, or with a screen kind
// other than 0, the alert's own launch type stands.
LaunchType Active::ScreenLaunchType(int functionId, LaunchType alertLaunchType) const {
  if (_ConfigurationHelper == nullptr) return alertLaunchType;
  DtmLib::UseCaseDefinition* useCase =
      _ConfigurationHelper->GetUseCaseDefinition(_ConfigurationHelper->GetUseCaseNameByID(std::to_wstring(functionId)));
  // A "Tab" use case is a screen; the launch through the container runs methods.
  if (useCase != nullptr && useCase->GetScreenKind() == 0) return LaunchTypeOpenActiveX;
  return alertLaunchType;
}

// ---- hosted controls --------------------------------------------------------------------------

CWnd* Active::CreateHostedControl(const wchar_t* progId, CWnd* parent, int x, int y, int width, int height, int id) {
  // The caller owns the returned object. If the control cannot be created there is no window to
  // destroy, so deleting the CWnd is enough.
  auto* window = new CWnd();
  const RECT rect{x, y, x + width, y + height};
  if (!window->CreateControl(progId, L"", kControlStyle, rect, parent, static_cast<UINT>(id))) {
    DTM_LOG_DEBUG("Active::CreateControl failed");
    delete window;
    return nullptr;
  }
  return window;
}

// Sets one property by name through IDispatch. The false result lets the callers stop at the first
// failing step, and `failure` is the text logged for it.
bool Active::PutMember(IDispatch* control, const wchar_t* member, com::Variant value, const char* failure) {
  if (SUCCEEDED(InvokeControlMember(control, member, DISPATCH_PROPERTYPUT, {std::move(value)}))) return true;
  DTM_LOG_DEBUG(failure);
  return false;
}

bool Active::CallMember(IDispatch* control, const wchar_t* member, com::Variant value, const char* failure) {
  if (SUCCEEDED(InvokeControlMember(control, member, DISPATCH_METHOD, {std::move(value)}))) return true;
  DTM_LOG_DEBUG(failure);
  return false;
}

// Kept apart from PutMember because a failure here is logged as an error together with its
// HRESULT, not as a debug text.
bool Active::PutDtmContainer(IDispatch* control) {
  const HRESULT hr = InvokeControlMember(control, L"IDtmControl_DtmContainer", DISPATCH_PROPERTYPUT,
                                         {com::Variant::Unknown(_DtmContainer)});
  if (SUCCEEDED(hr)) return true;
  DTM_LOG_ERROR(" DtmUIBase::AddDtmControl put_DtmContainer Failed; hr = " << hr);
  return false;
}

// Deleter for a control that the list has not taken over yet. The window goes first because MFC
// still routes its closing messages through the CWnd object, which must therefore outlive it.
void Active::WindowDrop::operator()(CWnd* window) const {
  window->DestroyWindow();
  delete window;
}

// The common first part of the three functions that create alert controls: it checks the
// arguments, creates the window and fetches its IDispatch. The window comes back under a
// WindowDrop owner, so an early return in a caller also removes the half-configured control. An
// empty result means that a step failed.
Active::AlertControl Active::StartAlertControl(const wchar_t* progId, CWnd* parent, const RECT& place, int& nextId,
                                               const std::list<CWnd*>* controls, const AlertControlLogs& logs) {
  AlertControl made;
  if (controls == nullptr) {
    DTM_LOG_DEBUG(logs.noList);
    return made;
  }
  if (parent == nullptr) {
    DTM_LOG_DEBUG(logs.noParent);
    return made;
  }
  CWnd* window = CreateHostedControl(progId, parent, place.left, place.top, place.right - place.left,
                                     place.bottom - place.top, nextId);
  if (window == nullptr) return made;
  // Advanced only once a window exists, so a failed creation uses up no id. A control dropped
  // below for want of IDispatch does use up its id, and the next one gets a fresh number.
  ++nextId;
  std::unique_ptr<CWnd, WindowDrop> owned(window);
  if (IUnknown* unknown = window->GetControlUnknown())
    unknown->QueryInterface(uuidof<IDispatch>(), made.dispatch.OutVoid());
  if (!made.dispatch) {
    DTM_LOG_DEBUG(logs.noDispatch);
    return made;  // the window is destroyed with `owned`
  }
  made.window = std::move(owned);
  return made;
}

void Active::CreatePictureControl(CWnd* parent, const std::wstring& item, int functionId, int x, int y,
                                  std::list<CWnd*>* controls, LaunchType launchType) {
  DtmLib::BlockEntryLog trace("Active::CreatePictureControl");
  AlertControl made = StartAlertControl(kPictureProgId, parent, RECT{x, y, x + kPictureWidth, y + kPictureHeight},
                                        _PictureButtonId, controls,
                                        {"Active::CreateButton alertButtonList Null",
                                         "Active::CreatePictureControl buttonWindow Null",
                                         "Active::CreateButton ptr Null"});
  if (!made) return;
  // `made` keeps the window until the release at the end, so each return in between destroys the
  // control and leaves no entry in the list.
  IDispatch* control = made.dispatch.get();
  com::Variant dtm = com::Variant::Unknown(_GenericDtm.get());
  if (!CallMember(control, L"IDTMControl_Init", dtm, "Active::IDTMControl_Init Failed ")) return;
  if (!PutMember(control, L"IDtmControl_Name", com::Variant::Str(item), "Active::put_IDTMControl_Caption Failed "))
    return;
  if (!PutMember(control, L"IDtmControl_OpenPopup", com::Variant::Bool(true),
                 "Active::put_IDtmControl_OpenPopup Failed "))
    return;
  SetEnumDefinition(DtmLib::QueryControlInterface<IDTMEnumeration>(made.window->GetControlUnknown()).get(), item);
  if (!PutMember(control, L"IDTMControl_FunctionID", com::Variant::I4(functionId),
                 "Active::put_IDTMControl_FunctionID Failed "))
    return;
  if (!PutMember(control, L"IDTMDataControl_Active", com::Variant::Bool(true), "Active::put_Active Failed ")) return;
  if (!PutDtmContainer(control)) return;
  if (!PutMember(control, L"IDtmControl_LaunchType", com::Variant::I4(launchType),
                 "Active::put_IDtmControl_LaunchType Failed "))
    return;
  if (!PutMember(control, L"IDTMDataControl_CanSubscribe", com::Variant::Bool(true),
                 "Active::put_CanSubscribe Failed "))
    return;
  // The box can be built long after Subscribe has run, so the picture's item joins the
  // subscription here unless an alert has already brought it in.
  if (!_SubscriptionItems.Contains(item)) _SubscriptionItems.Add(DtmLib::Item(item));
  // A COM error at this point is only logged: the control is fully configured by now, stays on the
  // page and is still handed to the list, which has to destroy it later.
  try {
    AddDtmDataControl(DtmLib::QueryControlInterface<IDTMDataControl>(made.window->GetControlUnknown()).get());
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("Active::CreatePictureControl AddDtmDataControl failed: " << error.Error());
  }
  _ReadItems.Clear();
  controls->push_back(made.window.release());
}

void Active::CreateGaugeControl(CWnd* parent, const std::wstring& name, const std::wstring& captionKey,
                                const std::wstring& unitItem, int x, int y, std::list<CWnd*>* controls) {
  DtmLib::BlockEntryLog trace("Active::CreateGaugeControl");
  AlertControl made = StartAlertControl(kGaugeProgId, parent, RECT{x, y, x + kGaugeWidth, y + kGaugeHeight}, _GaugeId,
                                        controls,
                                        {"Active::CreateGaugeControl alertButtonList Null",
                                         "Active::CreateGaugeControl buttonWindow Null",
                                         "Active::CreateGaugeControl ptr Null"});
  if (!made) return;
  IDispatch* control = made.dispatch.get();
  if (!CallMember(control, L"IDTMControl_Init", com::Variant::Unknown(_GenericDtm.get()),
                  "Active::IDTMControl_Init Failed "))
    return;
  if (!PutMember(control, L"IDtmControl_Name", com::Variant::Str(name), "Active::put_IDtmControl_Name Failed ")) return;
  if (!PutMember(control, L"IDTMDataControl_Caption", com::Variant::Str(captionKey),
                 "Active::put_IDTMControl_Caption Failed "))
    return;
  if (!PutMember(control, L"DTMDataGaugeControl_Unit", com::Variant::Str(unitItem),
                 "Active::put_DTMDataGaugeControl_Unit Failed "))
    return;
  IUnknown* unknown = made.window->GetControlUnknown();
  // One interface takes the gauge definition, the other registers the control. Both are fetched
  // before either is used, so a control that lacks one is dropped without having been registered.
  auto range = DtmLib::QueryControlInterface<IDtmDataSubscriptionControlRange>(unknown);
  auto subscription = DtmLib::QueryControlInterface<IDtmDataSubscriptionControl>(unknown);
  if (!range || !subscription) {
    DTM_LOG_DEBUG("Active::CreateGaugeControl failed");
    return;
  }
  SetGaugeDefinition(range.get(), name);
  AddDtmSubscriptionControl(subscription.get());
  // The gauges of one sensor share their items (value, unit, range, zones)
  // with each other and with the alerts: each is read once per refresh.
  DtmLib::ItemCollection unique;
  // Keeps the first item of each name and the order: A, B, A, C becomes A, B, C.
  for (const DtmLib::Item& item : _SubscriptionItems)
    if (!unique.Contains(item.GetName())) unique.Add(item);
  _SubscriptionItems = std::move(unique);
  controls->push_back(made.window.release());
}

// A launch button shows no item, so unlike the picture and the gauge it is not registered as a
// data control and adds nothing to the subscription. The list owns it once the last property has
// been set.
void Active::CreateButton(CWnd* parent, const std::wstring& tooltip, const std::wstring& captionKey, int functionId,
                          int x, int y, std::list<CWnd*>* controls, LaunchType launchType) {
  DtmLib::BlockEntryLog trace("Active::CreateButton");
  AlertControl made = StartAlertControl(kLaunchButtonProgId, parent,
                                        RECT{x, y, x + kLaunchButtonWidth, y + kLaunchButtonHeight}, _LaunchButtonId,
                                        controls,
                                        {"Active::CreateButton alertButtonList Null",
                                         "Active::CreateButton buttonWindow Null", "Active::CreateButton ptr Null"});
  if (!made) return;
  IDispatch* control = made.dispatch.get();
  if (!PutMember(control, L"ToolTipText", com::Variant::Str(tooltip), "Active::put_ToolTipText failed Failed "))
    return;
  if (!CallMember(control, L"IDTMControl_Init", com::Variant::Unknown(_GenericDtm.get()),
                  "Active::IDTMControl_Init Failed "))
    return;
  if (!PutDtmContainer(control)) return;
  if (!PutMember(control, L"IDTMControl_Caption", com::Variant::Str(captionKey),
                 "Active::put_IDTMControl_Caption Failed "))
    return;
  if (!PutMember(control, L"IDTMControl_FunctionID", com::Variant::I4(functionId),
                 "Active::put_IDTMControl_FunctionID Failed "))
    return;
  if (!PutMember(control, L"IDtmControl_LaunchType", com::Variant::I4(launchType),
                 "Active::put_IDtmControl_LaunchType Failed "))
    return;
  controls->push_back(made.window.release());
}

// ---- evaluation -------------------------------------------------------------------------------

void Active::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  DtmLib::BlockEntryLog trace("Active::ProcessReadResponse");
  // 1. The simulation banner follows every good value of the simulation switch.
  if (const DtmLib::ItemValueResult* simulation = results.Find(kSimulationItem);
      simulation != nullptr && simulation->GetStatus() >= 0) {
    try {
      // Only the low byte is kept. When the response has no good value for the switch, this block
      // is skipped, and both the state and the banner stay as they were. A value that does not
      // convert raises, and the catch below lets the rest of the response be handled.
      _SimulationState = static_cast<std::uint8_t>(simulation->GetIntValue());
      const bool enabled = _SimulationState == kSimulationEnabled;
      if (enabled) SetDtmControlValue(kSimulationPicture, com::Variant::Int(1));
      ShowTemplateControl(kSimulationBox, enabled);
      for (const wchar_t* name : {kSimulationLabel, kSimulationButton, kSimulationPicture}) {
        if (enabled)
          ShowControl(name);
        else
          HideControl(name);
      }
    } catch (const std::exception& error) {
      DTM_LOG_ERROR("Active::ProcessReadResponse " << DtmLib::WStringToString(kSimulationItem) << ": "
                                                   << error.what());
    }
  }
  // 2.-3. The alerts, kept at the user's scroll position.
  const int position = _ScrollPosition;
  // `position` is saved before ShowAlerts because a layout resets the scrolling. A response of
  // exactly four results leaves the alerts untouched, as does a page without a window; the steps
  // after this block still run.
  if (results.size() != 4 && ::IsWindow(m_hWnd)) {
    // The notice is hidden with the first response that reaches the alerts; the flag spares later
    // ones the call.
    if (!_LoadingNoticeHidden) {
      ShowTemplateControl(kLoadingNotice, false);
      _LoadingNoticeHidden = true;
    }
    ShowAlerts(results);
    bool changed = false;
    for (bool flag : _GroupChanged) changed = changed || flag;
    if (changed) {
      RestoreScrollPosition(position);
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      // The first change moves the pass from 0 to 1, which makes ShowAlerts lay out once more with
      // the next response. From then on, or after a response without a change, it is 2, and a
      // layout happens only when something changed.
      _LayoutPass = _LayoutPass == 0 ? 1 : 2;
    } else {
      _LayoutPass = 2;
    }
  }
  // 4.
  _PrevSimulationState = _SimulationState;
  // 5. The template's own controls (the simulation picture among them).
  DtmLib::ActiveAlertBase::ProcessReadResponse(results);
}

// Takes its own copy of the results, which it can therefore move into `_EvaluatedResults` for the
// next comparison. It leaves its verdict in `_GroupChanged`, which ProcessReadResponse reads
// afterwards to restore the scroll position and redraw.
void Active::ShowAlerts(DtmLib::ItemValueResultCollection results, int, int, std::list<CWnd*>*) {
  DtmLib::BlockEntryLog trace("Active::ShowAlerts");
  if (results.empty()) return;
  if (_AlertFailedDefinition == nullptr || _AlertOOSDefinition == nullptr || _AlertMaintenanceDefinition == nullptr ||
      _AlertAdvisoryDefinition == nullptr) {
    DTM_LOG_ERROR("Active::ShowAlerts AlertDefinitions any one failed");
    return;
  }
  // The conditions are skipped when the results equal those of the last evaluation and that
  // evaluation neither failed nor changed a state. After a failure the same results are evaluated
  // again, so a function or path that could not be found gets another chance.
  if (_EvaluationRepeatable && SameResults(results, _EvaluatedResults)) {
    _GroupChanged.fill(false);  // every alert keeps its state
  } else {
    _EvaluationFailed = false;
    for (const GroupInfo& group : kGroups)
      _GroupChanged[Index(group.type)] =
          ShowAllAlerts(group.type, Definition(group.type)->GetAlertCollection(), results);
    bool changed = false;
    for (bool flag : _GroupChanged) changed = changed || flag;
    _EvaluationRepeatable = !_EvaluationFailed && !changed;
    if (_EvaluationRepeatable)
      _EvaluatedResults = std::move(results);
    else
      _EvaluatedResults.Clear();
  }
  // Only the top of the first group is set here, depending on whether the simulation banner stands
  // above it; LayoutGroup derives the other three from it.
  _GroupTop[Index(DTMAlertsType::Failed)] =
      _SimulationState == kSimulationEnabled ? kTopWithSimulation : kTopWithoutSimulation;
  // ProcessReadResponse copies the state to the previous one only after this call, so the two can
  // still differ here. Only a move between enabled and disabled counts, not one from or to a third
  // value.
  const bool switched = (_PrevSimulationState == kSimulationDisabled && _SimulationState == kSimulationEnabled) ||
                        (_PrevSimulationState == kSimulationEnabled && _SimulationState == kSimulationDisabled);
  // A switch moves the whole stack although no alert changed, so all groups are marked to force
  // the layout below.
  if (switched) _GroupChanged.fill(true);
  bool changed = false;
  for (bool flag : _GroupChanged) changed = changed || flag;
  if (changed) RebuildGroups();
  // This repeat can happen with no change flag set, in which case ProcessReadResponse would not
  // restore the scrolling. The position is therefore saved and put back here.
  if (_LayoutPass == 1) {
    // The response after the first layout lays out once more.
    const int position = _ScrollPosition;
    RebuildGroups();
    RestoreScrollPosition(position);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  // Needed even without a layout, so that the title and the no-alerts controls match the state
  // after each evaluation.
  Customize();
}

// Scrolling returns to the top first because MoveWindow counts from the visible edge: on a page
// scrolled by 300, a group meant for 100 would land at 400 of the content. The calls run from the
// top group down, since each sets the tops of those below. Callers that want the old scroll
// position must save it beforehand.
void Active::RebuildGroups() {
  ResetScrollPosition();
  CreateFailedAlerts();
  CreateOOSAlerts();
  CreateMaintenanceAlerts();
  CreateAdvisoryAlerts();
  Customize();
  // The page scrolls as far as its alerts reach, no further.
  UpdateScrollRange();
}

// ScrollLines takes a distance, not a target: with the page at 0, a saved position of 240 scrolls
// by 240, and with the page already there by 0.
void Active::RestoreScrollPosition(int position) {
  ScrollLines(position - _ScrollPosition);
  SetScrollPos(SB_VERT, position, TRUE);
}

// Gives an alert's raw value, either that of its item or the answer of the condition function that
// the module of the same name points to. Whatever cannot be judged gives 0. A function that is not
// found and a value that does not convert also set `_EvaluationFailed`, so identical results are
// evaluated again; a missing module definition or item does not.
int Active::EvaluateAlert(const DtmLib::Alert& alert, const std::wstring& applicationPath,
                          DtmLib::ItemValueResultCollection& results) {
  const std::wstring& name = alert.GetAlertName();
  if (alert.GetItemName().empty()) {
    DtmLib::ModuleDefinition* module =
        _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetModuleDefinition(name) : nullptr;
    if (module == nullptr) return 0;
    const Condition condition = BoundCondition(applicationPath, module->GetModule());
    if (condition == nullptr) {
      DTM_LOG_ERROR("Active::ShowAllAlerts alert condition " << DtmLib::WStringToString(module->GetModule())
                                                             << " not found for " << DtmLib::WStringToString(name));
      _EvaluationFailed = true;
      return 0;
    }
    return condition(results);  // the condition gets its own copy
  }
  const DtmLib::ItemValueResult* result = results.Find(alert.GetItemName());
  if (result == nullptr) return 0;
  try {
    return result->GetIntValue();
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("Active::ShowAllAlerts " << DtmLib::WStringToString(alert.GetItemName()) << " of "
                                           << DtmLib::WStringToString(name) << ": " << error.what());
    _EvaluationFailed = true;
    return 0;
  }
}

// Remembers the function found for each module name, so that it is not looked up again with each
// response. The pointers hold for one application path, and another path empties the cache. A
// failed lookup is not stored and is repeated at the next evaluation.
Active::Condition Active::BoundCondition(const std::wstring& applicationPath, const std::wstring& module) {
  if (applicationPath != _BoundApplicationPath) {
    _BoundConditions.clear();
    _BoundApplicationPath = applicationPath;
  }
  if (auto found = _BoundConditions.find(module); found != _BoundConditions.end()) return found->second;
  // Nothing checks the cast: a function named in the configuration must have exactly the signature
  // of Condition.
  auto condition = reinterpret_cast<Condition>(DtmLib::GetCallbackFunction(applicationPath, module));
  if (condition != nullptr) _BoundConditions.emplace(module, condition);
  return condition;
}

bool Active::SameResults(const DtmLib::ItemValueResultCollection& a, const DtmLib::ItemValueResultCollection& b) {
  auto same = [](const DtmLib::ItemValueResult& x, const DtmLib::ItemValueResult& y) {
    if (x.GetName() != y.GetName() || x.GetStatus() != y.GetStatus() || x.Value().vt != y.Value().vt) return false;
    // Two equal types without a value are settled here, because VarCmp answers VARCMP_NULL, not
    // VARCMP_EQ, when a null is involved.
    if (x.Value().vt == VT_EMPTY || x.Value().vt == VT_NULL) return true;
    // For types that VarCmp cannot compare it returns an error code, which differs from VARCMP_EQ.
    // The results then count as different, at the cost of one more evaluation.
    return VarCmp(&x.Value(), &y.Value(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
  };
  // std::equal gets no end for its second range, so the sizes must match before it runs or it
  // would read past that end.
  if (a.size() != b.size() || a.Index().size() != b.Index().size()) return false;
  if (!std::equal(a.begin(), a.end(), b.begin(), same)) return false;
  return std::equal(a.Index().begin(), a.Index().end(), b.Index().begin(),
                    [&same](const auto& x, const auto& y) { return x.first == y.first && same(x.second, y.second); });
}

// Evaluates the alerts of one group, records their states in both maps and answers whether the
// group needs a new layout. If the application path cannot be obtained, the maps stay as they are
// and no change is reported.
bool Active::ShowAllAlerts(DTMAlertsType type, const DtmLib::ConfigurationElementList& alerts,
                           DtmLib::ItemValueResultCollection results) {
  DtmLib::BlockEntryLog trace("Active::ShowAllAlerts");
  com::Bstr applicationPath;
  if (!_GenericDtm || _GenericDtm->GetApplicationPath(applicationPath.Out()) != S_OK) {
    DTM_LOG_ERROR("Active::ShowAllAlerts GetApplication Path failed");
    _EvaluationFailed = true;
    return false;
  }
  for (const auto& entry : alerts) {
    const auto* alert = dynamic_cast<const DtmLib::Alert*>(entry);
    if (alert == nullptr) continue;
    const std::wstring& name = alert->GetAlertName();
    // Only the low byte counts, and in it only 1 means active: 0x0101 is active, 2 is not.
    const bool active = (EvaluateAlert(*alert, applicationPath.str(), results) & 0xFF) == 1;
    // Both answers must be taken before the maps are written below, since the writing replaces the
    // state they ask for.
    const bool known = IsAlertInPrevMap(name);
    const bool wasActive = WasAlertActive(name);
    if (known && wasActive && active) continue;  // steady: nothing written, no change
    UpdatePrevAlertStateInMap(name, active ? 1 : 0);
    UpdateAlertMap(name, active ? 1 : 0, type);
    // Becoming active counts as a change, and so does going from 1 to 0. An inactive alert met for
    // the first time, or one that stays at 0, is recorded without counting, as it alters nothing
    // on the page.
    if (active || (known && wasActive)) ++_ChangeCounter;
  }
  if (_ChangeCounter == 0) return false;
  // The counter is a member shared by the groups, so it is cleared here to let the next group
  // start from zero.
  _ChangeCounter = 0;
  return true;
}

void Active::UpdateAlertMap(const std::wstring& name, int state, DTMAlertsType type) {
  _AlertStateMap[Index(type)][name] = state;
}

// The map is keyed by name alone, across the groups, so an alert name must be unique over all four
// of them.
void Active::UpdatePrevAlertStateInMap(const std::wstring& name, int state) { _PrevAlertStateMap[name] = state; }

bool Active::IsAlertInPrevMap(const std::wstring& name) const { return _PrevAlertStateMap.contains(name); }

bool Active::WasAlertActive(const std::wstring& name) const {
  auto found = _PrevAlertStateMap.find(name);
  return found != _PrevAlertStateMap.end() && found->second == 1;
}

// Reads the previous-state map, which ShowAllAlerts has already brought up to the current
// response, so one answer covers the four groups.
bool Active::IsAnyAlertActive() const {
  for (const auto& [name, state] : _PrevAlertStateMap)
    if (state == 1) return true;
  return false;
}

void Active::Customize() {
  DtmLib::BlockEntryLog trace("Active::Customize");
  SetPageTitle(kTitle);
  const bool anyActive = IsAnyAlertActive();
  if (CWnd* parent = GetParent()) {
    if (HWND tab = reinterpret_cast<HWND>(parent->SendMessage(PSM_GETTABCONTROL))) {
      // A local copy, because TCITEMW takes a pointer to writable text; it has to live until the
      // message below has been handled.
      std::wstring text = kTitle;
      TCITEMW item;
      item.mask = TCIF_TEXT;
      item.pszText = text.data();
      ::SendMessageW(tab, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  // At most one pair of no-alerts controls is visible: the low one while simulation is on, the
  // other while it is off, and neither once an alert is active.
  const bool simulation = _SimulationState == kSimulationEnabled;
  ShowTemplateControl(kNoAlertsBoxLow, simulation && !anyActive);
  ShowTemplateControl(kNoAlertsPictureLow, simulation && !anyActive);
  ShowTemplateControl(kNoAlertsBox, !simulation && !anyActive);
  ShowTemplateControl(kNoAlertsPicture, !simulation && !anyActive);
  if (::IsWindow(m_hWnd)) {
    if (CWnd* parent = GetParent()) parent->PostMessage(PSM_SETTITLEA, 0, 0);
  }
}

// An id that the template does not have is ignored, as is a call while the page has no window.
void Active::ShowTemplateControl(int id, bool show) {
  if (!::IsWindow(m_hWnd)) return;
  if (HWND control = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

// ---- the alert boxes --------------------------------------------------------------------------

bool Active::IsAlertExists(const std::wstring& name) const {
  for (const auto& handles : _AlertHandleMap)
    if (handles.contains(name)) return true;
  return false;
}

// Not a pure lookup: an unknown name is entered with a null handle, and IsAlertExists then finds
// it.
HWND Active::GetAlertHandle(DTMAlertsType type, const std::wstring& name) { return _AlertHandleMap[Index(type)][name]; }

void Active::UpdateAlertHandleMap(const std::wstring& name, HWND window, DTMAlertsType type) {
  _AlertHandleMap[Index(type)][name] = window;
}

// The list has owned these objects since their creation functions released them. The alert boxes
// and their texts are not in it; they are plain child windows that go with the page.
void Active::CleanAlertButtons() {
  try {
    DTM_LOG_DEBUG("_AlertControlList Size : " << _AlertControlList.size());
    std::size_t count = _AlertControlList.size();
    for (CWnd* window : _AlertControlList) {
      DTM_LOG_DEBUG("_AlertControlList Count : " << count--);
      if (window == nullptr) {
        DTM_LOG_DEBUG("Active::~Active pWnd Null");
        continue;
      }
      // DestroyWindow removes only the window, while the CWnd came from `new`, so both branches
      // delete it.
      if (window->DestroyWindow()) {
        delete window;
      } else {
        DTM_LOG_DEBUG("Active::~Active DestroyWindow Failed");
        delete window;  // the window is gone already; its object goes too
      }
    }
    // Emptied so that a second call finds no pointer to a deleted object.
    _AlertControlList.clear();
  } catch (...) {
    DTM_LOG_ERROR("Unknown exception caught on Active::~Active");
  }
}

// ---- scrolling --------------------------------------------------------------------------------

void Active::OnVScroll(UINT code, UINT position, CScrollBar*) { ScrollLines(ScrollChangeFor(code, position)); }

}  // namespace dtmvarn
