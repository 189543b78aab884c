/*
 * Runs a control's window, its child controls, its sinks and its saved state, turning calls from a
 * container and window messages into the overridable site routines. Those routines run through one
 * helper that catches whatever they throw and makes it an HRESULT. Start must come first, since
 * drawing, activation and hosted children need the window it creates; Stop or the destructor tears
 * that window down. Loading fills a property bag from a stream, or wraps the container's own, and
 * both ways meet in ReadFrom; saving writes the extents before the class's properties. The flags
 * started_, stopped_, dirty_ and focused_ decide which routines may still run and what IsDirty
 * answers.
 */
#include "controls/common/UserControl.h"

#include <log4cxx/logger.h>

#include <algorithm>

#include "controls/common/PropertyStream.h"
#include "controls/common/RuntimeError.h"
#include "platform/log.h"
#include "platform/text/case.h"
#include "platform/win/message.h"

namespace DtmControls {
namespace {

log4cxx::LoggerPtr UserControlLogger() { return log4cxx::Logger::getLogger("DTMControlsVarnP.UserControl"); }

// The failing HRESULT of the exception being handled (call inside a catch).
HRESULT FailureOfCurrentException() { return RuntimeError::FromCurrentException().ToHresult(); }

// Runs `body` and keeps any exception from leaving through a COM method or a window procedure,
// whose callers cannot handle C++ exceptions. The routine name serves the log line only.
template <class F>
HRESULT RunSiteRoutine(const char* routine, F&& body) {
  try {
    body();
    return S_OK;
  } catch (...) {
    const HRESULT hr = FailureOfCurrentException();
    LOG4CXX_DEBUG(UserControlLogger(), routine << " failed, hr = 0x" << std::hex << static_cast<std::uint32_t>(hr) << std::dec);
    return hr;
  }
}

// Every byte left in a stream (at most the largest memory stream).
HRESULT ReadRest(IStream* stream, std::vector<BYTE>* bytes) {
  // Reads in 4096-byte chunks until a successful read delivers 0 bytes, so a short read is not
  // taken for the end. The limit is checked before a chunk is appended, so `bytes` never grows
  // past it here.
  BYTE chunk[4096];
  while (true) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
    if (FAILED(hr)) return hr;
    if (read == 0) return S_OK;
    if (bytes->size() + read > com::kMaxMemoryStreamSize) return STG_E_MEDIUMFULL;
    bytes->insert(bytes->end(), chunk, chunk + read);
  }
}

// Gives a stored extent as a LONG, or `fallback` when it is missing or not convertible. Empty is
// tested first because converting it to VT_I4 would succeed with 0 and wipe out the current
// extent. The conversion works on a copy, leaving the caller's value as it was.
LONG ExtentOf(const Variant& value, LONG fallback) {
  com::Variant copy = value.value();
  if (copy.vt() == VT_EMPTY || FAILED(copy.ChangeType(VT_I4))) return fallback;
  return copy.raw().lVal;
}

}  // namespace

// ---- connection points -------------------------------------------------------

HRESULT UserControlConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

// After Detach the stored pointer is null, so a client that outlives the control gets a null
// container and E_UNEXPECTED. Otherwise the caller receives a reference it must release.
HRESULT UserControlConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = container_;
  if (container_ == nullptr) return E_UNEXPECTED;
  container_->AddRef();
  return S_OK;
}

HRESULT UserControlConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  *cookie = 0;
  // The sink is stored as the interface it returned for iid_, so a sink without that interface is
  // refused here and not at the first event. Numbering starts at 1, which leaves 0 as the cookie
  // of a failed call.
  com::ComPtr<IUnknown> answered;
  if (FAILED(sink->QueryInterface(iid_, answered.OutVoid())) || !answered) return CONNECT_E_CANNOTCONNECT;
  *cookie = nextCookie_++;
  sinks_.emplace_back(*cookie, answered);
  return S_OK;
}

HRESULT UserControlConnectionPoint::Unadvise(DWORD cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [cookie](const auto& s) { return s.first == cookie; });
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  sinks_.erase(it);
  return S_OK;
}

HRESULT UserControlConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

// Returns a copy that holds its own references. A sink may therefore call Advise or Unadvise from
// inside a callback without upsetting the caller's loop, and it stays alive until that loop ends.
std::vector<com::ComPtr<IUnknown>> UserControlConnectionPoint::Sinks() const {
  std::vector<com::ComPtr<IUnknown>> out;
  for (const auto& [cookie, sink] : sinks_) out.push_back(sink);
  return out;
}

