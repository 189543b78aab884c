#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/Wait.h"
#include "platform/ui/controls.h"
#include "platform/ui/wnd.h"
#include "platform/win/clock.h"
#include "platform/win/sync.h"

namespace {

// A button handler that waits, pumping, for an event that is set once a
// posted message, a cross-thread call and a timer tick have all been served;
// the tick of the first wait starts a second wait inside the first.
class WaitingWindow : public CWnd {
 public:
  WaitingWindow() {
    for (HANDLE& e : events) e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~WaitingWindow() override {
    for (HANDLE e : events) CloseHandle(e);
  }
  void OnButton() { Serve(0); }
  LRESULT OnPosted(WPARAM depth, LPARAM) {
    Served(static_cast<int>(depth), L"post");
    return 0;
  }
  void OnTimer(UINT_PTR id) {
    KillTimer(id);
    const int depth = static_cast<int>(id) - 100;
    Served(depth, L"tick");
    if (depth == 0) Serve(1);
  }

  std::vector<std::wstring> journal;
  std::vector<int> results;

 private:
  void Serve(int depth) {
    journal.push_back(L"wait" + std::to_wstring(depth));
    PostMessage(WM_USER + 5, static_cast<WPARAM>(depth));
    SetTimer(static_cast<UINT_PTR>(100 + depth), 1000);
    const DWORD ui = GetCurrentThreadId();
    std::thread worker([this, depth, ui] {
      platform::win::RunOnThread(ui, [this, depth] { Served(depth, L"call"); });
      platform::Clock::Advance(std::chrono::seconds(2));  // the timer falls due
    });
    results.push_back(DtmLib::WaitWithMessageLoop(events[depth], 60000));
    worker.join();
    journal.push_back(L"end" + std::to_wstring(depth));
  }
  void Served(int depth, const wchar_t* what) {
    journal.push_back(what + std::to_wstring(depth));
    if (++served[depth] == 3) SetEvent(events[depth]);
  }
  HANDLE events[2];
  int served[2] = {0, 0};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(WaitingWindow, CWnd)
ON_BN_CLICKED(10, OnButton)
ON_MESSAGE(WM_USER + 5, OnPosted)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(NestedWait, ServesTimerPostAndCrossThreadCallInsideAButtonHandlerTwiceNested) {
  platform::win::EnsureMessageQueue();
  WaitingWindow window;
  ASSERT_TRUE(window.CreateEx(0, L"Waiting", L"", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  HWND button = ::CreateWindowExW(0, platform::ui::kButtonClass, L"Go", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window,
                                  reinterpret_cast<HMENU>(std::uintptr_t{10}));
  ASSERT_TRUE(platform::ui::ClickControl(button));
  EXPECT_EQ(window.results, (std::vector<int>{1, 1}));  // both ended on their events

  // Order: each wait serves its post and call (in either order), then its tick;
  // the second wait runs inside the first one's tick and ends first.
  const auto& j = window.journal;
  ASSERT_EQ(j.size(), 10u) << ::testing::PrintToString(j);
  EXPECT_EQ(j[0], L"wait0");
  EXPECT_EQ((std::vector<std::wstring>{std::min(j[1], j[2]), std::max(j[1], j[2])}),
            (std::vector<std::wstring>{L"call0", L"post0"}));
  EXPECT_EQ(j[3], L"tick0");
  EXPECT_EQ(j[4], L"wait1");
  EXPECT_EQ((std::vector<std::wstring>{std::min(j[5], j[6]), std::max(j[5], j[6])}),
            (std::vector<std::wstring>{L"call1", L"post1"}));
  EXPECT_EQ(j[7], L"tick1");
  EXPECT_EQ(j[8], L"end1");
  EXPECT_EQ(j[9], L"end0");
}

}  // namespace
