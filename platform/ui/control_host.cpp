/*
 * Hosts COM controls inside windows of their own. CreateHostedControl makes the object, gives it a
 * client site, loads or initialises its properties, and only then creates the host window,
 * attaches the state to the window's record and activates the control in place. From then on
 * HostedControlProcedure passes size changes on to the control and releases it when the window is
 * destroyed. AdviseControlEvents adds its connections to the same state, so that destruction also
 * ends them. The CWnd members at the end are thin wrappers.
 */
#include "platform/ui/control_host.h"

#include <cmath>
#include <vector>

#include "platform/com/classreg.h"
#include "platform/log.h"
#include "platform/ui/controls.h"
#include "platform/ui/window_record.h"

namespace platform::ui {

// What a host window holds: the control and its event connections.
struct HostedControlState {
  com::ComPtr<IUnknown> control;
  com::ComPtr<IOleClientSite> site;
  struct Connection {
    com::ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
  };
  std::vector<Connection> connections;

  // Events are disconnected first, so that closing the control does not reach handlers through
  // these connections. Clearing the client site tells the control to let go of the site before
  // both pointers are dropped. Afterwards `control` is null, so a late WM_SIZE skips the control
  // and HostedControlUnknown answers null.
  void Release() {
    for (auto& c : connections) c.point->Unadvise(c.cookie);
    connections.clear();
    if (auto ole = control.As<IOleObject>()) {
      ole->Close(OLECLOSE_NOSAVE);
      ole->SetClientSite(nullptr);
    }
    control = nullptr;
    site = nullptr;
  }
};

namespace {

// A site that offers no moniker, no container object and no new layout. Out pointers are set to
// null before a failure is returned, as COM callers expect.
class HostClientSite : public com::ComObject<IOleClientSite> {
 public:
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
};

// An event sink: every Invoke goes to the handler.
class HostEventSink : public com::ComObject<IDispatch> {
 public:
  HostEventSink(IID events, ControlEventHandler handler) : events_(events), handler_(std::move(handler)) {}
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (handler_) handler_(id, params);
    return S_OK;
  }

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    // Connection points commonly query a sink for their own event interface rather than for
    // IDispatch; answering to that IID lets Advise accept this object.
    if (riid != events_) return false;
    *object = static_cast<IDispatch*>(this);
    return true;
  }

 private:
  IID events_;
  ControlEventHandler handler_;
};

HRESULT LoadProperties(IUnknown* control, IStream* stream, IPropertyBag* bag) {
  // The stream wins when both sources are given, and the bag is then not tried. A supplied state
  // that the control has no interface for is an error; with neither source the control is
  // initialised afresh, and one without these interfaces still succeeds.
  if (stream != nullptr) {
    if (auto init = com::ComPtr<IUnknown>(control).As<IPersistStreamInit>()) return init->Load(stream);
    if (auto plain = com::ComPtr<IUnknown>(control).As<IPersistStream>()) return plain->Load(stream);
    return E_NOINTERFACE;
  }
  if (bag != nullptr) {
    if (auto persist = com::ComPtr<IUnknown>(control).As<IPersistPropertyBag>()) return persist->Load(bag, nullptr);
    return E_NOINTERFACE;
  }
  if (auto init = com::ComPtr<IUnknown>(control).As<IPersistStreamInit>()) return init->InitNew();
  if (auto persist = com::ComPtr<IUnknown>(control).As<IPersistPropertyBag>()) return persist->InitNew();
  return S_OK;
}

}  // namespace

LRESULT HostedControlProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && record.hosted) {
    auto state = record.hosted;  // the control may destroy its own window meanwhile
    state->Release();
  }
  if (message == WM_SIZE && record.hosted && record.hosted->control) {
    // The control follows its host's size.
    for (HWND child : ChildWindows(record.hwnd)) {
      RECT client;
      GetClientRect(record.hwnd, &client);
      MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
    }
    if (auto ole = record.hosted->control.As<IOleObject>()) {
      RECT client;
      GetClientRect(record.hwnd, &client);
      SIZEL size{PixelsToHimetric(client.right), PixelsToHimetric(client.bottom)};
      ole->SetExtent(DVASPECT_CONTENT, &size);
    }
  }
  return DefaultProcedure(record, message, wParam, lParam);
}

// HIMETRIC counts 0.01 mm, 2540 to the inch, here at a fixed 96 pixels per inch: 100 pixels give
// 2646, and 2646 gives 100 again. Rounding to the nearest unit keeps that round trip.
LONG PixelsToHimetric(int pixels) { return static_cast<LONG>(std::lround(pixels * 2540.0 / 96.0)); }
int HimetricToPixels(LONG himetric) { return static_cast<int>(std::lround(himetric * 96.0 / 2540.0)); }

