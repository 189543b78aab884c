// The property sheet of a three-screen "Tab" use case: pages built from the
// configuration, the buttons where the sheet puts them, edits turning their
// tab yellow, Apply and Apply All writing with pre- and post-write actions,
// related items and one audit-trail document, failures and refusals shown to
// the user once, the notifications, the tab lock and the arrow keys.
#include <algorithm>
#include <functional>

#include "platform/ui/controls.h"
#include "tests/CoreLib/DtmLib/sheet/SheetFixture.h"

namespace sheet_test {
namespace {

using DtmLib::DtmPropertySheet;

RECT ChildRect(HWND parent, int id) {
  RECT rect{};
  HWND child = ::GetDlgItem(parent, id);
  if (child == nullptr) return rect;
  ::GetWindowRect(child, &rect);
  POINT topLeft{rect.left, rect.top};
  POINT bottomRight{rect.right, rect.bottom};
  ::ScreenToClient(parent, &topLeft);
  ::ScreenToClient(parent, &bottomRight);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

std::vector<std::wstring> TabTexts(CTabCtrl& tab) {
  std::vector<std::wstring> texts;
  for (int i = 0; i < tab.GetItemCount(); ++i) {
    wchar_t buffer[64] = {};
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 64;
    tab.GetItem(i, &item);
    texts.push_back(buffer);
  }
  return texts;
}

// The three screens with their controls; the first page is read once.
class ThreeScreenSheet : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    damping_ = &Place(L"Process", kFirstPlace, L"damping");
    pv_ = &Place(L"Process", kFirstPlace + 1, L"pv");
    tag_ = &Place(L"Process", kFirstPlace + 2, L"tag");
    mode_ = &Place(L"Process", kFirstPlace + 3, L"mode");
    range_ = &Place(L"Setup", kFirstPlace, L"range_hi");
    unit_ = &Place(L"Setup", kFirstPlace + 1, L"unit");
    Place(L"Info", kFirstPlace, L"tag");
    gui_.deviceValues = {{L"damping", com::Variant::R4(1.5f)}, {L"pv", com::Variant::R4(21.25f)},
                         {L"tag", com::Variant::Str(L"TT-101")}, {L"mode", com::Variant::UI1(8)},
                         {L"range_hi", com::Variant::R4(150.0f)}, {L"unit", com::Variant::UI2(1001)}};
    Build(L"Settings");
    Open();
    AnswerReads();
  }

