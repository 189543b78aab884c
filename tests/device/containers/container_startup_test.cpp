// Start-up of a container: Init, the deferred start-up message, the read of
// the items the use case's features depend on (completed from a worker
// thread), the property sheet created, sized and scrollable; the refusals of
// Init; the notifications and page services.
#include "tests/device/containers/ContainerFixture.h"

#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"
#include "tests/support/DtmLogCapture.h"

namespace container_test {
namespace {

int Px(int units, bool horizontal) {
  return horizontal ? platform::ui::DialogUnitsToPixelsX(units) : platform::ui::DialogUnitsToPixelsY(units);
}

// Init posts the deferred start-up and returns; the use case's features need
// two items, read before the sheet exists; the read's completion from the
// worker thread creates the sheet with both screens, sized to its pages and
// scrolled inside the smaller container window.
TEST_F(ContainerTest, StartUpReadsTheFeatureItemsThenShowsTheSheetSizedAndScrollable) {
  ASSERT_EQ(Open(7), VARIANT_TRUE);
  EXPECT_EQ(dtm_->parsed, std::vector<std::wstring>{L"GenericVarnP.DTMFunctionCall"});
  EXPECT_EQ(dtm_->registered, std::vector<std::wstring>{kInvokeId});
  // The site is asked for the largest page (the sheet tests' screen) plus margins.
  ASSERT_EQ(site_->positions.size(), 1u);
  EXPECT_EQ(site_->positions[0].right, Px(250, true) + 50);
  EXPECT_EQ(site_->positions[0].bottom, Px(150, false) + 100);
  // The open user interface is published under the online key.
  ASSERT_FALSE(dtm_->appData.empty());
  EXPECT_EQ(dtm_->appData[0].first, L"ONLINE_UI_HANDLE");
  // Nothing is built inside Init: the start-up message is queued.
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, container_->ContainerWindow(), DtmLib::kContainerInitMessage,
                           DtmLib::kContainerInitMessage, PM_NOREMOVE));
  EXPECT_EQ(container_->_DtmWindow, nullptr);
  EXPECT_TRUE(dtm_->requestQueue->requests.empty());

  Pump();
  EXPECT_EQ(dtm_->audit->started, 1);
  ASSERT_EQ(dtm_->requestQueue->requests.size(), 1u);
  const QueueOfRequests::Request read = dtm_->requestQueue->requests[0];
  EXPECT_FALSE(read.write);
  EXPECT_EQ(read.invokeId, kInvokeId);
  EXPECT_EQ(read.requestId.rfind(L"PrepareToLaunch::Settings::", 0), 0u) << platform::Narrow(read.requestId);
  // SecondSensor's items, Diagnostics' item, then the includeIf feature again.
  EXPECT_EQ(read.items, (std::vector<std::wstring>{L"sensor_count", L"range_hi", L"range_hi", L"sensor_count",
                                                   L"range_hi"}));
  EXPECT_EQ(read.priority, 0);
  EXPECT_EQ(container_->_DtmWindow, nullptr) << "the sheet waits for the start-up read";

