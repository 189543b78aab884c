// EnterDriftAlertDamping (template 9742): the alert damping in seconds; the
// entry 2109 carries "tb1_drift_alert_damping" on its template. Next sets
// "invalidChoice" to 0; an entry that is no number gets the valid-data
// warning and the page stays; a damping other than 0 or 0.5 to 32 sets
// "invalidChoice" to 1 and shows "InvalidDampingSelection" without writing;
// a valid one is held as found and written (a refused write shows
// "InvalidDampingSelection" too). The settings are then complete and stay:
// the transducer block returns ("ReturnDeviceToAutoMode": to Auto, or to the
// mode it was found in) unless it was found Out of Service, when the abort
// methods are cleared and the method is complete.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class EnterDriftAlertDamping : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(EnterDriftAlertDamping)

 public:
  static constexpr UINT kTemplateId = 9742;
  static constexpr int kEntryBox = 2109;

  EnterDriftAlertDamping() : CVarnPDtmMethodPage(kTemplateId) {}
  void OnBtnOk() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
