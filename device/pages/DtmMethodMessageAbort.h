// DtmMethodMessageAbort: the message page that ends an aborted method
// (template 8251: message label 2028, Next, Cancel). Shown, it puts its
// message into label 2028; Next clears the wizard's abort list and goes to
// "ReturnToAutoMode" when the sensor transducer block was found in Auto
// (wizard variable "tb1_mode_blk_target" exactly 8), else to
// "MethodCompletePage". Read results are ignored on this page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class DtmMethodMessageAbort : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(DtmMethodMessageAbort)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabelId = 2028;
  // The mode code of Auto in the block's target mode.
  static constexpr LONG kAutoMode = 8;

  DtmMethodMessageAbort() : CVarnPDtmMethodPage(kTemplateId) {}

  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override {}
};

}  // namespace dtmvarn
