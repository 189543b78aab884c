// A refresh whose answer comes late, on the stopped clock dtmframe runs on:
// the frame starts the user's next step only once every answer it asked for
// has been served. A device value that changed meanwhile is shown before the
// user sets a drop-down, a check box or a date field, so the value the user
// sets is an edit even where it is the value the field showed before the
// refresh; it stands when later refreshes come, and Apply writes it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/win/clock.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace std::chrono_literals;
using screen_test::ScreenTest;

class LateRefreshTest : public ScreenTest {
 protected:
  const platform::ScopedStoppedClock stoppedClock_;

  void SetDevice(const wchar_t* item, const wchar_t* value) {
    std::wstring error;
    ASSERT_TRUE(transmitter_->SetItem(item, value, &error)) << platform::Narrow(error);
  }
};

TEST_F(LateRefreshTest, AValueSetAfterALateRefreshStandsAndIsWritten) {
  Install();
  Device();
  SetDevice(L"rb_test_date", L"2024-01-02 03:04:05");
  Open(true);
  OpenFunction(9693);  // the resource block's standard parameters
  struct Row {
    const wchar_t* item;       // the field's item
    const wchar_t* device;     // the device's item and the value it changes to under the page
    const wchar_t* changedTo;  // on the device
    const char* set;           // what the user sets: the value the field showed
    const wchar_t* value;      // the field's value afterwards
  };
  const Row rows[] = {
      {L"rb_update_evt_unacknowledged", L"rb_update_evt_unacknowledged", L"2", "Undefined", L"0"},
      {L"rb_grant_program_bit", L"rb_grant", L"128", "0", L"0"},
      {L"rb_test_date", L"rb_test_date", L"2025-12-24 18:30:00", "01/02/2024 03:04:05", L"01/02/2024 03:04:05"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Narrow(row.item));
    ASSERT_EQ(ValueOf(row.item), row.value) << "the field shows the device's value before it changes";
    // The device's value changes, and the answer of the page's next refresh
    // comes three seconds late: the wait ends before it is due.
    SetDevice(row.device, row.changedTo);
    transmitter_->Bus().DelayNextAnswers(3s);
    Do({"--wait", "1000"});
    Do({"--set", platform::Narrow(row.item) + "=" + row.set});
    Do({"--wait", "5000"});
    EXPECT_EQ(ValueOf(row.item), row.value);
    EXPECT_TRUE(IsHot(row.item)) << "the value set differs from the device's";
  }
  Do({"--press", "Apply", "--wait", "2000"});
  EXPECT_EQ(transmitter_->ItemNumber(L"rb_update_evt_unacknowledged"), 0.0);
  EXPECT_EQ(transmitter_->ItemBytes(L"rb_grant"), frame::sim::Bytes{0});
  for (const Row& row : rows) {
    EXPECT_EQ(ValueOf(row.item), row.value) << platform::Narrow(row.item);
    EXPECT_FALSE(IsHot(row.item)) << platform::Narrow(row.item);
  }
}

}  // namespace
