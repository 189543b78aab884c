// The interfaces of an embedded object's view and in-place activation, as an
// ActiveX control answers them to its container: its window (IOleWindow), its
// view drawn into a device context (IViewObject, IViewObject2,
// IViewObjectEx), its in-place object (IOleInPlaceObject and the windowless
// form), its active object (IOleInPlaceActiveObject) and its control side
// (IOleControl). Declared in the original's slot order with its interface
// identifiers; the structures are those the calls take.
#pragma once

#include "platform/com/unknown.h"
#include "platform/ui/control_host.h"
#include "platform/ui/defs.h"
#include "platform/win/message.h"

struct IDropTarget;
struct IOleInPlaceUIWindow;
struct DVTARGETDEVICE;

struct HACCEL__;
using HACCEL = HACCEL__*;

// A rectangle in the logical units of a device context.
struct RECTL {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
using LPCRECTL = const RECTL*;

// What IOleControl::GetControlInfo reports: the control's keyboard mnemonics.
struct CONTROLINFO {
  ULONG cb = sizeof(CONTROLINFO);
  HACCEL hAccel = nullptr;
  USHORT cAccel = 0;
  DWORD dwFlags = 0;
};

// IViewObjectEx::GetViewStatus bits and QueryHitPoint answers.
constexpr DWORD VIEWSTATUS_OPAQUE = 1;
constexpr DWORD VIEWSTATUS_SOLIDBKGND = 2;
constexpr DWORD HITRESULT_OUTSIDE = 0;
constexpr DWORD HITRESULT_HIT = 3;
// The object has nothing to draw (no window yet).
constexpr HRESULT OLE_E_BLANK = static_cast<HRESULT>(0x80040007);
// A drawing aspect the object does not have.
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006B);

struct IOleWindow : IUnknown {
  static constexpr GUID kIID{0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IUnknown;
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
};

struct IViewObject : IUnknown {
  static constexpr GUID kIID{0x0000010D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IUnknown;
  using ContinueFunction = BOOL (*)(ULONG_PTR);
  // Draws the object's view of `drawAspect` into `drawContext` inside `bounds`.
  virtual HRESULT Draw(DWORD drawAspect, LONG index, void* aspect, DVTARGETDEVICE* targetDevice,
                       HDC targetContext, HDC drawContext, LPCRECTL bounds, LPCRECTL windowBounds,
                       ContinueFunction keepDrawing, ULONG_PTR keepDrawingArgument) = 0;
  virtual HRESULT GetColorSet(DWORD drawAspect, LONG index, void* aspect, DVTARGETDEVICE* targetDevice,
                              HDC targetContext, LOGPALETTE** colorSet) = 0;
  virtual HRESULT Freeze(DWORD drawAspect, LONG index, void* aspect, DWORD* freeze) = 0;
  virtual HRESULT Unfreeze(DWORD freeze) = 0;
  virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
  virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};

struct IViewObject2 : IViewObject {
  static constexpr GUID kIID{0x00000127, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IViewObject;
  virtual HRESULT GetExtent(DWORD drawAspect, LONG index, DVTARGETDEVICE* targetDevice, SIZEL* size) = 0;
};

struct IViewObjectEx : IViewObject2 {
  static constexpr GUID kIID{0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
  using BaseInterface = IViewObject2;
  virtual HRESULT GetRect(DWORD aspect, RECTL* rect) = 0;
  virtual HRESULT GetViewStatus(DWORD* status) = 0;
  virtual HRESULT QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG closeHint, DWORD* hitResult) = 0;
  virtual HRESULT QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG closeHint,
                               DWORD* hitResult) = 0;
  virtual HRESULT GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE* targetDevice, HDC targetContext,
                                   void* extentInfo, SIZEL* size) = 0;
};

struct IOleInPlaceObject : IOleWindow {
  static constexpr GUID kIID{0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IOleWindow;
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  // The container moves the object: its position and clip rectangle (container client pixels).
  virtual HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;
};

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  static constexpr GUID kIID{0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
  using BaseInterface = IOleInPlaceObject;
  virtual HRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  virtual HRESULT GetDropTarget(IDropTarget** target) = 0;
};

struct IOleInPlaceActiveObject : IOleWindow {
  static constexpr GUID kIID{0x00000117, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IOleWindow;
  virtual HRESULT TranslateAccelerator(LPMSG message) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
};

struct IOleControl : IUnknown {
  static constexpr GUID kIID{0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  using BaseInterface = IUnknown;
  virtual HRESULT GetControlInfo(CONTROLINFO* info) = 0;
  virtual HRESULT OnMnemonic(MSG* message) = 0;
  virtual HRESULT OnAmbientPropertyChange(DISPID dispid) = 0;
  virtual HRESULT FreezeEvents(BOOL freeze) = 0;
};
