// SelectMRType: the choice of the master reset type, a drop-down of the
// restart item's enumeration (combo box 8081 bound to rb_restart, label 8080).
// Next stays disabled until the item's first read has answered. On Next the
// chosen value must be an unsigned 16-bit number; one that is not is logged
// and nothing is written (the page stays). Type 11 asks for its own
// confirmation: it is kept as the wizard variable "ResetVal" (VT_UINT) and
// "SelectMRTypeone" is shown without a write. Any other type is written at
// once (VT_UINT) and the wizard goes to "SendingResetRequest"; a refused write
// shows the status's description on the abort page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SelectMRType : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectMRType)

 public:
  static constexpr UINT kTemplateId = 8238;
  static constexpr int kTypeLabel = 8080;
  static constexpr int kTypeBox = 8081;

  SelectMRType() : CVarnPDtmMethodPage(kTemplateId) {}
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection& results) override;

  // The reset type chosen last (0 until Next was pressed with a valid value).
  USHORT _ResetValue = 0;
};

}  // namespace dtmvarn