  CompleteFromWorker(0, {{L"sensor_count", com::Variant::UI1(2)}, {L"range_hi", com::Variant::R4(100.0f)}});
  DtmLib::DtmPropertySheet* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetPageCount(), 2);
  EXPECT_EQ(container_->_CurrentModule, L"Settings");
  EXPECT_FALSE(container_->_ViewCreationInProgress);
  EXPECT_EQ(container_->_PostProcessorMap.count(L"SensorMismatchgroupPostProcessor"), 1u);

  // The sheet is a child of the container window at the left edge, as wide
  // as it is and 100 pixels taller; the container scrolls what the sheet
  // shows (down to its lowest control and a margin) where it cannot show it.
  ASSERT_EQ(::GetParent(sheet->m_hWnd), container_->ContainerWindow());
  const RECT placed = platform::ui::WindowRectInParent(sheet->m_hWnd);
  EXPECT_EQ(placed.left, 0);
  EXPECT_EQ(placed.top, 0);
  const int width = placed.right - placed.left;
  const int height = placed.bottom - placed.top;
  ASSERT_NE(container_->_ScrollHelper, nullptr);
  EXPECT_EQ(container_->_ScrollHelper->_DisplaySize.cx, width);
  int shown = 0;
  for (HWND child : platform::ui::ChildWindows(sheet->m_hWnd))
    if (::IsWindowVisible(child)) shown = std::max<int>(shown, platform::ui::WindowRectInParent(child).bottom);
  ASSERT_GT(shown, 0);
  EXPECT_EQ(container_->_ScrollHelper->_DisplaySize.cy, std::min(height, shown + 7));
  const auto picture = platform::ui::RenderWindow(host_->m_hWnd);
  EXPECT_TRUE(picture.SavePng(PicturePath("container_sheet.png")));

  // Made smaller than the sheet, the container window scrolls: a line down
  // moves the content up by 60 pixels.
  ::MoveWindow(container_->ContainerWindow(), 0, 0, width / 2, height / 2, TRUE);
  EXPECT_GT(container_->_ScrollHelper->_PageSize.cy, 0);
  ::SendMessageW(container_->ContainerWindow(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(container_->_ScrollHelper->_ScrollPos.y, 60);
  EXPECT_EQ(platform::ui::WindowRectInParent(sheet->m_hWnd).top, -60);
  const auto scrolled = platform::ui::RenderWindow(host_->m_hWnd);
  EXPECT_TRUE(scrolled.SavePng(PicturePath("container_sheet_scrolled.png")));
}

// Without features the sheet is created while the start-up message is
// handled; the site is asked for the largest screen of the use case, and an
// offline use case is published under the offline key.
TEST_F(ContainerTest, WithoutFeaturesTheSheetComesWithTheStartUpMessage) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  ASSERT_EQ(site_->positions.size(), 1u);
  EXPECT_EQ(site_->positions[0].right, Px(420, true) + 50);
  EXPECT_EQ(site_->positions[0].bottom, Px(260, false) + 100);
  ASSERT_FALSE(dtm_->appData.empty());
  EXPECT_EQ(dtm_->appData[0].first, L"OFFLINE_UI_HANDLE");
  EXPECT_EQ(com::BstrToWString(dtm_->appData[0].second.raw().bstrVal), kInvokeId);
  Pump();
  EXPECT_TRUE(dtm_->requestQueue->requests.empty());
  ASSERT_NE(Sheet(), nullptr);
  // The wide screen has no page class: the sheet shows the one it could make.
  EXPECT_EQ(Sheet()->GetPageCount(), 1);
}

// Init refuses (VARIANT_FALSE, nothing posted) in each of these cases and
// never answers a failure code.
TEST_F(ContainerTest, InitRefusesWithoutWindowUseCaseOrFunction) {
  struct Case {
    const char* what;
    int functionId;
    bool activate;
    bool registers;
  } cases[] = {
      {"function id 0 (registered all the same)", 0, true, true},
      {"no window", 7, false, true},
      {"a function id without use case", 10, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dtm_->registered.clear();
    dtm_->appData.clear();
    site_->positions.clear();
    EXPECT_EQ(Open(c.functionId, c.activate), VARIANT_FALSE);
    EXPECT_EQ(dtm_->registered.size(), c.registers ? 1u : 0u);
    EXPECT_TRUE(dtm_->appData.empty()) << "nothing published";
    EXPECT_TRUE(site_->positions.empty());
    if (HWND window = container_->ContainerWindow()) {
      MSG msg;
      EXPECT_FALSE(PeekMessageW(&msg, window, DtmLib::kContainerInitMessage, DtmLib::kContainerInitMessage,
                                PM_NOREMOVE));
    }
    VARIANT_BOOL released = VARIANT_FALSE;
    container_->PrepareToRelease(&released);
    EXPECT_EQ(released, VARIANT_TRUE);
    container_->Close(0);
    container_.Reset();
  }
}

// A configured transaction time-out below the least one leaves the least.
TEST_F(ContainerTest, TheTransactionTimeOutIsTheConfiguredOneButNeverLess) {
  struct Case {
    const wchar_t* device;
    unsigned expected;
  } cases[] = {{L"ContainerTestDevice", 240000}, {L"QuickDevice", 180000}, {L"NoSuchDevice", 180000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.device));
    dtm_->SetValue(L"PARAM_GET_DTM_NAME", com::Variant::Str(c.device));
    ASSERT_EQ(Open(8), VARIANT_TRUE);
    EXPECT_EQ(container_->_TransactionTimeOut, c.expected);
    VARIANT_BOOL released = VARIANT_FALSE;
    container_->PrepareToRelease(&released);
    container_->Close(0);
    container_.Reset();
  }
}

