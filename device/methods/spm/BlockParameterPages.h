// The block-parameter pages of the SPM set-up and the display configuration:
// one page per block kind, one radio button per block parameter, standing for
// the parameter's relative index within the block. Next writes, in one
// request, the index to the item named by the wizard variable "blockIndex"
// (0 when no button is checked) and the block's tag to the item named by
// "blockTag" (the sensor transducer page takes the tag of "tb1_block_tag",
// the others that of "local_block_tag"), then goes to the page's configured
// next page. A write the device refuses ends the method on "AbortOnError"
// with the status's text, on every page.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <span>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

// One button of a block-parameter page and the relative index it writes.
struct ParameterButton {
  int radio;
  LONG index;
  const wchar_t* caption;
};

class BlockParameterPage : public CVarnPDtmMethodPage {
  DECLARE_DYNAMIC(BlockParameterPage)

 public:
  BlockParameterPage() = default;
  BlockParameterPage(UINT templateId, std::span<const ParameterButton> buttons, const wchar_t* tagVariable,
                     const char* name)
      : CVarnPDtmMethodPage(templateId), _Buttons(buttons), _TagVariable(tagVariable), _Name(name) {}

  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;

  // The relative index of the checked button; 0 when none is checked.
  LONG CheckedIndex() const;

  std::span<const ParameterButton> _Buttons;
  const wchar_t* _TagVariable = L"local_block_tag";
  const char* _Name = "BlockParameterPage";
};

#define DTMVARN_BLOCK_PARAMETER_PAGE(cls)   \
  class cls : public BlockParameterPage {   \
    DECLARE_DYNCREATE(cls)                  \
                                            \
   public:                                  \
    static const UINT kTemplateId;          \
    static const ParameterButton kButtons[]; \
    cls();                                  \
  };

DTMVARN_BLOCK_PARAMETER_PAGE(SelectBlockParameterTransducer)
DTMVARN_BLOCK_PARAMETER_PAGE(SelectBlockParameterAI1400)
DTMVARN_BLOCK_PARAMETER_PAGE(SelectBlockParameterISEL2000)
DTMVARN_BLOCK_PARAMETER_PAGE(SelectBlockParameterCHAR2100)
DTMVARN_BLOCK_PARAMETER_PAGE(SelectBlockParameterARITH2200)
DTMVARN_BLOCK_PARAMETER_PAGE(SelectBlockParameterOSPL2300)
DTMVARN_BLOCK_PARAMETER_PAGE(SelectBlockParameterPID1800)

#undef DTMVARN_BLOCK_PARAMETER_PAGE

}  // namespace dtmvarn
