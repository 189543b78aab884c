// The control class of the host tests (see test_control.h), served by a
// library of its own through the same server helpers as the control library.
#include <atomic>

#include "controls/common/ControlResources.h"
#include "controls/common/UserControl.h"
#include "controls/common/UserControlServer.h"
#include "tests/controls/host/test_control.h"

namespace {

// Terminate raises this count and nothing lowers it, while hostTestAlive follows the constructor
// and destructor. A control that ran Terminate but is still referenced therefore counts in both.
std::atomic<LONG> hostTestTerminated{0};
std::atomic<LONG> hostTestAlive{0};

// The status icon constituent: paints its picture scaled into its client area.
class StatusIconWindow : public CWnd {
 public:
  // Null while the status is 0; WM_PAINT then leaves the plain button face. put_Status sets it and
  // has to invalidate the window itself.
  std::shared_ptr<const DtmControls::StdPicture> picture;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
    // Its constructor calls BeginPaint, which validates the update region; without that Windows
    // would keep sending WM_PAINT.
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (picture) picture->Draw(dc, RECT{0, 0, 16, 16});
    return 0;
  }
};

// A push button constituent that tells its control of its focus changes.
class BadgeButton : public CWnd {
 public:
  explicit BadgeButton(DtmControls::UserControl& owner) : owner_(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The button handles the message first, so its own focus work is done when the control hears
    // of it.
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) owner_.FocusChanged();
    return result;
  }

 private:
  // Not owned: the control holds the badge as a constituent and must outlive it.
  DtmControls::UserControl& owner_;
};

// Interface calls, late-bound puts and the property bag all end in SetCaption and put_Status, so
// every path repaints and notifies alike. Initialize must run before a status is put, as it
// creates the window behind icon_.
class HostTestLabel : public DtmControls::MemberTableControl<HostTestLabel, host_test::IHostTestLabel> {
 public:
  HostTestLabel() : MemberTableControl(host_test::kHostTestLabelClsid, host_test::kHostTestEvents) { ++hostTestAlive; }

  static const DtmControls::MemberTable<HostTestLabel>& Table() {
    using DtmControls::Variant;
    // Built on the first call and shared by all instances; the lambdas capture nothing and get
    // their control as an argument.
    static const DtmControls::MemberTable<HostTestLabel> table =
        DtmControls::MemberTable<HostTestLabel>()
            .Property(
                L"Caption", [](HostTestLabel& c) { return Variant::Text(c.caption_); },
                [](HostTestLabel& c, const Variant& v) { c.SetCaption(v.ToText()); }, host_test::kDispidCaption)
            .Property(
                L"Status", [](HostTestLabel& c) { return Variant::Long(c.status_); },
                [](HostTestLabel& c, const Variant& v) { DtmControls::RaiseIfFailed(c.put_Status(v.ToLong())); },
                host_test::kDispidStatus);
    return table;
  }

