/*
 * Runs the navigation pane of a container: it prepares the tree control, keeps its mark on the
 * shown module and switches pages when an entry is picked. CreateNavigation binds the control to
 * the DTM object and the container, loads its entries and measures it to place the page. A pick
 * travels from the event sink to ChangeDialogView, which saves edits, removes the old page and
 * lets ChangeView start the new one. The container's counters and busy flag, shared with the rest
 * of the container, decide whether a pick is accepted.
 */
#include "CoreLib/DtmLib/Gui/NavigationContainerImpl.h"

#include <algorithm>
#include <cwchar>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/ColorTabCtrl.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/DtmNavigationEvents.h"
#include "platform/ui/control_host.h"
#include "platform/xml/node_object.h"

namespace DtmLib {

// The link between the event sink and the core. The core owns it and the sink holds only a weak
// reference, so an event that arrives after the core has gone finds either no target or a null
// pane.
struct NavigationEventTarget {
  NavigationContainerCore* pane = nullptr;
  HWND host = nullptr;  // the hosting window the sink is connected to
};

namespace {

// The decimal number a use case's id starts with; 0 when it starts with none.
int NavigationUseCaseFunctionId(const std::wstring& text) {
  return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

}  // namespace

NavigationContainerCore::NavigationContainerCore(DtmGuiContainerBase& container)
    : container_(container), eventTarget_(std::make_shared<NavigationEventTarget>()) {
  eventTarget_->pane = this;
}

NavigationContainerCore::~NavigationContainerCore() {
  // The window may outlive the container (its parent destroys it): the sink
  // reaches nothing from now on.
  eventTarget_->pane = nullptr;
  _DtmNavigation.Reset();
  if (container_._NavigationWindow != nullptr) {
    // The pane's window belongs to the dialog: only the object goes.
    container_._NavigationWindow->Detach();
    delete container_._NavigationWindow;
    container_._NavigationWindow = nullptr;
  }
}

bool NavigationContainerCore::ConnectNavigationEvents() {
  HWND host = container_.ContainerWindow() != nullptr ? ::GetDlgItem(container_.ContainerWindow(), _NavigationControlId)
                                                      : nullptr;
  if (host == nullptr) return false;
  // DoVerb comes here after each successful activation. Without this test a second activation
  // would connect a second sink and a pick would be handled twice; a newly created window has
  // another handle and is connected afresh.
  if (eventTarget_->host == host) return true;  // connected already
  std::weak_ptr<NavigationEventTarget> target = eventTarget_;
  const HRESULT hr = platform::ui::AdviseControlEvents(
      host, DIID_DtmNavigationEvents, [target](DISPID id, DISPPARAMS* params) {
        const std::shared_ptr<NavigationEventTarget> live = target.lock();
        // The locked pointer keeps the target alive for the whole call, even if the core is
        // destroyed while the event is handled.
        if (!live || live->pane == nullptr || id != DISPID_DtmNavigationLoadDialog) return;
        // Only an event with exactly one argument, a BSTR, is taken as a key; anything else is
        // ignored.
        if (params == nullptr || params->cArgs != 1) return;
        const VARIANT& key = params->rgvarg[0];
        if (key.vt != VT_BSTR) return;
        live->pane->ChangeDialogView(com::BstrToWString(key.bstrVal));
      });
  if (FAILED(hr)) {
    DTM_LOG_DEBUG("NavigationContainerImpl::ConnectNavigationEvents Advise failed hr  = " << hr);
    return false;
  }
  // Recorded only after success, so a failed connection is tried again at the next activation.
  eventTarget_->host = host;
  return true;
}

int NavigationContainerCore::NavigationInitializeControl() {
  ModuleContextScope context;
  BlockEntryLog trace("NavigationContainerImpl::InitializeControl");
  // The result is not used: the page is launched even when the pane could not be built. The pane
  // comes first because it sets the page's left offset.
  CreateNavigation();
  container_.PrepareToLaunch();
  return TRUE;
}

// Each stage needs the one before it, and the first failure returns. The page offset is set only
// at the very end, so a failed pane leaves it as it was. After a failed Init or Load,
// _DtmNavigation still holds the control.
int NavigationContainerCore::CreateNavigation() {
  ModuleContextScope context;
  BlockEntryLog trace("NavigationContainerImpl::CreateNavigation");
  HWND window = container_.ContainerWindow();
  HWND host = window != nullptr ? ::GetDlgItem(window, _NavigationControlId) : nullptr;
  IUnknown* control = host != nullptr ? platform::ui::HostedControlUnknown(host) : nullptr;

  // The pane's window object shows the wait cursor while the container is busy.
  if (container_._NavigationWindow == nullptr) container_._NavigationWindow = new CNavigationWindow();
  // This is done before the test for the control, so the window object is in place even when the
  // host window has no control. An object that already has a window is not attached a second time.
  container_._NavigationWindow->_DtmGui = &container_;
  if (host != nullptr && container_._NavigationWindow->m_hWnd == nullptr)
    container_._NavigationWindow->SubclassWindow(host);
  if (control == nullptr) return 1;

  _DtmNavigation.Reset();
  HRESULT hr = control->QueryInterface(uuidof<IDtmNavigation>(), _DtmNavigation.OutVoid());
  if (hr != S_OK || !_DtmNavigation) {
    DTM_LOG_DEBUG("NavigationContainerImpl::CreateNavigation _DtmNavigation Null or Query interface failed hr  = "
                  << hr);
    return 1;
  }
  if (!container_._GenericDtmPtr) {
    DTM_LOG_DEBUG("NavigationContainerImpl::CreateNavigation GetAppDataPath failed hr  = " << E_POINTER);
    return 1;
  }
  com::Bstr path;
  hr = container_._GenericDtmPtr->GetAppDataPath(path.Out());
  // The path itself is not passed on; an empty one just means that the pane is not built.
  if (hr != S_OK || path.str().empty()) {
    DTM_LOG_DEBUG("NavigationContainerImpl::CreateNavigation GetAppDataPath failed hr  = " << hr);
    return 1;
  }
  // Stays null when the container gives no IUnknown or lacks this interface; Init is called all
  // the same.
  com::ComPtr<IDtmContainerControl> self;
  if (com::ComPtr<IUnknown> unknown = container_.OCXGetIUnknown())
    unknown->QueryInterface(uuidof<IDtmContainerControl>(), self.OutVoid());
  hr = _DtmNavigation->Init(container_._GenericDtmPtr.get(), self.get());
  if (hr != S_OK) {
    DTM_LOG_DEBUG("NavigationContainerImpl::CreateNavigation _DtmNavigation Init failed hr  = " << hr);
    return 1;
  }
  const xml::Node navigation = container_._ConfigurationHelper.GetNavigation();
  ReadNavigationFeatureItems(navigation);
  com::ComPtr<IXMLDOMElement> section = xml::MakeNodeObject(navigation);
  hr = _DtmNavigation->Load(section.get());
  if (hr != S_OK) {
    DTM_LOG_DEBUG("NavigationContainerImpl::CreateNavigation _DtmNavigation Load failed hr  = " << hr);
    return 1;
  }
  if (!::IsWindow(host)) {
    DTM_LOG_DEBUG("NavigationContainerImpl::CreateNavigation _NavigationControl Null");
    return 1;
  }
  _NavigationControl = host;
  RECT rect{};
  ::GetWindowRect(host, &rect);
  // Only the width matters, so screen coordinates will do: a control from 300 to 540 is 240 wide
  // and puts the page at 250.
  container_._PageLeftOffset = static_cast<int>(rect.right - rect.left) + kPageGap;
  return 0;
}

// The pane decides its entries' includeIf conditions while it builds the
// tree, from the DTM's value cache, and the pane is built before the first
// screen has read anything. So the items the guarding features depend on are
// read first (one synchronous request); otherwise every guarded entry - the
// overview, the sensor screens - would be missing on the first opening.
void NavigationContainerCore::ReadNavigationFeatureItems(const xml::Node& section) {
  if (!section) return;
  std::vector<std::wstring> features;
  // Collects each guarding feature once, however many entries name it, with surrounding blanks
  // removed. With no guards, or no related items, the device is not asked.
  for (const auto& node : section.selectNodes(L".//*[@includeIf]")) {
    std::wstring name = TrimString(node.getAttribute(L"includeIf").value_or(L""));
    if (!name.empty() && std::find(features.begin(), features.end(), name) == features.end())
      features.push_back(std::move(name));
  }
  if (features.empty()) return;
  ItemCollection items = container_.GetFeatureRelationItems(features);
  if (items.size() == 0) return;
  // The results are dropped on purpose: the read is made for the values it leaves in the cache.
  ItemValueResultCollection results;
  container_.ReadItems(items, results);
}

// The handle is not owned and its window may be gone, hence the IsWindow test. UpdateWindow paints
// at once, so the pane does not stay half drawn while the calls that follow keep the thread busy.
void NavigationContainerCore::RepaintNavigation() {
  if (_NavigationControl == nullptr || !::IsWindow(_NavigationControl)) return;
  ::InvalidateRect(_NavigationControl, nullptr, TRUE);
  ::UpdateWindow(_NavigationControl);
}

// Besides marking a new page, this puts the mark back after a refused pick, because _CurrentModule
// still names the page on show. Whether the entry was found changes only the log.
void NavigationContainerCore::NavigationSetCurrentModule() {
  ModuleContextScope context;
  BlockEntryLog trace("NavigationContainerImpl::SetCurrentModule");
  const std::wstring& module = container_._CurrentModule;
  DTM_LOG_INFO("SetCurrentModule " << WStringToString(module));
  // Without the control's interface (the pane could not be created) there is
  // no menu to mark; the page is shown all the same.
  if (_DtmNavigation) {
    VARIANT_BOOL found = VARIANT_FALSE;
    _DtmNavigation->ActivateMenu(com::Bstr(module).get(), &found);
    if (found != VARIANT_FALSE) {
      DTM_LOG_INFO("ActivateMenu True " << WStringToString(module));
    } else {
      DTM_LOG_INFO("ActivateMenu False " << WStringToString(module));
    }
  } else {
    DTM_LOG_DEBUG("NavigationContainerImpl::SetCurrentModule no navigation control for " << WStringToString(module));
  }
  RepaintNavigation();
  container_.RefreshWindow();
}

// Clearing the pointer makes a second call do nothing. The event link and the window object stay
// until the destructor.
void NavigationContainerCore::NavigationUnInitialize() {
  BlockEntryLog trace("NavigationContainerImpl::UnInitialize");
  if (!_DtmNavigation) return;
  _DtmNavigation->Uninitialize();
  _DtmNavigation.Reset();
}

void NavigationContainerCore::ChangeDialogView(const std::wstring& key) {
  ModuleContextScope context;
  BlockEntryLog trace("NavigationContainerImpl::ChangeDialogView");
  DtmGuiContainerBase& c = container_;
  RepaintNavigation();
  DTM_LOG_INFO("ChangeDialogView " << WStringToString(key));
  // This block only logs; the wider test below it decides.
  if (c._ReadCounter > 0 || c._WriteCounter > 0 || c._IsInitializing) {
    DTM_LOG_WARN("ChangeDialogView ignored, active read/write progress found; _ReadCounter << " << c._ReadCounter);
    DTM_LOG_WARN("ChangeDialogView ignored, active read/write progress found; _WriteCounter << " << c._WriteCounter);
  }
  if (c._ReadCounter > 0 || c._WriteCounter > 0 || c._IsInitializing || c._Busy || c._ReadInProgress ||
      c._WriteInProgress) {
    c.ShowIOInProgressMessage();
    c.SetCurrentModule();
    return;
  }
  // Set before anything that may take time, so that a pick arriving meanwhile is turned away
  // above. Every return from here on must clear it, or all later picks would be refused.
  c._Busy = true;
  // A result of 0 from SaveDirtyItems calls the switch off: the page stays, and the mark moves
  // back to it.
  if (c._DtmWindow != nullptr && c._DtmWindow->HasHotPage() && c.SaveDirtyItems() == 0) {
    c._Busy = false;
    c.SetCurrentModule();
    return;
  }
  UseCaseDefinition* useCase = c._ConfigurationHelper.GetUseCaseDefinition(key);
  if (useCase == nullptr) {
    c._Busy = false;
    return;
  }
  const int functionId = NavigationUseCaseFunctionId(useCase->GetAttribute(L"id"));
  // Picking the screen already shown, say id "42" while _FunctionId is 42, changes nothing, though
  // edits were saved above.
  if (functionId == c._FunctionId) {
    c._Busy = false;
    return;
  }
  // Set before ChangeView, which looks the use case up by it. It is kept as a SHORT, so configured
  // ids must not exceed 32767.
  c._FunctionId = static_cast<SHORT>(functionId);
  // The old page is shut down before its pointers are cleared, and the new one starts only after
  // both.
  c.StopSubscription();
  c.UnInitializeControl();
  c._Window = nullptr;
  c._DtmWindow = nullptr;
  ChangeView();
  // Cleared only once the new page has been launched, so picks during the switch are refused.
  c._Busy = false;
}

int NavigationContainerCore::ChangeView() {
  BlockEntryLog trace("IDtmActiveXControl::ChangeView");
  // Stored in the container before PrepareToLaunch runs; when nothing is found, the member is left
  // null and no page is started.
  container_._UseCaseDefinition = container_.GetUseCaseDefinition();
  if (container_._UseCaseDefinition == nullptr) return 0;
  container_.PrepareToLaunch();
  return -1;
}

}  // namespace DtmLib
