// DtmMethodMessageAbort: the message page that ends an aborted method
// (template 8251: message label 2028, Next, Cancel). Shown, it puts its
// message into label 2028; Next clears the wizard's abort list and goes to
// "ReturnToAutoMode" when the sensor transducer block was found in a mode
// the method took it out of (wizard variable "tb1_mode_blk_target": any mode
// but Out of Service; that page returns it to Auto, or to the mode it was
// found in), else - found Out of Service, or no mode known - to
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
  // The mode code of Out of Service in the block's target mode.
  static constexpr LONG kOutOfServiceMode = 128;

  DtmMethodMessageAbort() : CVarnPDtmMethodPage(kTemplateId) {}

  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override {}
};

}  // namespace dtmvarn
