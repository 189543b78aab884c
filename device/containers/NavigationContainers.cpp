/*
 * Gives each of the two navigation containers its registry data, through the shared
 * UpdateContainerRegistry, and its own post-processor.
 */
#include "device/containers/NavigationContainers.h"

#include "device/rules/GroupPostProcessors.h"

namespace dtmvarn {

HRESULT CNavigationContainer::UpdateRegistry(BOOL registerClass) {
  return UpdateContainerRegistry(kNavigationContainerRegistration, registerClass);
}

void CNavigationContainer::RegisterPostProcessors() {
  // CDtmGuiContainer registers the same name and class, so a change to either has to be made in
  // both places.
  AddPostProcessor(L"SensorMismatchgroupPostProcessor", SensorMismatchgroupPostProcessor::GetThisClass());
}

HRESULT CNavigationContainerOne::UpdateRegistry(BOOL registerClass) {
  return UpdateContainerRegistry(kNavigationContainerOneRegistration, registerClass);
}

void CNavigationContainerOne::RegisterPostProcessors() {
  AddPostProcessor(L"SPMgroupPostProcessor", SPMgroupPostProcessor::GetThisClass());
}

}  // namespace dtmvarn
