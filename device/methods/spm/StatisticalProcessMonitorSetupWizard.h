// StatisticalProcessMonitorSetupWizard: the method that sets up one of the
// four statistical process monitoring (SPM) channels of the advanced
// diagnostics transducer block: the block and parameter the channel watches,
// its monitoring cycle, its learning and its thresholds.
//
// Start: with the write lock on only "DtmMethodMessage" is shown; otherwise
// "ReadBlockTags" counts up while the user waits. Until the block choice
// writes, Cancel has nothing to undo; from then on until the new
// configuration is confirmed, every way out puts back what the block choice
// found (SpmConfigurationPutBack.h).
//
// The pages of the channel and block choice:
// - SelectTheSPMToBeConfigured (9618): radios 3044 SPM 1, 3045 SPM 2, 3032
//   SPM 3, 3046 SPM 4. Next stores the channel ("dply") and its item names
//   ("userCommand", "blockTag", "blockTypes", "blockIndex"), reads the 19
//   block tags in one request into wizard variables of their names and goes
//   to "SelectBlockTagToBeMonitored".
// - SelectBlockTagToBeMonitored (9638): one button per block tag. Next
//   keeps what it is about to change, switches SPM off ("tb3_spm_active" 0), writes the chosen block's profile
//   to the channel's block type until the device reads it back, and opens the
//   block's parameter page - first "TheAlgorithmCurrentlyActive" when the
//   channel's user command is 2 or less (its algorithm runs). A profile read
//   that fails, a profile no parameter page exists for or a block type the
//   device does not take ends the method on "AbortOnError": SPM is off by
//   then, so the user is told rather than left on a page whose Cancel is
//   disabled.
// - TheAlgorithmCurrentlyActive (9637): 3137 overwrite (the parameter page
//   chosen before), 3138 Exit: what the block choice found is put back, and
//   the method ends as the user chose, its last page opening with
//   "ExitingWithoutChangingConfiguration_label"; a value the device did not
//   take back ends it on "AbortOnError" naming the values instead.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class StatisticalProcessMonitorSetupWizard : public DtmLib::DtmMethodWizard, public HoldsFoundValues {
  DECLARE_DYNCREATE(StatisticalProcessMonitorSetupWizard)

 public:
  BOOL OnInitDialog() override;
  // What the block choice holds as found goes back (SpmConfigurationPutBack.h).
  void UndoHeldChanges() override;
  FoundValues& Found() override { return _Found; }

 private:
  FoundValues _Found;
};

class SelectTheSPMToBeConfigured : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectTheSPMToBeConfigured)

 public:
  static constexpr UINT kTemplateId = 9618;
  static constexpr int kSpm1Radio = 3044;
  static constexpr int kSpm2Radio = 3045;
  static constexpr int kSpm3Radio = 3032;
  static constexpr int kSpm4Radio = 3046;
  static constexpr int kMessageLabel = 3047;

  SelectTheSPMToBeConfigured() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

class SelectBlockTagToBeMonitored : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectBlockTagToBeMonitored)

 public:
  static constexpr UINT kTemplateId = 9638;

  SelectBlockTagToBeMonitored() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  // What each shown button stands for (filled on activation).
  blockchoice::ButtonBlocks _ButtonBlocks;
};

class TheAlgorithmCurrentlyActive : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(TheAlgorithmCurrentlyActive)

 public:
  static constexpr UINT kTemplateId = 9637;
  static constexpr int kOverwriteRadio = 3137;
  static constexpr int kExitRadio = 3138;

  TheAlgorithmCurrentlyActive() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

// Writes `profile` to the channel's block type ("blockTypes") and opens the
// parameter page of that profile (first "TheAlgorithmCurrentlyActive" when
// the channel's algorithm runs). False when it did not go on: the profile
// has no page, or the method ended on the abort page.
bool ActivateBlockParameterPage(CVarnPDtmMethodPage* page, unsigned int profile);

// True when the channel's algorithm is not running (user command above 2):
// the caller opens `nextPage`. Otherwise "TheAlgorithmCurrentlyActive" is
// shown with `nextPage` as its next page, or the method ends on the abort
// page when the user command cannot be read; false.
bool CheckAlgorithmActive(CVarnPDtmMethodPage& page, const std::wstring& nextPage);

}  // namespace dtmvarn
