/*
 * Runs navigation containers against fakes and lets tests drive and inspect the hosted navigation
 * control through its windows and its IDispatch. SetUp loads the configuration, wraps the fake DTM
 * and registers the control library; Open in the header then activates containers in the frame
 * window. Screens append what they do to a process-wide journal, which tests can compare with
 * expected sequences. The pane helpers all start from the control's host window, found by its
 * dialog id. TearDown releases each container before the frame window goes.
 */
#include <algorithm>
#include <filesystem>

#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "tests/device/navcontainers/NavContainerFixture.h"

namespace navcontainer_test {

// The journal outlives a single test, so SetUp has to empty it.
std::vector<std::wstring>& ScreenJournal() {
  static std::vector<std::wstring> journal;
  return journal;
}

bool& ScreensAreHot() {
  static bool hot = false;
  return hot;
}

// Gives the class its run-time entry, through which NavTestScreenClass can find it by name.
IMPLEMENT_DYNCREATE(NavTestScreen, CWnd)

std::wstring NavTestScreen::Name() const { return _UseCase != nullptr ? _UseCase->GetName() : L"?"; }

BOOL NavTestScreen::Create(CWnd* parent) {
  // The flag is copied once per screen, so changing ScreensAreHot() later affects only screens
  // created afterwards.
  hot_ = ScreensAreHot();
  if (!CreateEx(0, L"NavTestScreen", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 420, 240}, parent, 0))
    return FALSE;
  ::CreateWindowExW(0, L"Static", (L"Screen: " + Name()).c_str(), WS_CHILD | WS_VISIBLE, 16, 16, 380, 20, m_hWnd,
                    nullptr);
  // Written only once the window exists, so a failed creation leaves no entry.
  ScreenJournal().push_back(L"create " + Name());
  return 1;
}

bool NavTestScreen::PrepareToRelease() {
  ScreenJournal().push_back(L"release " + Name());
  return true;
}

void NavTestScreen::ApplyAll() { ScreenJournal().push_back(L"apply " + Name()); }

void NavContainerTest::SetUp() {
  RegistryFixture::SetUp();
  platform::win::EnsureMessageQueue();
  ScreenJournal().clear();
  ScreensAreHot() = false;
  configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
  configuration_->InitializeElementMap();
  // The folder macro is joined to the file name as adjacent literals, so it must be a string
  // literal ending in a separator.
  ASSERT_EQ(configuration_->LoadConfiguration(platform::Widen(DTM_NAV_DATA_DIR "DtmConfiguration.xml")), S_OK);
  dtm_ = com::MakeObject<NavFakeDtm>(configuration_);
  dtm_->strings = {{L"GRP_DEVICE", L"Device"},       {L"GRP_DIAG", L"Diagnostics"},
                   {L"GRP_OFFLINE", L"Stored data"}, {L"OVERVIEW_LABEL", L"Overview"},
                   {L"SENSOR1_LABEL", L"Sensor 1"},   {L"TREND_LABEL", L"Trend"},
                   {L"STORED_LABEL", L"Stored set"},  {L"NOWHERE_LABEL", L"Not configured"},
                   {L"BROKEN_LABEL", L"Broken id"}};
  dtmObject_ = com::MakeObject<NavFakeDtmObject>(dtm_.get());
  ASSERT_TRUE(frame_.CreateEx(0, L"FrameWindow", L"", WS_VISIBLE, RECT{0, 0, 900, 700}, nullptr, 0));
  const auto registered = frame::RegisterLibraries({L"DTMControlsVarnP"});
  // The size is asserted first because the next line indexes element 0.
  ASSERT_EQ(registered.size(), 1u);
  ASSERT_EQ(registered[0].hr, S_OK);
}

void NavContainerTest::TearDown() {
  // The frame closes every user interface before it lets it go.
  for (const com::ComPtr<IUnknown>& opened : opened_) {
    com::ComPtr<IDtmActiveXControl> container;
    if (FAILED(opened->QueryInterface(uuidof<IDtmActiveXControl>(), container.OutVoid()))) continue;
    // Starts as false, so a container that never writes its answer fails the expectation below.
    VARIANT_BOOL released = VARIANT_FALSE;
    container->PrepareToRelease(&released);
    EXPECT_EQ(released, VARIANT_TRUE);
  }
  frame_.DestroyWindow();
  // Messages still queued are delivered while opened_ holds its references; clearing it first
  // could destroy containers before their last messages arrive.
  platform::win::PumpPendingMessages();
  opened_.clear();
  RegistryFixture::TearDown();
}

