// The hosted test control (see test_control.h).
#include <vector>

#include "platform/com/classreg.h"
#include "platform/ui/control_host.h"
#include "platform/ui/dc.h"
#include "platform/ui/property_sheet.h"
#include "platform/win/module.h"
#include "tests/platform/ui/test_control.h"

namespace {

// The visible part of the control. Gauge writes colour and caption directly into it, which works
// before the window exists, so loading may come before activation.
class GaugeWindow : public CWnd {
 public:
  COLORREF color = RGB(0, 102, 204);
  std::wstring caption;
  // The solid fill covers the whole client area first; the text is then drawn transparently so
  // that the colour shows between the letters.
  void OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, color);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.DrawText(caption, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(GaugeWindow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class Gauge;

// Keeps the connected event sinks. A cookie is the sink's position plus one, so 0 is never handed
// out and can be refused as invalid.
class GaugeEventsPoint : public com::ComObject<IConnectionPoint> {
 public:
  HRESULT GetConnectionInterface(IID* iid) override {
    *iid = ui_test::kGaugeEvents;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override {
    *container = nullptr;
    return E_NOTIMPL;
  }
  // The sink is asked for the event interface itself, not for IDispatch, but the answer is used as
  // an IDispatch pointer. The event interface must therefore be a dispatch interface. A null sink
  // or one without that interface is refused.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    com::ComPtr<IDispatch> dispatch;
    if (sink == nullptr || FAILED(sink->QueryInterface(ui_test::kGaugeEvents, dispatch.OutVoid())))
      return static_cast<HRESULT>(0x80040202);  // CONNECT_E_CANNOTCONNECT
    sinks.push_back(dispatch);
    *cookie = static_cast<DWORD>(sinks.size());
    return S_OK;
  }
  // Empties the slot instead of erasing it, so other cookies stay valid: with two sinks,
  // Unadvise(1) leaves cookie 2 pointing at index 1. A second Unadvise(1) finds the empty slot and
  // reports no connection.
  HRESULT Unadvise(DWORD cookie) override {
    if (cookie == 0 || cookie > sinks.size() || !sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
    sinks[cookie - 1] = nullptr;
    return S_OK;
  }
  HRESULT EnumConnections(IEnumConnections** connections) override {
    *connections = nullptr;
    return E_NOTIMPL;
  }
  std::vector<com::ComPtr<IDispatch>> sinks;
};

// The COM object behind the window. A container typically sets the site, loads from a stream or
// property bag, connects a sink and then calls DoVerb, which creates the window.
class Gauge : public com::ComObject<ui_test::ITestGauge, IOleObject, IPersistStreamInit, IPersistPropertyBag,
                                    IConnectionPointContainer> {
 public:
  Gauge() : events_(com::MakeObject<GaugeEventsPoint>()) {}

  // ITestGauge
  HRESULT Fire(BSTR text) override {
    // The argument only borrows the caller's string, so it is not cleared here; VariantClear would
    // free a BSTR that belongs to the caller.
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = text;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    // Disconnected sinks leave null slots, which are skipped. Sink results are ignored, and firing
    // with no sink connected also succeeds.
    for (auto& sink : events_->sinks)
      if (sink) sink->Invoke(1, GUID{}, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    return S_OK;
  }
  HRESULT GetCaption(BSTR* caption) override {
    *caption = SysAllocString(window_.caption.c_str());
    return S_OK;
  }
  HRESULT GetExtentSeen(LONG* cx, LONG* cy) override {
    *cx = extent_.cx;
    *cy = extent_.cy;
    return S_OK;
  }
  HWND GetWindow() override { return window_.m_hWnd; }

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    site_ = site;
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override {
    *site = site_.get();
    // The caller receives a reference of its own and must release it; without a site the result is
    // null with S_OK.
    if (*site) (*site)->AddRef();
    return S_OK;
  }
  HRESULT SetHostNames(LPCWSTR, LPCWSTR) override { return S_OK; }
  // Only the window goes. Caption and colour stay in window_, so a later DoVerb can create it
  // again with the same content.
  HRESULT Close(DWORD) override {
    if (window_.m_hWnd != nullptr) window_.DestroyWindow();
    return S_OK;
  }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Every verb means "show": the first call creates the child window at the given position, which
  // must not be null. While the window exists, further calls change nothing, not even its
  // position.
  HRESULT DoVerb(LONG, MSG*, IOleClientSite*, LONG, HWND parent, LPCRECT position) override {
    if (window_.m_hWnd != nullptr) return S_OK;
    return window_.Create(L"UiTestGauge", L"", WS_CHILD | WS_VISIBLE, *position, CWnd::FromHandle(parent), 1) ? S_OK : E_FAIL;
  }
  HRESULT EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override {
    *clsid = ui_test::kGaugeClsid;
    return S_OK;
  }
  HRESULT GetUserType(DWORD, LPWSTR*) override { return E_NOTIMPL; }
  // Only remembers the size for GetExtent and GetExtentSeen; the window itself is not resized.
  HRESULT SetExtent(DWORD, SIZEL* size) override {
    extent_ = *size;
    return S_OK;
  }
  HRESULT GetExtent(DWORD, SIZEL* size) override {
    *size = extent_;
    return S_OK;
  }
  HRESULT Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IPersist*
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = ui_test::kGaugeClsid;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  // The bytes 00 66 CC 41 00 give RGB(0, 102, 204) and the caption "A". A stream too short for the
  // colour fails before anything is changed.
  HRESULT Load(IStream* stream) override {
    BYTE rgb[3];
    ULONG read = 0;
    if (FAILED(stream->Read(rgb, 3, &read)) || read != 3) return STG_E_READFAULT;
    window_.color = RGB(rgb[0], rgb[1], rgb[2]);
    std::wstring caption;
    // Each pair is one UTF-16 unit, low byte first: 41 00 becomes 0x0041. A short read ends the
    // loop, so a single trailing byte is dropped.
    BYTE pair[2];
    while (SUCCEEDED(stream->Read(pair, 2, &read)) && read == 2) caption.push_back(static_cast<wchar_t>(pair[0] | (pair[1] << 8)));
    window_.caption = caption;
    return S_OK;
  }
  HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetSizeMax(ULONGLONG*) override { return E_NOTIMPL; }
  HRESULT InitNew() override {
    window_.caption = L"(new)";
    return S_OK;
  }
  // Both properties are optional: one that is missing or of another type leaves the current value,
  // and the load still succeeds.
  HRESULT Load(IPropertyBag* bag, IErrorLog*) override {
    VARIANT v;
    VariantInit(&v);
    // A null BSTR is a valid empty string, so it clears the caption.
    if (SUCCEEDED(bag->Read(L"Caption", &v, nullptr)) && v.vt == VT_BSTR) window_.caption = v.bstrVal ? v.bstrVal : L"";
    // Frees the caption string and empties the variant before it is used again for the colour.
    VariantClear(&v);
    // Seven characters are the mark plus six hex digits. "#0066CC" is parsed from its second
    // character to 0x0066CC, and the shifts split that into 0, 102 and 204.
    if (SUCCEEDED(bag->Read(L"Color", &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal && wcslen(v.bstrVal) == 7) {
      const unsigned long rgb = std::wcstoul(v.bstrVal + 1, nullptr, 16);
      window_.color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    VariantClear(&v);
    return S_OK;
  }
  HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    *point = nullptr;
    if (iid != ui_test::kGaugeEvents) return CONNECT_E_NOCONNECTION;
    // QueryInterface takes the reference that the caller later releases.
    return events_->QueryInterface(uuidof<IConnectionPoint>(), reinterpret_cast<void**>(point));
  }

 private:
  // Being private, it rules out stack objects and direct deletes; the reference count alone
  // decides when the object ends.
  ~Gauge() override = default;
  GaugeWindow window_;
  SIZEL extent_;
  com::ComPtr<IOleClientSite> site_;
  com::ComPtr<GaugeEventsPoint> events_;
};

}  // namespace

// A page class of this library that other modules create by its name.
class UiTestCrossLibraryPage : public CPropertyPage {
  DECLARE_DYNCREATE(UiTestCrossLibraryPage)

 public:
  // Dynamic creation passes no arguments, so the template id has to be fixed here.
  UiTestCrossLibraryPage() : CPropertyPage(202) {}
};
IMPLEMENT_DYNCREATE(UiTestCrossLibraryPage, CPropertyPage)

namespace {

// Shared by registering and unregistering, so that both always work on the same class id and
// program id.
com::ServerClass GaugeRegistration() {
  com::ServerClass serverClass;
  serverClass.clsid = ui_test::kGaugeClsid;
  serverClass.description = L"Window system test gauge";
  serverClass.progId = ui_test::kGaugeProgId;
  return serverClass;
}

}  // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return com::GetClassFactory<Gauge>(clsid, ui_test::kGaugeClsid, riid, object);
}
// S_FALSE asks COM to keep the library loaded, so its code stays in place for windows and objects
// still in use.
extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }
extern "C" HRESULT DllRegisterServer() {
  // The address of a function in this library finds the library's own file; the running program's
  // path would register the wrong module.
  return com::RegisterServerClass(GaugeRegistration(),
                                  platform::ModuleFileNameOf(reinterpret_cast<const void*>(&DllGetClassObject)));
}
extern "C" HRESULT DllUnregisterServer() { return com::UnregisterServerClass(GaugeRegistration()); }
