// NavigationContainerImpl<T, ClassId>: a user-interface container with a
// navigation pane at the left of its page area. The pane is the navigation
// tree control (IDtmNavigation) that the class's dialog template places under
// _NavigationControlId; the container loads it with the configuration's
// navigation section (online or offline by the DTM object's DATA_MODE), marks
// the shown use case in it after every page it creates, and switches its
// screen when the user picks an entry (the control's LoadDialog event): the
// shown page is stopped and removed and the picked use case started as the
// first one was, unless a request is in flight or the container is busy, in
// which case the user is told and the pane goes back to the shown screen.
//
// Everything the two navigation classes share is in NavigationContainerCore;
// the template only connects it to the container template's virtual
// operations and to the window's activation.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "CoreLib/DtmLib/Gui/DtmGuiImpl.h"
#include "interfaces/DtmControls.h"

namespace DtmLib {

// What the control's event sink reaches: the pane of a container that still
// exists (cleared when the container goes, while its window may live on).
struct NavigationEventTarget;

class NavigationContainerCore {
 public:
  // The width the pane takes before the navigation control is measured.
  static constexpr int kNavigationPaneWidth = 200;
  // The gap between the navigation control and the page.
  static constexpr int kPageGap = 10;

  explicit NavigationContainerCore(DtmGuiContainerBase& container);
  virtual ~NavigationContainerCore();
  NavigationContainerCore(const NavigationContainerCore&) = delete;
  NavigationContainerCore& operator=(const NavigationContainerCore&) = delete;

  // The pane's part of the container's operations.
  int NavigationInitializeControl();
  // 0 when the pane is ready, 1 otherwise (every failure is logged at debug level).
  int CreateNavigation();
  void NavigationSetCurrentModule();
  void NavigationUnInitialize();
  // The screen switch for the picked entry `key`.
  void ChangeDialogView(const std::wstring& key);
  // Resolves _FunctionId to its use case and starts it; TRUE (-1) when found, 0 otherwise.
  int ChangeView();
  // Connects the navigation control's LoadDialog to ChangeDialogView (once
  // the container window exists); false when the window has no such control.
  bool ConnectNavigationEvents();

  int _NavigationControlId = 1203;
  com::ComPtr<IDtmNavigation> _DtmNavigation;
  // The navigation control's hosting window (not owned); null until CreateNavigation.
  HWND _NavigationControl = nullptr;

 private:
  void RepaintNavigation();
  // Reads the items of the features that guard entries of `section`.
  void ReadNavigationFeatureItems(const xml::Node& section);
  DtmGuiContainerBase& container_;
  std::shared_ptr<NavigationEventTarget> eventTarget_;
};

template <class T, const CLSID* ClassId>
class NavigationContainerImpl : public DtmGuiImpl<T, ClassId>, public NavigationContainerCore {
 public:
  NavigationContainerImpl() : NavigationContainerCore(static_cast<DtmGuiContainerBase&>(*this)) {
    this->_NavigationPaneWidth = kNavigationPaneWidth;
  }

  int InitializeControl() override { return NavigationInitializeControl(); }
  void SetCurrentModule() override { NavigationSetCurrentModule(); }
  void UnInitialize() override { NavigationUnInitialize(); }

  // Activation creates the window from the class's template; the navigation
  // control's event is connected right after.
  HRESULT DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) override {
    const HRESULT hr = DtmGuiImpl<T, ClassId>::DoVerb(verb, msg, site, index, parent, position);
    if (SUCCEEDED(hr)) ConnectNavigationEvents();
    return hr;
  }
};

}  // namespace DtmLib
