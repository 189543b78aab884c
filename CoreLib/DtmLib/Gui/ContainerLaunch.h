// The launch of a device method from a page into the outside method host:
// the one entry IDtmContainerControl::LaunchUI of every container calls. It
// receives what the launch reads of its container.
#pragma once

#include <string>

#include "interfaces/GenericDtm.h"
#include "platform/win/message.h"
#include "platform/win/types.h"

namespace DtmLib {

class DtmConfigurationHelper;
class DtmGui;

struct ContainerLaunchContext {
  std::wstring userLevel;   // "observer" refuses every launch
  std::wstring invokeId;    // the container's invoke id
  std::wstring systemTag;   // names the method mutex
  IGenericDtm* genericDtm = nullptr;
  DtmConfigurationHelper* configurationHelper = nullptr;
  HWND containerWindow = nullptr;  // parent of a question shown inside a method host
  DtmGui* gui = nullptr;           // the container's user dialogs
};

// Launches the method of `functionId`; always S_OK (refusals are logged and,
// where the user must know, shown).
HRESULT LaunchContainerUI(const ContainerLaunchContext& context, INT functionId);

}  // namespace DtmLib
