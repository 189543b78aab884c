/*
 * Writes Auto as the target mode of the held AI block and logs a write that did not succeed.
 */
#include "device/methods/generic/AIBlockHold.h"

#include <string>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/rules/BlockModes.h"
#include "platform/com/variant.h"

namespace dtmvarn {

namespace {

constexpr const wchar_t* kTargetItems[AIBlockHold::kAIBlocks] = {L"ai1_mode_blk_target", L"ai2_mode_blk_target",
                                                                 L"ai3_mode_blk_target", L"ai4_mode_blk_target"};

}  // namespace

void AIBlockHold::ReturnToAuto(DtmLib::DtmGui* gui, const char* where) {
  if (_held < 0) return;
  const std::wstring item = kTargetItems[_held];
  // The hold ends before the write and whatever its answer, so a second call writes nothing; the
  // item name is copied first because it needs the index.
  _held = -1;
  if (gui == nullptr) return;
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(item, com::Variant::Int(kModeAuto).raw()));
  DtmLib::ItemResultCollection results;
  const long answer = gui->WriteItems(values, results);
  const DtmLib::ItemResult* result = results.Find(item);
  // The request as a whole can succeed while the item fails, so both statuses count, and an item
  // without a result counts as failed.
  if (answer < 0 || DtmLib::IsFailedStatus(static_cast<DtmLib::StatusCode>(answer)) || result == nullptr ||
      DtmLib::IsFailedStatus(result->GetStatus())) {
    DTM_LOG_ERROR(where << " WriteItem Failed (" << DtmLib::WStringToString(item) << ", StatusCode : " << answer
                        << ")");
  }
}

}  // namespace dtmvarn
