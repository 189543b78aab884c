// CVarnDtmPropertyPage: the base of the device's ordinary screens. It adds to
// the framework's screen page one thing: every refresh of a device screen
// also reads the static revisions of the resource block and the three
// transducer blocks, so the device data source notices a block whose
// configuration changed and expires the values that depend on it - also on a
// screen that binds no item at all. And a choice the user changes rebuilds,
// at once, every list of the screen that follows it (a monitor's parameters
// follow the type of the block it monitors), before Apply. A block's target
// mode box ticked makes the target that one mode.
//
// A screen class passes its own template id to the constructor and registers
// itself with DTMVARN_REGISTER_PAGE.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"

namespace dtmvarn {

// The static-revision items every device screen reads on each refresh, in order.
inline constexpr const wchar_t* kStaticRevisionItems[] = {L"rb_st_rev", L"tb1_st_rev", L"tb2_st_rev", L"tb3_st_rev"};

class CVarnDtmPropertyPage : public DtmLib::DtmPropertyPage {
  DECLARE_DYNCREATE(CVarnDtmPropertyPage)

 public:
  CVarnDtmPropertyPage() = default;
  explicit CVarnDtmPropertyPage(UINT templateId) : DtmLib::DtmPropertyPage(templateId) {}

  // Adds the static revisions to the screen's subscription, then the base's.
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  // The framework's handling of a user's edit; then every list of the screen
  // that follows the edited choice offers the entries of the value chosen.
  void UserValueChanged(IDtmControl* control) override;
  // A block's target mode is one mode: a target's mode box ticked writes the
  // target as that mode alone ("tb1_mode_blk_target_oos_bit" ticked: the
  // target Out of Service, not Out of Service besides a Manual no box shows).
  std::optional<std::pair<std::wstring, com::Variant>> TickedChoice(const std::wstring& itemName,
                                                                    const VARIANT& value) override;
};

}  // namespace dtmvarn
