// Sensor1BaselineValue: shows the new baseline of either sensor (template
// 8251, label 2028; the text is composed by the calculation page). Next
// empties the abort list and ends on "MethodCompletePage".
//
// Shown, the device has learnt the new baseline: the reset is done and
// nothing is left to stop, so the abort list is emptied on activation and
// Cancel leads to the page's configured cancel page (which says that the new
// baseline stays) instead of the abort page that tells of a reset stopped
// while the device may still be calculating.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class Sensor1BaselineValue : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(Sensor1BaselineValue)

 public:
  Sensor1BaselineValue();
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

}  // namespace dtmvarn
