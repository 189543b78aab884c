// The post-write actions of the transmitter: exported functions (type
// PostWriteAction) that a page runs after it has written the block choice of
// a statistical process monitor or of a local display line. Each reads the
// block type of its line again (which leaves the new value in the DTM's item
// cache) and, when the read is good, hands the page's parameter list (a
// control with a fixed dialog id) its own enumeration definition again, so
// that the list re-evaluates every entry's includeIf against the new block.
//
// The first argument is not used (the page passes its DTM object). A failed
// read, a missing control, a control without enumeration or without a
// definition end the action quietly. They run on the user-interface thread.
#pragma once

#include <span>

#include "device/rules/RuleValues.h"

struct IGenericDtm;
namespace DtmLib {
class DtmUIBase;
}

namespace dtmvarn {

using PostWriteAction = void (*)(IGenericDtm* ignored, DtmLib::DtmUIBase* page);

struct PostWriteActionRule {
  const wchar_t* name;
  PostWriteAction function;
  const wchar_t* blockTypeItem;
  int controlId;
};
std::span<const PostWriteActionRule> PostWriteActionExports();

}  // namespace dtmvarn

#define DTMVARN_POST_WRITE_ACTIONS(X)                                                                      \
  X(PostWriteActionSPM1, L"tb3_spm1_block_type", 8146) X(PostWriteActionSPM2, L"tb3_spm2_block_type", 7124) \
  X(PostWriteActionSPM3, L"tb3_spm3_block_type", 7030) X(PostWriteActionSPM4, L"tb3_spm4_block_type", 7033) \
  X(PostWriteActionDisplay1, L"tb2_blk_type_1", 7060) X(PostWriteActionDisplay2, L"tb2_blk_type_2", 7066)   \
  X(PostWriteActionDisplay3, L"tb2_blk_type_3", 7074) X(PostWriteActionDisplay4, L"tb2_blk_type_4", 7082)

#define DTMVARN_DECLARE_POST_WRITE_ACTION(NAME, ITEM, ID) \
  DTMVARN_RULE_EXPORT void NAME(IGenericDtm* ignored, DtmLib::DtmUIBase* page);
DTMVARN_POST_WRITE_ACTIONS(DTMVARN_DECLARE_POST_WRITE_ACTION)
#undef DTMVARN_DECLARE_POST_WRITE_ACTION
