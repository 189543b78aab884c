// The user-control base every control class of the library derives from: a
// reference-counted object that a container hosts by class identifier (see
// platform/ui/control_host.h). It answers
//   - IDispatch on every automation interface of the class, from the class's
//     late-bound members (GetMemberId / InvokeMember);
//   - IOleObject: activation creates nothing new - the control's window exists
//     from creation (hidden, so that constituents can live on it while the
//     properties are read) and is moved under the container's window;
//   - IPersistStreamInit (the binary property stream) and IPersistPropertyBag;
//   - IConnectionPointContainer: the class's event interface and the
//     property-change notifications (IPropertyNotifySink).
// Behind these it runs the site routines the class overrides, in the order a
// container drives them: Initialize at creation, then InitProperties (a new
// instance) or ReadProperties (loaded from a stream or bag), Resize and
// EnterFocus / ExitFocus while it is shown, WriteProperties when saved and
// Terminate when the last reference goes.
//
// A control belongs to the thread that created it; every call comes on that
// thread. Site routines and members report failure by throwing RuntimeError
// (or ComError); the base turns it into the failing HRESULT of the call.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/common/MemberTable.h"
#include "controls/common/StdFont.h"
#include "controls/common/UserControlPropertyBag.h"
#include "platform/com/dispatch.h"
#include "platform/com/persist.h"
#include "platform/ui/control_host.h"
#include "platform/ui/wnd.h"

namespace DtmControls {

// The container's sink of property changes.
struct IPropertyNotifySink : IUnknown {
  static constexpr GUID kIID{0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  using BaseInterface = IUnknown;
  virtual HRESULT OnChanged(DISPID id) = 0;
  virtual HRESULT OnRequestEdit(DISPID id) = 0;
};

// The ambient property a container answers with its font.
inline constexpr DISPID DISPID_AMBIENT_FONT = -703;
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);

// Twips (1/1440 inch) per pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

class UserControl;

// One connection point of a user control: the sinks advised on one interface.
class UserControlConnectionPoint : public com::ComObject<IConnectionPoint> {
 public:
  UserControlConnectionPoint(const IID& iid, IConnectionPointContainer* container) : iid_(iid), container_(container) {}
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  // The sink must answer the point's interface (CONNECT_E_CANNOTCONNECT otherwise).
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // The connected sinks (as the point's interface), in the order of Advise.
  std::vector<com::ComPtr<IUnknown>> Sinks() const;
  // The control is gone: the point answers no container any more.
  void Detach() { container_ = nullptr; }

 private:
  IID iid_;
  IConnectionPointContainer* container_;  // not owned: the control owns the point
  std::vector<std::pair<DWORD, com::ComPtr<IUnknown>>> sinks_;
  DWORD nextCookie_ = 1;
};

// The window of a user control: its paint, size and focus messages go to the
// control's site routines.
class UserControlWindow : public CWnd {
 public:
  explicit UserControlWindow(UserControl& owner) : owner_(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  UserControl& owner_;
};

// A constituent control placed on the user control, and its extender
// properties. Lengths are twips of the user control's client area.
class Constituent {
 public:
  Constituent(std::wstring name, HWND window, std::unique_ptr<CWnd> owned)
      : name_(std::move(name)), window_(window), owned_(std::move(owned)) {}
  const std::wstring& Name() const { return name_; }
  HWND Window() const { return window_; }
  // The hosted control of an embedded control constituent (null otherwise).
  IUnknown* Control() const { return platform::ui::HostedControlUnknown(window_); }

  bool Visible() const;
  void SetVisible(bool visible);
  LONG Left() const;
  LONG Top() const;
  LONG Width() const;
  LONG Height() const;
  void SetWidth(LONG twips);
  void SetHeight(LONG twips);
  void Move(LONG left, LONG top, LONG width, LONG height);

 private:
  friend class UserControl;
  RECT Rect() const;
  std::wstring name_;
  HWND window_;
  std::unique_ptr<CWnd> owned_;
};

class UserControl {
 public:
  UserControl(const CLSID& clsid, const IID& events);
  virtual ~UserControl();
  UserControl(const UserControl&) = delete;
  UserControl& operator=(const UserControl&) = delete;

