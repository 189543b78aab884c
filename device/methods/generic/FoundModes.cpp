/*
 * Returns a block to the mode it was found in, tries Auto when the device does not take that mode
 * back, and words the notes that tell the user where the block ended up. The transducer block's
 * found mode is kept in a wizard variable, which the ways out read to choose their handling. The
 * returns rest on PutBackValueAsFound, while WroteOtherThan tells whether the method moved the
 * block at all. Names come from the language file, with item names, mode numbers or text keys
 * standing in for missing texts.
 */
#include "device/methods/generic/FoundModes.h"

#include <stdexcept>

#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/rules/BlockModes.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {
// (A named namespace: unity builds join sources.)
namespace found_modes {

constexpr wchar_t kTargetSuffix[] = L"_mode_blk_target";

// The language text of `key`; empty when the language file has none.
std::wstring Text(DtmLib::DtmMethodWizard& wizard, const std::wstring& key) {
  if (!wizard._GenericDtm) return std::wstring();
  com::Bstr text;
  wizard._GenericDtm->GetString(com::Bstr(key).get(), text.Out());
  const std::wstring found = text.get() != nullptr ? text.str() : std::wstring();
  // A key handed back unchanged counts as no text, so that callers use their own fallback instead
  // of showing the key as a name.
  return found == key ? std::wstring() : found;
}

}  // namespace found_modes