HWND CreateHostedControl(HWND parent, const std::wstring& clsidOrProgId, RECT rect, UINT id, DWORD style,
                         IStream* stream, IPropertyBag* bag) {
  CLSID clsid{};
  HRESULT hr = clsidOrProgId.starts_with(L"{") ? CLSIDFromString(clsidOrProgId.c_str(), &clsid)
                                               : CLSIDFromProgID(clsidOrProgId.c_str(), &clsid);
  com::ComPtr<IUnknown> control;
  if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<IUnknown>(), control.OutVoid());
  if (FAILED(hr)) {
    PLATFORM_LOG_ERROR("control " << Narrow(clsidOrProgId) << " (id " << id << ") cannot be created, hr = 0x" << std::hex
                                  << static_cast<std::uint32_t>(hr) << std::dec << "; it is left out");
    return nullptr;
  }
  auto site = com::MakeObject<HostClientSite>();
  auto ole = control.As<IOleObject>();
  // The site is set before the properties are loaded because a control may turn to its site while
  // loading. The failure paths below clear it again so that the control lets go of the site.
  if (ole) ole->SetClientSite(site.get());
  hr = LoadProperties(control.get(), stream, bag);
  if (FAILED(hr)) {
    PLATFORM_LOG_ERROR("control " << Narrow(clsidOrProgId) << " (id " << id << ") cannot load its properties, hr = 0x"
                                  << std::hex << static_cast<std::uint32_t>(hr) << std::dec << "; it is left out");
    if (ole) ole->SetClientSite(nullptr);
    return nullptr;
  }
  HWND host = CreateWindowExW(0, kControlHostClass, clsidOrProgId.c_str(), style, rect.left, rect.top, rect.Width(),
                              rect.Height(), parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)));
  if (host == nullptr) {
    if (ole) ole->SetClientSite(nullptr);
    return nullptr;
  }
  auto* record = RecordOf(host);
  // Attached before activation, so that messages sent to the host meanwhile already find the
  // control. A WM_SIZE that came during window creation found no state, so the first extent is set
  // by hand below.
  record->hosted = std::make_shared<HostedControlState>();
  record->hosted->control = control;
  record->hosted->site = site;
  if (ole) {
    RECT client;
    GetClientRect(host, &client);
    SIZEL size{PixelsToHimetric(client.right), PixelsToHimetric(client.bottom)};
    ole->SetExtent(DVASPECT_CONTENT, &size);
    ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.get(), 0, host, &client);
  }
  return host;
}

HWND CreateHostedControl(HWND parent, const DialogItemTemplate& item, RECT rect) {
  com::ComPtr<IStream> stream;
  com::ComPtr<com::MemoryPropertyBag> bag;
  // Both sources stay null unless the template has them, which makes LoadProperties start the
  // control afresh. The smart pointers keep them alive until the call returns.
  if (item.hasStream) stream = com::CreateMemoryStream(item.stream);
  if (!item.properties.empty()) {
    bag = com::MakeObject<com::MemoryPropertyBag>();
    for (const auto& [name, value] : item.properties) {
      com::Variant v = com::Variant::Str(value);
      bag->Write(name.c_str(), v.get());
    }
  }
  return CreateHostedControl(parent, item.text, rect, item.id, item.style, stream.get(), bag.get());
}

// The pointer is borrowed: no reference is added for the caller. It is null for a window that
// hosts nothing or whose control has been released.
IUnknown* HostedControlUnknown(HWND host) {
  auto* record = RecordOf(host);
  return record && record->hosted ? record->hosted->control.get() : nullptr;
}

HRESULT AdviseControlEvents(HWND host, REFIID events, ControlEventHandler handler) {
  auto* record = RecordOf(host);
  if (record == nullptr || !record->hosted || !record->hosted->control) return E_INVALIDARG;
  auto container = record->hosted->control.As<IConnectionPointContainer>();
  if (!container) return CONNECT_E_NOCONNECTION;
  com::ComPtr<IConnectionPoint> point;
  HRESULT hr = container->FindConnectionPoint(events, point.Out());
  if (FAILED(hr)) return hr;
  auto sink = com::MakeObject<HostEventSink>(events, std::move(handler));
  DWORD cookie = 0;
  hr = point->Advise(static_cast<IDispatch*>(sink.get()), &cookie);
  // Only accepted sinks are recorded, so Release hands Unadvise just the cookies that Advise gave
  // out. The connection point's own reference keeps the sink alive after the local pointer goes.
  if (SUCCEEDED(hr)) record->hosted->connections.push_back({point, cookie});
  return hr;
}

}  // namespace platform::ui

// Needs an object without a window yet. The second argument is ignored and WS_CHILD is added to
// the style. `persist` may be null, and the control then starts with fresh properties.
BOOL CWnd::CreateControl(LPCWSTR progId, LPCWSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                         IStream* persist) {
  if (m_hWnd != nullptr || progId == nullptr || parent == nullptr) return FALSE;
  HWND host = platform::ui::CreateHostedControl(parent->m_hWnd, progId, rect, id, style | WS_CHILD, persist, nullptr);
  return host != nullptr ? SubclassWindow(host) : FALSE;
}

IUnknown* CWnd::GetControlUnknown() const { return platform::ui::HostedControlUnknown(m_hWnd); }
