// RBStandard: the resource block's standard parameters - mode, block error,
// update event and block alarm, resource state, the test record,
// identification, grant and deny, hardware types, features, block execution,
// memory and time figures, fault state and notify limits.
//
// Before Apply writes, the test record's date ("rb_test_date", control 7056),
// time of day ("rb_test_time", 7057) and time value ("rb_test_dll_time",
// 7061), when edited, must read month/day/year hour:minute:second. An entry
// that does not is reported ("Please enter valid data") and refuses the
// change it belongs to: it stays as typed and edited, and nothing of the
// change is written. The time difference ("rb_test_time_diff") is a duration
// and is never checked.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>
#include <string>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class RBStandard : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(RBStandard)

 public:
  static constexpr UINT kTemplateId = 9693;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7106, 7107, 7108, 7109, 7110, 7111, 7112,
                                         7113, 7114, 7115, 7116, 7117, 3079, 3080};
  // The entries checked before a write, in the order they are checked.
  struct DateTimeEntry {
    const wchar_t* item;
    int controlId;
  };
  static constexpr DateTimeEntry kDateTimeEntries[] = {
      {L"rb_test_date", 7056}, {L"rb_test_time", 7057}, {L"rb_test_dll_time", 7061}};

  RBStandard();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  // Writes the edited values as one change; an invalid date or time refuses it whole.
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection& results) override;

  // The device's check of a date-and-time text "month/day/year hour:minute:second":
  // exactly two "/", two ":" and one blank; month 1-12, day 1-31, a year of
  // two digits (a four-digit year counts by its last two; a three-digit year
  // above 99 is refused), hour 0-23, minute and second 0-59. Each field is
  // read from its own place as the value of its leading digits, taken in
  // full (a field too long for any valid value stays out of range); a field
  // without a digit cannot be read and the text is refused.
  static bool IsValidDateTime(const std::wstring& text);

  // The message box of a refused entry ("Please enter valid data", titled "VarnP DTM").
  void ShowValidDataWarning();

  std::array<DtmGroupBox, 14> _GroupBoxes;
};

}  // namespace dtmvarn
