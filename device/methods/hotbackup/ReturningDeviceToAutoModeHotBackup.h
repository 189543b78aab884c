// ReturningDeviceToAutoModeHotBackup (template 8247): returns the sensor
// transducer block to Auto at the end of the method. Shows its message in
// label 8082 with Next disabled; when its configured delay has passed Next is
// enabled and Auto is written to the page's "processItem"; after a good write
// the abort methods are cleared and the page's "nextPage" is shown, after a
// failed one the abort page. A block found in a mode other than Auto and Out
// of Service goes back to that mode instead, else to Auto (FoundModes.h).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ReturningDeviceToAutoModeHotBackup : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ReturningDeviceToAutoModeHotBackup)

 public:
  static constexpr UINT kTemplateId = 8247;
  static constexpr int kMessageLabel = 8082;

  ReturningDeviceToAutoModeHotBackup() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

}  // namespace dtmvarn
