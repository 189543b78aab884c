// WriteTargetItem: the confirmation page of the block mode change methods,
// shown as "WriteTargetItemAuto" or "WriteTargetItemOOS". Shown, it puts its
// message into label 2028. Next writes the block's target mode (its
// processItem) as VT_INT: 8 when the mode read at the method's start
// ("mode_blk_actual") was Out of Service (128), else 128 - the direction is
// not read again. Right before the write the page reads the target as found
// ("mode_blk_target_found"; a failed read ends on the abort page with
// "Abort_On_Builtin_Error_Label", nothing written). Then the wait page:
// "PutAutoModeSTB" for the sensor transducer block's Auto, "PutAutoMode" for
// another block's, "PutOOSMode" for Out of Service. A failed write is logged and shows
// "Abort_On_Builtin_Error_Label" on the abort page; the mode the block keeps
// (its target read back) is noted for the page the method ends on. A written mode stays
// once the block has followed it; a Cancel on the wait page before the block
// followed puts the target found back (NoteModeOnCancel). Either is noted
// for the page the method ends on when it does not complete.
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
