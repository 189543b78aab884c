// Active: the screen of the device's active alerts (template 9755).
//
// Its content is built at run time from the configuration's four alert
// groups, in this order on the page: "Failure - Fix Now" (alertFailed),
// "Out of Specification - Fix Soon" (alertOOS), "Maintenance Required"
// (alertMaintenance) and "Function Check" (alertAdvisory). Each group is a
// group box; each active alert of a group is a box in it with the alert's
// title, description and recommended action and its action controls
// (a status picture, a gauge with its status picture, or launch buttons),
// hosted from the control library by ProgID.
//
// Every read response of the screen's subscription is evaluated into a state
// per alert, from the alert's item or from the device rule its module
// definition names. A group is laid out again only when one of its alerts
// became active or inactive (or the alert simulation was switched); alert
// boxes are created once and afterwards only moved, shown or hidden, and
// the user's scroll position survives a new layout. While the device
// simulates alerts (rb_simulate_enable_disable = 2) the banner of the
// template shows and the first group starts below it; with no alert active
// the "No Active Alerts" notice shows.
//
// The four group boxes are created once, at the first activation; a later
// activation only starts a read (boxes created anew at every activation
// would leave the alert boxes in the earlier set).
//
// Home thread: the frame's user-interface thread. The sheet owns the page;
// the page owns the controls it creates (destroyed with the page's window)
// and the plain windows go with the page's window.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "CoreLib/DtmLib/Gui/ActiveAlertBase.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

namespace DtmLib {
class Alert;
class AlertDefinition;
}  // namespace DtmLib

namespace dtmvarn {

class Active : public DtmLib::ActiveAlertBase {
  DECLARE_DYNCREATE(Active)

 public:
  using DTMAlertsType = DtmLib::DTMAlertsType;

  // Template controls.
  static constexpr int kNoAlertsBox = 1166;
  static constexpr int kNoAlertsPicture = 1167;
  static constexpr int kSimulationBox = 1168;
  static constexpr int kNoAlertsPictureLow = 1169;
  static constexpr int kNoAlertsBoxLow = 1170;
  static constexpr int kLoadingNotice = 8105;
  // Names of the banner's controls.
  static constexpr wchar_t kSimulationItem[] = L"rb_simulate_enable_disable";
  static constexpr wchar_t kSimulationPicture[] = L"img_pwa_simulate";
  static constexpr wchar_t kSimulationLabel[] = L"Alert_Simulation_Enabled_label";
  static constexpr wchar_t kSimulationButton[] = L"Configure_Sensor";
  static constexpr std::uint8_t kSimulationEnabled = 2;
  static constexpr std::uint8_t kSimulationDisabled = 1;
  // Layout, in pixels of the page.
  static constexpr int kContentExtent = 9400;
  static constexpr int kGroupLeft = 20;
  static constexpr int kGroupWidth = 850;
  static constexpr int kTopWithoutSimulation = 10;
  static constexpr int kTopWithSimulation = 450;
  static constexpr int kAlertLeft = 30;
  static constexpr int kAlertTop = 30;
  static constexpr int kAlertWidth = 800;
  static constexpr int kAlertSpacing = 7;
  // First control ids of the controls created at run time.
  static constexpr int kFirstLaunchButtonId = 100000;
  static constexpr int kFirstPictureId = 200000;
  static constexpr int kFirstGaugeId = 300000;
  static constexpr wchar_t kPictureProgId[] = L"DTMControlsVarnP.DTMDataPictureButton";
  static constexpr wchar_t kGaugeProgId[] = L"DTMControlsVarnP.DTMDataGuageControl";
  static constexpr wchar_t kTitle[] = L"Active Alerts";

  Active();
  ~Active() override;

  // ---- the page ----
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnDestroy() override;
  void Customize() override;
  void Subscribe() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  void OnVScroll(UINT code, UINT position, CScrollBar* scrollBar);

  // ---- subscription and groups ----
  void AddAlertItemsToSubscription(DtmLib::AlertDefinition* group);
  void CreateTopAlertGroups();
  void CreateFailedAlerts();
  void CreateOOSAlerts();
  void CreateMaintenanceAlerts();
  void CreateAdvisoryAlerts();

