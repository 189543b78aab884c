/*
 * Starts a block mode change and follows it until the block reaches its target or the method stops
 * waiting. StartBlockModeWizard reads the modes, stores the starting one as a wizard variable and
 * activates a confirmation page. The wait pages then call PollMode and pass what it read to
 * NoteModeAfterTarget, and they call NoteBlockNeverFollowed or NoteModeOnCancel when the block
 * does not get there. The steps share no state of their own: they hand values on through wizard
 * variables and the wizard's ending note.
 */
#include "device/methods/blockmode/BlockModeSteps.h"

#include <stdexcept>
#include <string_view>

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {
namespace {

constexpr wchar_t kResourceActualMode[] = L"rb_mode_blk_actual";

// Reads `itemName` through the container. False (after the log line and the
// abort page) when the read failed or its value is no whole number.
bool ReadStartMode(DtmLib::DtmMethodWizard& wizard, const std::wstring& itemName, LONG* mode) {
  DtmLib::ItemValueResult result;
  // Starts as a failure, so a wizard without a _DtmGui ends on the same abort path as a failed
  // read.
  long status = DtmLib::Status::kGeneralFailure;
  if (wizard._DtmGui != nullptr) {
    DtmLib::Item item(itemName);
    try {
      status = wizard._DtmGui->ReadItem(item, result);
    } catch (const com::ComError&) {
      status = DtmLib::Status::kGeneralFailure;
    }
  }
  // The request and the item it returned each carry a status, and either one can fail the read
  // before the value is converted.
  bool failed = DtmLib::IsFailedStatus(static_cast<DtmLib::StatusCode>(status)) ||
                DtmLib::IsFailedStatus(result.GetStatus());
  if (!failed) {
    try {
      *mode = result.GetIntValue();
    } catch (const std::runtime_error&) {
      failed = true;
    }
  }
  if (failed) {
    DTM_LOG_ERROR("SelectConfigureSensor::HandleOKBtnClick ReadItem Failed");
    wizard.ShowAbortMessage(kAbortOnBuiltinErrorKey);
  }
  return !failed;
}

}  // namespace

void StartBlockModeWizard(DtmLib::DtmMethodWizard& wizard, const std::wstring& blockActualItem,
                          bool checkResourceBlock) {
  wizard.ReadFeatureItems(kWriteLockFeature);
  // Only a result of 1 ends the method here, before any mode is read; any other result lets the
  // start go on.
  if (wizard.IsFeatureEnabled(kWriteLockFeature) == 1) {
    EndOnStartCheckPage(wizard, kWriteLockMessagePage);
    return;
  }
  LONG resourceMode = 0;
  if (!ReadStartMode(wizard, kResourceActualMode, &resourceMode)) return;
  // Without the resource check this one read also serves as the block's mode and blockActualItem
  // is not read. With the check, the second read below overwrites it.
  LONG mode = resourceMode;
  if (checkResourceBlock) {
    SetIntVariable(wizard, kResourceModeVariable, resourceMode);
    if (resourceMode != kModeAuto) {
      // What to do first, with nothing changed: no failure.
      EndWithDeviceAsFound(wizard, kResourceBlockOosKey);
      return;
    }
    if (!ReadStartMode(wizard, blockActualItem, &mode)) return;
  }
  // Must be stored before the page is activated, because WriteTargetItem takes its direction from
  // this variable and not from a new read. A stored 128 leads to the Auto page and a later write
  // of 8; a stored 8 leads to the Out of Service page and a write of 128.
  SetIntVariable(wizard, kModeAtStartVariable, mode);
  wizard.ActivatePage(mode == kModeOutOfService ? kWriteTargetAutoPage : kWriteTargetOosPage);
}

std::wstring TargetModeItemOf(const std::wstring& actualItem) {
  constexpr std::wstring_view kActual = L"_actual";
  // The length test comes first because the subtraction is unsigned and would wrap for a name
  // shorter than the suffix. For "tb1_mode_blk_actual" (19 characters) the compare starts at 12,
  // and the first 12 characters are kept.
  if (actualItem.size() < kActual.size() ||
      actualItem.compare(actualItem.size() - kActual.size(), kActual.size(), kActual) != 0)
    return {};
  return actualItem.substr(0, actualItem.size() - kActual.size()) + L"_target";
}

ModePoll PollMode(CVarnPDtmMethodPage& page, const std::wstring& item) {
  std::wstring name = item;
  DtmLib::ItemValueResult result;
  const DtmLib::StatusCode requestStatus = page.ReadItem(name, result);
  ModePoll poll;
  poll.failed = requestStatus < 0 || result.GetStatus() < 0;
  if (poll.failed) return poll;
  // A value that does not convert gives 0 with failed still false, so a wait page polls again
  // instead of aborting.
  try {
    poll.value = result.GetIntValue();
  } catch (const std::runtime_error&) {
    // A value that is no mode is a read without the target.
    poll.value = 0;
  }
  return poll;
}

void NoteModeAfterTarget(CVarnPDtmMethodPage& page, const std::wstring& actualItem, bool toAuto, LONG actual) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (wizard == nullptr) return;
  const LONG target = toAuto ? kModeAuto : kModeOutOfService;
  std::wstring text;
  // Not read yet: the block is taken to follow, as the wait page expects.
  if (actual == target || actual <= 0) {
    text = page.GetLocalizedString(toAuto ? L"Block_Mode_Stays_Auto_label" : L"Block_Mode_Stays_OOS_label");
  } else {
    // The target comes first, then the mode read. With toAuto and a read of 128, the text names
    // the mode for 8 and then the one for 128.
    text = platform::text::CheckedFormat(page.GetLocalizedString(L"Block_Mode_Target_Not_Followed_label"),
                                         {ModeText(page, actualItem, target), ModeText(page, actualItem, actual)});
  }
  wizard->NoteEndingText(text, ModeLeftTopic(TargetModeItemOf(actualItem)));
}

