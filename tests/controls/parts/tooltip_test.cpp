/*
 * Checks cTooltip, which creates a tooltip window under a parent, from two sides: through its own
 * getters and through the state that TooltipWindowOf finds for the window handle. The width can be
 * set before Create, while times and tools need an existing window. The setters for width and
 * times are given variables, and the times come back limited in them.
 */
#include <gtest/gtest.h>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/Tooltip.h"
#include "tests/controls/parts/parts_fixture.h"

namespace {

using controls::cTooltip;
using controls::TooltipWindowOf;
using parts_test::PartsTest;

// Looks through the children of the parent, so a test can show that Create made exactly one window
// and Destroy left none.
std::vector<HWND> TooltipWindowsOf(HWND parent) {
  std::vector<HWND> found;
  for (HWND child : platform::ui::ChildWindows(parent))
    if (platform::ui::ClassNameOf(child) == controls::kTooltipClass) found.push_back(child);
  return found;
}

TEST_F(PartsTest, TooltipCreateMakesABalloonWindowWithTheMaximumWidth) {
  cTooltip tip;
  EXPECT_EQ(tip.MaxWidth(), 300);
  std::int32_t width = 400;
  tip.SetMaxWidth(width);  // before Create: applied when the window is made
  tip.Create(Host());
  const auto windows = TooltipWindowsOf(Host());
  ASSERT_EQ(windows, (std::vector<HWND>{tip.Window()}));
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(tip.Window(), GWL_STYLE)), 0x41u);
  EXPECT_FALSE(::IsWindowVisible(tip.Window()));
  const auto* state = TooltipWindowOf(tip.Window());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->MaxTipWidth(), 400);
  width = 250;
  tip.SetMaxWidth(width);
  EXPECT_EQ(state->MaxTipWidth(), 250);
  // A window that is not a tooltip has no such state and gives null.
  EXPECT_EQ(TooltipWindowOf(Host()), nullptr);
}

TEST_F(PartsTest, TooltipTimesAreLimitedAndTheLimitWrittenBack) {
  cTooltip tip;
  std::int32_t early = 700;
  tip.SetVisibleTime(early);  // no window yet: nothing to set, gets answer 0
  EXPECT_EQ(tip.VisibleTime(), 0);
  EXPECT_EQ(tip.DelayTime(), 0);
  tip.Create(Host());
  struct Case {
    std::int32_t put;
    std::int32_t kept;
  };
  // Kept values run from 0 to 32767: 40000 is cut to the upper end, -5 is raised to 0, and 8000
  // and the upper end itself pass unchanged.
  for (const Case c : {Case{40000, 32767}, Case{-5, 0}, Case{8000, 8000}, Case{32767, 32767}}) {
    // Each setter gets its own copy, because it overwrites its argument with the kept value.
    std::int32_t visible = c.put;
    std::int32_t delay = c.put;
    tip.SetVisibleTime(visible);
    tip.SetDelayTime(delay);
    EXPECT_EQ(visible, c.kept) << c.put;
    EXPECT_EQ(delay, c.kept) << c.put;
    EXPECT_EQ(tip.VisibleTime(), c.kept) << c.put;
    EXPECT_EQ(tip.DelayTime(), c.kept) << c.put;
  }
  std::int32_t visible = 15000;
  std::int32_t delay = 500;
  tip.SetVisibleTime(visible);
  tip.SetDelayTime(delay);
  const auto* state = TooltipWindowOf(tip.Window());
  // The visible time is the window's autopop time and the delay its initial time; different values
  // would reveal a mix-up.
  EXPECT_EQ(state->DelayTime(controls::TTDT_AUTOPOP), 15000);
  EXPECT_EQ(state->DelayTime(controls::TTDT_INITIAL), 500);
}

TEST_F(PartsTest, TooltipToolsCoverTheirWindowsWithTheirFlagsAndText) {
  auto field = controls::CreateConstituent(controls::ConstituentKind::TextField, Host(), RECT{10, 10, 210, 35}, 1);
  cTooltip tip;
  tip.Create(Host());
  tip.AddControl(*field, L"Upper range value \u20ac \u03a9");
  tip.AddControl(Host(), L"Centred", true);
  const auto& tools = TooltipWindowOf(tip.Window())->Tools();
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0].flags, 0x11u);
  // Centring adds 0x2 to the 0x11 of a plain tool.
  EXPECT_EQ(tools[1].flags, 0x13u);
  EXPECT_EQ(tools[0].owner, field->GetSafeHwnd());
  EXPECT_EQ(tools[0].id, reinterpret_cast<UINT_PTR>(field->GetSafeHwnd()));
  // The rectangle starts at 0, 0 in the tool's own window: 210 - 10 wide and 35 - 10 high.
  EXPECT_EQ(tools[0].rect, (RECT{0, 0, 200, 25}));
  // The text goes through the ANSI code page: the euro sign is in it, omega is not.
  EXPECT_EQ(tools[0].text, L"Upper range value \u20ac ?");
  EXPECT_EQ(tools[1].text, L"Centred");
  EXPECT_EQ(tools[1].rect, (RECT{0, 0, 420, 300}));
}

TEST_F(PartsTest, TooltipDestroyIsSafeAnyNumberOfTimesAndAFailedCreateLeavesNoWindow) {
  cTooltip tip;
  tip.Destroy();  // before Create
  tip.Create(Host());
  // Kept aside because Window() is null after Destroy, and the old handle is needed to show that
  // the window has gone.
  HWND window = tip.Window();
  tip.Destroy();
  EXPECT_EQ(tip.Window(), nullptr);
  EXPECT_FALSE(::IsWindow(window));
  tip.Destroy();
  EXPECT_TRUE(TooltipWindowsOf(Host()).empty());

  // A parent that has gone: no window, and the rest has no effect.
  CWnd gone;
  ASSERT_TRUE(gone.CreateEx(0, L"Gone", L"", 0, RECT{0, 0, 10, 10}, nullptr, 0));
  // Copied while the window still exists; afterwards it names a destroyed one.
  HWND dead = gone;
  gone.DestroyWindow();
  tip.Create(dead);
  EXPECT_EQ(tip.Window(), nullptr);
  tip.AddControl(Host(), L"nothing");
  std::int32_t time = 100;
  tip.SetDelayTime(time);
  EXPECT_EQ(tip.DelayTime(), 0);

  // The window goes with its parent, and with the object that made it.
  {
    cTooltip scoped;
    scoped.Create(Host());
    window = scoped.Window();
    EXPECT_TRUE(::IsWindow(window));
  }
  EXPECT_FALSE(::IsWindow(window));
  // The same object can create again after a Destroy and after a failed Create.
  tip.Create(Host());
  window = tip.Window();
  // Destroys the fixture's host, so nothing after this may rely on it.
  host_.DestroyWindow();
  EXPECT_FALSE(::IsWindow(window));
  tip.Destroy();  // the handle is stale: nothing happens
  EXPECT_EQ(tip.Window(), nullptr);
}

}  // namespace
