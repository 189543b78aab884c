/*
 * Takes an AI block out of service so that its units can be changed, then returns it to the mode
 * it was found in, or to Auto, through a chain of pages driven by OK clicks and a delay timer. The
 * search leaves the block's index in kTargetBlock and its tag in a wizard variable, and the later
 * pages look both up again. The wizard holds the found mode from before the Out of Service write
 * until the last wait page releases it, so the order hold, write, wait, return, wait must stand.
 * When both sensors are configured, kSensorNumberOfBlock counts the rounds and sends the chain
 * through once more for channel 2.
 */
#include "device/methods/sensorconfig/AIBlockPages.h"

#include <functional>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/AIBlockHold.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"
#include "device/methods/sensorconfig/SensorConfigSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace sensorconfig;

// The last-but-one argument of the three AIBlockPage classes is still the common page class:
// AIBlockPage declares no runtime class of its own, so the MFC macro could not name it as a base.
IMPLEMENT_DYNCREATE(SearchingForConfiguredAIBlock, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AIBlockConfiguredNotFound, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(PutAIBlockOOS, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AIBlockModeChangeWait, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ReturnBlockToAuto, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AIBlockModeChangeAutoWait, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(SearchingForConfiguredAIBlock,
                      static_cast<std::int32_t>(SearchingForConfiguredAIBlock::kTemplateId))
DTMVARN_REGISTER_PAGE(AIBlockConfiguredNotFound, static_cast<std::int32_t>(AIBlockConfiguredNotFound::kTemplateId))
DTMVARN_REGISTER_PAGE(PutAIBlockOOS, static_cast<std::int32_t>(PutAIBlockOOS::kTemplateId))
DTMVARN_REGISTER_PAGE(AIBlockModeChangeWait, static_cast<std::int32_t>(AIBlockPage::kTemplateId))
DTMVARN_REGISTER_PAGE(ReturnBlockToAuto, static_cast<std::int32_t>(AIBlockPage::kTemplateId))
DTMVARN_REGISTER_PAGE(AIBlockModeChangeAutoWait, static_cast<std::int32_t>(AIBlockPage::kTemplateId))

namespace {

// The tables below run in parallel: index 0 stands for ai1 and index 3 for ai4, and kTargetBlock
// holds this index. A change to one table needs the same change in the others.
constexpr int kAIBlocks = 4;
constexpr const wchar_t* kChannelItems[kAIBlocks] = {L"ai1_channel_enum_AI", L"ai2_channel_enum_AI",
                                                     L"ai3_channel_enum_AI", L"ai4_channel_enum_AI"};
constexpr const wchar_t* kTagItems[kAIBlocks] = {L"ai1_block_tag", L"ai2_block_tag", L"ai3_block_tag",
                                                 L"ai4_block_tag"};
constexpr const wchar_t* kTargetItems[kAIBlocks] = {L"ai1_mode_blk_target", L"ai2_mode_blk_target",
                                                    L"ai3_mode_blk_target", L"ai4_mode_blk_target"};
constexpr const wchar_t* kActualItems[kAIBlocks] = {L"ai1_mode_blk_actual", L"ai2_mode_blk_actual",
                                                    L"ai3_mode_blk_actual", L"ai4_mode_blk_actual"};
// Chosen by the block's index, not by the sensor, whatever the page names say: sensor 2 feeding
// ai3 gives index 2 and so "SelectNewUnitsForSensorThree".
constexpr const wchar_t* kUnitsPages[kAIBlocks] = {L"SelectNewUnitsForSensorOne", L"SelectNewUnitsForSensorTwo",
                                                   L"SelectNewUnitsForSensorThree", L"SelectNewUnitsForSensorFour"};

// Has to pass before an index from a wizard variable touches the tables; kNoAIBlock (99) and
// negative values fail it.
bool IsAIBlock(LONG index) { return index >= 0 && index < kAIBlocks; }

// Gives an empty text when the variable holds no string, so a message is then composed without a
// tag instead of failing.
std::wstring TagText(DtmLib::DtmMethodPage& page, const wchar_t* tagItem) {
  const DtmLib::ItemValue tag = page.GetWizardVariable(tagItem);
  if (tag.GetValue().vt() != VT_BSTR) return std::wstring();
  return DtmLib::TrimString(tag.GetStringValue());
}

// The lowest AI block on channel `sensor` (its index, or 99), its tag
// stored; then the warning on "PutAIBlockOOS", or the not-found text shown
// through `notFound` (which sets and activates its page). False when a read
// failed (the method is on the abort page).
bool FindBlock(CVarnPDtmMethodPage& page, LONG sensor, const std::function<void(const std::wstring&)>& notFound) {
  LONG found = kNoAIBlock;
  // Stops at the first match, so the blocks after it are not read. With channels 2, 1, 1, 3 and
  // sensor 1, index 0 does not match, index 1 does, and ai2 is taken although ai3 has the same
  // channel.
  for (LONG index = 0; index < kAIBlocks; ++index) {
    DtmLib::ItemValueResult channel;
    if (!ReadOrAbort(page, kChannelItems[index], channel)) return false;
    if (IntOf(channel) == sensor) {
      found = index;
      break;
    }
  }
  // Stored for the not-found case too: the index of an earlier round would otherwise stay behind,
  // while 99 is refused by each page that acts on the block.
  SetVariable(page, kTargetBlock, com::Variant::Int(found));
  if (found == kNoAIBlock) {
    notFound(ComposeText(page, L"An_AI_block_configured_for_Sensor_was_not_found_label", {std::int64_t{sensor}}));
    return true;
  }
  DtmLib::ItemValueResult tag;
  if (!ReadOrAbort(page, kTagItems[found], tag)) return false;
  // Kept under the item's own name, which is where TagText looks for it on the later pages.
  page.SetWizardVariable(DtmLib::ItemValue(kTagItems[found], tag.GetValue().raw()));
  const std::wstring text =
      ComposeText(page, L"Warning_Analog_Input_block_label", {TagText(page, kTagItems[found]), std::int64_t{sensor}});
  // The text must be in place before the page is activated, because the page shows its message
  // from OnSetActive.
  if (DtmLib::DtmMethodPage* warning = page.GetPage(L"PutAIBlockOOS")) warning->_Message = text;
  page.ActivatePage(L"PutAIBlockOOS");
  return true;
}

// True only during round 1 of a two-sensor configuration. Once the round is set to 2 this turns
// false, which is what ends the chain after the second block.
bool SecondRoundPending(DtmLib::DtmMethodPage& page) {
  return IntVariable(page, kConfigBoth) == 1 && IntVariable(page, kSensorNumberOfBlock) == 1;
}

}  // namespace

// Starts round 2 and leaves all navigation to FindBlock. Its result is not needed: found, not
// found and failed read have each chosen a page by then, so the caller gets 0 and must not
// activate another.
int SearchSecondSensorAIBlock(CVarnPDtmMethodPage& page) {
  if (!SecondRoundPending(page)) return 1;
  // Set before the search, so that the pages it leads to no longer see a pending round and cannot
  // start this one again.
  SetVariable(page, kSensorNumberOfBlock, com::Variant::Int(2));
  FindBlock(page, 2, [&page](const std::wstring& text) {
    // This notice page is given its way onward here, since it has no second-round logic to run on
    // OK as "AIBlockConfiguredNotFound" does.
    PreparePage(page, kShowMessagePage, text, kReturningDeviceToAutoPage);
    page.ActivatePage(kShowMessagePage);
  });
  return 0;
}

// ---- the first search ----

BOOL SearchingForConfiguredAIBlock::OnSetActive() {
  // The interval is set before the base call because nothing in this class starts the timer:
  // activation has to do that, and needs the value by then.
  _DelayInterval = kAIBlockPollMilliseconds;
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("SearchingForConfiguredAIBlock::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  // The page offers no OK: it is left by the search that runs when the delay is over.
  EnablePageButton(kOkButtonId, FALSE);
  return result;
}

void SearchingForConfiguredAIBlock::OnTimer(UINT_PTR timerId) {
  // Timers other than the page's delay timer belong to the base class. The delay is not repeated
  // by itself: the polling pages further down call StartDelayTimer for each further tick, and this
  // page searches once.
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("SearchingForConfiguredAIBlock::OnTimer", [this] {
    const LONG sensor = IntVariable(*this, kSensorNumber);
    // With both sensors configured the count starts at 1 here, which makes SecondRoundPending true
    // for the pages that follow.
    if (IntVariable(*this, kConfigBoth) == 1) SetVariable(*this, kSensorNumberOfBlock, com::Variant::Int(1));
    FindBlock(*this, sensor, [this](const std::wstring& text) {
      if (DtmLib::DtmMethodPage* page = GetPage(L"AIBlockConfiguredNotFound")) page->_Message = text;
      ActivatePage(L"AIBlockConfiguredNotFound");
    });
  });
}

// ---- no block ----

BOOL AIBlockConfiguredNotFound::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("AIBlockConfiguredNotFound::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

int AIBlockConfiguredNotFound::HandleOKBtnClick() {
  // A missing block for the first sensor does not end the method while the second sensor's block
  // is still to be searched.
  if (SecondRoundPending(*this)) {
    SearchSecondSensorAIBlock(*this);
    return 0;
  }
  ActivatePage(kReturningDeviceToAutoPage);
  return 0;
}

// ---- Out of Service ----

BOOL PutAIBlockOOS::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("PutAIBlockOOS::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

// The target mode is written here but not awaited: the next page polls the actual mode, which the
// block may reach later.
int PutAIBlockOOS::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("PutAIBlockOOS::HandleOKBtnClick");
  const LONG index = IntVariable(*this, kTargetBlock);
  if (!IsAIBlock(index)) {
    DTM_LOG_ERROR("PutAIBlockOOS::HandleOKBtnClick no AI block " << index);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // The mode the block is found in is the one every way out gives back first.
  ConfigureSensorWizard* wizard = SensorWizardOf(*this);
  // The hold comes before the write, since afterwards the target item reads Out of Service and the
  // found mode could not be learned from it. When the hold fails, nothing is written.
  if (wizard != nullptr && !wizard->HoldAIBlock(kTargetItems[index])) return 0;
  // The units are this round's: none are written yet.
  SetVariable(*this, kAIUnitsWrittenVariable, com::Variant::Int(0));
  DtmLib::StatusCode status = 0;
  // The status is taken along because a failed write has two meanings: the block surely kept its
  // mode and the hold can go, or the outcome is unknown and the hold must stay for the way out.
  if (!WriteLogged(*this, "PutAIBlockOOS::HandleOKBtnClick", kTargetItems[index],
                   com::Variant::Int(kModeOutOfService), &status)) {
    // The device kept the mode found, unless no answer says how the write ended: then it goes back.
    if (wizard != nullptr && DtmLib::IsKeptStatus(status)) wizard->ReleaseAIBlock();
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  DtmLib::ItemValueResult actual;
  // Only the success of the read counts here; the wait page reads the actual mode again for its
  // own decision.
  if (!ReadOrAbort(*this, kActualItems[index], actual)) return 0;
  ActivatePage(L"AIBlockModeChangeWait");
  return 0;
}

// ---- the pages on the block found ----

bool AIBlockPage::TakeBlock() {
  // Taken afresh in each handler, because a second round can bring another block to the same page.
  // TargetItem, ActualItem, Tag and FoundMode index the tables with _Block unchecked, so they may
  // be called only after this returned true.
  _Block = IntVariable(*this, kTargetBlock);
  if (IsAIBlock(_Block)) return true;
  DTM_LOG_ERROR("AIBlockPage: no AI block " << _Block);
  ShowAbortMessage(kAbortOnBuiltinErrorKey);
  return false;
}

std::wstring AIBlockPage::TargetItem() const { return kTargetItems[_Block]; }
std::wstring AIBlockPage::ActualItem() const { return kActualItems[_Block]; }
std::wstring AIBlockPage::Tag() { return TagText(*this, kTagItems[_Block]); }

// Uses the tag cached in _Tag, so OnSetActive has to fill it before the first text is shown.
void AIBlockPage::ShowText(const std::wstring& key) { NameControl(*this, kMessageLabel, ComposeText(*this, key, {_Tag})); }

// Falls back to Auto when there is no wizard, no held value or no conversion to a number. The
// conversion is tried last, since only a successful HeldValue fills `found`.
LONG AIBlockPage::FoundMode() {
  ConfigureSensorWizard* wizard = SensorWizardOf(*this);
  com::Variant found;
  if (wizard == nullptr || !wizard->Found().HeldValue(TargetItem(), found) || FAILED(found.ChangeType(VT_I4)))
    return kModeAuto;
  return found.raw().lVal;
}

// The incomplete mark is set even when there is no wizard to take the text.
void AIBlockPage::NoteIncomplete(const std::wstring& key) {
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->NoteEndingText(ComposeText(*this, key, {_Tag}));
  MarkMethodIncomplete();
}

BOOL AIBlockModeChangeWait::OnSetActive() {
  _DelayInterval = kAIBlockPollMilliseconds;
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  // Each showing gets its full number of polls; a count left from the first round would cut the
  // second one short.
  _Ticks = 0;
  RunGuarded("AIBlockModeChangeWait::OnSetActive", [this] {
    if (!TakeBlock()) return;
    _Tag = Tag();
    ShowText(L"Waiting_for_mode_change_on_AI_block_label");
    EnablePageButton(kOkButtonId, FALSE);
  });
  return result;
}

void AIBlockModeChangeWait::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("AIBlockModeChangeWait::OnTimer", [this] {
    EnablePageButton(kOkButtonId, FALSE);
    // Counted before the read, so tick 12 is the last one. Ticks 1 to 11 start the timer again
    // when the mode is not reached; tick 12 gives up, about 60 s after the page was shown.
    ++_Ticks;
    if (!TakeBlock()) return;
    DtmLib::ItemValueResult actual;
    if (!ReadOrAbort(*this, ActualItem(), actual)) return;
    if (IntOf(actual) == kModeOutOfService) {
      ShowText(L"AI_block_is_in_Out_of_Service_Label");
      _NextPage = kUnitsPages[_Block];
      EnablePageButton(kOkButtonId, TRUE);
    } else if (_Ticks < kAIBlockPollTicks) {
      ShowText(L"Waiting_for_mode_change_on_AI_block_label");
      StartDelayTimer();
    } else {
      ShowText(L"AI_block_was_not_able_to_be_placed_to_Out_of_Service_label");
      // The units the user asked for are not changed: the method does not end as complete.
      NoteIncomplete(L"AI_Block_Units_Not_Changed_Ending_label");
      // The block still has Out of Service as its target although it never got there, so the
      // target has to be written back all the same.
      _NextPage = L"ReturnBlockToAuto";
      EnablePageButton(kOkButtonId, TRUE);
    }
  });
}

// OK is enabled only in the two branches that set _NextPage, so a click cannot come while the poll
// is still running.
int AIBlockModeChangeWait::HandleOKBtnClick() {
  ActivatePage(_NextPage);
  return 0;
}

BOOL ReturnBlockToAuto::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ReturnBlockToAuto::OnSetActive", [this] {
    if (!TakeBlock()) return;
    _Tag = Tag();
    ShowText(FoundMode() == kModeAuto ? L"Warning_Analog_Input_block_will_be_placed_back_into_Auto_Mode_Label"
                                      : L"Warning_Analog_Input_block_will_be_returned_to_its_found_mode_Label");
  });
  return result;
}

// Writes the target mode back and records which mode was really written. A block found in Auto
// needs one write; for another found mode ReturnBlockToFoundMode tries that first and may settle
// for Auto, and kNeither ends on the abort page.
int ReturnBlockToAuto::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ReturnBlockToAuto::HandleOKBtnClick");
  if (!TakeBlock()) return 0;
  const LONG found = FoundMode();
  LONG left = kModeAuto;
  if (found == kModeAuto) {
    if (!WriteLogged(*this, "ReturnBlockToAuto::HandleOKBtnClick", TargetItem(), com::Variant::Int(kModeAuto))) {
      // Said on every page the method ends on, the abort page among them.
      if (DtmLib::DtmMethodWizard* wizard = Wizard()) NoteNotReturnedToAuto(*wizard, TargetItem());
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return 0;
    }
  } else {
    // The mode the block was found in, else Auto: the one rule of every way out.
    DtmLib::DtmMethodWizard* wizard = Wizard();
    const ModeReturn returned = wizard != nullptr
                                    ? ReturnBlockToFoundMode(*wizard, "ReturnBlockToAuto::HandleOKBtnClick", TargetItem(), found)
                                    : ModeReturn::kNeither;
    if (returned == ModeReturn::kNeither) {
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return 0;
    }
    if (returned == ModeReturn::kFoundMode) left = found;
  }
  // Recorded before the wait page opens, since that page polls for this mode and not for the found
  // one. If the found mode was refused and Auto written, waiting for the found mode would run into
  // the time limit.
  SetVariable(*this, kAIModeLeftVariable, com::Variant::Int(left));
  DtmLib::ItemValueResult actual;
  if (!ReadOrAbort(*this, ActualItem(), actual)) return 0;
  ActivatePage(L"AIBlockModeChangeAutoWait");
  return 0;
}

BOOL AIBlockModeChangeAutoWait::OnSetActive() {
  _DelayInterval = kAIBlockPollMilliseconds;
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  _Ticks = 0;
  RunGuarded("AIBlockModeChangeAutoWait::OnSetActive", [this] {
    if (!TakeBlock()) return;
    _Tag = Tag();
    ShowText(L"Waiting_for_mode_change_on_AI_block_label");
    EnablePageButton(kOkButtonId, FALSE);
  });
  return result;
}

// Polls like the Out of Service wait, but a time-out is no dead end here: the page tells the
// outcome and lets the user go on.
void AIBlockModeChangeAutoWait::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("AIBlockModeChangeAutoWait::OnTimer", [this] {
    EnablePageButton(kOkButtonId, FALSE);
    ++_Ticks;
    if (!TakeBlock()) return;
    DtmLib::ItemValueResult actual;
    if (!ReadOrAbort(*this, ActualItem(), actual)) return;
    // The mode ReturnBlockToAuto wrote: the one found, or Auto when the device did not take that back.
    const LONG found = FoundMode();
    const LONG awaited = GetWizardVariable(kAIModeLeftVariable).GetValue().vt() == VT_EMPTY
                             ? kModeAuto
                             : IntVariable(*this, kAIModeLeftVariable);
    const bool reached = IntOf(actual) == awaited;
    if (!reached && _Ticks < kAIBlockPollTicks) {
      ShowText(L"Waiting_for_mode_change_on_AI_block_label");
      StartDelayTimer();
      return;
    }
    // The units page is passed by when the block did not go Out of Service: the text says what the device has.
    const bool unitsWritten = IntVariable(*this, kAIUnitsWrittenVariable) == 1;
    // The text depends on three things: the mode reached, which mode it is, and whether units were
    // written. Found mode not Auto, Auto written and reached, units written gives
    // "Block_is_in_Auto_instead" with changed units; on a time-out the text speaks of the mode
    // alone.
    const wchar_t* key = nullptr;
    if (!reached) {
      key = awaited == kModeAuto ? L"AI_block_was_not_able_to_return_to_Auto_mode_label"
                                 : L"AI_block_was_not_able_to_return_to_its_found_mode_label";
    } else if (awaited != kModeAuto) {
      key = unitsWritten ? L"The_AI_Units_have_been_changed_and_Block_is_in_its_found_mode_label"
                         : L"AI_Units_not_changed_and_Block_is_in_its_found_mode_label";
    } else if (found != kModeAuto) {
      key = unitsWritten ? L"The_AI_Units_have_been_changed_and_Block_is_in_Auto_instead_label"
                         : L"AI_Units_not_changed_and_Block_is_in_Auto_instead_label";
    } else {
      key = unitsWritten ? L"The_AI_Units_have_been_changed_and_Block_has_returned_to_Auto_mode_label"
                         : L"AI_Units_not_changed_and_Block_has_returned_to_Auto_mode_label";
    }
    ShowText(key);
    if (!reached) NoteIncomplete(key);
    // Auto was written and waited for: the method is past returning the block.
    if (ConfigureSensorWizard* wizard = SensorWizardOf(*this)) wizard->ReleaseAIBlock();
    // While a second round is pending _NextPage is left alone, because OK then starts the next
    // search. Otherwise kOriginalMode decides: if it was Out of Service, the page that returns the
    // device to Auto is skipped and the user goes back to the sensor choice.
    if (!SecondRoundPending(*this)) {
      if (IntVariable(*this, kOriginalMode) != kModeOutOfService) {
        _NextPage = kReturningDeviceToAutoPage;
      } else {
        ClearAbortMethods();
        _NextPage = kSelectConfigureSensorPage;
      }
    }
    EnablePageButton(kOkButtonId, TRUE);
  });
}

int AIBlockModeChangeAutoWait::HandleOKBtnClick() {
  if (SecondRoundPending(*this)) {
    // A 0 means the search has already chosen a page; activating _NextPage as well would take the
    // user away from it.
    if (SearchSecondSensorAIBlock(*this) == 0) return 0;
  }
  ActivatePage(_NextPage);
  return 0;
}

}  // namespace dtmvarn
