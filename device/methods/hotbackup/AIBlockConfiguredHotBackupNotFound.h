// AIBlockConfiguredHotBackupNotFound (template 8251): no AI block reads the
// hot-backup channel. Shows its message in label 2028; Next ends the method
// like "No" on the units question (the configuration written stays; the
// transducer block back to Auto when it was in Auto at the start, else the
// method is complete).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class AIBlockConfiguredHotBackupNotFound : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AIBlockConfiguredHotBackupNotFound)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  AIBlockConfiguredHotBackupNotFound() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
