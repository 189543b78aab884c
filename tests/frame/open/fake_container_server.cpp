// The test library libFrameOpenTestContainer.so: the user interface the frame
// tests open (see FakeContainer.h), served through the four entry points of
// an in-process server.
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/ContainerSite.h"
#include "interfaces/DtmControls.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/classreg.h"
#include "platform/com/variant.h"
#include "platform/fdt/Dtm.h"
#include "platform/ui/dc.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/wnd.h"
#include "tests/frame/open/FakeContainer.h"
#include "tests/support/DispatchObject.h"
#include "tests/support/FakeDomElement.h"

namespace {

// The class factory, the registration and GetUserClassID all use this one id, so they cannot
// disagree about which class the library serves.
constexpr CLSID kFakeContainerClsid{0x3C1E5A70, 0x2B4D, 0x4F61, {0x9A, 0x07, 0x51, 0xD2, 0x6E, 0x44, 0x0B, 0x19}};
// The deferred start-up, posted by Init to the container's own window.
constexpr UINT kFakeStartUp = WM_USER + 0x14D;

// One object for the whole library, handed to the tests by address. The container reads it at the
// moment of use, so a change made after the container was created still counts for its next call:
// pageWidth, for example, is read only in StartUp.
FakeContainerSettings& Settings() {
  static FakeContainerSettings settings;
  return settings;
}

// The record belongs to the library and not to a container, so a test can still read it after the
// container it describes has been destroyed.
FakeContainerRecord& Record() {
  static FakeContainerRecord record;
  return record;
}

// The three pages: captions, a value box per item (id 1000 + n), its unit.
constexpr char kFakePages[] =
    "dialog 201 \"Process\" 0 0 270 140\n"
    "  style WS_CHILD\n"
    "  static 1001 \"Primary value\" 8 12 70 10\n"
    "  activex 1011 \"DTMControlsVarnP.DTMDataTextBox\" 84 10 90 13\n"
    "    property TextType \"0\"\n"
    "  static 1021 \"degC\" 180 12 30 10\n"
    "  static 1002 \"Sensor 2 value\" 8 32 70 10\n"
    "  activex 1012 \"DTMControlsVarnP.DTMDataTextBox\" 84 30 90 13\n"
    "    property TextType \"0\"\n"
    "  static 1022 \"degC\" 180 32 30 10\n"
    "  button 1100 \"&Apply\" 84 100 50 14\n"
    "  static 1101 \"\" 140 102 125 10\n"
    "end\n"
    "dialog 202 \"Setup\" 0 0 270 140\n"
    "  style WS_CHILD\n"
    "  static 1003 \"Damping\" 8 12 70 10\n"
    "  activex 1013 \"DTMControlsVarnP.DTMDataTextBox\" 84 10 90 13\n"
    "    property TextType \"0\"\n"
    "  static 1023 \"s\" 180 12 30 10\n"
    "  button 1100 \"&Apply\" 84 100 50 14\n"
    "  static 1101 \"\" 140 102 125 10\n"
    "end\n"
    "dialog 203 \"Info\" 0 0 270 140\n"
    "  style WS_CHILD\n"
    "  static 1004 \"Tag\" 8 12 70 10\n"
    "  activex 1014 \"DTMControlsVarnP.DTMDataTextBox\" 84 10 120 13\n"
    // A frame with a caption, and two buttons of one caption.
    "  groupbox 1102 \"Identity\" 4 30 262 50\n"
    "  button 1103 \"Show\" 10 50 40 14\n"
    "  button 1104 \"Show\" 60 50 40 14\n"
    "end\n";

// An item shown in one of the value boxes. controlId must be the id of an activex line in
// kFakePages, as Bind and DataControl find the box by it; name, type and access become attributes
// of the item's definition.
struct FakeItem {
  int controlId;
  const wchar_t* name;
  const wchar_t* type;
  const wchar_t* access;
  const wchar_t* value;
};
constexpr FakeItem kFakeItems[] = {{1011, L"pv", L"Float", L"Read", L"21.5"},
                                   {1012, L"pv2", L"Float", L"Read", L"22.25"},
                                   {1013, L"damping", L"Float", L"ReadWrite", L"2.0"},
                                   {1014, L"tag", L"String", L"ReadWrite", L"TT-101"}};

// Declared ahead because the page and the container window keep a reference to it. Their
// WindowProc bodies follow the class, as they call its members.
class FakeContainer;

// A page: its Apply button goes to the container.
class FakePage : public CWnd {
 public:
  explicit FakePage(FakeContainer& owner) : owner_(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  FakeContainer& owner_;
};

// The container's own window and the parent of the tab control and the pages. It therefore
// receives both the posted start-up message and the tab control's notifications.
class FakeContainerWindow : public CWnd {
 public:
  explicit FakeContainerWindow(FakeContainer& owner) : owner_(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  FakeContainer& owner_;
};

// The control itself. DoVerb must create the window before Init, which refuses without one; Init
// posts the start-up, and StartUp builds and fills the pages. PrepareToRelease, Close and the
// destructor all end in Teardown.
class FakeContainer : public test_support::DispatchObject<IDtmActiveXControl, IOleObject> {
 public:
  FakeContainer() {
    ++Record().created;
    ++Record().alive;
    // Starts a fresh record but carries the two running counts over. They are set by position, so
    // created and alive must stay the first two fields of the struct. A second container made
    // after the first has gone starts with created 2, alive 1 and all else at its default.
    Record() = FakeContainerRecord{Record().created, Record().alive};
  }
  ~FakeContainer() override {
    // Covers a container that is dropped without a granted release or a Close; after either of
    // those the pages are already gone.
    Teardown();
    --Record().alive;
  }