// ---- window ----------------------------------------------------------------

LRESULT UserControlWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      owner_.OnPaintMessage();
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // the paint fills the whole client area
    case WM_SIZE: {
      // The base handling comes first, so Resize runs after the window has dealt with its new
      // size.
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      owner_.OnSizeMessage();
      return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // The message only prompts the check: FocusChanged asks Windows where the focus is and does
      // not rely on which of the two messages came.
      owner_.FocusChanged();
      return result;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---- constituents ----------------------------------------------------------

RECT Constituent::Rect() const {
  // Turns the screen rectangle into client coordinates of the parent, in pixels. With the parent's
  // client origin at screen (100, 50), a window at (110, 70)-(210, 95) gives (10, 20)-(110, 45),
  // so Left is 150 twips. Without a parent the coordinates stay those of the screen.
  RECT rect{};
  ::GetWindowRect(window_, &rect);
  HWND parent = ::GetParent(window_);
  POINT topLeft{rect.left, rect.top};
  if (parent != nullptr) ::ScreenToClient(parent, &topLeft);
  return RECT{topLeft.x, topLeft.y, topLeft.x + rect.Width(), topLeft.y + rect.Height()};
}

// Reads the window's own style bit. IsWindowVisible would also look at the parents and answer
// false for each constituent while the control itself is still hidden.
bool Constituent::Visible() const { return (::GetWindowLongW(window_, GWL_STYLE) & WS_VISIBLE) != 0; }
void Constituent::SetVisible(bool visible) { ::ShowWindow(window_, visible ? SW_SHOW : SW_HIDE); }
LONG Constituent::Left() const { return Rect().left * kTwipsPerPixel; }
LONG Constituent::Top() const { return Rect().top * kTwipsPerPixel; }
LONG Constituent::Width() const { return Rect().Width() * kTwipsPerPixel; }
LONG Constituent::Height() const { return Rect().Height() * kTwipsPerPixel; }
void Constituent::SetWidth(LONG twips) { Move(Left(), Top(), twips, Height()); }
void Constituent::SetHeight(LONG twips) { Move(Left(), Top(), Width(), twips); }
// Takes twips and divides down to whole pixels, dropping the remainder: a width of 100 becomes 6
// pixels and reads back as 90. Left and top may be negative. SetWidth and SetHeight come through
// here, so they share the check on lengths.
void Constituent::Move(LONG left, LONG top, LONG width, LONG height) {
  // Lengths below 0 are refused by the container as invalid property values.
  if (width < 0 || height < 0) throw com::ComError(E_INVALIDARG, L"Invalid property value");
  ::MoveWindow(window_, left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel,
               TRUE);
}

// ---- the control ----------------------------------------------------------

UserControl::UserControl(const CLSID& clsid, const IID& events) : clsid_(clsid), events_(events), window_(*this) {}

UserControl::~UserControl() {
  // A client may still hold a connection point, whose container pointer is not counted, so it is
  // cleared before the control disappears.
  if (eventPoint_) eventPoint_->Detach();
  if (notifyPoint_) notifyPoint_->Detach();
  // Constituents go before the window they sit on. This repeats the teardown of Stop for a control
  // whose Start failed before started_ was set, as Stop then does nothing. Terminate cannot run
  // from here because the derived class is already destroyed.
  constituents_.clear();
  if (window_.m_hWnd != nullptr) window_.DestroyWindow();
}

HRESULT UserControl::Start() {
  // A second call succeeds without running Initialize again.
  if (started_) return S_OK;
  platform::win::EnsureMessageQueue();
  // Hidden and without parent until a container activates it.
  if (!window_.CreateEx(0, L"DTMControlsVarnP.UserControl", L"", 0, RECT{0, 0, 0, 0}, nullptr, 0)) {
    LOG4CXX_ERROR(UserControlLogger(), "The window of a control cannot be created");
    return E_FAIL;
  }
  // Set before Initialize runs, so that a control whose Initialize fails still gets its Terminate
  // when the last reference is released.
  started_ = true;
  return RunSiteRoutine("Initialize", [this] { Initialize(); });
}

void UserControl::Stop() {
  if (!started_ || stopped_) return;
  // Set before Terminate and the teardown, so a nested call returns at once and the size and focus
  // messages raised by destroying windows run no site routine. A failing Terminate is logged and
  // the teardown goes on.
  stopped_ = true;
  RunSiteRoutine("Terminate", [this] { Terminate(); });
  constituents_.clear();
  if (window_.m_hWnd != nullptr) window_.DestroyWindow();
}

// Answers 0 when there is no window, before Start or after OleClose. A client area 300 pixels wide
// gives 4500.
LONG UserControl::ScaleWidth() const {
  RECT client{};
  if (window_.m_hWnd != nullptr) ::GetClientRect(window_.m_hWnd, &client);
  return client.Width() * kTwipsPerPixel;
}

LONG UserControl::ScaleHeight() const {
  RECT client{};
  if (window_.m_hWnd != nullptr) ::GetClientRect(window_.m_hWnd, &client);
  return client.Height() * kTwipsPerPixel;
}

FontDescription UserControl::AmbientFont() const {
  // This default is the answer whenever the site is missing, has no IDispatch or fails the
  // property call.
  FontDescription font;
  if (!site_) return font;
  com::ComPtr<IDispatch> ambient;
  if (FAILED(site_->QueryInterface(uuidof<IDispatch>(), ambient.OutVoid())) || !ambient) return font;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  com::Variant result;
  if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_FONT, GUID{}, 0, DISPATCH_PROPERTYGET, &none, result.get(), nullptr,
                                nullptr)))
    FontOfVariant(result.raw(), &font);
  return font;
}