  // ---- services for the control class -------------------------------------
  // The control's window (exists from creation; hidden until activated).
  CWnd& Window() { return window_; }
  HWND hWnd() const { return window_.m_hWnd; }
  // The client area in twips.
  LONG ScaleWidth() const;
  LONG ScaleHeight() const;
  // The container's font (its ambient font property), or the standard
  // "MS Sans Serif" 8.25 pt when the container offers none.
  FontDescription AmbientFont() const;
  COLORREF BackColor() const { return backColor_; }
  void SetBackColor(COLORREF color);
  // Marks the control changed and tells the container which property changed.
  void PropertyChanged(std::wstring_view name);
  // Calls every sink of the event interface with the event's arguments (in
  // declaration order); a sink that changes an argument changes it here too
  // (the by-reference arguments of key events). Sinks that fail are skipped.
  void RaiseEvent(DISPID id, std::vector<com::Variant>& args);
  void RaiseEvent(DISPID id) {
    std::vector<com::Variant> none;
    RaiseEvent(id, none);
  }
  // Adds a constituent whose window the caller created as a child of
  // hWnd(); the control owns it from now on. A name already taken is refused
  // (null) and the window destroyed.
  Constituent* AddConstituent(std::wstring name, std::unique_ptr<CWnd> window);
  // Adds another control (by class identifier or ProgID) as a constituent at
  // `rect` (pixels of the client area), restored from `stream` when given
  // (form data: the stream with its length first, or a bare stream). Null,
  // logged, when it cannot be created or refuses the stream.
  Constituent* AddControlConstituent(std::wstring name, const std::wstring& classId, RECT rect,
                                     std::span<const BYTE> stream = {});
  // Destroys a constituent; false when there is none of that name.
  bool RemoveConstituent(std::wstring_view name);
  Constituent* FindConstituent(std::wstring_view name);
  const std::vector<std::unique_ptr<Constituent>>& Constituents() const { return constituents_; }
  // Whether a property changed since the last save.
  bool Dirty() const { return dirty_; }
  // The container's client site (null before siting).
  IOleClientSite* ClientSite() const { return site_.get(); }
  // Runs EnterFocus when the focus has come into the control (its window or
  // a constituent) and ExitFocus when it has left it. The control's own
  // window calls it on its focus messages; constituents call it on theirs.
  void FocusChanged();

 protected:
  // ---- site routines the control class overrides ---------------------------
  virtual void Initialize() {}
  virtual void InitProperties() {}
  virtual void ReadProperties(PropertyBag& /*bag*/) {}
  virtual void WriteProperties(PropertyBag& /*bag*/) {}
  virtual void Resize() {}
  virtual void EnterFocus() {}
  virtual void ExitFocus() {}
  virtual void Terminate() {}
  // Paints the control's own surface (constituents paint themselves);
  // by default the back colour.
  virtual void Paint(CDC& dc);

  // The class's late-bound members (its automation interface): the member
  // identifier of a name (letter case ignored) and the call of a member.
  // By default the class has none.
  virtual HRESULT GetMemberId(std::wstring_view name, DISPID* id);
  virtual HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);

  // The object's IUnknown and container interface (from the COM side).
  virtual IUnknown* ControlUnknown() = 0;
  virtual IConnectionPointContainer* ControlConnectionPoints() = 0;

  // ---- the COM side, called by UserControlObject -----------------------------
 public:
  // Creates the window and runs Initialize; the factory calls it once.
  HRESULT Start();
  // Runs Terminate once (the last reference is going, or the container closes it for good).
  void Stop();

  HRESULT OleSetClientSite(IOleClientSite* site);
  HRESULT OleGetClientSite(IOleClientSite** site);
  HRESULT OleClose();
  HRESULT OleDoVerb(HWND parent, LPCRECT position);
  HRESULT OleSetExtent(const SIZEL* size);
  HRESULT OleGetExtent(SIZEL* size) const;
  HRESULT PersistGetClassID(CLSID* clsid) const;
  HRESULT PersistLoad(IStream* stream);
  HRESULT PersistSave(IStream* stream, BOOL clearDirty);
  HRESULT PersistGetSizeMax(ULONGLONG* size);
  HRESULT PersistInitNew();
  HRESULT PersistLoad(IPropertyBag* bag);
  HRESULT PersistSave(IPropertyBag* bag, BOOL clearDirty);
  HRESULT FindPoint(REFIID iid, IConnectionPoint** point);
  HRESULT DispatchGetIDsOfNames(const wchar_t** names, UINT count, DISPID* ids);
  HRESULT DispatchInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);

  // The encoded property stream of the control (extents, then WriteProperties).
  HRESULT SaveToBytes(std::vector<BYTE>* bytes);

 private:
  friend class UserControlWindow;
  void OnPaintMessage();
  void OnSizeMessage();
  // Reads the properties from a bag after the extents (the loading path).
  HRESULT ReadFrom(PropertyBag& bag);
  void Notify(std::wstring_view name);
  UserControlConnectionPoint& EventPoint();
  UserControlConnectionPoint& NotifyPoint();

  CLSID clsid_;
  IID events_;
  UserControlWindow window_;
  com::ComPtr<IOleClientSite> site_;
  com::ComPtr<UserControlConnectionPoint> eventPoint_;
  com::ComPtr<UserControlConnectionPoint> notifyPoint_;
  std::vector<std::unique_ptr<Constituent>> constituents_;
  SIZEL extent_{};
  COLORREF backColor_ = 0x8000000F;  // button face
  bool dirty_ = false;
  bool started_ = false;
  bool stopped_ = false;
  bool focused_ = false;
};