  // --- IDtmActiveXControl ---
  HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) override {
    if (result == nullptr) return E_POINTER;
    FakeContainerRecord& record = Record();
    // The call and its arguments are recorded before any refusal, so a test can also see what a
    // refused Init was given.
    ++record.initCalls;
    record.invokeId = com::BstrToWString(invokeId);
    record.functionCall = com::BstrToWString(functionCall);
    record.gotDtm = dtm != nullptr;
    *result = VARIANT_FALSE;
    // A refusal is an answer and not a failed call: the result stays VARIANT_FALSE while the
    // method returns S_OK.
    if (Settings().refuseInit || window_.m_hWnd == nullptr) return S_OK;
    // Stays null when the DTM does not offer IGenericDtm, so every later use checks it first.
    if (dtm != nullptr) genericDtm_ = com::ComPtr<IDtm>(dtm).As<IGenericDtm>();
    if (Settings().askSize && site_) {
      com::ComPtr<IOleInPlaceSite> inPlace;
      site_->QueryInterface(uuidof<IOleInPlaceSite>(), inPlace.OutVoid());
      // With the default settings this asks for 420 + 50 = 470 by 260 + 100 = 360 pixels, while
      // the pages do not exist yet.
      const RECT position{0, 0, Settings().pageWidth + 50, Settings().pageHeight + 100};
      if (inPlace) inPlace->OnPosRectChange(&position);
    }
    // Posted and not sent: Init returns first, and the pages are built only when the frame next
    // serves messages.
    window_.PostMessage(kFakeStartUp);
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT PrepareToRelease(VARIANT_BOOL* result) override {
    if (result == nullptr) return E_POINTER;
    ++Record().prepareCalls;
    // The call has already been counted, so refuseReleases = 0 lets the first call through and 2
    // refuses calls 1 and 2.
    if (Record().prepareCalls <= Settings().refuseReleases) {
      *result = VARIANT_FALSE;
      return S_OK;
    }
    // The windows are destroyed before the answer is given, so the caller finds them gone when it
    // reads VARIANT_TRUE.
    Teardown();
    Record().released = true;
    *result = VARIANT_TRUE;
    return S_OK;
  }

  // --- IOleObject ---
  HRESULT SetClientSite(IOleClientSite* site) override {
    site_ = site;
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override {
    if (site == nullptr) return E_POINTER;
    *site = site_.get();
    // The caller gets a reference of its own, as COM asks of a returned interface pointer. Without
    // a site the answer is null and still S_OK.
    if (*site) (*site)->AddRef();
    return S_OK;
  }
  HRESULT SetHostNames(LPCWSTR, LPCWSTR) override { return S_OK; }
  HRESULT Close(DWORD) override {
    // Does not look at refuseReleases, so this also ends a container that keeps refusing
    // PrepareToRelease; released stays unset in that case.
    Teardown();
    return S_OK;
  }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT DoVerb(LONG, MSG*, IOleClientSite*, LONG, HWND parent, LPCRECT position) override {
    // The verb number is not looked at: the first call makes the window, and later ones succeed
    // and leave it as it is.
    if (window_.m_hWnd != nullptr) return S_OK;
    const RECT rect = position ? *position : RECT{0, 0, 100, 100};
    return window_.CreateEx(0, L"FakeContainer", L"", WS_CHILD | WS_VISIBLE, rect, CWnd::FromHandle(parent), 1)
               ? S_OK
               : E_FAIL;
  }
  HRESULT EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = kFakeContainerClsid;
    return S_OK;
  }
  HRESULT GetUserType(DWORD, LPWSTR*) override { return E_NOTIMPL; }
  // Accepted without effect, since the tab control and the pages take their size from the
  // settings.
  HRESULT SetExtent(DWORD, SIZEL*) override { return S_OK; }
  HRESULT GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    if (status) *status = 0;
    return S_OK;
  }
  HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // --- the user interface ---
  void StartUp() {
    // Teardown does not reset the flag, so a container builds its pages at most once in its life.
    if (started_) return;
    started_ = true;
    Record().startedUp = true;
    std::string error;
    auto templates = platform::ui::ParseDialogTemplates(kFakePages, "fake_pages", &error);
    if (!templates) return;
    const FakeContainerSettings& settings = Settings();
    // With the default width of 420 the control is 412 wide and ends at 416. Its parent is the
    // container's window, so its selection changes arrive in FakeContainerWindow::WindowProc.
    tab_ = CreateWindowExW(0, platform::ui::kTabControlClass, L"", WS_CHILD | WS_VISIBLE, 4, 4,
                           settings.pageWidth - 8, settings.pageHeight - 8, window_.m_hWnd, nullptr);
    SendMessageW(tab_, WM_SETFONT, reinterpret_cast<WPARAM>(platform::ui::DialogFont()), 0);
    // The pages begin below the tab row: the control's own offset of 4, the height of the row and
    // a gap of 4. The font is set beforehand because a tab control's row height depends on it.
    const int top = 4 + platform::ui::TabRowHeight(tab_) + 4;
    for (std::size_t i = 0; i < templates->size(); ++i) {
      const platform::ui::DialogTemplate& page = (*templates)[i];
      TCITEMW item;
      item.mask = TCIF_TEXT;
      // pszText wants a writable pointer, so the caption is copied; the copy has to live until the
      // insert message returns.
      std::wstring caption = page.caption;
      item.pszText = caption.data();
      SendMessageW(tab_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      auto object = std::make_unique<FakePage>(*this);
      HWND hwnd = platform::ui::CreateDialogFromTemplate(page, object.get(), window_.m_hWnd);
      if (hwnd == nullptr) continue;
      // The page is a sibling of the tab control and not its child, so its place is given in the
      // container's coordinates: 8 pixels in from either side, 404 wide at the default size.
      MoveWindow(hwnd, 8, top, settings.pageWidth - 16, settings.pageHeight - top - 8, FALSE);
      ShowWindow(hwnd, i == 0 ? SW_SHOW : SW_HIDE);
      pages_.push_back(std::move(object));
    }
    // Bind looks through pages_ for each box, so it can run only when all pages have been created.
    for (const FakeItem& item : kFakeItems) Bind(item);
  }

  // Shows the page at this index and hides the others. Tab indexes and positions in pages_ are
  // compared directly, so pages must be added in the order of their tabs. An index of -1, a tab
  // control's answer for no selection, hides them all.
  void ShowPage(int index) {
    for (std::size_t i = 0; i < pages_.size(); ++i)
      ShowWindow(pages_[i]->m_hWnd, static_cast<int>(i) == index ? SW_SHOW : SW_HIDE);
  }

  // Collects the edited value, asks the user through the DTM, then records the answer and shows it
  // on the page whose button was pressed.
  void Apply(HWND page) {
    if (Settings().endProcessOnApply) {
      // Nothing is asked or recorded on this path; the lines after the call run only if it
      // returns.
      TerminateProcess(GetCurrentProcess(), 0);
      SetDlgItemTextW(page, kFakeAnswerText, L"Process ended");
      return;
    }
    std::wstring edited;
    for (const FakeItem& item : kFakeItems) {
      auto data = DataControl(item.controlId);
      VARIANT_BOOL hot = VARIANT_FALSE;
      if (!data || FAILED(data->get_Hot(&hot)) || hot == VARIANT_FALSE) continue;
      com::Variant value;
      data->get_Value(value.Out());
      com::Variant text;
      VariantChangeType(text.get(), value.get(), 0, VT_BSTR);
      // Each hot item replaces the one before, so only the last in the order of kFakeItems is
      // kept. With damping and tag both edited, the result is the tag's text.
      edited = std::wstring(item.name) + L"=" + (text.get()->bstrVal ? text.get()->bstrVal : L"");
    }
    com::Bstr pressed;
    // Stands when there is no IGenericDtm to ask, so that case ends as "no answer" below.
    HRESULT hr = E_NOINTERFACE;
    if (genericDtm_) {
      hr = genericDtm_->ShowUserDialog(com::Bstr(L"messageQuestion").get(), com::Bstr(L"buttonsYesNo").get(),
                                       com::Bstr(L"buttonNo").get(), com::Bstr(L"Apply").get(),
                                       com::Bstr(L"Write the changed values to the device?").get(), pressed.Out());
    }
    // A missing interface, a failed call and a null answer all become "no answer", so each Apply
    // that gets this far adds exactly one entry to dialogAnswers.
    const std::wstring answer = SUCCEEDED(hr) && !pressed.is_null() ? pressed.str() : L"no answer";
    Record().dialogAnswers.push_back(answer);
    if (answer == L"buttonYes") Record().written = edited;
    // If damping was changed to 3.5, buttonYes shows "Written: damping=3.5". With nothing edited
    // it shows "Answer: buttonYes", and buttonNo shows "Answer: buttonNo" either way.
    const std::wstring shown = answer == L"buttonYes" && !edited.empty() ? L"Written: " + edited : L"Answer: " + answer;
    SetDlgItemTextW(page, kFakeAnswerText, shown.c_str());
  }

 private:
  // Finds the value box with this id on whichever page has it. Each box id occurs on one page
  // only, so the first hit is the right one; the result is empty when no page has it, and the
  // caller must check.
  com::ComPtr<IDTMDataControl> DataControl(int controlId) {
    for (const auto& page : pages_) {
      HWND host = GetDlgItem(page->m_hWnd, controlId);
      if (IUnknown* unknown = platform::ui::HostedControlUnknown(host))
        return com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>();
    }
    return {};
  }

  // Gives the item's box the DTM and its name, then its definition, value and status. Pages
  // without the box are passed over.
  void Bind(const FakeItem& item) {
    for (const auto& page : pages_) {
      HWND host = GetDlgItem(page->m_hWnd, item.controlId);
      IUnknown* unknown = platform::ui::HostedControlUnknown(host);
      if (unknown == nullptr) continue;
      if (auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>()) {
        if (genericDtm_) control->Init(genericDtm_.get());
        control->put_Name(com::Bstr(item.name).get());
      }
      if (auto data = com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>()) {
        // The box starts as not loaded and gets its final status only after its definition and
        // value are in place.
        data->SetMode(DtmStatusNotLoaded, com::Bstr(L"Insecure Value").get());
        auto node = com::MakeObject<FakeDomElement>();
        node->Set(L"name", item.name).Set(L"type", item.type).Set(L"access", item.access);
        data->putref_DataItemDef(node.get());
        com::Variant value = com::Variant::Str(item.value);
        data->SetDeviceValue(value.get());
        // Item 1012, pv2, ends in a read error with a message although it has been given 22.25, so
        // the tests have one box in an error state next to good ones.
        data->SetMode(item.controlId == 1012 ? DtmStatusReadError : DtmStatusGood,
                      com::Bstr(item.controlId == 1012 ? L"Sensor 2 does not answer" : L"").get());
      }
    }
  }

  // May run more than once: clearing an empty list does nothing, and the window is destroyed only
  // while there is a handle. The DTM reference goes last, as Bind handed that pointer to the boxes
  // on the pages.
  void Teardown() {
    pages_.clear();
    if (window_.m_hWnd != nullptr) window_.DestroyWindow();
    genericDtm_ = nullptr;
  }

  // The window only stores the reference to the container here, so passing it before the container
  // is fully constructed does no harm.
  FakeContainerWindow window_{*this};
  com::ComPtr<IOleClientSite> site_;
  com::ComPtr<IGenericDtm> genericDtm_;
  // A child of window_, so it is destroyed along with it and needs no clean-up of its own.
  HWND tab_ = nullptr;
  bool started_ = false;
  std::vector<std::unique_ptr<FakePage>> pages_;
};

LRESULT FakePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the control id in the low word is compared. The Process and Setup pages both have a
  // button with this id, so m_hWnd tells Apply where to show the answer.
  if (message == WM_COMMAND && LOWORD(wParam) == kFakeApplyButton) {
    owner_.Apply(m_hWnd);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT FakeContainerWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kFakeStartUp) {
    owner_.StartUp();
    return 0;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->code == TCN_SELCHANGE) {
      // The tab control sends TCN_SELCHANGE after the selection has moved, so asking it for the
      // current tab gives the new one.
      owner_.ShowPage(static_cast<int>(::SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
      return 0;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Registering and unregistering both use this description, so what one writes the other can find
// again.
com::ServerClass FakeContainerClass() {
  com::ServerClass serverClass;
  serverClass.clsid = kFakeContainerClsid;
  serverClass.description = L"Frame open test container";
  serverClass.progId = kFakeContainerProgId;
  return serverClass;
}

}  // namespace

// Exported with C linkage so that GetProcAddress finds it under its plain name. The address stays
// valid while the library is loaded, as it points to a static object.
extern "C" DTM_SERVER_EXPORT FakeContainerSettings* FakeContainerSettingsOf() { return &Settings(); }
extern "C" DTM_SERVER_EXPORT FakeContainerRecord* FakeContainerRecordOf() { return &Record(); }

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return com::GetClassFactory<FakeContainer>(clsid, kFakeContainerClsid, riid, object);
}

// Tells COM to keep the library loaded: the tests hold references to its settings and record even
// when no container is alive.
extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }

extern "C" HRESULT DllRegisterServer() {
  // The address of a function in this library makes the registered path that of the library and
  // not of the program that loaded it.
  return com::RegisterServerClass(FakeContainerClass(),
                                  platform::ModuleFileNameOf(reinterpret_cast<const void*>(&DllGetClassObject)));
}

extern "C" HRESULT DllUnregisterServer() { return com::UnregisterServerClass(FakeContainerClass()); }