  FakePageControl* damping_ = nullptr;
  FakePageControl* pv_ = nullptr;
  FakePageControl* tag_ = nullptr;
  FakePageControl* mode_ = nullptr;
  FakePageControl* range_ = nullptr;
  FakePageControl* unit_ = nullptr;
};

// The log shows the sheet window about to be made, before the sheet
// initialises its dialog.
TEST_F(SheetTest, TheWindowCreationIsTracedBeforeTheDialogInitialises) {
  Build(L"Settings");
  DtmLogCapture log;
  Open();
  std::vector<std::string> texts;
  for (const DtmLogCapture::Line& line : log.Lines()) texts.push_back(line.text);
  const auto created = std::find(texts.begin(), texts.end(), "DtmPropertySheet::PreCreateWindow Entering ");
  const auto initialised = std::find(texts.begin(), texts.end(), "DtmPropertySheet::OnInitDialog start");
  ASSERT_NE(created, texts.end());
  ASSERT_NE(initialised, texts.end());
  EXPECT_LT(created - texts.begin(), initialised - texts.begin());
}

TEST_F(SheetTest, BuildsThePagesTheConfigurationAndItsPredicatesAllow) {
  DtmLogCapture log;
  Build(L"Settings");
  // "Extra" is left out by its predicate, "Unknown" has no page class, and
  // "Info" names a predicate that does not bind, so it is shown.
  ASSERT_EQ(sheet_->GetPageCount(), 3);
  EXPECT_EQ(Page(0)->_ScreenDefinition->GetName(), L"Process");
  EXPECT_EQ(Page(1)->_ScreenDefinition->GetName(), L"Setup");
  EXPECT_EQ(Page(2)->_ScreenDefinition->GetName(), L"Info");
  EXPECT_EQ(log.At("ERROR", " DtmPropertySheet::Initialize : pFactory is null").size(), 1u);
  EXPECT_EQ(Page(0)->_PageTitle, L"Process");
  EXPECT_TRUE(Page(0)->_CanSubscribe);
  EXPECT_EQ(Page(0)->_SubscriptionInterval, 1000);
  EXPECT_FALSE(Page(1)->_CanSubscribe);
  EXPECT_EQ(Page(1)->_DtmWindow, static_cast<DtmLib::CDtmWindow*>(sheet_.get()));
  EXPECT_EQ(Page(1)->_DtmGui, &gui_);
  EXPECT_EQ(Page(0)->m_hWnd, nullptr) << "pages get their windows when first shown";

  // A missing screen definition ends the building, keeping what was built.
  Build(L"Broken");
  ASSERT_EQ(sheet_->GetPageCount(), 1);
  EXPECT_EQ(Page(0)->_ScreenDefinition->GetName(), L"Process");
  EXPECT_EQ(log.At("ERROR", " DtmPropertySheet::Initialize : Screen Definition null").size(), 1u);
}

TEST_F(ThreeScreenSheet, TabsAndButtonsSitWhereTheSheetPutsThem) {
  EXPECT_EQ(TabTexts(sheet_->_TabCtrl), (std::vector<std::wstring>{L"Process", L"Setup", L"Information"}));
  EXPECT_NE(sheet_->_TabCtrl.GetStyle() & TCS_OWNERDRAWFIXED, 0u);
  // The sheet's size before the container added the band below the pages.
  RECT sheetRect;
  sheet_->GetClientRect(&sheetRect);
  const int right = sheetRect.right;
  const int bottom = sheetRect.bottom - 50 + 10;
  struct Expected {
    UINT id;
    const wchar_t* text;
    int left, rightEdge;
  };
  for (const Expected& e : {Expected{DtmPropertySheet::kApplyAllButtonId, L"Apply All", right - 277, right - 197},
                            Expected{DtmPropertySheet::kApplyButtonId, L"Apply", right - 182, right - 102},
                            Expected{DtmPropertySheet::kCloseButtonId, L"Cancel", right - 87, right - 7}}) {
    const RECT rect = ChildRect(sheet_->m_hWnd, static_cast<int>(e.id));
    EXPECT_EQ(rect.left, e.left) << e.id;
    EXPECT_EQ(rect.right, e.rightEdge) << e.id;
    EXPECT_EQ(rect.top, bottom) << e.id;
    EXPECT_EQ(rect.bottom, bottom + 30) << e.id;
    EXPECT_EQ(CWnd::FromHandle(::GetDlgItem(sheet_->m_hWnd, static_cast<int>(e.id)))->GetWindowText(), e.text);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet_->m_hWnd, static_cast<int>(e.id)))) << e.id;
  }
}

TEST_F(SheetTest, ButtonsFollowTheUseCase) {
  Build(L"ReadOnlyView");  // applyAll "false", apply absent
  Open();
  EXPECT_EQ(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kApplyAllButtonId), nullptr);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kApplyButtonId)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kCloseButtonId)));
  sheet_->DestroyWindow();

  Build(L"Settings", /*notTab=*/1);
  Open();
  RECT client;
  sheet_->GetClientRect(&client);
  EXPECT_EQ(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kApplyButtonId), nullptr);
  const RECT close = ChildRect(sheet_->m_hWnd, DtmPropertySheet::kCloseButtonId);
  EXPECT_EQ(close.right, client.right - 7);
  EXPECT_EQ(CWnd::FromHandle(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kCloseButtonId))->GetWindowText(), L"Close");
  platform::ui::ClickControl(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kCloseButtonId));
  EXPECT_EQ(gui_.closes, 1);
  sheet_->PrepareToRelease();
  platform::ui::ClickControl(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kCloseButtonId));
  EXPECT_EQ(gui_.closes, 1) << "a closing sheet does not ask again";
}

// The owner-draw calls of one tab: its text drawn on yellow, or not.
bool TabTextOnYellow(const platform::ui::Picture& picture, HWND tab, const std::wstring& text) {
  for (const DrawCall& call : picture.Calls()) {
    if (call.window == tab && call.op == DrawCall::Op::DrawText && call.text == text) {
      return call.bkMode == OPAQUE && call.bkColor == DtmLib::kHotTabColor;
    }
  }
  return false;
}