// The COM object of a control class: `Automation` are the class's automation
// interfaces (its own first, then the contract interfaces it answers).
template <class... Automation>
class UserControlObject
    : public com::ComObject<Automation..., IOleObject, IPersistStreamInit, IPersistPropertyBag, IConnectionPointContainer>,
      public UserControl {
  using Base = com::ComObject<Automation..., IOleObject, IPersistStreamInit, IPersistPropertyBag, IConnectionPointContainer>;

 public:
  using UserControl::UserControl;

  ULONG Release() override {
    // Terminate runs while the object is whole, before the last reference goes.
    if (this->RefCount() == 1) Stop();
    return Base::Release();
  }

  // IDispatch, for every automation interface.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids) override {
    return DispatchGetIDsOfNames(names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT*) override {
    return DispatchInvoke(id, flags, params, result, exception);
  }

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override { return OleSetClientSite(site); }
  HRESULT GetClientSite(IOleClientSite** site) override { return OleGetClientSite(site); }
  HRESULT SetHostNames(LPCWSTR, LPCWSTR) override { return S_OK; }
  HRESULT Close(DWORD) override { return OleClose(); }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject** data) override {
    if (data) *data = nullptr;
    return E_NOTIMPL;
  }
  HRESULT DoVerb(LONG, MSG*, IOleClientSite*, LONG, HWND parent, LPCRECT position) override {
    return OleDoVerb(parent, position);
  }
  HRESULT EnumVerbs(IEnumOLEVERB** verbs) override {
    if (verbs) *verbs = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override { return PersistGetClassID(clsid); }
  HRESULT GetUserType(DWORD, LPWSTR* type) override {
    if (type) *type = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetExtent(DWORD, SIZEL* size) override { return OleSetExtent(size); }
  HRESULT GetExtent(DWORD, SIZEL* size) override { return OleGetExtent(size); }
  HRESULT Advise(IAdviseSink*, DWORD* connection) override {
    if (connection) *connection = 0;
    return E_NOTIMPL;
  }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(IEnumSTATDATA** advise) override {
    if (advise) *advise = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    if (status == nullptr) return E_POINTER;
    *status = 0;
    return S_OK;
  }
  HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IPersistStreamInit and IPersistPropertyBag. A control's own automation
  // interface may have a Load of its own (the navigation bar's); each Load
  // is called through its interface, and the control class that implements
  // that one brings these into its scope, so clang's warning about hiding
  // it here says nothing.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  HRESULT GetClassID(CLSID* clsid) override { return PersistGetClassID(clsid); }
  HRESULT IsDirty() override { return Dirty() ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override { return PersistLoad(stream); }
  HRESULT Save(IStream* stream, BOOL clearDirty) override { return PersistSave(stream, clearDirty); }
  HRESULT GetSizeMax(ULONGLONG* size) override { return PersistGetSizeMax(size); }
  HRESULT InitNew() override { return PersistInitNew(); }
  HRESULT Load(IPropertyBag* bag, IErrorLog*) override { return PersistLoad(bag); }
  HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL) override { return PersistSave(bag, clearDirty); }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return FindPoint(iid, point); }

 protected:
  ~UserControlObject() override = default;
  IUnknown* ControlUnknown() override { return this->UnknownSelf(); }
  IConnectionPointContainer* ControlConnectionPoints() override { return this; }
};

// A control class whose late-bound members are its member table:
// `Self::Table()` returns the class's MemberTable<Self>.
//
//   class Gauge : public MemberTableControl<Gauge, _Gauge, IDtmControl> {
//    public:
//     static const MemberTable<Gauge>& Table();
//   };
template <class Self, class... Automation>
class MemberTableControl : public UserControlObject<Automation...> {
 public:
  using UserControlObject<Automation...>::UserControlObject;

 protected:
  HRESULT GetMemberId(std::wstring_view name, DISPID* id) override {
    const std::wstring text(name);
    const wchar_t* names[] = {text.c_str()};
    return Self::Table().GetIDsOfNames(names, 1, id);
  }
  HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) override {
    return Self::Table().Invoke(static_cast<Self&>(*this), id, flags, params, result, exception, nullptr);
  }
};

// Creates a control of class T (default-constructible), runs its start-up
// and returns its `riid` interface.
template <class T>
HRESULT CreateUserControl(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  com::ComPtr<T> control;
  try {
    control = com::MakeObject<T>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = control->Start();
  if (FAILED(hr)) return hr;
  return control->QueryInterface(riid, object);
}

}  // namespace DtmControls
