// AIBlockHold: the AI block (1 to 4) that a method has put Out of Service to
// change its units. From the write of its Out of Service target until it is
// back in Auto the method holds it; giving the method up on the way (Cancel,
// a failure's abort page) must write its target back to Auto first, as the
// method's own abort path sees only to the transducer block.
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

  // The AI block (index 0..3) whose Out of Service target was written.
  void Hold(int index) { _held = index >= 0 && index < kAIBlocks ? index : -1; }
  // The block is back in Auto, or the method is past the point of returning it.
  void Release() { _held = -1; }
  int Held() const { return _held; }
  // Writes Auto to the held block's target mode through `gui` (when a block
  // is held) and releases it; a failed write is logged under `where`.
  void ReturnToAuto(DtmLib::DtmGui* gui, const char* where) {
    static constexpr const wchar_t* kTargetItems[kAIBlocks] = {L"ai1_mode_blk_target", L"ai2_mode_blk_target",
                                                               L"ai3_mode_blk_target", L"ai4_mode_blk_target"};
    if (_held < 0) return;
    const std::wstring item = kTargetItems[_held];
    _held = -1;
    if (gui == nullptr) return;
    DtmLib::ItemValueCollection values;
    values.Add(DtmLib::ItemValue(item, com::Variant::Int(kModeAuto).raw()));
    DtmLib::ItemResultCollection results;
    const long answer = gui->WriteItems(values, results);
    const DtmLib::ItemResult* result = results.Find(item);
    if (answer < 0 || DtmLib::IsFailedStatus(static_cast<DtmLib::StatusCode>(answer)) || result == nullptr ||
        DtmLib::IsFailedStatus(result->GetStatus())) {
      DTM_LOG_ERROR(where << " WriteItem Failed (" << DtmLib::WStringToString(item) << ", StatusCode : " << answer
                          << ")");
    }
  }

 private:
  int _held = -1;
};

}  // namespace dtmvarn
