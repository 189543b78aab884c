// ConfigureTCResistance: the opening message page of the thermocouple
// diagnostic method (template 8251, its message in label 2028). Next reads
// the page's processItem once (a failed read is logged; the value is not
// used) and goes to "ConfigureThremocoupleOption" (the abort page
// "ReturnToNormalCal" waits for the first setting the device takes:
// thermocouple::WriteSensorItem). Without a processItem it only logs and goes
// to its configured next page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureTCResistance : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureTCResistance)

 public:
  ConfigureTCResistance();
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

}  // namespace dtmvarn
