// The steps every block service-state page shares: one page per block and
// direction puts its block into Auto (8) or Out of Service (128), checks
// that the block got there, and reports the outcome on one of two result
// pages of the wizard.
//
// On activation the page shows its activation message (a language text with
// the block's tag, trailing blanks removed, as its one "%s" argument), its
// buttons are disabled, and a one-shot timer of 2000 ms starts under a fresh
// id. When it fires, the target mode is written as VT_INT, the actual mode is
// read at most 30 times back to back until it equals the target as a whole
// value, the result page gets its message (again with the tag), the next
// block's tag is stored as the wizard variable "blocktag", and the result
// page is activated.
//
// A target the device refuses is not polled for: the block keeps its target
// (a block's actual mode may follow the resource block all the same), so the
// page for a missed target follows at once, saying the device refused the
// new mode and naming the target mode the block keeps
// ("Block_Mode_Refused_label"). A block that never reports the target is
// named with the mode it reports ("Block_Mode_Not_Reached_label"). Either
// way the text is also noted for the method's last page, and the method does
// not end as complete (DtmMethodWizard::MarkMethodIncomplete); a block that
// never reported the target is named in the method's record as well. A block
// that reached its target is noted for the last page in that mode
// ("Block_Mode_Now_label"); one a Cancel puts back, in its found mode.
//
// Language texts are formats from a data file: they go through the checked
// formatter with exactly the tag as argument, so a text with another
// conversion, or with more than one, is shown as written (and logged).
//
// A run given up half way would leave the device neither as the user found
// it nor as the user chose (some blocks changed, the others not). So each
// block page holds its block's target mode as found before it writes the new
// one (FoundValues.h), and "BlockServicePutBack" becomes the wizard's abort
// method: Cancel on any page before the method is complete puts every target
// back by the one put-back rule (a block the device left in its found mode is
// not written), the last changed first. Next on the last block's result page
// ("BlockServiceDone") completes the method: the modes held are forgotten and
// the blocks stay as the user chose.
//
// Home thread: the frame's user-interface thread (the page's).
#pragma once

#include <string>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

// What one block page works on (one row per page class).
struct BlockServiceRow {
  const char* pageClass;
  const wchar_t* targetItem;
  const wchar_t* actualItem;
  LONG targetMode;
  const wchar_t* activationKey;
  const wchar_t* reachedKey;
  const wchar_t* missedKey;
  const wchar_t* reachedPage;
  const wchar_t* missedPage;
  // The tag item of the following block; null on the last block's pages.
  const wchar_t* nextTagItem;
  // A failed poll read is judged by the item's own status (true) or by the
  // status of the request (false).
  bool judgeByItemStatus;
  // How the debug line of a failed poll read names the item after "::".
  const char* logItemName;
};

inline constexpr wchar_t kBlockTagVariable[] = L"blocktag";
// The target-mode items of the blocks the methods go through, in their order.
inline constexpr const wchar_t* kBlockServiceTargets[] = {L"rb_mode_blk_target", L"tb1_mode_blk_target",
                                                          L"tb2_mode_blk_target", L"tb3_mode_blk_target"};
// Clock time between the page's activation and the write of the target.
inline constexpr int kBlockServiceDelayMs = 2000;
// Reads of the actual mode before the target counts as missed.
inline constexpr int kBlockServicePollReads = 30;
// The template of the block pages and their message label.
inline constexpr UINT kBlockServiceTemplateId = 8251;
inline constexpr int kBlockServiceMessageLabel = 2028;

inline constexpr wchar_t kBlockServicePutBackPage[] = L"BlockServicePutBack";

// The wizard variable "blocktag" as text, trailing white space removed
// (empty when it is not set or holds no text).
std::wstring TrimmedBlockTag(CVarnPDtmMethodPage& page);

// The language text of `key` formatted with `tag` as its one text argument.
std::wstring BlockTagText(CVarnPDtmMethodPage& page, const std::wstring& key, const std::wstring& tag);

// Activation: the message with the tag on the page and its label 2028.
void ShowBlockServiceMessage(CVarnPDtmMethodPage& page, const BlockServiceRow& row);

// The timer's work: the mode found held, write, poll, result message, next
// tag, result page.
void RunBlockServiceChange(CVarnPDtmMethodPage& page, const BlockServiceRow& row);

}  // namespace dtmvarn
