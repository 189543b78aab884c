// SelectMRTypeone: the confirmation of master reset type 11 (template 8251,
// its message in label 2028, both buttons enabled). Next writes the low 8 bits
// of the wizard variable "ResetVal" to rb_restart (VT_UI1) and goes to
// "SendingResetRequest", as a reset of any other type does; a refused write
// shows the status's description on the abort page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SelectMRTypeone : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectMRTypeone)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  SelectMRTypeone() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
