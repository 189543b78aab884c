// The navigation containers: the pane loaded from the configuration's online
// or offline navigation section, the shown screen marked in it, screen
// switches on LoadDialog, refusals while busy, unapplied edits, and a
// container whose pane could not be made.
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "tests/device/navcontainers/NavContainerFixture.h"

namespace navcontainer_test {
namespace {

using dtmvarn::CNavigationContainer;
using dtmvarn::CNavigationContainerOne;

// Compares whole texts, so "Sensor" would not be found in a pane that shows only "Sensor 1".
bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Function 101 has the Overview screen. The journal is compared as a whole, so a second create or
// an early release during start-up would fail the test as well as a missing screen.
TEST_F(NavContainerTest, FirstScreenOpensBesideThePaneWithItsEntrySelected) {
  auto container = Open<CNavigationContainer>(101);
  EXPECT_EQ(ScreenJournal(), std::vector<std::wstring>{L"create Overview"});
  EXPECT_EQ(container->_CurrentModule, L"Overview");
  ASSERT_TRUE(container->_DtmNavigation);
  EXPECT_EQ(container->_NavigationControl, NavigationHost(*container));
  EXPECT_FALSE(log_.At("INFO", "ActivateMenu True Overview").empty());

  // The page starts right of the navigation control.
  RECT pane{};
  ::GetWindowRect(NavigationHost(*container), &pane);
  // The offset is taken from the real width of the control's window plus a gap of 10: a control
  // 200 wide puts the page at 210.
  EXPECT_EQ(container->_PageLeftOffset, pane.right - pane.left + 10);
  ASSERT_NE(container->_Window, nullptr);
  RECT page{};
  ::GetWindowRect(container->_Window->m_hWnd, &page);
  RECT outer{};
  ::GetWindowRect(container->ContainerWindow(), &outer);
  // Both rectangles are in screen coordinates, so the difference of their left edges is the page's
  // place inside the container, wherever the frame stands.
  EXPECT_EQ(page.left - outer.left, container->_PageLeftOffset);

  const PaneTexts pane1 = DrawnPane(*container);
  EXPECT_EQ(pane1.selected, std::vector<std::wstring>{L"Overview"});
  EXPECT_TRUE(Contains(pane1.shown, L"Sensor 1"));
  EXPECT_TRUE(Contains(pane1.shown, L"Diagnostics"));
  EXPECT_FALSE(Contains(pane1.shown, L"Stored set")) << "the online menu";
  ASSERT_TRUE(platform::ui::RenderWindowToPng(frame_, PicturePath("navigation_container_first.png")));
}

TEST_F(NavContainerTest, PickInThePaneSwitchesTheScreen) {
  auto container = Open<CNavigationContainer>(101);
  // The user opens the diagnostics group: its first entry is picked.
  ClickBarHeaderAt(*container, true);
  // Messages still waiting after the click are dispatched first, so that the switch is finished
  // when the journal is read.
  platform::win::PumpPendingMessages();
  // The order matters: the old screen is released before the new one is created, so the two never
  // exist side by side.
  EXPECT_EQ(ScreenJournal(), (std::vector<std::wstring>{L"create Overview", L"release Overview", L"create Trend"}));
  EXPECT_EQ(container->_FunctionId, 103);
  EXPECT_EQ(container->_CurrentModule, L"Trend");
  EXPECT_FALSE(container->_Busy);
  // Starts as true, so the false expected below shows that the call really wrote its answer.
  VARIANT_BOOL changing = VARIANT_TRUE;
  ASSERT_EQ(container->IsChangingView(&changing), S_OK);
  EXPECT_EQ(changing, VARIANT_FALSE);
  EXPECT_EQ(DrawnPane(*container).selected, std::vector<std::wstring>{L"Trend"});
  // A screen without edits is left without a question to the user.
  EXPECT_TRUE(dtm_->dialogs.empty());
  ASSERT_TRUE(platform::ui::RenderWindowToPng(frame_, PicturePath("navigation_container_switched.png")));

  // Back to the first group's entry by name.
  RaiseLoadDialog(*container, L"Sensor1");
  // LoadDialog takes the key "Sensor1", while the pane draws the entry's text "Sensor 1"; the two
  // must not be mixed up in the checks.
  EXPECT_EQ(ScreenJournal().back(), L"create Sensor1");
  EXPECT_EQ(DrawnPane(*container).selected, std::vector<std::wstring>{L"Sensor 1"});
}

// One pick with the complete journal and the function id expected after it.
struct QuietPickCase {
  const wchar_t* key;
  std::vector<std::wstring> journal;  // after the pick
  SHORT functionId;
};

// The first two cases keep function 101 and its screen. The third does change the state, to
// function 0 with no screen, and belongs here because it too ends without a dialog and without
// staying busy.
TEST_F(NavContainerTest, PickOfTheShownScreenOrOfNoUseCaseChangesNothing) {
  const std::vector<QuietPickCase> cases = {
      {L"Overview", {L"create Overview"}, 101},
      {L"Nowhere", {L"create Overview"}, 101},
      // An id that is no number is function 0, which no use case serves:
      // the screen goes and none comes until the next pick.
      {L"Broken", {L"create Overview", L"release Overview"}, 0},
  };
  for (const QuietPickCase& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.key));
    // The journal outlives a container, so it is emptied before the next one opens; clearing it
    // after Open would lose the "create Overview" the cases expect.
    ScreenJournal().clear();
    auto container = Open<CNavigationContainer>(101);
    RaiseLoadDialog(*container, c.key);
    EXPECT_EQ(ScreenJournal(), c.journal);
    EXPECT_EQ(container->_FunctionId, c.functionId);
    EXPECT_FALSE(container->_Busy);
    EXPECT_TRUE(dtm_->dialogs.empty());
    // The container can switch again.
    RaiseLoadDialog(*container, L"Trend");
    // Only the last entry is compared, because the case without a screen has nothing to release
    // before Trend is created.
    EXPECT_EQ(ScreenJournal().back(), L"create Trend");
  }
}

