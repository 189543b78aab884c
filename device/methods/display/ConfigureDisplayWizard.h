// ConfigureDisplayWizard: the method that sets up one of the four entries of
// the transmitter's local display (display transducer block): the block (by
// its tag), its parameter, whether a custom tag and custom units are shown,
// and the entry's bit in "tb2_display_param_sel", the mask of the entries
// the display shows.
//
// Start: with the write lock on, the wizard stays on its first configured
// page (the write-lock message) and writes nothing; otherwise
// "ReadBlockTags" (context "display") counts up while the user waits.
//
// The pages:
// - SelectTheDisplayToBeConfigured (9618): radios 3044 ... 3046 as "Display
//   1" ... "Display 4". Next stores the entry ("dply", its bit "dps_new") and
//   its item names, reads the 19 block tags into wizard variables and reads
//   the mask: an entry that is off goes to "SelectBlockTagToBeDisplayed",
//   one that is on to "TheDisplayAlreadyConfigured".
// - TheDisplayAlreadyConfigured (9675): 3140 overwrite (its next page), 3137
//   disable (0 to the entry's single-bit item, so only its bit clears; then
//   "ConfigurationSuccessfullyRemoved"), 3138 exit (the abort page with
//   "Exiting_without_configuring_the_display_label", the user's own end with
//   the display as found: no stop).
// - SelectBlockTagToBeDisplayed (9638): one button per block tag; Next writes
//   the block's profile to the entry's block type until the device reads it
//   back and opens the block's parameter page; the parameter pages go on to
//   "CustomUnitsAndTags".
// - CustomUnitsAndTags (9637): "Yes" to "EnterCustomTag"; "No" writes units
//   type 1 with an empty custom tag and units, then switches the entry on.
// - EnterCustomTag (9677): the custom tag, kept; then "SelectCustomUnitsType".
// - SelectCustomUnitsType (9676): units type 2 (custom) to "EnterCustomUnits";
//   any other writes units type, tag and empty units, then switches on.
// - EnterCustomUnits (9677): writes units type, tag and units, then switches on.
// Each read or write the device refuses ends the method on "AbortOnError"
// with the status's text.
//
// From the block choice's first write until the entry is switched on, every
// way out - Cancel on any page, a refused write, the method given up -
// leaves the entry as found: its items are held (FoundValues.h) and
// "DisplayPutBack", the abort method from then on, writes them back and says
// so as the method's last page.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/FoundValues.h"

namespace dtmvarn {

class ConfigureDisplayWizard : public DtmLib::DtmMethodWizard, public HoldsFoundValues {
  DECLARE_DYNCREATE(ConfigureDisplayWizard)

 public:
  BOOL OnInitDialog() override;
  // ORs the chosen entry's bit into "tb2_display_param_sel", then
  // "MethodCompletePage": the entry is the user's. A failed read or write
  // ends on the abort page with the entry as found.
  int EnableDisplay();

  // The held entry back as found.
  void UndoHeldChanges() override;
  FoundValues& Found() override { return _Found; }

 private:
  // The entry is not switched on: it goes back as found, then the abort page shows `status`.
  void AbortWithEntryAsFound(DtmLib::StatusCode status);

  FoundValues _Found;
};

}  // namespace dtmvarn

// The wizard's pages, one class per file, for the wizard's callers.
#include "device/methods/display/CustomUnitsAndTags.h"
#include "device/methods/display/DisplayTextPage.h"
#include "device/methods/display/EnterCustomTag.h"
#include "device/methods/display/EnterCustomUnits.h"
#include "device/methods/display/SelectBlockTagToBeDisplayed.h"
#include "device/methods/display/SelectCustomUnitsType.h"
#include "device/methods/display/SelectTheDisplayToBeConfigured.h"
#include "device/methods/display/TheDisplayAlreadyConfigured.h"