TEST_F(ThreeScreenSheet, AnEditTurnsItsTabYellowAndApplyWritesThroughTheContainer) {
  EXPECT_EQ(damping_->mode, 100);
  EXPECT_FALSE(TabTextOnYellow(platform::ui::RenderWindow(sheet_->m_hWnd), sheet_->_TabCtrl.m_hWnd, L"Process"));

  Edit(*damping_, com::Variant::R4(2.25f));
  EXPECT_TRUE(Page(0)->_HasHotControls);
  EXPECT_TRUE(sheet_->HasHotPage());
  ShowValues();
  const platform::ui::Picture hot = platform::ui::RenderWindow(container_->m_hWnd);
  EXPECT_TRUE(TabTextOnYellow(hot, sheet_->_TabCtrl.m_hWnd, L"Process"));
  EXPECT_FALSE(TabTextOnYellow(hot, sheet_->_TabCtrl.m_hWnd, L"Setup"));
  EXPECT_TRUE(hot.SavePng(SheetPicturePath("sheet_hot_tab.png")));
  // A yellow pixel inside the first tab's text cell.
  RECT tabRect;
  sheet_->_TabCtrl.GetItemRect(0, &tabRect);
  POINT centre{(tabRect.left + tabRect.right) / 2, (tabRect.top + tabRect.bottom) / 2};
  ::ClientToScreen(sheet_->_TabCtrl.m_hWnd, &centre);
  bool yellow = false;
  for (int dx = -20; dx <= 20 && !yellow; ++dx) yellow = hot.Pixel(centre.x + dx, centre.y) == RGB(255, 255, 0);
  EXPECT_TRUE(yellow);

  platform::ui::ClickControl(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kApplyButtonId));
  ASSERT_EQ(gui_.writes.size(), 1u);
  EXPECT_EQ(gui_.writes[0], std::vector<std::wstring>{L"damping"});
  EXPECT_FLOAT_EQ(gui_.written[L"damping"].get()->fltVal, 2.25f);
  EXPECT_EQ(JournalCount(L"preWrite"), 1);
  EXPECT_EQ(JournalCount(L"postWrite"), 1);
  ASSERT_EQ(dtm_->refreshed.size(), 1u);
  EXPECT_EQ(dtm_->refreshed[0], (std::vector<std::wstring>{L"pv", L"range_hi"}));
  ASSERT_EQ(dtm_->audit->documents.size(), 1u);
  EXPECT_EQ(dtm_->audit->documents[0], L"<audit><event>Damping: 1.5 -> 2.25</event></audit>");
  EXPECT_EQ(damping_->hot, VARIANT_FALSE);
  EXPECT_FALSE(sheet_->HasHotPage());
  EXPECT_EQ(sheet_->HasDirtyPage(), 1);
  EXPECT_TRUE(gui_.boxes.empty());
  EXPECT_FALSE(gui_._ApplyInProgress);
  EXPECT_FALSE(TabTextOnYellow(platform::ui::RenderWindow(sheet_->m_hWnd), sheet_->_TabCtrl.m_hWnd, L"Process"));
}

// The page's and the sheet's background brushes are what their windows are
// painted with (their colour requests answer them), and binding a page's
// windows gives its group box a black caption.
TEST_F(ThreeScreenSheet, PageAndSheetBrushesColourTheirBackgroundsAndGroupBoxCaptionsAreBlack) {
  auto* page = static_cast<SheetTestPage*>(Page(0));
  ASSERT_NE(page, nullptr);
  const COLORREF pageColour = RGB(210, 230, 250);
  const COLORREF sheetColour = RGB(250, 235, 200);
  page->_BackgroundBrush.CreateSolidBrush(pageColour);
  sheet_->_BackgroundBrush.CreateSolidBrush(sheetColour);
  const platform::ui::Picture picture = platform::ui::RenderWindow(container_->m_hWnd);
  EXPECT_TRUE(picture.SavePng(SheetPicturePath("sheet_brushes.png")));
  RECT pageRect;
  page->GetWindowRect(&pageRect);
  EXPECT_EQ(picture.Pixel(pageRect.right - 3, pageRect.bottom - 3), pageColour);
  // Inside the page's group box too: the frame is transparent.
  RECT frameRect;
  page->frame.GetWindowRect(&frameRect);
  EXPECT_EQ(picture.Pixel(frameRect.right - 5, frameRect.bottom - 5), pageColour);
  RECT sheetRect;
  sheet_->GetWindowRect(&sheetRect);
  EXPECT_EQ(picture.Pixel(sheetRect.left + 3, sheetRect.bottom - 3), sheetColour);

  ASSERT_NE(page->frame.m_hWnd, nullptr);
  page->frame._TextColor = RGB(255, 0, 0);
  page->EnumControl(page->frame.m_hWnd);
  EXPECT_EQ(page->frame._TextColor, 0u);
}

