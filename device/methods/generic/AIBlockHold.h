// AIBlockHold: the AI block (1 to 4) that a method puts Out of Service to
// change its units, with the target mode the block was found in. From the
// write of its Out of Service target until it is back in that mode the
// method holds it; every way out - the method's own end, Cancel, a failure's
// abort page - gives the block the mode it was found in (a block found Out of
// Service stays Out of Service), as the method's own abort path sees only to
// the transducer block.
//
// Home thread: the frame's user-interface thread (the wizard's).
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/FoundValues.h"
#include "device/rules/BlockModes.h"
#include "platform/com/variant.h"

namespace dtmvarn {

// The wizard variable (VT_INT) that tells whether the units page of the AI
// block the method took Out of Service wrote its units: 0 from the write of
// Out of Service on, 1 once the units are written. A block that never went
// Out of Service has its units page passed by, and the page that sees it
// back in its mode says its units are not changed.
inline constexpr wchar_t kAIUnitsWrittenVariable[] = L"ai_units_written";

class AIBlockHold {
 public:
  static constexpr int kAIBlocks = 4;
  static constexpr const wchar_t* kTargetItems[kAIBlocks] = {L"ai1_mode_blk_target", L"ai2_mode_blk_target",
                                                             L"ai3_mode_blk_target", L"ai4_mode_blk_target"};

  // The AI block (index 0..3) whose Out of Service target was written, and
  // the target mode read before that write.
  void Hold(int index, LONG foundMode) {
    _held = index >= 0 && index < kAIBlocks ? index : -1;
    _foundMode = foundMode;
  }
  // The block is back in its found mode, or the method is past returning it.
  void Release() { _held = -1; }
  int Held() const { return _held; }
  // The mode the held block was found in (Auto when none is held).
  LONG FoundMode() const { return _held >= 0 ? _foundMode : kModeAuto; }

  // Puts the held block back in its found mode by the rule every put-back
  // follows (PutBackFoundValue: nothing is written when its target is that
  // mode already) and releases it; a block not put back is logged under
  // `where`. False when it was not put back.
  bool ReturnToFoundMode(DtmLib::DtmMethodWizard& wizard, const char* where) {
    if (_held < 0) return true;
    const std::wstring item = kTargetItems[_held];
    _held = -1;
    return PutBackFoundValue(wizard, where, item, com::Variant::Int(_foundMode));
  }

 private:
  int _held = -1;
  LONG _foundMode = kModeAuto;
};

}  // namespace dtmvarn
