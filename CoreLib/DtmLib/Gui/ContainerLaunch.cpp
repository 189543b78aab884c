/*
 * Copies a container's launch context field by field into the record that the method launch reads,
 * then passes it with the function id to LaunchMethod and returns that result unchanged.
 */
#include "CoreLib/DtmLib/Gui/ContainerLaunch.h"

#include "CoreLib/DtmLib/Gui/MethodLaunch.h"

namespace DtmLib {

HRESULT LaunchContainerUI(const ContainerLaunchContext& context, INT functionId) {
  MethodLaunchContainer container;
  container.userLevel = context.userLevel;
  container.invokeId = context.invokeId;
  container.systemTag = context.systemTag;
  container.genericDtm = context.genericDtm;
  container.configurationHelper = context.configurationHelper;
  container.gui = context.gui;
  container.containerWindow = context.containerWindow;
  return LaunchMethod(container, functionId);
}

}  // namespace DtmLib
