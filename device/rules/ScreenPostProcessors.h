// The screen post-processors of the transmitter: exported functions (type
// ScreenPostProcessor) that a page runs after it has shown a read response.
// Each decides from one key item of the response whether a fixed list of
// items may be edited, and sets the Access of every data control of those
// items on the page: 2 (read and write) or 0 (read only). A control that
// becomes read only gives up its unsaved edit (its Hot mark is cleared and
// the page's modified flag recomputed).
//
// Fourteen of them follow the target mode of the sensor transducer block
// (tb1_mode_blk_target_static, 128 = Out of Service, compared exactly), and
// give a control they make read only the tooltip "Settings can be changed
// while the block is Out of Service." (language key "instruction_label"); the
// simulation one follows rb_block_err_3_static (1 = simulation indicated).
// A response without the key item, or with a negative status for it, or
// whose key value is no 32-bit integer, changes nothing.
//
// They keep no state, log nothing and run on the user-interface thread.
#pragma once

#include <span>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "device/rules/RuleValues.h"

namespace DtmLib {
class DtmUIBase;
}

namespace dtmvarn {

using ScreenPostProcessor = void (*)(DtmLib::ItemValueResultCollection* results, DtmLib::DtmUIBase* page);
using PostProcessorCondition = bool (*)(DtmLib::ItemValueResultCollection* results);

// Access values a post-processor gives the controls of its items.
inline constexpr LONG kAccessReadWrite = 2;
inline constexpr LONG kAccessReadOnly = 0;

// Sets the access of every data control of `itemName` on the page; with a
// `readOnlyReasonKey` (a language key), the control's tooltip says its text
// while the control is read only, and nothing while it takes input.
void SetItemControlsState(DtmLib::DtmUIBase* page, const std::wstring& itemName, LONG access,
                          const wchar_t* readOnlyReasonKey = nullptr);

// One export with its key item and its list of items, for the tables that
// check the exports and for the tests.
struct ScreenPostProcessorRule {
  const wchar_t* name;
  ScreenPostProcessor function;
  const wchar_t* keyItem;
  std::span<const wchar_t* const> items;
};
std::span<const ScreenPostProcessorRule> ScreenPostProcessorExports();

}  // namespace dtmvarn

#define DTMVARN_SCREEN_POST_PROCESSORS(X)                                                                 \
  X(DiagnosticPagePostProcessr) X(SimulatePostProcessor) X(FeaturePagePostProcessr) X(TBStandardPostProcessr) \
  X(TBStandardOnePostProcessr) X(TBCustomPostProcessr) X(Sensor1PostProcessr) X(Sensor1InfoPostProcessr)      \
  X(Sensor1PagePostProcessr) X(Sensor2PostProcessr) X(Sensor2InfoPostProcessr) X(Sensor2PagePostProcessr)     \
  X(DifferentialPagePostProcessr) X(DevicePagePostProcessr) X(CalibratePagePostProcessr)

#define DTMVARN_DECLARE_SCREEN_POST_PROCESSOR(NAME) \
  DTMVARN_RULE_EXPORT void NAME(DtmLib::ItemValueResultCollection* results, DtmLib::DtmUIBase* page);
DTMVARN_SCREEN_POST_PROCESSORS(DTMVARN_DECLARE_SCREEN_POST_PROCESSOR)
#undef DTMVARN_DECLARE_SCREEN_POST_PROCESSOR

DTMVARN_RULE_EXPORT bool IsTransducerBlockOutOfService(DtmLib::ItemValueResultCollection* results);
DTMVARN_RULE_EXPORT bool IsSimulateReadWrite(DtmLib::ItemValueResultCollection* results);