// Each failed value shows its failure in its field and stays edited; one stop
// box names every failed field by its label with its failure; the value the
// device took is still audited, and the next Apply writes the failed ones again.
TEST_F(ThreeScreenSheet, FailedItemsShowWriteErrorAndOneStopBoxNamingEach) {
  Edit(*damping_, com::Variant::R4(3.0f));
  Edit(*mode_, com::Variant::UI1(16));
  Edit(*tag_, com::Variant::Str(L"TT-102"));
  gui_.statuses = {{L"damping", static_cast<DtmLib::StatusCode>(0x80000002)},
                   {L"mode", static_cast<DtmLib::StatusCode>(0x80000016)}};
  gui_.messages = {{L"mode", L"mode refused by the block"}};
  sheet_->OnButtonApply();
  EXPECT_EQ(damping_->mode, 103);
  EXPECT_EQ(damping_->modeText, L"device error 80000002");
  EXPECT_EQ(mode_->mode, 103);
  // The status's description in the DTM's language first, then the result's own words.
  EXPECT_EQ(mode_->modeText, L"device error 80000016\nmode refused by the block");
  EXPECT_EQ(damping_->hot, VARIANT_TRUE) << "a failed value is written again by the next Apply";
  EXPECT_EQ(tag_->hot, VARIANT_FALSE);
  ASSERT_EQ(gui_.boxes.size(), 1u);
  EXPECT_EQ(gui_.boxes[0].title, L"Write Error");
  EXPECT_EQ(gui_.boxes[0].icon, L"messageStop");
  // Items are written in the page's order (by item name), and the box names
  // them in that order; the tag was kept, so the box does not say none was.
  // No answer tells whether the device took the two (a communication error,
  // a timeout): it may hold them.
  EXPECT_EQ(gui_.boxes[0].message,
            L"Writing data to the device failed!!\nDamping: device error 80000002\n"
            L"Block mode: device error 80000016\nmode refused by the block\n"
            L"The device may hold a value neither as found nor as chosen for Damping.\n"
            L"The device may hold a value neither as found nor as chosen for Block mode.");
  EXPECT_EQ(dtm_->checked, (std::vector<std::vector<std::wstring>>{{L"damping", L"mode", L"tag"}}))
      << "the Apply's values are checked as one change before they are written";
  ASSERT_EQ(dtm_->audit->documents.size(), 1u) << "the successful item is still audited";
  EXPECT_EQ(dtm_->audit->documents[0], L"<audit><event>Tag: TT-101 -> TT-102</event></audit>");

  gui_.statuses.clear();
  sheet_->OnButtonApply();
  ASSERT_EQ(gui_.writes.size(), 2u);
  EXPECT_EQ(gui_.writes[1], (std::vector<std::wstring>{L"damping", L"mode"}));
  EXPECT_EQ(mode_->mode, 106) << "a Dynamic item is marked as such after its write";
  EXPECT_EQ(mode_->modeText, L"DYNAMIC_VALUE");
}

