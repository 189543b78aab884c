// BlockServicePutBack (template 8251, instance "BlockServicePutBack"): the
// abort page of the block service-state methods. Shown when the user
// cancels a run that has changed a block's mode, it puts back every target
// mode the run holds as found (FoundValues.h) and says that the blocks are
// back in the modes found, which it also notes for the end page - or names
// each block whose target the device did not take back. Next goes on along
// the abort path (to the cancel page).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/FoundValues.h"

namespace dtmvarn {

class BlockServicePutBack : public FoundValuesPutBack {
  DECLARE_DYNCREATE(BlockServicePutBack)

 protected:
  const wchar_t* AllPutBackKey() const override { return L"Block_Service_Put_Back_label"; }
  const wchar_t* AllPutBackEndingKey() const override { return L"Block_Service_Modes_Put_Back_label"; }
  bool EndsMethodHere() const override { return false; }
};

}  // namespace dtmvarn
