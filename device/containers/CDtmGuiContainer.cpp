#include "device/containers/CDtmGuiContainer.h"

#include "device/rules/GroupPostProcessors.h"

namespace dtmvarn {

HRESULT CDtmGuiContainer::UpdateRegistry(BOOL registerClass) {
  return UpdateContainerRegistry(kDtmGuiContainerRegistration, registerClass);
}

void CDtmGuiContainer::RegisterPostProcessors() {
  AddPostProcessor(L"SensorMismatchgroupPostProcessor", SensorMismatchgroupPostProcessor::GetThisClass());
}

HRESULT CDtmMethod::UpdateRegistry(BOOL registerClass) {
  return UpdateContainerRegistry(kDtmMethodRegistration, registerClass);
}

bool CDtmMethod::ClassMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_MOVE:
      result = OnMove();
      return true;
    case WM_COMMAND:
      if (wParam != kFrameControlId) return false;
      result = 0;
      return true;
    case WM_SETCURSOR:
      return false;  // the window's default processing sets the cursor
    default:
      return DtmGuiImpl::ClassMessageMap(message, wParam, lParam, result);
  }
}

}  // namespace dtmvarn
