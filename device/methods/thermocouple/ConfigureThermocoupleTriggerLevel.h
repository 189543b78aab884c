// ConfigureThermocoupleTriggerLevel: the trigger choice of the thermocouple
// diagnostic (template 9641: one-line prompt 4173 with the page's message,
// choice box 4174 bound to the page's processItem). Every read response
// enables Next before the controls get it.
//
// Next (the box's edit mark cleared, so the framework does not write it):
// the choice as VT_I4 - one that does not convert shows the valid-data
// warning for 4174 and the page stays, nothing written - is written as VT_INT
// to the trigger item of sensor "snsrNum", or of both sensors in one request;
// either result failed ends on the abort page with
// "Abort_On_Builtin_Error_Label". Then the block's actual mode is read (a
// failure is only logged and counts as not Auto). In Auto with the
// diagnostic active ("tcActive" 2) the page waits for the device's baseline
// calculation (Next and Cancel disabled, the prompt saying what the page
// waits for with the live loop resistance, one round per second, at most
// 600 s) and then shows the loop resistance on "DtmMethodMessage" after a
// 3000 ms pause; otherwise it shows the trigger level and baseline on
// "ConfigureThermocoupleBaseLineValue". The trigger the device took, and
// one it refused, are noted for the end page of a method left later.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureThermocoupleTriggerLevel : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureThermocoupleTriggerLevel)

 public:
  ConfigureThermocoupleTriggerLevel();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  void OnBtnOk() override;
  int HandleOKBtnClick() override;
  void OnTimer(UINT_PTR timerId) override;
  BOOL OnKillActive() override;

 private:
  thermocouple::BaselineWait wait_;
};

}  // namespace dtmvarn
