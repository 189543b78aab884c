#include "CoreLib/DtmLib/Gui/AbortDueToDeviceConnectionFailure.h"

#include "CoreLib/DtmLib/Gui/DtmGui.h"

namespace DtmLib {

IMPLEMENT_DYNCREATE(AbortDueToDeviceConnectionFailure, DtmMethodPage)

BOOL AbortDueToDeviceConnectionFailure::OnInitDialog() {
  DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL AbortDueToDeviceConnectionFailure::OnSetActive() {
  PlaceButtons();  // where the method's other pages show theirs
  UpdateWizardButtons();
  StartDelayTimer();
  DtmPropertyPage::OnSetActive();
  // Whatever the page's settings say: Finish only.
  EnablePageButton(kCancelButtonId, FALSE);
  if (HWND ok = ::GetDlgItem(m_hWnd, kOkButtonId)) ::SetWindowTextW(ok, L"Finish");
  return TRUE;
}

void AbortDueToDeviceConnectionFailure::OnBtnOk() {
  if (_DtmGui != nullptr) _DtmGui->Close();
}

}  // namespace DtmLib
