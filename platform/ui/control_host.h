// Control hosting, the container side of ActiveX controls: a host window
// (class "AtlAxWin") per control, the control created by CLSID or ProgID,
// its persisted properties loaded (a stream through IPersistStreamInit or
// IPersistStream, a property bag through IPersistPropertyBag, else InitNew),
// its extent set in HIMETRIC through IOleObject::SetExtent, then activated in
// place (IOleObject::DoVerb with the host window as parent and the host's
// client rectangle), so the control creates its own window and paints it.
// Event sinks are dispid-based: the container's handler receives each call
// the control fires on an outgoing interface.
//
// An unknown CLSID or ProgID, or a control that fails to load its
// properties, is a tolerated failure: logged, no host window, and the
// dialog goes on without the control.
#pragma once

#include <functional>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/persist.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/wnd.h"

struct IMoniker;
struct IDataObject;
struct IEnumOLEVERB;
struct IAdviseSink;
struct IEnumSTATDATA;
struct LOGPALETTE;
struct IOleContainer;
struct IEnumConnections;
struct IEnumConnectionPoints;
struct IConnectionPointContainer;

struct SIZEL {
  LONG cx = 0;
  LONG cy = 0;
};
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
constexpr DWORD OLECLOSE_NOSAVE = 1;

struct IOleClientSite : IUnknown {
  static constexpr GUID kIID{0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IUnknown;
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD whichMoniker, IMoniker** moniker) = 0;
  virtual HRESULT GetContainer(IOleContainer** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;
};

// The control's side of embedding, in the original's slot order.
struct IOleObject : IUnknown {
  static constexpr GUID kIID{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IUnknown;
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCWSTR containerApp, LPCWSTR containerObject) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  virtual HRESULT SetMoniker(DWORD whichMoniker, IMoniker* moniker) = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD whichMoniker, IMoniker** moniker) = 0;
  virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** data) = 0;
  // Activation: the control creates its window as a child of `parent` at `position`.
  virtual HRESULT DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) = 0;
  virtual HRESULT EnumVerbs(IEnumOLEVERB** verbs) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  virtual HRESULT GetUserType(DWORD form, LPWSTR* userType) = 0;
  virtual HRESULT SetExtent(DWORD drawAspect, SIZEL* size) = 0;  // HIMETRIC
  virtual HRESULT GetExtent(DWORD drawAspect, SIZEL* size) = 0;
  virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** advise) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT SetColorScheme(LOGPALETTE* palette) = 0;
};

struct IConnectionPoint : IUnknown {
  static constexpr GUID kIID{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  using BaseInterface = IUnknown;
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr GUID kIID{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  using BaseInterface = IUnknown;
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);

namespace platform::ui {

// HIMETRIC (0.01 mm) from pixels at 96 dots per inch, and back.
LONG PixelsToHimetric(int pixels);
int HimetricToPixels(LONG himetric);

// Creates a host window and its control (see above) as a child of `parent`
// at `rect` (parent's client pixels) with control id `id`. `stream` or
// `bag` (may both be null) hold the persisted properties. Null, logged,
// when the control cannot be created or loaded.
HWND CreateHostedControl(HWND parent, const std::wstring& clsidOrProgId, RECT rect, UINT id, DWORD style = WS_CHILD | WS_VISIBLE,
                         IStream* stream = nullptr, IPropertyBag* bag = nullptr);
// The same for a dialog template's activex entry.
HWND CreateHostedControl(HWND parent, const DialogItemTemplate& item, RECT rect);
// The hosted control's IUnknown (no reference added); null for another window.
IUnknown* HostedControlUnknown(HWND host);

// Receives the control's event calls: dispid and arguments (reverse order).
using ControlEventHandler = std::function<void(DISPID dispid, DISPPARAMS* params)>;
// Connects `handler` to the control's outgoing interface `events`; returns
// the connection point's answer (CONNECT_E_NOCONNECTION when the control has
// no such interface). The connection ends with the host window.
HRESULT AdviseControlEvents(HWND host, REFIID events, ControlEventHandler handler);

}  // namespace platform::ui