// An erased number is refused as every refused value is: once, with the
// reason; it stays as the user left it, marked and edited, so the next Apply
// checks it again. An erased text is a value and is written.
// An erased Float is a refused value, and a page's Apply is one change: the
// erased String beside it is not written either, both stay edited, and every
// Apply judges them again. Once the Float holds a number, one Apply writes
// both, the String empty as the user left it.
TEST_F(ThreeScreenSheet, AnErasedFloatRefusesItsApplyAnErasedStringIsWrittenWithTheNext) {
  Edit(*damping_, com::Variant::Str(L""));
  Edit(*tag_, com::Variant::Str(L""));
  sheet_->OnButtonApply();
  ASSERT_EQ(gui_.boxes.size(), 1u);
  EXPECT_EQ(gui_.boxes[0].title, L"Warning");
  EXPECT_EQ(gui_.boxes[0].icon, L"messageExclamation");
  EXPECT_EQ(gui_.boxes[0].message, L"An empty value is not allowed for Damping");
  EXPECT_EQ(damping_->hot, VARIANT_TRUE);
  EXPECT_EQ(damping_->mode, 104);
  EXPECT_EQ(damping_->modeText, L"An empty value is not allowed for Damping");
  ASSERT_EQ(damping_->value.vt(), VT_BSTR) << "the field keeps what the user left in it";
  EXPECT_EQ(com::BstrToWString(damping_->value.raw().bstrVal), L"");
  EXPECT_TRUE(gui_.writes.empty()) << "the refused value keeps the whole Apply from writing";
  EXPECT_EQ(tag_->hot, VARIANT_TRUE) << "the erased text stays edited for the next Apply";

  sheet_->OnButtonApply();
  EXPECT_EQ(gui_.boxes.size(), 2u) << "checked again";
  EXPECT_TRUE(gui_.writes.empty()) << "still not written";

  Edit(*damping_, com::Variant::R4(2.5f));
  sheet_->OnButtonApply();
  EXPECT_EQ(gui_.boxes.size(), 2u) << "nothing refused";
  ASSERT_EQ(gui_.writes.size(), 1u);
  EXPECT_EQ(gui_.writes[0], (std::vector<std::wstring>{L"damping", L"tag"}));
  ASSERT_EQ(gui_.written.count(L"tag"), 1u);
  EXPECT_EQ(FakePageControl::Text(gui_.written.at(L"tag").raw()), L"");
  EXPECT_EQ(damping_->hot, VARIANT_FALSE);
  EXPECT_EQ(tag_->hot, VARIANT_FALSE);
}

TEST_F(ThreeScreenSheet, ApplyWithoutEditsWritesNothing) {
  DtmLogCapture log;
  sheet_->OnButtonApply();
  EXPECT_TRUE(gui_.writes.empty());
  EXPECT_TRUE(gui_.boxes.empty());
  EXPECT_EQ(log.At("DEBUG", "DtmUIBase::WriteHotItemsAndProcessResult No items to write").size(), 1u);
}

TEST_F(ThreeScreenSheet, ApplyAllWritesEveryShownPageAndNestedAppliesAreDropped) {
  sheet_->_TabCtrl.SelectTab(1);
  AnswerReads();
  ASSERT_EQ(sheet_->GetActiveIndex(), 1);
  Edit(*range_, com::Variant::R4(200.0f));
  sheet_->_TabCtrl.SelectTab(0);
  AnswerReads();
  Edit(*damping_, com::Variant::R4(0.5f));
  // While the first page's write waits, the user clicks again and the DTM
  // object asks for an apply: both are dropped.
  int nested = 0;
  gui_.duringWrite = [&] {
    if (nested++ > 0) return;
    platform::ui::ClickControl(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kApplyButtonId));
    sheet_->Notify(DtmPropertySheet::kNotifyApplyAll);
    sheet_->Notify(DtmPropertySheet::kNotifyReDraw);
  };
  platform::ui::ClickControl(::GetDlgItem(sheet_->m_hWnd, DtmPropertySheet::kApplyAllButtonId));
  ASSERT_EQ(gui_.writes.size(), 2u);
  EXPECT_EQ(gui_.writes[0], std::vector<std::wstring>{L"damping"});
  // The Setup screen's pre-write action adds a value no control shows.
  EXPECT_EQ(gui_.writes[1], (std::vector<std::wstring>{L"range_hi", L"checksum"}));
  EXPECT_FALSE(sheet_->HasHotPage());
  EXPECT_FALSE(gui_._ApplyInProgress);
  EXPECT_FALSE(gui_._Busy);
}

