/*
 * Supplies what differs between two containers built on the same template: the registry data of
 * each, the post-processor of the screen container and the window messages of the method
 * container.
 */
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

bool CDtmMethod::ClassMessageMap(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_SIZE:
      result = OnSize();
      return true;
    case WM_HSCROLL:
      result = OnHScroll(wParam);
      return true;
    case WM_VSCROLL:
      result = OnVScroll(wParam);
      return true;
    case WM_MOVE:
      result = OnMove();
      return true;
    case WM_COMMAND:
      // The whole wParam is compared, notification code in the high word included: code 0 gives
      // 6201 and is swallowed, while code 1 gives 65536 + 6201 = 71737 and is reported as not
      // handled.
      if (wParam == kFrameControlId) {
        result = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace dtmvarn
