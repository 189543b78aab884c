// ConfigureThremocoupleValue: the on/off choice of the thermocouple
// diagnostic (template 4133: prompt label 4173 with the page's message,
// choice box 4174 bound to the page's processItem, which lists its
// enumeration). Every read response enables Next before the controls get it.
//
// Next (the box's edit mark cleared, so the framework does not write it): the choice as VT_I4 (one that does not convert shows the valid-data
// warning for 4174 and the page stays), written as VT_INT to the active item
// of the sensor "snsrNum", or of both sensors in one request when
// "configBoth" is 1; either result failed ends on the abort page with
// "Abort_On_Builtin_Error_Label" (only the return to Auto kept). The active
// item of sensor "snsrNum" (sensor 1 when both) is read back and kept as
// "tcActive": 2 (active) goes on to the trigger page of the choice
// ("ConfigureThermocoupleTriggerLevel" for both, "...snsr1", "...snsr2"),
// anything else to "ConfigureThremocoupleMessage".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureThremocoupleValue : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureThremocoupleValue)

 public:
  ConfigureThremocoupleValue();
  BOOL OnInitDialog() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  void OnBtnOk() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