// A use case whose window class the registry does not know shows nothing.
TEST_F(ContainerTest, AnUnknownWindowClassLeavesTheContainerEmpty) {
  ASSERT_EQ(Open(9), VARIANT_TRUE);
  Pump();
  EXPECT_EQ(container_->_DtmWindow, nullptr);
  EXPECT_FALSE(container_->_ViewCreationInProgress);
  EXPECT_EQ(container_->_CurrentModule, L"");
}

// Notifications before a window exists are logged and answered S_FALSE;
// RefreshItems then does nothing; afterwards they reach the sheet.
TEST_F(ContainerTest, NotificationsNeedTheHostedWindow) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  EXPECT_EQ(container_->Notify(3), S_FALSE);
  EXPECT_EQ(container_->NotifyPage(3, com::Bstr(L"Process").get(), 1), S_FALSE);
  SAFEARRAY* none = nullptr;
  EXPECT_EQ(container_->RefreshItems(&none), S_OK);
  Pump();
  ASSERT_NE(container_->_DtmWindow, nullptr);
  EXPECT_EQ(container_->Notify(3), S_OK);
  EXPECT_EQ(container_->NotifyPage(3, com::Bstr(L"Process").get(), 1), S_OK);

  BSTR id = nullptr;
  EXPECT_EQ(container_->GetInvokeID(&id), S_OK);
  EXPECT_EQ(com::BstrToWString(id), kInvokeId);
  SysFreeString(id);
  INT function = 0;
  EXPECT_EQ(container_->GetFunctionId(&function), S_OK);
  EXPECT_EQ(function, 8);
  container_->_FunctionId = static_cast<SHORT>(40000);
  EXPECT_EQ(container_->GetFunctionId(&function), S_OK);
  EXPECT_EQ(function, 40000 - 65536);
}

// Feature relation items: blanks, empty parts and a trailing comma are
// dropped; unknown features and empty relations add nothing; an item named
// by two features comes twice.
TEST_F(ContainerTest, FeatureRelationItemsFollowTheNamedFeaturesInOrder) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  DtmLib::ItemCollection items =
      container_->GetFeatureRelationItems(std::wstring(L"  Diagnostics , ,NoSuch, EmptyRelation,Bare, SecondSensor,"));
  std::vector<std::wstring> names;
  for (const DtmLib::Item& item : items) names.push_back(item.GetName());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"range_hi", L"sensor_count", L"range_hi"}));
}

// The connection state: only 1 means connected; no DTM object means not.
TEST_F(ContainerTest, TheDeviceIsConnectedOnlyInState1) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  for (int state : {0, 1, 2, 3}) {
    dtm_->SetValue(L"PARAM_GET_CONNECTION_STATUS", com::Variant::I4(state));
    EXPECT_EQ(container_->IsDeviceConnected(), state == 1) << state;
  }
  dtmvarn::CDtmGuiContainer empty;
  EXPECT_FALSE(empty.IsDeviceConnected());
}

