/*
 * Starts the configuration of one display entry. Next turns the chosen radio into an entry number
 * and derives from it the selection bit and the item names that later pages look up through wizard
 * variables. It then reads the block tags and the selection mask, and the entry's bit in that mask
 * decides which page follows.
 */
#include "device/methods/display/SelectTheDisplayToBeConfigured.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/display/DisplaySteps.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

IMPLEMENT_DYNCREATE(SelectTheDisplayToBeConfigured, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectTheDisplayToBeConfigured, static_cast<std::int32_t>(SelectTheDisplayToBeConfigured::kTemplateId))

BOOL SelectTheDisplayToBeConfigured::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  // The range runs from Display 3 to Display 4 because Display 3 has the lowest id, 3032; starting
  // at Display 1 (3044) would leave it out when the other radios are cleared.
  CheckRadioButton(kDisplay3Radio, kDisplay4Radio, kDisplay1Radio);
  return TRUE;
}

BOOL SelectTheDisplayToBeConfigured::OnSetActive() {
  SetDlgItemText(kDisplay1Radio, L"Display 1");
  SetDlgItemText(kDisplay2Radio, L"Display 2");
  SetDlgItemText(kDisplay3Radio, L"Display 3");
  SetDlgItemText(kDisplay4Radio, L"Display 4");
  RunGuarded("SelectTheDisplayToBeConfigured::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return CVarnPDtmMethodPage::OnSetActive();
}

bool SelectTheDisplayToBeConfigured::StoreBlockTags() { return blockchoice::StoreBlockTags(*this); }

int SelectTheDisplayToBeConfigured::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectTheDisplayToBeConfigured::HandleOKBtnClick");
  const LONG entry = CheckedEntry(*this);
  if (entry == 0) {
    DTM_LOG_ERROR("SelectTheDisplayToBeConfigured::HandleOKBtnClick no entry chosen");
    return 0;
  }
  // Entry 3 gives 1 << 2 = 4.
  const LONG bit = display::BitOf(entry);
  SetWizardValue(*this, kChannel, com::Variant::Int(entry));
  SetWizardValue(*this, display::kNewBitVariable, com::Variant::Int(bit));
  // The shared steps and later pages find the items only through these variables, so all are set
  // before another page opens. For entry 3 this one holds "tb2_blk_tag_3".
  SetWizardValue(*this, kTagItemVariable, com::Variant::Str(display::EntryItem(L"tb2_blk_tag_", entry)));
  SetWizardValue(*this, kTypeItemVariable, com::Variant::Str(display::EntryItem(L"tb2_blk_type_", entry)));
  SetWizardValue(*this, kIndexItemVariable, com::Variant::Str(display::EntryItem(L"tb2_param_index_", entry)));
  SetWizardValue(*this, display::kTagVariable, com::Variant::Str(display::EntryItem(L"tb2_custom_tag_", entry)));
  SetWizardValue(*this, display::kUnitsTypeVariable, com::Variant::Str(display::EntryItem(L"tb2_units_type_", entry)));
  SetWizardValue(*this, display::kUnitsVariable, com::Variant::Str(display::EntryItem(L"tb2_custom_units_", entry)));
  if (!StoreBlockTags()) return 0;
  std::wstring item = display::kSelectionItem;
  DtmLib::ItemValueResult selection;
  const DtmLib::StatusCode status = ReadItem(item, selection);
  // A read can fail as a call or for the item itself; the call's status takes precedence, since
  // the item's status means something only if the call went through.
  const DtmLib::StatusCode itemStatus = status < 0 ? status : selection.GetStatus();
  LONG mask = 0;
  if (itemStatus < 0 || !IntOfValue(selection, mask)) {
    DTM_LOG_ERROR("SelectTheDisplayToBeConfigured::HandleOKBtnClick ReadItem tb2_display_param_sel Failed");
    // A good status with a value that is not an integer has no error code of its own, so the
    // general failure is shown.
    ShowAbortErrorCode(itemStatus < 0 ? itemStatus : DtmLib::Status::kGeneralFailure);
    return 0;
  }
  // With mask 5, entries 1 and 3 are on: entry 2 has bit 2, and 5 & 2 = 0 leads to the block
  // choice; entry 3 has bit 4, and 5 & 4 = 4 leads to the already configured page.
  ActivatePage((mask & bit) == 0 ? L"SelectBlockTagToBeDisplayed" : L"TheDisplayAlreadyConfigured");
  return 0;
}

}  // namespace dtmvarn