  // ---- one alert box and its controls ----
  bool CreateAlert(DtmLib::Alert* alert, HWND groupBox, HWND& alertBox);
  void CreatePictureControl(CWnd* parent, const std::wstring& item, int functionId, int x, int y,
                            std::list<CWnd*>* controls, LaunchType launchType);
  // How an alert's picture or button opens `functionId`: a screen opens as a
  // screen (in a frame window of its own), a method as the alert says.
  LaunchType ScreenLaunchType(int functionId, LaunchType alertLaunchType) const;
  void CreateGaugeControl(CWnd* parent, const std::wstring& name, const std::wstring& captionKey,
                          const std::wstring& unitItem, int x, int y, std::list<CWnd*>* controls);
  using ActiveAlertBase::CreateButton;
  void CreateButton(CWnd* parent, const std::wstring& tooltip, const std::wstring& captionKey, int functionId, int x,
                    int y, std::list<CWnd*>* controls, LaunchType launchType);

  // ---- evaluation ----
  using ActiveAlertBase::ShowAlerts;
  // The two integers and the list are not used.
  void ShowAlerts(DtmLib::ItemValueResultCollection results, int unusedX = 0, int unusedY = 0,
                  std::list<CWnd*>* unusedList = nullptr);
  bool ShowAllAlerts(DTMAlertsType type, const DtmLib::ConfigurationElementList& alerts,
                     DtmLib::ItemValueResultCollection results);
  void UpdateAlertMap(const std::wstring& name, int state, DTMAlertsType type);
  void UpdatePrevAlertStateInMap(const std::wstring& name, int state);
  bool IsAlertInPrevMap(const std::wstring& name) const;
  bool WasAlertActive(const std::wstring& name) const;
  bool IsAnyAlertActive() const;

  // ---- the alert boxes ----
  bool IsAlertExists(const std::wstring& name) const;
  HWND GetAlertHandle(DTMAlertsType type, const std::wstring& name);
  void UpdateAlertHandleMap(const std::wstring& name, HWND window, DTMAlertsType type);
  void CleanAlertButtons();

  // ---- state, read by the tests ----
  HWND GroupBox(DTMAlertsType type) const { return _GroupBox[Index(type)]; }
  int GroupTop(DTMAlertsType type) const { return _GroupTop[Index(type)]; }
  const std::map<std::wstring, int>& AlertStates(DTMAlertsType type) const { return _AlertStateMap[Index(type)]; }
  const std::map<std::wstring, int>& PreviousStates() const { return _PrevAlertStateMap; }
  const std::map<std::wstring, HWND>& AlertHandles(DTMAlertsType type) const { return _AlertHandleMap[Index(type)]; }
  bool GroupChanged(DTMAlertsType type) const { return _GroupChanged[Index(type)]; }
  std::uint8_t SimulationState() const { return _SimulationState; }
  int LayoutPass() const { return _LayoutPass; }
  std::size_t ControlCount() const { return _AlertControlList.size(); }

  DECLARE_MESSAGE_MAP()