// Values written to the cache go to the DTM object under "CACHE::<item>".
TEST_F(ContainerTest, CacheWritesUseThePrefixedKey) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  dtm_->appData.clear();
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(L"tb1_sensor_type_1", com::Variant::UI2(3).raw()));
  EXPECT_EQ(container_->WriteDataToCache(values), 0u);
  ASSERT_EQ(dtm_->appData.size(), 1u);
  EXPECT_EQ(dtm_->appData[0].first, L"CACHE::tb1_sensor_type_1");
  dtmvarn::CDtmGuiContainer empty;
  EXPECT_THROW(empty.WriteDataToCache(values), com::ComError);
}

// The cursor is the wait cursor exactly while the screen container is busy;
// the method container keeps the arrow.
TEST_F(ContainerTest, TheWaitCursorShowsWhileBusyExceptInTheMethodContainer) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  container_->_Busy = true;
  ::SendMessageW(container_->ContainerWindow(), WM_SETCURSOR, 0, 0);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  container_->_Busy = false;
  ::SendMessageW(container_->ContainerWindow(), WM_SETCURSOR, 0, 0);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  VARIANT_BOOL released = VARIANT_FALSE;
  container_->PrepareToRelease(&released);
  container_->Close(0);
  container_.Reset();

  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  ASSERT_EQ(Open<dtmvarn::CDtmMethod>(8), VARIANT_TRUE);
  container_->_Busy = true;
  ::SendMessageW(container_->ContainerWindow(), WM_SETCURSOR, 0, 0);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

// The method container swallows a command of its frame control with
// notification 0 only.
TEST_F(ContainerTest, TheMethodContainerSwallowsOnlyItsFrameCommand) {
  ASSERT_EQ(Open<dtmvarn::CDtmMethod>(8), VARIANT_TRUE);
  LRESULT result = -1;
  EXPECT_TRUE(container_->ProcessWindowMessage(WM_COMMAND, 6201, 0, result));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(container_->ProcessWindowMessage(WM_COMMAND, MAKEWPARAM(6201, 1), 0, result));
  EXPECT_FALSE(container_->ProcessWindowMessage(WM_COMMAND, 6202, 0, result));
}

// The interfaces every container answers, and those it does not.
TEST_F(ContainerTest, TheContainerAnswersItsInterfacesOnly) {
  auto container = com::MakeObject<dtmvarn::CDtmMethod>();
  const GUID answered[] = {uuidof<IUnknown>(),
                           uuidof<IDispatch>(),
                           uuidof<IDtmActiveXControl>(),
                           uuidof<IDtmContainerControl>(),
                           uuidof<IDtmContainerControl1>(),
                           uuidof<IDtmDataExchange>(),
                           uuidof<IViewObjectEx>(),
                           uuidof<IViewObject2>(),
                           uuidof<IViewObject>(),
                           uuidof<IOleInPlaceObjectWindowless>(),
                           uuidof<IOleInPlaceObject>(),
                           uuidof<IOleInPlaceActiveObject>(),
                           uuidof<IOleControl>(),
                           uuidof<IOleObject>(),
                           uuidof<IPersistStreamInit>()};
  for (const GUID& iid : answered) {
    com::ComPtr<IUnknown> got;
    EXPECT_EQ(container->QueryInterface(iid, got.OutVoid()), S_OK) << platform::Narrow(com::FormatGuid(iid));
  }
  const GUID refused[] = {uuidof<IOleWindow>(), uuidof<IOleInPlaceSite>(), uuidof<IGenericDtm>()};
  for (const GUID& iid : refused) {
    com::ComPtr<IUnknown> got;
    EXPECT_EQ(container->QueryInterface(iid, got.OutVoid()), E_NOINTERFACE);
  }
  DWORD misc = 0;
  EXPECT_EQ(container->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
  EXPECT_EQ(misc, 131473u);
  // The natural extent is the size of the method container's template.
  SIZEL extent;
  EXPECT_EQ(container->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, platform::ui::PixelsToHimetric(Px(389, true)));
  EXPECT_EQ(extent.cy, platform::ui::PixelsToHimetric(Px(243, false)));
}

}  // namespace
}  // namespace container_test