// One reason to refuse a pick. The function switches just that condition on or off, so a case can
// undo what it did.
struct BusyCase {
  const char* what;
  std::function<void(DtmLib::DtmGuiContainerBase&, bool)> set;
};

// All six cases share one container. The journal therefore has to stay at its single "create
// Overview" from the first case to the last, and each condition must be taken back before the next
// case begins.
TEST_F(NavContainerTest, PickWhileBusyIsRefusedWithANoticeAndThePaneReturnsToTheShownScreen) {
  auto container = Open<CNavigationContainer>(101);
  const std::vector<BusyCase> cases = {
      {"read in flight", [](DtmLib::DtmGuiContainerBase& c, bool on) { c._ReadCounter = on ? 1 : 0; }},
      {"write in flight", [](DtmLib::DtmGuiContainerBase& c, bool on) { c._WriteCounter = on ? 2 : 0; }},
      {"initialising", [](DtmLib::DtmGuiContainerBase& c, bool on) { c._IsInitializing = on; }},
      {"busy", [](DtmLib::DtmGuiContainerBase& c, bool on) { c._Busy = on; }},
      {"read in progress", [](DtmLib::DtmGuiContainerBase& c, bool on) { c._ReadInProgress = on; }},
      {"write in progress", [](DtmLib::DtmGuiContainerBase& c, bool on) { c._WriteInProgress = on; }},
  };
  // The notice looks its title and text up under these ids; giving them strings here shows that
  // the looked-up text reaches the dialog.
  dtm_->strings[L"IO_IN_PROGRESS_TITLE"] = L"Busy";
  dtm_->strings[L"IO_IN_PROGRESS_MESSAGE"] = L"Wait for the device";
  for (const BusyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so the size of 1 below means one notice for one refused pick.
    dtm_->dialogs.clear();
    c.set(*container, true);
    // The user's pick moves the selection, then LoadDialog arrives.
    ASSERT_TRUE(SelectInPane(*container, L"Trend"));
    RaiseLoadDialog(*container, L"Trend");
    // Lifted before the checks, which also leaves the next case with its own condition alone.
    c.set(*container, false);
    EXPECT_EQ(ScreenJournal(), std::vector<std::wstring>{L"create Overview"});
    EXPECT_EQ(container->_FunctionId, 101);
    ASSERT_EQ(dtm_->dialogs.size(), 1u);
    EXPECT_EQ(dtm_->dialogs[0].title, L"Busy");
    EXPECT_EQ(dtm_->dialogs[0].message, L"Wait for the device");
    // The selection had already moved to Trend, so finding Overview here means that the refusal
    // moved it back.
    EXPECT_EQ(DrawnPane(*container).selected, std::vector<std::wstring>{L"Overview"});
  }
  // Only the counters and the start-up are reported as request progress.
  EXPECT_EQ(log_.At("WARN", "ChangeDialogView ignored").size(), 6u);
}

// The button pressed in the question about the edits, and the complete journal that must follow
// from it.
struct EditsCase {
  const wchar_t* answer;
  std::vector<std::wstring> journal;
};