void UserControl::SetBackColor(COLORREF color) {
  // Kept as given, so it may be a system colour code; Paint resolves it each time it draws and so
  // follows a change of the system colours.
  backColor_ = color;
  if (window_.m_hWnd != nullptr) window_.Invalidate();
}

void UserControl::PropertyChanged(std::wstring_view name) {
  // Marked before the sinks are called, so a container that asks IsDirty from its callback already
  // sees the change.
  dirty_ = true;
  Notify(name);
}

void UserControl::Notify(std::wstring_view name) {
  // The point exists only once a container has asked for it, so without one there is nobody to
  // tell.
  if (!notifyPoint_) return;
  DISPID id = DISPID_UNKNOWN;
  // A name the class does not know still reaches the sinks, as DISPID_UNKNOWN.
  if (FAILED(GetMemberId(name, &id))) id = DISPID_UNKNOWN;
  for (auto& sink : notifyPoint_->Sinks()) {
    com::ComPtr<IPropertyNotifySink> notify;
    if (SUCCEEDED(sink->QueryInterface(uuidof<IPropertyNotifySink>(), notify.OutVoid()))) notify->OnChanged(id);
  }
}

void UserControl::RaiseEvent(DISPID id, std::vector<com::Variant>& args) {
  if (!eventPoint_) return;
  // Arguments travel in reverse order; a sink writes into them directly.
  std::vector<VARIANT> reversed(args.size());
  // Detach hands each value over to the raw array: for arguments (a, b, c) the array holds c, b,
  // a. Until the last loop takes them back, `args` is empty and nothing else frees these values,
  // so no early return may be added in between.
  for (std::size_t i = 0; i < args.size(); ++i) reversed[args.size() - 1 - i] = args[i].Detach();
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // The sinks share one argument array, so a later sink sees what an earlier one wrote.
  for (auto& sink : eventPoint_->Sinks()) {
    com::ComPtr<IDispatch> dispatch;
    if (FAILED(sink->QueryInterface(uuidof<IDispatch>(), dispatch.OutVoid()))) continue;
    dispatch->Invoke(id, GUID{}, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
  for (std::size_t i = 0; i < args.size(); ++i) args[i] = com::Variant::Attach(&reversed[args.size() - 1 - i]);
}

Constituent* UserControl::AddConstituent(std::wstring name, std::unique_ptr<CWnd> window) {
  // Refuses a window object whose window was never created.
  if (!window || window->m_hWnd == nullptr) return nullptr;
  if (FindConstituent(name) != nullptr) {
    LOG4CXX_ERROR(UserControlLogger(), "A constituent named " << platform::Narrow(name) << " exists already");
    return nullptr;  // the window goes with the unique pointer
  }
  HWND hwnd = window->m_hWnd;
  // A non-null owned_ marks a window that lives and dies with its CWnd object; RemoveConstituent
  // relies on this.
  constituents_.push_back(std::make_unique<Constituent>(std::move(name), hwnd, std::move(window)));
  return constituents_.back().get();
}

Constituent* UserControl::AddControlConstituent(std::wstring name, const std::wstring& classId, RECT rect,
                                                std::span<const BYTE> stream) {
  // A name in use, whatever its letter case, or a missing parent window gives null before anything
  // is created.
  if (FindConstituent(name) != nullptr || window_.m_hWnd == nullptr) return nullptr;
  com::ComPtr<IStream> persisted;
  // With no stream `persisted` stays null and the hosted control is created without saved state.
  if (!stream.empty()) {
    auto inner = UnwrapPropertyStream(stream);
    if (inner.empty()) {
      LOG4CXX_ERROR(UserControlLogger(), "The form data of constituent " << platform::Narrow(name)
                                                                          << " is not a property stream");
      return nullptr;
    }
    persisted = com::CreateMemoryStream(std::vector<BYTE>(inner.begin(), inner.end()));
  }
  const UINT id = static_cast<UINT>(constituents_.size() + 1);
  HWND host = platform::ui::CreateHostedControl(window_.m_hWnd, classId, rect, id, WS_CHILD | WS_VISIBLE,
                                                persisted.get(), nullptr);
  if (host == nullptr) return nullptr;
  // The window has no CWnd object here, so owned_ is null and RemoveConstituent must destroy the
  // window itself.
  constituents_.push_back(std::make_unique<Constituent>(std::move(name), host, nullptr));
  return constituents_.back().get();
}

bool UserControl::RemoveConstituent(std::wstring_view name) {
  auto it = std::find_if(constituents_.begin(), constituents_.end(),
                         [name](const auto& c) { return platform::text::EqualsIgnoreCase(c->Name(), name); });
  if (it == constituents_.end()) return false;
  // Taken out of the list before its window is destroyed, so code that runs during the destruction
  // no longer finds the constituent by name. An owned window goes when `removed` leaves scope.
  std::unique_ptr<Constituent> removed = std::move(*it);
  constituents_.erase(it);
  // The window may already be gone, for example with its parent, hence the IsWindow test.
  if (!removed->owned_ && ::IsWindow(removed->window_)) ::DestroyWindow(removed->window_);
  return true;
}

// The list holds pointers, so a result stays valid while other constituents are added or removed.
// It ends with its own removal, and with Stop or OleClose.
Constituent* UserControl::FindConstituent(std::wstring_view name) {
  for (auto& c : constituents_)
    if (platform::text::EqualsIgnoreCase(c->Name(), name)) return c.get();
  return nullptr;
}

void UserControl::Paint(CDC& dc) {
  RECT client{};
  window_.GetClientRect(&client);
  // A set high bit means the low byte is a system colour index and not an RGB value: the default
  // 0x8000000F becomes GetSysColor(15).
  dc.FillSolidRect(&client, (backColor_ & 0x80000000u) ? GetSysColor(static_cast<int>(backColor_ & 0xFF)) : backColor_);
}

HRESULT UserControl::GetMemberId(std::wstring_view, DISPID* id) {
  if (id) *id = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT UserControl::InvokeMember(DISPID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*) { return DISP_E_MEMBERNOTFOUND; }

void UserControl::OnPaintMessage() {
  // Built outside the try block, so the update region is validated even if Paint throws. Otherwise
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(&window_);
  try {
    Paint(dc);
  } catch (...) {
    LOG4CXX_ERROR(UserControlLogger(), "Paint failed, hr = 0x" << std::hex
                                                               << static_cast<std::uint32_t>(FailureOfCurrentException())
                                                               << std::dec);
  }
}

void UserControl::OnSizeMessage() {
  // Once stopped, the derived class has run Terminate and must not be asked to lay out again.
  if (stopped_) return;
  RunSiteRoutine("Resize", [this] { Resize(); });
}

void UserControl::FocusChanged() {
  HWND focus = ::GetFocus();
  const bool gained = window_.m_hWnd != nullptr && focus != nullptr &&
                      (focus == window_.m_hWnd || ::IsChild(window_.m_hWnd, focus));
  // Acts only on a change of state: focus found on another constituent while focused_ is already
  // true runs neither routine.
  if (stopped_ || gained == focused_) return;
  // Stored before the routine runs, because that routine may move the focus and bring control back
  // here.
  focused_ = gained;
  if (gained)
    RunSiteRoutine("EnterFocus", [this] { EnterFocus(); });
  else
    RunSiteRoutine("ExitFocus", [this] { ExitFocus(); });
}

// ---- COM side ----------------------------------------------------------

HRESULT UserControl::OleSetClientSite(IOleClientSite* site) {
  site_ = site;
  return S_OK;
}

HRESULT UserControl::OleGetClientSite(IOleClientSite** site) {
  // Before siting the call succeeds with a null pointer. Otherwise the caller gets a reference of
  // its own.
  if (site == nullptr) return E_POINTER;
  *site = site_.get();
  if (*site) (*site)->AddRef();
  return S_OK;
}

// Only a window that has been placed under a parent is destroyed. Terminate does not run here but
// waits for Stop, and a later OleDoVerb answers E_UNEXPECTED because the window is not created
// again.
HRESULT UserControl::OleClose() {
  if (window_.m_hWnd != nullptr && ::GetParent(window_.m_hWnd) != nullptr) {
    // Out of the container: the window goes with the container's window.
    constituents_.clear();
    window_.DestroyWindow();
  }
  return S_OK;
}

HRESULT UserControl::OleDoVerb(HWND parent, LPCRECT position) {
  if (window_.m_hWnd == nullptr) return E_UNEXPECTED;
  if (parent == nullptr || position == nullptr) return E_INVALIDARG;
  // Activation under the same parent only moves and shows the window. For a new parent WS_CHILD is
  // set first, since SetParent does not change the style and GetParent reports a parent only for
  // child windows.
  if (::GetParent(window_.m_hWnd) != parent) {
    ::SetWindowLongW(window_.m_hWnd, GWL_STYLE, static_cast<LONG>(::GetWindowLongW(window_.m_hWnd, GWL_STYLE) | WS_CHILD));
    // SetParent returns the previous parent, so null alone does not prove failure; GetParent
    // settles it.
    if (::SetParent(window_.m_hWnd, parent) == nullptr && ::GetParent(window_.m_hWnd) != parent) return E_FAIL;
  }
  // The rectangle is in pixels of the parent's client area: left 10 and right 210 give a width of
  // 200. A change of size brings WM_SIZE and with it Resize.
  window_.MoveWindow(position->left, position->top, position->right - position->left,
                     position->bottom - position->top, TRUE);
  window_.ShowWindow(SW_SHOW);
  return S_OK;
}

HRESULT UserControl::OleSetExtent(const SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  if (size->cx < 0 || size->cy < 0) return E_INVALIDARG;
  // Only remembered for OleGetExtent and for saving; the window's size comes from OleDoVerb.
  extent_ = *size;
  return S_OK;
}

HRESULT UserControl::OleGetExtent(SIZEL* size) const {
  if (size == nullptr) return E_POINTER;
  *size = extent_;
  return S_OK;
}

HRESULT UserControl::PersistGetClassID(CLSID* clsid) const {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT UserControl::ReadFrom(PropertyBag& bag) {
  // A missing or unreadable extent keeps the current value. Both are set before ReadProperties, so
  // that routine can already rely on them.
  extent_.cx = ExtentOf(bag.ReadProperty(L"_ExtentX"), extent_.cx);
  extent_.cy = ExtentOf(bag.ReadProperty(L"_ExtentY"), extent_.cy);
  const HRESULT hr = RunSiteRoutine("ReadProperties", [this, &bag] { ReadProperties(bag); });
  // Cleared after the routine, even a failed one, because setters used while loading may have
  // called PropertyChanged.
  dirty_ = false;
  return hr;
}

HRESULT UserControl::PersistLoad(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  std::vector<BYTE> bytes;
  // The stream is read, unwrapped and decoded into a separate bag first, so a damaged stream fails
  // before any property, extent or dirty_ has been touched.
  HRESULT hr = ReadRest(stream, &bytes);
  if (FAILED(hr)) return hr;
  auto inner = UnwrapPropertyStream(bytes);
  if (inner.empty()) {
    LOG4CXX_ERROR(UserControlLogger(), "Control stream of " << bytes.size() << " bytes is not a property stream");
    return STG_E_READFAULT;
  }
  auto decoded = com::MakeObject<com::MemoryPropertyBag>();
  hr = DecodePropertyStream(inner, decoded.get());
  if (FAILED(hr)) return hr;
  PropertyBag bag(decoded.get());
  return ReadFrom(bag);
}

HRESULT UserControl::SaveToBytes(std::vector<BYTE>* bytes) {
  PropertyBag bag;
  // The extents are written inside the guarded routine too, so a failure there also comes back as
  // an HRESULT and nothing is encoded.
  HRESULT hr = RunSiteRoutine("WriteProperties", [this, &bag] {
    bag.WriteProperty(L"_ExtentX", Variant::Long(extent_.cx));
    bag.WriteProperty(L"_ExtentY", Variant::Long(extent_.cy));
    WriteProperties(bag);
  });
  if (FAILED(hr)) return hr;
  return EncodePropertyStream(*bag.Memory(), bytes);
}

HRESULT UserControl::PersistSave(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_POINTER;
  std::vector<BYTE> bytes;
  // Everything is encoded in memory before the first write, so a failing WriteProperties leaves
  // the stream untouched.
  HRESULT hr = SaveToBytes(&bytes);
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  if (written != bytes.size()) return STG_E_WRITEFAULT;
  // Reached only after a complete write, so a failed save leaves the control marked as changed.
  if (clearDirty) dirty_ = false;
  return S_OK;
}

HRESULT UserControl::PersistGetSizeMax(ULONGLONG* size) {
  if (size == nullptr) return E_POINTER;
  std::vector<BYTE> bytes;
  // Measures by encoding the current state, so each call runs WriteProperties. The result holds
  // for this state only and may grow with later changes.
  const HRESULT hr = SaveToBytes(&bytes);
  if (FAILED(hr)) return hr;
  *size = bytes.size();
  return S_OK;
}

HRESULT UserControl::PersistInitNew() {
  const HRESULT hr = RunSiteRoutine("InitProperties", [this] { InitProperties(); });
  // Default values set through PropertyChanged do not count as changes, so a new control starts
  // unmodified.
  dirty_ = false;
  return hr;
}

HRESULT UserControl::PersistLoad(IPropertyBag* bag) {
  if (bag == nullptr) return E_POINTER;
  PropertyBag wrapped(bag);
  return ReadFrom(wrapped);
}

HRESULT UserControl::PersistSave(IPropertyBag* bag, BOOL clearDirty) {
  if (bag == nullptr) return E_POINTER;
  PropertyBag wrapped(bag);
  const HRESULT hr = RunSiteRoutine("WriteProperties", [this, &wrapped] {
    wrapped.WriteProperty(L"_ExtentX", Variant::Long(extent_.cx));
    wrapped.WriteProperty(L"_ExtentY", Variant::Long(extent_.cy));
    WriteProperties(wrapped);
  });
  if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
  return hr;
}

UserControlConnectionPoint& UserControl::EventPoint() {
  // Created on first request and not in the constructor, because ControlConnectionPoints is pure
  // virtual and needs the derived object to be complete. RaiseEvent uses the member directly and
  // so does not create the point.
  if (!eventPoint_) eventPoint_ = com::MakeObject<UserControlConnectionPoint>(events_, ControlConnectionPoints());
  return *eventPoint_;
}

UserControlConnectionPoint& UserControl::NotifyPoint() {
  if (!notifyPoint_)
    notifyPoint_ = com::MakeObject<UserControlConnectionPoint>(uuidof<IPropertyNotifySink>(), ControlConnectionPoints());
  return *notifyPoint_;
}

HRESULT UserControl::FindPoint(REFIID iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  UserControlConnectionPoint* found = nullptr;
  // A class without events passes GUID_NULL, which must not match a client asking for that
  // identifier.
  if (iid == events_ && !(events_ == GUID_NULL))
    found = &EventPoint();
  else if (iid == uuidof<IPropertyNotifySink>())
    found = &NotifyPoint();
  if (found == nullptr) return CONNECT_E_NOCONNECTION;
  // QueryInterface gives the caller its own reference; eventPoint_ or notifyPoint_ keeps the
  // control's.
  return found->QueryInterface(uuidof<IConnectionPoint>(), reinterpret_cast<void**>(point));
}

HRESULT UserControl::DispatchGetIDsOfNames(const wchar_t** names, UINT count, DISPID* ids) {
  if (names == nullptr || ids == nullptr) return E_POINTER;
  if (count == 0) return S_OK;
  // Only the first name is looked up, a null one as empty text. With a count of 3, ids[0] may be
  // valid while the other two are DISPID_UNKNOWN and the call fails with DISP_E_UNKNOWNNAME.
  HRESULT hr = GetMemberId(names[0] ? names[0] : L"", &ids[0]);
  // Named arguments are not supported: their identifiers are unknown.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT UserControl::DispatchInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) {
  // Stands in for null parameters, so InvokeMember overrides can read the argument count without a
  // null test.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return InvokeMember(id, flags, params ? params : &none, result, exception);
}

}  // namespace DtmControls
