// RemoveLoopWarning: the master reset's first page, which warns that the loop
// should be taken out of automatic control (its label 8078 shows its own
// key). Next registers "ReturnToNormalCal" as the method's abort page, so that
// from here on Cancel ends the method there, and goes on to the configured
// next page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class RemoveLoopWarning : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(RemoveLoopWarning)

 public:
  static constexpr UINT kTemplateId = 8236;

  RemoveLoopWarning() : CVarnPDtmMethodPage(kTemplateId) {}
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