// Yes applies the edits while the old screen still exists and then switches, No switches without
// applying, and Cancel keeps the old screen. In each case the pane must end on the screen that is
// really shown.
TEST_F(NavContainerTest, UnappliedEditsAreOfferedBeforeTheSwitch) {
  const std::vector<EditsCase> cases = {
      {L"buttonYes", {L"create Overview", L"apply Overview", L"release Overview", L"create Trend"}},
      {L"buttonNo", {L"create Overview", L"release Overview", L"create Trend"}},
      {L"buttonCancel", {L"create Overview"}},
  };
  dtm_->strings[L"DIRTY_ITEM_WARNING"] = L"Apply your changes?";
  for (const EditsCase& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.answer));
    ScreenJournal().clear();
    dtm_->dialogs.clear();
    // The flag is on only while the container opens, so Overview gets the unapplied edits and the
    // Trend screen created later does not.
    ScreensAreHot() = true;
    auto container = Open<CNavigationContainer>(101);
    ScreensAreHot() = false;
    dtm_->answers = {c.answer};
    // While the question is open the switch is deciding: a second pick is refused.
    VARIANT_BOOL changing = VARIANT_FALSE;
    // Runs while the dialog is open and captures this pass's container and flag by reference, so
    // it is set again in each pass.
    dtm_->duringDialog = [&] {
      container->IsChangingView(&changing);
      RaiseLoadDialog(*container, L"Sensor1");
    };
    ASSERT_TRUE(SelectInPane(*container, L"Trend"));
    RaiseLoadDialog(*container, L"Trend");
    // The flag began as false, so true proves both that the hook ran and that the container
    // reported the switch as under way.
    EXPECT_EQ(changing, VARIANT_TRUE);
    EXPECT_EQ(ScreenJournal(), c.journal);
    // The dialogs are listed in the order they opened: the question first, then the notice for the
    // nested pick. This test sets no string for that notice, so its title is the id itself.
    ASSERT_EQ(dtm_->dialogs.size(), 2u);
    EXPECT_EQ(dtm_->dialogs[0].message, L"Apply your changes?");
    EXPECT_EQ(dtm_->dialogs[1].title, L"IO_IN_PROGRESS_TITLE") << "the nested pick";
    EXPECT_FALSE(container->_Busy);
    const std::wstring shown = std::wstring(c.answer) == L"buttonCancel" ? L"Overview" : L"Trend";
    EXPECT_EQ(DrawnPane(*container).selected, std::vector<std::wstring>{shown});
  }
}

TEST_F(NavContainerTest, DataModeChoosesTheOnlineOrTheOfflineMenu) {
  struct ModeCase {
    bool online;
    const wchar_t* present;
    const wchar_t* absent;
  };
  // The two cases swap their texts: what one menu must show, the other must not.
  for (const ModeCase& c : {ModeCase{true, L"Diagnostics", L"Stored data"}, ModeCase{false, L"Stored data", L"Diagnostics"}}) {
    SCOPED_TRACE(c.online ? "online" : "offline");
    // Set before the container opens, because the menu is chosen while it starts up.
    dtm_->SetValue(L"DATA_MODE", com::Variant::Bool(c.online));
    auto container = Open<CNavigationContainerOne>(101);
    const PaneTexts pane = DrawnPane(*container);
    EXPECT_TRUE(Contains(pane.shown, c.present));
    EXPECT_FALSE(Contains(pane.shown, c.absent));
    EXPECT_EQ(pane.selected, std::vector<std::wstring>{L"Overview"}) << "both menus hold the shown screen";
    if (!c.online) {
      ASSERT_TRUE(platform::ui::RenderWindowToPng(frame_, PicturePath("navigation_container_offline.png")));
      // Picks an entry of the offline menu, to show that the menu also switches screens and is not
      // merely drawn.
      RaiseLoadDialog(*container, L"Stored");
      EXPECT_EQ(ScreenJournal().back(), L"create Stored");
    }
  }
}

TEST_F(NavContainerTest, ContainerWithoutAWorkingPaneStillShowsItsScreens) {
  // The control library is not registered: the template's control is left out.
  frame::UnregisterLibraries({L"DTMControlsVarnP"});
  auto container = Open<CNavigationContainer>(102);
  EXPECT_EQ(NavigationHost(*container), nullptr);
  EXPECT_FALSE(container->_DtmNavigation);
  EXPECT_EQ(container->_NavigationControl, nullptr);
  // With no control beside it, the page needs no room on its left and starts at 0.
  EXPECT_EQ(container->_PageLeftOffset, 0);
  EXPECT_EQ(ScreenJournal(), std::vector<std::wstring>{L"create Sensor1"});
  EXPECT_TRUE(log_.At("INFO", "ActivateMenu").empty()) << "no menu to mark";
  EXPECT_FALSE(log_.At("DEBUG", "NavigationContainerImpl::SetCurrentModule no navigation control").empty());
  // A switch by another way than the pane still marks nothing and shows the new screen.
  container->ChangeDialogView(L"Trend");
  EXPECT_EQ(ScreenJournal().back(), L"create Trend");
  VARIANT_BOOL released = VARIANT_FALSE;
  // The release has to succeed although there is no pane to uninitialise.
  ASSERT_EQ(container->PrepareToRelease(&released), S_OK);
  EXPECT_EQ(released, VARIANT_TRUE);
}