HWND NavContainerTest::NavigationHost(DtmLib::DtmGuiContainerBase& container) {
  return container.ContainerWindow() != nullptr ? ::GetDlgItem(container.ContainerWindow(), dtmvarn::kNavigationControlId)
                                                : nullptr;
}

com::ComPtr<IDispatch> NavContainerTest::NavigationDispatch(DtmLib::DtmGuiContainerBase& container) {
  com::ComPtr<IDispatch> dispatch;
  HWND host = NavigationHost(container);
  IUnknown* control = host != nullptr ? platform::ui::HostedControlUnknown(host) : nullptr;
  if (control != nullptr) control->QueryInterface(uuidof<IDispatch>(), dispatch.OutVoid());
  return dispatch;
}

// Walks host, control window, first child; a change in the order of child windows would make this
// return another part.
HWND NavContainerTest::NavigationBarWindow(DtmLib::DtmGuiContainerBase& container) {
  HWND host = NavigationHost(container);
  if (host == nullptr) return nullptr;
  const std::vector<HWND> control = platform::ui::ChildWindows(host);
  if (control.empty()) return nullptr;
  const std::vector<HWND> parts = platform::ui::ChildWindows(control.front());
  return parts.empty() ? nullptr : parts.front();
}

// A failed ASSERT here leaves only this helper, not the calling test.
void NavContainerTest::ClickBarHeaderAt(DtmLib::DtmGuiContainerBase& container, bool lastHeader) {
  HWND bar = NavigationBarWindow(container);
  ASSERT_NE(bar, nullptr);
  RECT client{};
  ::GetClientRect(bar, &client);
  // The first header is at the top; the last one (of a closed bar below the
  // open one) at the bottom.
  const int y = lastHeader ? static_cast<int>(client.bottom) - 3 : 3;
  // The low word is x and the high word y: with a client height of 500, the last header is hit at
  // (20, 497).
  const LPARAM at = MAKELPARAM(20, static_cast<WORD>(y));
  ::SendMessageW(bar, WM_LBUTTONDOWN, 0, at);
  ::SendMessageW(bar, WM_LBUTTONUP, 0, at);
}

namespace {

// Looks up the DISPID by name, then invokes it with one string. `args` holds a raw copy of the
// variant, so `text` must live until Invoke returns. `result` may be null when the answer is not
// needed.
HRESULT NavCallByName(IDispatch* control, const wchar_t* name, const std::wstring& argument, VARIANT* result) {
  DISPID id = 0;
  const wchar_t* names[] = {name};
  HRESULT hr = control->GetIDsOfNames(GUID{}, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  com::Variant text = com::Variant::Str(argument);
  VARIANT args[] = {text.raw()};
  DISPPARAMS params{args, nullptr, 1, 0};
  return control->Invoke(id, GUID{}, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

}  // namespace

void NavContainerTest::RaiseLoadDialog(DtmLib::DtmGuiContainerBase& container, const std::wstring& key) {
  com::ComPtr<IDispatch> control = NavigationDispatch(container);
  ASSERT_TRUE(control);
  ASSERT_EQ(NavCallByName(control.get(), L"NavigationSelected", key, nullptr), S_OK);
}

// False covers a missing control, a failed call, a non-boolean answer and VARIANT_FALSE alike.
bool NavContainerTest::SelectInPane(DtmLib::DtmGuiContainerBase& container, const std::wstring& key) {
  com::ComPtr<IDispatch> control = NavigationDispatch(container);
  if (!control) return false;
  com::Variant found;
  if (FAILED(NavCallByName(control.get(), L"IDtmNavigation_ActivateMenu", key, found.Out()))) return false;
  return found.vt() == VT_BOOL && found.raw().boolVal != VARIANT_FALSE;
}

NavContainerTest::PaneTexts NavContainerTest::DrawnPane(DtmLib::DtmGuiContainerBase& container) {
  PaneTexts texts;
  HWND host = NavigationHost(container);
  if (host == nullptr) return texts;
  const platform::ui::Picture picture = platform::ui::RenderWindow(host);
  // Selection is recognised purely by text colour, so `selected` is a subset of `shown`, in
  // drawing order.
  const COLORREF selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  for (const DrawCall& call : picture.Calls()) {
    if (call.op != DrawCall::Op::DrawText) continue;
    texts.shown.push_back(call.text);
    if (call.textColor == selectedText) texts.selected.push_back(call.text);
  }
  return texts;
}

// Creates the folder if needed, but not the file itself.
std::string NavContainerTest::PicturePath(const std::string& name) {
  std::filesystem::create_directories(DTM_NAV_PICTURE_DIR);
  return std::string(DTM_NAV_PICTURE_DIR) + "/" + name;
}

}  // namespace navcontainer_test
