// ConfigureThremocoupleMessage: tells that the thermocouple diagnostic is
// off (template 8251, label 2028): "The_thermocouple_resistance_disabled"
// when both sensors were set, else the text of sensor "snsrNum". Next goes
// back to "ConfigureThremocoupleOption", where the user may set the other
// sensor or leave.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureThremocoupleMessage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureThremocoupleMessage)

 public:
  ConfigureThremocoupleMessage();
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

}  // namespace dtmvarn
