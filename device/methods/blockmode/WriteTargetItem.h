// WriteTargetItem: the confirmation page of the block mode change methods,
// shown as "WriteTargetItemAuto" or "WriteTargetItemOOS". Shown, it puts its
// message into label 2028. Next writes the block's target mode (its
// processItem) as VT_INT: 8 when the mode read at the method's start
// ("mode_blk_actual") was Out of Service (128), else 128 - the device is not
// read again. Then the wait page: "PutAutoModeSTB" for the sensor
// transducer block's Auto, "PutAutoMode" for another block's, "PutOOSMode"
// for Out of Service. A failed write is logged and shows
// "Abort_On_Builtin_Error_Label" on the abort page; the mode the block keeps
// (its target read back) is noted for the page the method ends on. A written mode stays
// whatever follows (Cancel on the wait page only stops the wait): it is
// noted for the page the method ends on when it does not complete.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class WriteTargetItem : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(WriteTargetItem)

 public:
  WriteTargetItem();
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
