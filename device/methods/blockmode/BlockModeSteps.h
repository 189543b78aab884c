// The steps the block mode change methods share: the start that reads the
// block's mode and picks the confirmation page, and the poll of the wait
// pages.
//
// A method toggles one block: a block Out of Service (128) is offered Auto
// ("WriteTargetItemAuto"), a block in any other mode Out of Service
// ("WriteTargetItemOOS"). The mode read at start is kept as the wizard
// variable "mode_blk_actual" (VT_INT); the confirmation page writes the
// direction it stands for, after it read the block's target mode as found
// ("mode_blk_target_found", for a Cancel that puts it back). The transducer
// blocks' methods first check that the resource block is in Auto and stop on
// the abort page with "ResourceBlockOutofService" when it is not.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

inline constexpr wchar_t kModeAtStartVariable[] = L"mode_blk_actual";
// The block's target mode as the method found it (VT_INT), read right before the method writes it.
inline constexpr wchar_t kTargetAtStartVariable[] = L"mode_blk_target_found";
inline constexpr wchar_t kResourceModeVariable[] = L"rb_mode_blk_actual";
inline constexpr wchar_t kWriteTargetAutoPage[] = L"WriteTargetItemAuto";
inline constexpr wchar_t kWriteTargetOosPage[] = L"WriteTargetItemOOS";
inline constexpr wchar_t kPutAutoModePage[] = L"PutAutoMode";
inline constexpr wchar_t kPutAutoModeStbPage[] = L"PutAutoModeSTB";
inline constexpr wchar_t kPutOosModePage[] = L"PutOOSMode";
inline constexpr wchar_t kDeviceNotAutoModePage[] = L"DeviceNotAutoMode";
inline constexpr wchar_t kResourceBlockOosKey[] = L"ResourceBlockOutofService";
// Clock time between two polls of a wait page.
inline constexpr UINT kModePollIntervalMs = 5000;
// Polls of a wait page after its first one before it stops waiting.
inline constexpr int kModeWaitRetries = 5;
// The template of the confirmation and wait pages and their message label.
inline constexpr UINT kModePageTemplateId = 8251;
inline constexpr int kModePageMessageLabel = 2028;

// The start of a mode change method: `blockActualItem` is the actual mode
// item of the block to change; `checkResourceBlock` adds the resource
// block's check (every method but the resource block's own).
void StartBlockModeWizard(DtmLib::DtmMethodWizard& wizard, const std::wstring& blockActualItem,
                          bool checkResourceBlock);

// The note of the block's mode for the page the method ends on, once its
// target was written as the user confirmed (`toAuto`: Auto, else Out of
// Service) and `actual` was the block's actual mode the method read last
// (before the write, then each poll of a wait page): the block followed
// its target ("Block_Mode_Stays_Auto_label", "Block_Mode_Stays_OOS_label"),
// or it had not ("Block_Mode_Target_Not_Followed_label" with the target and
// the mode read). Each call replaces the note before it.
void NoteModeAfterTarget(CVarnPDtmMethodPage& page, const std::wstring& actualItem, bool toAuto, LONG actual);

// The block whose actual mode item is `actualItem` never followed the
// target the user confirmed: the method does not end as complete, and its
// record names the block's target as one the block never reached (the
// command that ran it says which block). The target stays as written.
void NoteBlockNeverFollowed(CVarnPDtmMethodPage& page, const std::wstring& actualItem);

// A Cancel on a wait page (`actualItem` the block's actual mode, `toAuto`
// the target written): the block's mode is read once more and noted as
// above, so the end page says where the block is when the method ends. A
// block that has not followed its target never reached the mode the user
// confirmed: the method does not end as complete (and the command that ran
// it fails), and the target goes back to the one found before its write,
// by the put-back rule of every found value, so that the Cancel leaves the
// device as found; the end page says so ("Block_Mode_Target_Put_Back_label"),
// or that the device did not take it back
// ("Block_Mode_Target_Not_Put_Back_label", the target then a value not taken
// back). A read that fails leaves the note as it was.
void NoteModeOnCancel(CVarnPDtmMethodPage& page, const std::wstring& actualItem, bool toAuto);

// The target mode item of the block whose actual mode item is `actualItem`
// ("tb1_mode_blk_actual" -> "tb1_mode_blk_target"); empty for another name.
std::wstring TargetModeItemOf(const std::wstring& actualItem);

// One read of a wait page's item. Failed only for a negative status (of the
// request or of the item): the warning bit alone is a valid read.
struct ModePoll {
  bool failed = false;
  LONG value = 0;
};
ModePoll PollMode(CVarnPDtmMethodPage& page, const std::wstring& item);

}  // namespace dtmvarn