namespace container_test {
namespace {

// The one child of each container's template stays hidden, as the template says.
TEST_F(ContainerTest, TheTemplateChildOfEachContainerIsHidden) {
  struct Case {
    const char* container;
    com::ComPtr<DtmLib::DtmGuiContainerBase> object;
    int child;
  };
  const Case cases[] = {
      {"screen", com::ComPtr<DtmLib::DtmGuiContainerBase>(com::MakeObject<dtmvarn::CDtmGuiContainer>().get()), 6010},
      {"method", com::ComPtr<DtmLib::DtmGuiContainerBase>(com::MakeObject<dtmvarn::CDtmMethod>().get()), 6201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container);
    RECT rect{0, 0, 680, 440};
    ASSERT_EQ(c.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, host_->m_hWnd, &rect), S_OK);
    HWND child = ::GetDlgItem(c.object->ContainerWindow(), c.child);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_FALSE(::IsWindowVisible(child));
    c.object->Close(0);
  }
}

// The container's view: the host asks it to draw itself, and it draws its
// window with the sheet it shows; the in-place object names that window and
// moves it; hit tests follow the bounds.
TEST_F(ContainerTest, TheViewDrawsTheContainerIntoTheRenderersContext) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  Pump();
  ASSERT_NE(Sheet(), nullptr);
  DtmLogCapture log;
  const auto picture = platform::ui::RenderWindow(host_->m_hWnd);
  EXPECT_EQ(log.At("DEBUG", "IDtmActiveXControl::Draw Entering").size(), 0u)
      << "the test's host is no control host: the windows paint themselves";

  // Drawn through the view into a picture of a control host of its own.
  auto view = container_.As<IViewObject>();
  ASSERT_TRUE(view);
  CDC dc;
  const RECTL bounds{0, 0, 680, 440};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
            E_INVALIDARG);
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.GetSafeHdc(), &bounds, nullptr, nullptr, 0),
            S_OK);
  // Every window of the sheet was painted into the context.
  bool sheetPainted = false;
  for (const auto& call : dc.Calls()) sheetPainted = sheetPainted || call.window == Sheet()->m_hWnd;
  EXPECT_TRUE(sheetPainted);
  EXPECT_GE(log.At("DEBUG", "IDtmActiveXControl::Draw Entering").size(), 1u);
  (void)picture;

  auto inPlace = container_.As<IOleInPlaceObject>();
  ASSERT_TRUE(inPlace);
  HWND window = nullptr;
  EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
  EXPECT_EQ(window, container_->ContainerWindow());
  const RECT moved{10, 20, 510, 420};
  EXPECT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
  EXPECT_EQ(platform::ui::WindowRectInParent(window), moved);
  auto viewEx = container_.As<IViewObjectEx>();
  DWORD hit = 99;
  const RECT area{0, 0, 100, 100};
  EXPECT_EQ(viewEx->QueryHitPoint(DVASPECT_CONTENT, &area, POINT{50, 50}, 0, &hit), S_OK);
  EXPECT_EQ(hit, HITRESULT_HIT);
  EXPECT_EQ(viewEx->QueryHitPoint(DVASPECT_CONTENT, &area, POINT{150, 50}, 0, &hit), S_OK);
  EXPECT_EQ(hit, HITRESULT_OUTSIDE);
  SIZEL viewExtent;
  SIZEL oleExtent;
  EXPECT_EQ(viewEx->GetExtent(DVASPECT_CONTENT, -1, nullptr, &viewExtent), S_OK);
  EXPECT_EQ(container_->GetExtent(DVASPECT_CONTENT, &oleExtent), S_OK);
  EXPECT_EQ(viewExtent.cx, oleExtent.cx);
  EXPECT_EQ(viewExtent.cy, oleExtent.cy);
}

}  // namespace
}  // namespace container_test