void NoteBlockNeverFollowed(CVarnPDtmMethodPage& page, const std::wstring& actualItem) {
  // Marked before the checks below, so the method counts as incomplete even without a wizard or a
  // target name.
  page.MarkMethodIncomplete();
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  const std::wstring target = TargetModeItemOf(actualItem);
  if (wizard != nullptr && !target.empty()) wizard->NoteModeNotReached(target);
}

void NoteModeOnCancel(CVarnPDtmMethodPage& page, const std::wstring& actualItem, bool toAuto) {
  // An OK or Cancel already running, or a page in finish mode, skips the whole step: no read, no
  // note and no put-back.
  if (page._IsOkInProgress != 0 || page._IsCancelInProgress != 0 || page._ButtonMode == DtmLib::DtmMethodPage::kFinishMode)
    return;
  page.RunGuarded("NoteModeOnCancel", [&] {
    const ModePoll poll = PollMode(page, actualItem);
    if (poll.failed) return;
    NoteModeAfterTarget(page, actualItem, toAuto, poll.value);
    const LONG target = toAuto ? kModeAuto : kModeOutOfService;
    if (poll.value == target) return;
    // The block never reached the mode the user confirmed: the method does not complete, and the Cancel leaves
    // the target as found rather than one the block does not follow.
    NoteBlockNeverFollowed(page, actualItem);
    DtmLib::DtmMethodWizard* wizard = page.Wizard();
    const std::wstring targetItem = TargetModeItemOf(actualItem);
    // Zero or less means no usable target was recorded before the write, so nothing is put back
    // and the note made above stands.
    const LONG found = IntVariableOf(page, kTargetAtStartVariable, "NoteModeOnCancel");
    if (wizard == nullptr || targetItem.empty() || found <= 0) return;
    // If the target was 8, the user confirmed 128 and the block still reports 8, this puts 8 back.
    // The result only selects which label the end page shows.
    const bool putBack = PutBackValueAsFound(*wizard, "NoteModeOnCancel", targetItem, com::Variant::Int(found));
    const std::wstring format = page.GetLocalizedString(putBack ? L"Block_Mode_Target_Put_Back_label"
                                                                : L"Block_Mode_Target_Not_Put_Back_label");
    // The label receives the confirmed target, the mode just read and the target found, in that
    // order. It is filed under the same topic as the note made above.
    wizard->NoteEndingText(platform::text::CheckedFormat(format, {ModeText(page, actualItem, target),
                                                                  ModeText(page, actualItem, poll.value),
                                                                  ModeText(page, actualItem, found)}),
                           ModeLeftTopic(targetItem));
  });
}

}  // namespace dtmvarn
