// ConfigureMinMaxTrackingValue: the choice of the tracking parameter's new
// value (template 4133: label 4173 shows the page's message, combo box 4174
// is bound to the page's processItem). Next stays disabled until the item's
// read has answered. Next writes the chosen value as the control gives it.
// Written, the method is over: the abort list is emptied and the wizard ends
// on "ReturnToAutoMode" when the block was found in any mode but Out of
// Service ("OrigianlMode"; that page returns it to Auto, or to the mode it
// was found in), else on "MethodCompletePage". A refused write shows the status's description on
// the abort page and keeps the return to Auto, so that a block taken out of
// service goes back to Auto.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureMinMaxTrackingValue : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureMinMaxTrackingValue)

 public:
  static constexpr UINT kTemplateId = 4133;
  static constexpr int kMessageLabel = 4173;
  static constexpr int kValueBox = 4174;

  ConfigureMinMaxTrackingValue() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection& results) override;
};

}  // namespace dtmvarn