TEST_F(ThreeScreenSheet, AFailedValueAddedByAPreWriteActionIsReported) {
  sheet_->_TabCtrl.SelectTab(1);
  AnswerReads();
  Edit(*range_, com::Variant::R4(120.0f));
  gui_.statuses = {{L"checksum", static_cast<DtmLib::StatusCode>(0x80000002)}};
  DtmLogCapture log;
  sheet_->OnButtonApply();
  ASSERT_EQ(gui_.boxes.size(), 1u);
  // No answer tells whether the device took it: it may hold it.
  EXPECT_EQ(gui_.boxes[0].message,
            L"Writing data to the device failed!!\nError: device error 80000002\nThe device may hold a value neither "
            L"as found nor as chosen for CHECKSUM_LABEL.");
  EXPECT_EQ(log.At("ERROR", "DtmUIBase::ProcessWriteResult write failed for an item the page does not show").size(),
            1u);
  EXPECT_EQ(range_->hot, VARIANT_FALSE) << "the shown item was written";
}

TEST_F(ThreeScreenSheet, TwoControlsOfOneItemGiveOneAuditEventFromTheEditedOne) {
  auto twin = FakePageControl::Make(L"damping", FakePageControl::kDataControl);
  twin->value = com::Variant::R4(1.5f);
  twin->previousValue = com::Variant::R4(1.5f);
  Page(0)->_DataControls.emplace(L"damping", static_cast<IDTMDataControl*>(twin.get()));
  Edit(*damping_, com::Variant::R4(4.0f));
  sheet_->OnButtonApply();
  ASSERT_EQ(dtm_->audit->documents.size(), 1u);
  EXPECT_EQ(dtm_->audit->documents[0], L"<audit><event>Damping: 1.5 -> 4</event></audit>");
  EXPECT_EQ(JournalCount(L"postWrite"), 1);
  EXPECT_EQ(twin->hot, VARIANT_FALSE);
}

TEST_F(ThreeScreenSheet, RedrawChecksThenWritesTheAcceptedEdits) {
  Edit(*damping_, com::Variant::R4(2.0f));
  Edit(*tag_, com::Variant::Str(L"TT-7"));
  sheet_->Notify(DtmPropertySheet::kNotifyReDraw);
  ASSERT_EQ(gui_.writes.size(), 1u);
  EXPECT_EQ(gui_.writes[0], (std::vector<std::wstring>{L"damping", L"tag"}));
  EXPECT_EQ(damping_->hot, VARIANT_FALSE);
  EXPECT_FALSE(sheet_->HasHotPage());
}

TEST_F(ThreeScreenSheet, NotificationsRefreshApplyAndReportTheHotState) {
  const int readsBefore = gui_.readCount;
  sheet_->Notify(DtmPropertySheet::kNotifyRefresh);
  EXPECT_EQ(gui_.readCount, readsBefore + 1) << "only the page with a window re-reads";
  AnswerReads();

  sheet_->Notify(DtmPropertySheet::kNotifyReportDirty);
  EXPECT_EQ(dtm_->applicationData[L"SET_CHECK_IS_DIRTY"].vt(), VT_BOOL);
  EXPECT_EQ(dtm_->applicationData[L"SET_CHECK_IS_DIRTY"].get()->boolVal, VARIANT_FALSE);
  Edit(*damping_, com::Variant::R4(9.0f));
  sheet_->Notify(DtmPropertySheet::kNotifyReportDirty);
  EXPECT_EQ(dtm_->applicationData[L"SET_CHECK_IS_DIRTY"].get()->boolVal, VARIANT_TRUE);

  sheet_->Notify(DtmPropertySheet::kNotifyApplyAll);
  ASSERT_EQ(gui_.writes.size(), 1u);
  sheet_->Notify(4711);
  EXPECT_EQ(gui_.writes.size(), 1u);

  sheet_->NotifyPage(0, L"Setup", 0);  // no window yet: nothing
  sheet_->NotifyPage(0, L"Process", 1);  // another flag: nothing
  EXPECT_TRUE(gui_.pending.empty());
  sheet_->NotifyPage(0, L"Process", 0);
  EXPECT_EQ(gui_.pending.size(), 1u);
}

// A click on a tab, as the mouse would make it.
void ClickTab(CTabCtrl& tab, int index) {
  RECT rect;
  tab.GetItemRect(index, &rect);
  const LPARAM at = MAKELPARAM(static_cast<WORD>((rect.left + rect.right) / 2), static_cast<WORD>((rect.top + rect.bottom) / 2));
  tab.SendMessage(WM_LBUTTONDOWN, 0, at);
}

