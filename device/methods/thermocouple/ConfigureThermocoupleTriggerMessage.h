// ConfigureThermocoupleTriggerMessage: a message page (template 8251, label
// 2028) whose Next shows the trigger level and baseline of the sensors set
// ("configBoth", "snsrNum") on "ConfigureThermocoupleBaseLineValue": both
// are read when the primary-value status of every sensor concerned is at
// least 64, else they show as 0.0; with the diagnostic off ("tcActive" not
// 2) "ConfigureThremocoupleMessage" follows instead. A failed read ends on
// the abort page with the status's description.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureThermocoupleTriggerMessage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureThermocoupleTriggerMessage)

 public:
  ConfigureThermocoupleTriggerMessage();
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

}  // namespace dtmvarn