 private:
  static std::size_t Index(DTMAlertsType type) { return static_cast<std::size_t>(type); }
  DtmLib::AlertDefinition* Definition(DTMAlertsType type) const;
  // Lays out one group at its top and sets the tops of the groups after it.
  void LayoutGroup(DTMAlertsType type);
  // Lays out the four groups from the top of the page, then Customize.
  void RebuildGroups();
  // Scrolls the content back to `position` (lines), as far as the range allows.
  void RestoreScrollPosition(int position);
  // The integer state of one alert in `results` (0 for anything but a value).
  int EvaluateAlert(const DtmLib::Alert& alert, const std::wstring& applicationPath,
                    DtmLib::ItemValueResultCollection& results);
  // The condition a module text names in the application folder, bound once
  // (null, logged by the caller, while it cannot be bound).
  using Condition = int (*)(DtmLib::ItemValueResultCollection);
  Condition BoundCondition(const std::wstring& applicationPath, const std::wstring& module);
  // True when two responses hold the same results (names, statuses and
  // values of the same types, in the same order).
  static bool SameResults(const DtmLib::ItemValueResultCollection& a, const DtmLib::ItemValueResultCollection& b);
  void ShowTemplateControl(int id, bool show);
  // Creates a control of the library by ProgID in a new window; null (logged) when it fails.
  CWnd* CreateHostedControl(const wchar_t* progId, CWnd* parent, int x, int y, int width, int height, int id);
  // Sets one member of a hosted control by name; false (logged as `failure`) when it fails.
  bool PutMember(IDispatch* control, const wchar_t* member, com::Variant value, const char* failure);
  bool CallMember(IDispatch* control, const wchar_t* member, com::Variant value, const char* failure);
  // Gives a hosted control the page's container; false (logged) when it fails.
  bool PutDtmContainer(IDispatch* control);

  // A control being made for an alert box. Its window is destroyed with it
  // (a control that fails a step is left out) unless the creator hands the
  // window to the box's list; its default interface is released after that.
  struct WindowDrop {
    void operator()(CWnd* window) const;
  };
  struct AlertControl {
    com::ComPtr<IDispatch> dispatch;
    std::unique_ptr<CWnd, WindowDrop> window;
    explicit operator bool() const { return window != nullptr; }
  };
  // What one creator logs when its list, its parent or the control's default
  // interface is missing.
  struct AlertControlLogs {
    const char* noList;
    const char* noParent;
    const char* noDispatch;
  };
  // The steps every alert-box control starts with: the list and the parent are
  // there (the page binds the control by a plain pointer: without the list that
  // keeps it alive for the page's life no control is made), the control is
  // created by ProgID with the id `nextId` (counted on when it is) and has a
  // default interface. Empty when a step fails.
  AlertControl StartAlertControl(const wchar_t* progId, CWnd* parent, const RECT& place, int& nextId,
                                 const std::list<CWnd*>* controls, const AlertControlLogs& logs);

  DtmLib::AlertDefinition* _AlertFailedDefinition = nullptr;
  DtmLib::AlertDefinition* _AlertOOSDefinition = nullptr;
  DtmLib::AlertDefinition* _AlertMaintenanceDefinition = nullptr;
  DtmLib::AlertDefinition* _AlertAdvisoryDefinition = nullptr;
  std::array<HWND, 4> _GroupBox{};
  std::array<std::map<std::wstring, int>, 4> _AlertStateMap;
  std::map<std::wstring, int> _PrevAlertStateMap;
  std::array<std::map<std::wstring, HWND>, 4> _AlertHandleMap;
  std::list<CWnd*> _AlertControlList;
  std::array<bool, 4> _GroupChanged{};
  std::array<int, 4> _GroupTop{kTopWithoutSimulation, kTopWithoutSimulation, kTopWithoutSimulation,
                               kTopWithoutSimulation};
  int _LaunchButtonId = kFirstLaunchButtonId;
  int _PictureButtonId = kFirstPictureId;
  int _GaugeId = kFirstGaugeId;
  std::uint8_t _SimulationState = 0;
  std::uint8_t _PrevSimulationState = 0;
  std::uint8_t _ChangeCounter = 0;
  int _LayoutPass = 0;
  bool _LoadingNoticeHidden = false;
  // The conditions keep no state, so a response equal to the one the alerts
  // were last evaluated from gives every alert the state it has: while that
  // evaluation decided every alert without a failure and changed no group,
  // its response is kept and an equal one is not evaluated again.
  DtmLib::ItemValueResultCollection _EvaluatedResults;
  bool _EvaluationRepeatable = false;
  bool _EvaluationFailed = false;  // within one evaluation: something was logged
  std::wstring _BoundApplicationPath;
  std::map<std::wstring, Condition> _BoundConditions;  // by module text
  DtmGroupBox _NoAlertsGroupBox;
  DtmGroupBox _SimulationGroupBox;
};

}  // namespace dtmvarn
