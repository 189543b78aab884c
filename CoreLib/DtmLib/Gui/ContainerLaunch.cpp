#include "CoreLib/DtmLib/Gui/ContainerLaunch.h"

#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

HRESULT LaunchContainerUI(const ContainerLaunchContext&, INT functionId) {
  // The method launch into the outside method host is not built yet.
  DTM_LOG_ERROR("IDtmApplication::StartUI method launch not available, function id = " << functionId);
  return S_OK;
}

}  // namespace DtmLib
