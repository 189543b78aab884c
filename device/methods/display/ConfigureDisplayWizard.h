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
//   "Exiting_without_configuring_the_display_label").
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
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureDisplayWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(ConfigureDisplayWizard)

 public:
  BOOL OnInitDialog() override;
  // ORs the chosen entry's bit into "tb2_display_param_sel", then
  // "MethodCompletePage"; a failed read or write ends on the abort page.
  int EnableDisplay();
};

class SelectTheDisplayToBeConfigured : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectTheDisplayToBeConfigured)

 public:
  static constexpr UINT kTemplateId = 9618;
  static constexpr int kDisplay1Radio = 3044;
  static constexpr int kDisplay2Radio = 3045;
  static constexpr int kDisplay3Radio = 3032;
  static constexpr int kDisplay4Radio = 3046;
  static constexpr int kMessageLabel = 3047;

  SelectTheDisplayToBeConfigured() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  bool StoreBlockTags();
};

class TheDisplayAlreadyConfigured : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(TheDisplayAlreadyConfigured)

 public:
  static constexpr UINT kTemplateId = 9675;
  static constexpr int kOverwriteRadio = 3140;
  static constexpr int kDisableRadio = 3137;
  static constexpr int kExitRadio = 3138;
  static constexpr int kMessageLabel = 3139;

  TheDisplayAlreadyConfigured() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

class SelectBlockTagToBeDisplayed : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectBlockTagToBeDisplayed)

 public:
  static constexpr UINT kTemplateId = 9638;

  SelectBlockTagToBeDisplayed() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  blockchoice::ButtonBlocks _ButtonBlocks;

 private:
  // A block the method cannot go on with leaves the choice open: another
  // block, or Cancel (which Next disabled).
  void StayOnPage();
};

// For a profile a parameter page exists for: writes it to the entry's block
// type and opens that page (true; also when the method ended on the abort
// page). Any other profile does nothing (false).
bool ActivateDisplayParameterPage(CVarnPDtmMethodPage* page, LONG profile);

class CustomUnitsAndTags : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(CustomUnitsAndTags)

 public:
  static constexpr UINT kTemplateId = 9637;
  static constexpr int kYesRadio = 3137;
  static constexpr int kNoRadio = 3138;
  static constexpr int kMessageLabel = 3139;

  CustomUnitsAndTags() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

// The custom tag and custom units pages: a text box bound to the entry's
// item; the framework never writes it as an edited value.
class DisplayTextPage : public CVarnPDtmMethodPage {
  DECLARE_DYNAMIC(DisplayTextPage)

 public:
  static constexpr UINT kTemplateId = 9677;
  static constexpr int kEntryBox = 2109;
  static constexpr int kMessageLabel = 2111;

  DisplayTextPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection& results) override;

 protected:
  // The wizard variable holding the name of the item the box edits.
  virtual const wchar_t* ItemVariable() const = 0;
};

class EnterCustomTag : public DisplayTextPage {
  DECLARE_DYNCREATE(EnterCustomTag)

 public:
  int HandleOKBtnClick() override;

 protected:
  const wchar_t* ItemVariable() const override { return L"customblockTag"; }
};

class EnterCustomUnits : public DisplayTextPage {
  DECLARE_DYNCREATE(EnterCustomUnits)

 public:
  int HandleOKBtnClick() override;

 protected:
  const wchar_t* ItemVariable() const override { return L"customblockIndex"; }
};

class SelectCustomUnitsType : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectCustomUnitsType)

 public:
  static constexpr UINT kTemplateId = 9676;
  static constexpr int kUnitsBox = 4174;
  static constexpr int kMessageLabel = 4173;

  SelectCustomUnitsType() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
