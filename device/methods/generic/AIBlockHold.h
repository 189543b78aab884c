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

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/rules/BlockModes.h"
#include "platform/com/variant.h"

namespace dtmvarn {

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

  // Writes the found mode to the held block's target mode through `gui`
  // (when a block is held) and releases it; a failed write is logged under
  // `where`. False when the write failed.
  bool ReturnToFoundMode(DtmLib::DtmGui* gui, const char* where) {
    if (_held < 0) return true;
    const std::wstring item = kTargetItems[_held];
    _held = -1;
    if (gui == nullptr) return false;
    DtmLib::ItemValueCollection values;
    values.Add(DtmLib::ItemValue(item, com::Variant::Int(_foundMode).raw()));
    DtmLib::ItemResultCollection results;
    const long answer = gui->WriteItems(values, results);
    const DtmLib::ItemResult* result = results.Find(item);
    if (answer < 0 || DtmLib::IsFailedStatus(static_cast<DtmLib::StatusCode>(answer)) || result == nullptr ||
        DtmLib::IsFailedStatus(result->GetStatus())) {
      DTM_LOG_ERROR(where << " WriteItem Failed (" << DtmLib::WStringToString(item) << ", StatusCode : " << answer
                          << ")");
      return false;
    }
    return true;
  }

 private:
  int _held = -1;
  LONG _foundMode = kModeAuto;
};

}  // namespace dtmvarn
