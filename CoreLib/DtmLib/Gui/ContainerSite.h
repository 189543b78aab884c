// The in-place site of an embedded control as the user-interface containers
// use it: the frame's site answers IOleInPlaceSite, and a container asks it
// for a new position rectangle (OnPosRectChange) once it knows the size of
// its largest page. Slot order of the platform's interface; only
// OnPosRectChange is called by the containers.
#pragma once

#include "platform/com/oleview.h"
#include "platform/ui/control_host.h"

struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct OLEINPLACEFRAMEINFO;

struct IOleInPlaceSite : IOleWindow {
  static constexpr GUID kIID{0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IOleWindow;
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                   LPRECT clip, OLEINPLACEFRAMEINFO* frameInfo) = 0;
  virtual HRESULT Scroll(SIZE extent) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  // The embedded object asks for a new position (container client pixels).
  virtual HRESULT OnPosRectChange(LPCRECT position) = 0;
};