  // IHostTestLabel
  HRESULT get_Caption(BSTR* caption) override {
    *caption = SysAllocString(caption_.c_str());
    return S_OK;
  }
  HRESULT put_Caption(BSTR caption) override {
    // A null BSTR means an empty string in COM, but a std::wstring must not be built from a null
    // pointer.
    SetCaption(caption ? caption : L"");
    return S_OK;
  }
  HRESULT get_Status(LONG* status) override {
    *status = status_;
    return S_OK;
  }
  HRESULT put_Status(LONG status) override {
    std::shared_ptr<const DtmControls::StdPicture> picture;
    // The icon is loaded before anything is changed: with status 101 showing, a put of 500 returns
    // E_INVALIDARG and 101 stays, without a notification. 0 skips the loading and clears the
    // picture.
    if (status != 0) {
      picture = DtmControls::LoadResIcon(status);
      if (!picture) return E_INVALIDARG;
    }
    status_ = status;
    icon_->picture = picture;
    icon_->Invalidate();
    PropertyChanged(L"Status");
    return S_OK;
  }
  HRESULT RaiseKey(SHORT keyAscii, SHORT* afterSinks) override {
    RaiseEvent(1);
    std::vector<com::Variant> args{com::Variant::I2(keyAscii)};
    RaiseEvent(2, args);
    // A sink may have replaced the key, even with another type, so it is read back from the
    // argument and converted; afterSinks is written on success alone.
    com::Variant key = args[0];
    if (FAILED(key.ChangeType(VT_I2))) return DISP_E_TYPEMISMATCH;
    *afterSinks = key.raw().iVal;
    return S_OK;
  }
  HRESULT AddBadge(BSTR name) override {
    auto badge = std::make_unique<BadgeButton>(*this);
    // The status icon is already a constituent, hence the minus 1: the first badge starts at 120,
    // the second at 180. Each is 56 wide, which leaves a gap of 4 pixels.
    const int left = 120 + 60 * static_cast<int>(Constituents().size() - 1);
    if (!badge->Create(L"Button", name, WS_CHILD | WS_VISIBLE, RECT{left, 2, left + 56, 22}, &Window(), 100))
      return E_FAIL;
    // The badge passes to the constituents here. A null result gives E_INVALIDARG, apart from the
    // E_FAIL of a window that could not be created.
    return AddConstituent(name, std::move(badge)) != nullptr ? S_OK : E_INVALIDARG;
  }
  HRESULT RemoveBadge(BSTR name) override { return RemoveConstituent(name) ? S_OK : E_INVALIDARG; }
  HRESULT GetExtender(BSTR name, VARIANT_BOOL* visible, LONG* widthTwips) override {
    auto* c = FindConstituent(name);
    if (c == nullptr) return E_INVALIDARG;
    *visible = c->Visible() ? VARIANT_TRUE : VARIANT_FALSE;
    *widthTwips = c->Width();
    return S_OK;
  }
  HRESULT SetExtender(BSTR name, VARIANT_BOOL visible, LONG widthTwips) override {
    auto* c = FindConstituent(name);
    if (c == nullptr) return E_INVALIDARG;
    c->SetVisible(visible != VARIANT_FALSE);
    // A refused width arrives as an exception, which must not cross the COM interface, so its code
    // becomes the result.
    try {
      c->SetWidth(widthTwips);
    } catch (const com::ComError& error) {
      return error.Error();
    }
    return S_OK;
  }
  HRESULT GetCounts(LONG* resize, LONG* enterFocus, LONG* exitFocus, LONG* initProperties) override {
    *resize = resizes_;
    *enterFocus = enters_;
    *exitFocus = exits_;
    *initProperties = inits_;
    return S_OK;
  }
  HRESULT GetFontName(BSTR* face) override {
    *face = SysAllocString(font_.name.c_str());
    return S_OK;
  }
  HWND GetWindow() override { return hWnd(); }

