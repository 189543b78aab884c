#include "device/methods/blockmode/WriteTargetItem.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/blockmode/BlockModeSteps.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(WriteTargetItem, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(WriteTargetItem, static_cast<std::int32_t>(kModePageTemplateId))

WriteTargetItem::WriteTargetItem() : CVarnPDtmMethodPage(kModePageTemplateId) {}

BOOL WriteTargetItem::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("WriteTargetItem::OnSetActive", [this] { ShowPageMessage(*this, kModePageMessageLabel); });
  return result;
}

int WriteTargetItem::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("WriteTargetItem::HandleOKBtnClick");
  // Never set: a block in some other mode (0).
  const LONG mode = IntVariableOf(*this, kModeAtStartVariable, "WriteTargetItem");
  const bool toAuto = mode == kModeOutOfService;
  // The target as found, right before the method first changes it: a Cancel
  // while the block has not followed the new one puts it back (NoteModeOnCancel).
  // A read that fails stops the method with nothing written.
  DtmLib::ItemValueResult found;
  if (!ReadLogged(*this, "WriteTargetItem::HandleOKBtnClick", _ProcessItem, found)) {
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  SetIntVariable(*this, kTargetAtStartVariable, IntOfLogged(found, "WriteTargetItem"));
  DtmLib::ItemResult written;
  const DtmLib::StatusCode status =
      WriteItem(_ProcessItem, com::Variant::Int(toAuto ? kModeAuto : kModeOutOfService).raw(), written);
  if (!DtmLib::IsWrittenStatus(status)) {
    DTM_LOG_ERROR("WriteTargetItem::HandleOKBtnClick WriteItem Failed");
    // The block keeps its mode: the page the method ends on names it.
    if (DtmLib::DtmMethodWizard* wizard = Wizard())
      wizard->NoteEndingText(RefusedModeText(*this, _ProcessItem), ModeLeftTopic(_ProcessItem));
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // The mode the user confirmed is written: a Cancel on the wait page leaves
  // it, and the end page says whether the block followed it (as the wait
  // page reads the block's mode).
  NoteModeAfterTarget(*this, ActualModeItemOf(_ProcessItem), toAuto, toAuto ? kModeAuto : kModeOutOfService);
  if (!toAuto)
    ActivatePage(kPutOosModePage);
  else
    ActivatePage(_ProcessItem == kTransducerTargetMode ? kPutAutoModeStbPage : kPutAutoModePage);
  return 0;
}

}  // namespace dtmvarn
