// ConfigureThermocoupleBaseLineValue: shows the trigger level and baseline
// of the sensors set (template 8251, label 2028; the text is composed by the
// page that goes here). Next goes back to "ConfigureThremocoupleOption",
// where the user may set the other sensor or leave.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureThermocoupleBaseLineValue : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureThermocoupleBaseLineValue)

 public:
  ConfigureThermocoupleBaseLineValue();
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

}  // namespace dtmvarn
