#include "CoreLib/DtmLib/Gui/AbortDueToDeviceConnectionFailure.h"

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace DtmLib {

IMPLEMENT_DYNCREATE(AbortDueToDeviceConnectionFailure, DtmMethodPage)

BOOL AbortDueToDeviceConnectionFailure::OnInitDialog() {
  DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL AbortDueToDeviceConnectionFailure::OnSetActive() {
  if (DtmMethodWizard* wizard = Wizard()) wizard->NotePageShown(*this);
  PlaceButtons();  // where the method's other pages show theirs
  UpdateWizardButtons();
  StartDelayTimer();
  DtmPropertyPage::OnSetActive();
  // Whatever the page's settings say: Finish only (Cancel disabled), the method's end.
  SetNextFinishButton(kFinishMode);
  return TRUE;
}

void AbortDueToDeviceConnectionFailure::OnBtnOk() {
  if (_DtmGui != nullptr) _DtmGui->Close();
}

}  // namespace DtmLib