// Here the control exists but has no menu, unlike the case where it is not registered. The
// container therefore still tries to mark the screen and logs "ActivateMenu False", where the
// other case logs no marking at all.
TEST_F(NavContainerTest, PaneThatCannotBeLoadedShowsNothingToPickButTheScreenOpens) {
  // The container's own start-up asks for the data folder twice; the pane's next request fails.
  dtm_->appDataAnswers = 2;
  auto container = Open<CNavigationContainer>(101);
  EXPECT_EQ(ScreenJournal(), std::vector<std::wstring>{L"create Overview"});
  // One entry exactly: the failed load is not tried again.
  EXPECT_EQ(log_.At("DEBUG", "NavigationContainerImpl::CreateNavigation GetAppDataPath failed hr  = ").size(), 1u);
  EXPECT_EQ(container->_PageLeftOffset, 0);
  EXPECT_TRUE(DrawnPane(*container).selected.empty());
  EXPECT_FALSE(log_.At("INFO", "ActivateMenu False Overview").empty());
}

TEST_F(NavContainerTest, ClosingUninitialisesThePaneWhichThenIgnoresPicks) {
  auto container = Open<CNavigationContainer>(101);
  // A reference of the test's own keeps the pane alive after the container drops its pointer, so
  // the later click meets a real control.
  com::ComPtr<IDtmNavigation> pane = container->_DtmNavigation;
  ASSERT_TRUE(pane);
  VARIANT_BOOL released = VARIANT_FALSE;
  ASSERT_EQ(container->PrepareToRelease(&released), S_OK);
  EXPECT_EQ(released, VARIANT_TRUE);
  EXPECT_FALSE(container->_DtmNavigation);
  EXPECT_EQ(ScreenJournal(), (std::vector<std::wstring>{L"create Overview", L"release Overview"}));
  // A click on the pane after the close launches nothing.
  ClickBarHeaderAt(*container, true);
  // Still the create and the release from before; a pick that got through would have added an
  // entry.
  EXPECT_EQ(ScreenJournal().size(), 2u);
}

// Checks what the two container classes set up for themselves, then registers each and reads the
// registry back.
TEST_F(NavContainerTest, ClassesRegisterTheirNamesAndTheSecondItsPostProcessor) {
  auto one = Open<CNavigationContainerOne>(101);
  EXPECT_EQ(one->_PostProcessorMap.count(L"SPMgroupPostProcessor"), 1u);
  auto plain = Open<CNavigationContainer>(101);
  // Its sensor configuration screen shows the coefficient groups by sensor type.
  EXPECT_EQ(plain->_PostProcessorMap.size(), 1u);
  EXPECT_EQ(plain->_PostProcessorMap.count(L"SensorMismatchgroupPostProcessor"), 1u);
  EXPECT_EQ(one->_NavigationControlId, 1203);
  EXPECT_EQ(plain->_NavigationPaneWidth, 200);

  for (const dtmvarn::ContainerRegistration* r :
       {&dtmvarn::kNavigationContainerRegistration, &dtmvarn::kNavigationContainerOneRegistration}) {
    SCOPED_TRACE(platform::Narrow(r->progId));
    // UpdateRegistry is static in each class, so the registration's address decides which class is
    // called.
    ASSERT_EQ(r == &dtmvarn::kNavigationContainerRegistration ? CNavigationContainer::UpdateRegistry(TRUE)
                                                               : CNavigationContainerOne::UpdateRegistry(TRUE),
              S_OK);
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(r->progId, &found), S_OK);
    // The ProgID must lead back to the class id of the same registration, which would fail if the
    // two classes were registered crosswise.
    EXPECT_EQ(found, *r->clsid);
    // A missing value becomes an empty text and so fails as a plain mismatch.
    EXPECT_EQ(platform::registry::GetString(HKEY_CLASSES_ROOT,
                                            L"CLSID\\" + com::FormatGuid(*r->clsid) + L"\\MiscStatus\\1")
                  .value_or(L""),
              L"131473");
  }
}

}  // namespace
}  // namespace navcontainer_test