bool IsTargetModeItem(const std::wstring& item) {
  const std::wstring suffix = found_modes::kTargetSuffix;
  // The strict size test turns down the bare suffix, which names no block. For
  // "tb1_mode_blk_target" (19 characters) the last 16 are compared, from position 3.
  return item.size() > suffix.size() && item.compare(item.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::wstring BlockNameOf(DtmLib::DtmMethodWizard& wizard, const std::wstring& target) {
  const std::wstring name =
      DtmLib::BlockNameOfTarget([&wizard](const std::wstring& key) { return found_modes::Text(wizard, key); }, target);
  return name.empty() ? target : name;
}

std::wstring ModeNameOf(DtmLib::DtmMethodWizard& wizard, const std::wstring& item, LONG mode) {
  DtmLib::DtmConfigurationHelper* configuration = wizard._ConfigurationHelper;
  // The lookup goes from item to enumeration to label key to language text; a gap at any step ends
  // in an empty name, and the mode number is returned as text.
  DtmLib::DataItemDefinition* definition =
      configuration != nullptr ? configuration->GetDataItemDefinition(item) : nullptr;
  DtmLib::EnumerationDefinition* modes =
      definition != nullptr ? configuration->GetEnumerationDefinition(definition->GetEnumerationName()) : nullptr;
  const std::wstring key = modes != nullptr ? modes->GetEnumLabel(std::to_wstring(mode)) : std::wstring();
  const std::wstring name = key.empty() ? std::wstring() : found_modes::Text(wizard, key);
  return name.empty() ? std::to_wstring(mode) : name;
}

std::wstring ModeLeftTopic(const std::wstring& target) {
  return DtmLib::DtmMethodWizard::BlockModeLeftTopic(target);
}

std::wstring ModeLeftText(DtmLib::DtmMethodWizard& wizard, const std::wstring& target, LONG found, ModeReturn left) {
  // This default serves kUntouched; the tests below replace it for the other three outcomes.
  const wchar_t* key = L"Block_Stays_In_Found_Mode_label";
  if (left == ModeReturn::kFoundMode) key = L"Block_Returned_To_Found_Mode_label";
  if (left == ModeReturn::kAuto) key = L"Block_Auto_Not_Found_Mode_label";
  // A block found in Auto has one mode to go back to: the sentence names it once.
  if (left == ModeReturn::kNeither)
    key = found == kModeAuto ? L"Block_Auto_Mode_Not_Returned_label" : L"Block_Found_Mode_Not_Returned_label";
  const std::wstring format = found_modes::Text(wizard, key);
  if (format.empty()) return key;
  return platform::text::CheckedFormat(format, {BlockNameOf(wizard, target), ModeNameOf(wizard, target, found)});
}

std::wstring ModeNowText(DtmLib::DtmMethodWizard& wizard, const std::wstring& target, LONG mode) {
  const std::wstring format = found_modes::Text(wizard, L"Block_Mode_Now_label");
  if (format.empty()) return L"Block_Mode_Now_label";
  return platform::text::CheckedFormat(format, {BlockNameOf(wizard, target), ModeNameOf(wizard, target, mode)});
}

void NoteLeftInAuto(DtmLib::DtmMethodPage& page, const std::wstring& target) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (wizard == nullptr || !wizard->WroteOtherThan(target, kModeAuto)) return;
  wizard->NoteLastingText(ModeNowText(*wizard, target, kModeAuto), ModeLeftTopic(target));
}

ModeReturn ReturnBlockToFoundMode(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& target,
                                  LONG found) {
  // PutBackFoundValue must not be used here: it sends target-mode items back to this function, and
  // the two would call each other without end. Success adds no note, which is left to the caller.
  if (PutBackValueAsFound(wizard, where, target, com::Variant::Int(found))) return ModeReturn::kFoundMode;
  // A mode the device does not take back: the block is not left Out of Service, but in the mode every block takes.
  ModeReturn left = ModeReturn::kNeither;
  // A block found in Auto gets no second try, as that would repeat the same write. When another
  // found mode fails and Auto succeeds, PutBackValueAsFound has already recorded the target as not
  // taken back, so the outcome still shows a found value lost.
  if (found != kModeAuto && PutBackValueAsFound(wizard, where, target, com::Variant::Int(kModeAuto))) {
    DTM_LOG_INFO(where << ": " << DtmLib::WStringToString(target) << " put in Auto instead of its found mode " << found);
    left = ModeReturn::kAuto;
  }
  wizard.NoteLastingText(ModeLeftText(wizard, target, found, left), ModeLeftTopic(target));
  return left;
}

void NoteNotReturnedToAuto(DtmLib::DtmMethodWizard& wizard, const std::wstring& target) {
  if (!wizard.WroteOtherThan(target, kModeAuto)) return;
  const std::wstring format = found_modes::Text(wizard, L"Block_Not_Returned_To_Auto_label");
  wizard.NoteLastingText(format.empty() ? std::wstring(L"Block_Not_Returned_To_Auto_label")
                                        : platform::text::CheckedFormat(format, {BlockNameOf(wizard, target)}),
                         ModeLeftTopic(target));
  // The note above only informs the user; this call records the target in the method's outcome.
  wizard.NoteNotTakenBack(target);
}

// Zero and negative values stand for an unknown mode and give no return; Auto passes the test.
bool GoesBackAtEnd(LONG found) { return found > 0 && found != kModeOutOfService; }

std::optional<LONG> TransducerFoundInOtherMode(DtmLib::DtmMethodPage& page) {
  const DtmLib::ItemValue value = page.GetWizardVariable(kTransducerModeFoundVariable);
  // An empty variable means that no found mode was noted; a value that GetIntValue rejects with a
  // runtime_error is likewise treated as unknown.
  if (value.GetValue().vt() == VT_EMPTY) return std::nullopt;
  LONG found = 0;
  try {
    found = value.GetIntValue();
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  if (found <= 0 || found == kModeAuto || found == kModeOutOfService) return std::nullopt;
  return found;
}

void NoteTransducerModeFound(DtmLib::DtmMethodWizard& wizard, LONG found) {
  SetIntVariable(wizard, kTransducerModeFoundVariable, found);
}

ModeReturn ReturnTransducerToFoundMode(CVarnPDtmMethodPage& page, const char* where, LONG found) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  if (wizard == nullptr) return ModeReturn::kUntouched;
  // A block no page took out of its mode stays as found: nothing is said to have returned. Its target is made
  // sure of all the same: a target the device took but the block never followed (the method forgets it as
  // written, the block's mode never changed) is put back, a target as found is left alone.
  if (!wizard->WroteOtherThan(kTransducerTargetMode, found)) {
    // Unlike ReturnBlockToFoundMode, this path does not try Auto: a failed put-back is noted and
    // reported as kNeither.
    if (PutBackValueAsFound(*wizard, where, kTransducerTargetMode, com::Variant::Int(found)))
      return ModeReturn::kUntouched;
    wizard->NoteLastingText(ModeLeftText(*wizard, kTransducerTargetMode, found, ModeReturn::kNeither),
                            ModeLeftTopic(kTransducerTargetMode));
    return ModeReturn::kNeither;
  }
  const ModeReturn left = ReturnBlockToFoundMode(*wizard, where, kTransducerTargetMode, found);
  // ReturnBlockToFoundMode has already noted kAuto and kNeither, so only a successful return still
  // needs its note.
  if (left == ModeReturn::kFoundMode)
    wizard->NoteLastingText(ModeLeftText(*wizard, kTransducerTargetMode, found, left),
                            ModeLeftTopic(kTransducerTargetMode));
  return left;
}

}  // namespace dtmvarn