TEST_F(ThreeScreenSheet, ALockedTabRowRefusesClicksAndArrowKeys) {
  sheet_->SetWaitCursor(1);
  EXPECT_EQ(sheet_->_TabCtrl._Locked, 1);
  ClickTab(sheet_->_TabCtrl, 1);
  EXPECT_EQ(sheet_->GetActiveIndex(), 0);
  MSG key{sheet_->_TabCtrl.m_hWnd, WM_KEYDOWN, DtmLib::kTabKeyRight, 0};
  EXPECT_TRUE(platform::ui::PreTranslate(&key)) << "the key is consumed all the same";
  EXPECT_EQ(sheet_->GetActiveIndex(), 0);

  sheet_->SetWaitCursor(0);
  ClickTab(sheet_->_TabCtrl, 1);
  EXPECT_EQ(sheet_->GetActiveIndex(), 1);
  EXPECT_TRUE(platform::ui::PreTranslate(&key));
  EXPECT_EQ(sheet_->GetActiveIndex(), 2);
  EXPECT_TRUE(platform::ui::PreTranslate(&key)) << "right on the last tab changes nothing, still consumed";
  EXPECT_EQ(sheet_->GetActiveIndex(), 2);
  MSG left{sheet_->_TabCtrl.m_hWnd, WM_KEYDOWN, DtmLib::kTabKeyLeft, 0};
  EXPECT_TRUE(platform::ui::PreTranslate(&left));
  EXPECT_EQ(sheet_->GetActiveIndex(), 1);
  MSG other{sheet_->_TabCtrl.m_hWnd, WM_KEYDOWN, 0x41, 0};
  EXPECT_FALSE(platform::ui::PreTranslate(&other));
}

// A locked tab row refuses a change asked for while the cursor is over a tab,
// wherever the tab row last saw the mouse: the cursor over a tab (put there
// without the tab row seeing it) refuses; the cursor moved off the tabs
// (over another window) passes the change on to the sheet.
TEST_F(ThreeScreenSheet, ALockedTabRowGoesByWhereTheCursorIsNow) {
  DtmLib::CColorTabCtrl& tabs = sheet_->_TabCtrl;
  RECT second;
  ASSERT_TRUE(tabs.GetItemRect(1, &second));
  POINT overSecond{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
  ::ClientToScreen(tabs.m_hWnd, &overSecond);
  sheet_->SetWaitCursor(1);
  struct Case {
    const char* cursor;
    std::function<void()> place;
    int shown;  // the page shown after the change was asked for
  };
  const Case cases[] = {
      {"over a tab, the tab row never saw it", [&] { ::SetCursorPos(overSecond.x, overSecond.y); }, 0},
      {"off the tabs after a click on one",
       [&] {
         ClickTab(tabs, 1);  // refused: locked
         // The mouse moves on over the sheet, outside the tab row.
         RECT sheet;
         ::GetClientRect(sheet_->m_hWnd, &sheet);
         sheet_->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(sheet.right - 2), static_cast<WORD>(sheet.bottom - 2)));
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    ASSERT_EQ(sheet_->GetActiveIndex(), 0);
    c.place();
    tabs.SelectTab(1);
    EXPECT_EQ(sheet_->GetActiveIndex(), c.shown);
  }
}

TEST_F(ThreeScreenSheet, ClosingStopsThePagesAndDestroyingDeletesThem) {
  sheet_->_TabCtrl.SelectTab(1);
  AnswerReads();
  sheet_->StopSubscription();
  EXPECT_TRUE(Page(0)->_ClosingWindow);
  EXPECT_TRUE(Page(1)->_ClosingWindow);
  EXPECT_FALSE(Page(2)->_ClosingWindow) << "a page without window is left";
  sheet_->PrepareToRelease();
  EXPECT_TRUE(Page(2)->_ClosingWindow);
  EXPECT_TRUE(sheet_->_Closing);
  sheet_->DestroyWindow();
  EXPECT_EQ(sheet_->GetPageCount(), 0);
}

}  // namespace
}  // namespace sheet_test
