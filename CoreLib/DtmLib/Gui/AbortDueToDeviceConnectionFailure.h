// AbortDueToDeviceConnectionFailure: the framework's own method page for a
// device lost during a method. The wizard adds it by itself when the user
// chooses to stop the method (DtmMethodWizard::AllowOrTerminateMethodExecution).
// It shows a fixed text (template 7020: label 7156, button 1 "Finish"), offers
// Finish only, and its Finish asks the container to close the method; nothing
// is checked or written any more, the device being gone.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"

namespace DtmLib {

class AbortDueToDeviceConnectionFailure : public DtmMethodPage {
  DECLARE_DYNCREATE(AbortDueToDeviceConnectionFailure)

 public:
  static constexpr UINT kTemplateId = 7020;
  static constexpr int kLabelId = 7156;

  AbortDueToDeviceConnectionFailure() : DtmMethodPage(kTemplateId) {}

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnBtnOk() override;
};

}  // namespace DtmLib