 protected:
  void Initialize() override {
    auto icon = std::make_unique<StatusIconWindow>();
    if (!icon->Create(L"Static", L"", WS_CHILD | WS_VISIBLE, RECT{2, 2, 18, 18}, &Window(), 1))
      throw com::ComError(E_FAIL, L"the status icon cannot be created");
    // Taken before the move, which empties icon; the window object itself stays where it is.
    icon_ = icon.get();
    AddConstituent(L"StatusIcon", std::move(icon));
  }
  // Sets just the font, because the member initialisers already hold the default caption and
  // status.
  void InitProperties() override {
    ++inits_;
    font_ = AmbientFont();
  }
  void ReadProperties(DtmControls::PropertyBag& bag) override {
    using DtmControls::Variant;
    // Caption and Status go through the member table, so a stored value meets the same checks as a
    // late-bound put.
    Table().Put(*this, L"Caption", bag.ReadProperty(L"Caption", Variant::Text(L"Label1")));
    SetBackColor(static_cast<COLORREF>(bag.ReadProperty(L"BackColor", Variant::Long(kButtonFace)).ToLong()));
    Table().Put(*this, L"Status", bag.ReadProperty(L"Status", Variant::Long(0)));
    // Without a usable stored font the container's font is taken.
    if (!DtmControls::FontOfVariant(bag.ReadProperty(L"Font").raw(), &font_)) font_ = AmbientFont();
  }
  void WriteProperties(DtmControls::PropertyBag& bag) override {
    using DtmControls::Variant;
    // The last argument is the default and must equal the one in ReadProperties; otherwise a value
    // left out of the bag would come back changed.
    bag.WriteProperty(L"Caption", Variant::Text(caption_), Variant::Text(L"Label1"));
    bag.WriteProperty(L"BackColor", Variant::Long(static_cast<LONG>(BackColor())), Variant::Long(kButtonFace));
    bag.WriteProperty(L"Status", Variant::Long(status_), Variant::Long(0));
    bag.WriteProperty(L"Font", Variant(com::Variant::Unknown(DtmControls::MakeStdFont(font_).get())));
  }
  void Resize() override {
    ++resizes_;
    // The icon keeps the left edge, as high as the control up to 16 pixels.
    const LONG side = std::min<LONG>(ScaleHeight(), 16 * DtmControls::kTwipsPerPixel);
    // Looked up by name, so a Resize before the icon exists does nothing. At 15 twips a pixel, 30
    // twips are the 2 pixels used in Initialize.
    if (auto* icon = FindConstituent(L"StatusIcon")) icon->Move(30, 30, side, side);
  }
  void EnterFocus() override { ++enters_; }
  void ExitFocus() override { ++exits_; }
  void Terminate() override { ++hostTestTerminated; }
  void Paint(CDC& dc) override {
    DtmControls::UserControl::Paint(dc);
    LOGFONTW lf = DtmControls::ToLogFont(font_);
    dc.SelectFont(CreateFontIndirectW(&lf));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    RECT client;
    Window().GetClientRect(&client);
    // 24 keeps the text clear of the icon, which ends at pixel 18.
    RECT text{24, 0, client.right, client.bottom};
    dc.DrawText(caption_, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }

 private:
  static constexpr LONG kButtonFace = static_cast<LONG>(0x8000000F);
  // Private, so that outside code can neither delete a control nor put one on the stack.
  ~HostTestLabel() override { --hostTestAlive; }
  void SetCaption(std::wstring caption) {
    caption_ = std::move(caption);
    Window().Invalidate();
    PropertyChanged(L"Caption");
  }

  std::wstring caption_ = L"Label1";
  LONG status_ = 0;
  DtmControls::FontDescription font_;
  StatusIconWindow* icon_ = nullptr;  // owned by its constituent
  LONG resizes_ = 0, enters_ = 0, exits_ = 0, inits_ = 0;
};

// Class lookup, registration and unregistration all read this array, so a further class needs its
// entry here.
const DtmControls::ControlClassInfo kHostTestClasses[] = {
    {L"HostTestLabel", host_test::kHostTestLabelClsid, &DtmControls::CreateUserControl<HostTestLabel>},
};

}  // namespace

// extern "C" keeps the plain name, by which the constant in test_control.h finds the export.
extern "C" DTM_SERVER_EXPORT LONG HostTestTerminatedCount() { return hostTestTerminated.load(); }
extern "C" DTM_SERVER_EXPORT LONG HostTestAliveCount() { return hostTestAlive.load(); }

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return DtmControls::GetControlClassObject(kHostTestClasses, clsid, riid, object);
}
// S_FALSE keeps COM from unloading the library, so the counters keep their values between
// controls.
extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }
extern "C" HRESULT DllRegisterServer() {
  return DtmControls::RegisterControlClasses(kHostTestClasses, L"ControlsHostTest",
                                             reinterpret_cast<const void*>(&DllGetClassObject));
}
extern "C" HRESULT DllUnregisterServer() {
  return DtmControls::UnregisterControlClasses(kHostTestClasses, L"ControlsHostTest");
}
