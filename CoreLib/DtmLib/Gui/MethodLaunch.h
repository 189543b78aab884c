// Starting a device method in the outside method host: the work of the
// containers' IDtmContainerControl::LaunchUI, kept apart from the container
// template so that it is one unit that tests drive with fakes.
//
// A launch reuses a host that already runs the function (bringing it to the
// front); otherwise it refuses observers, online-only functions while the
// device is offline, a DTM without a system tag and any launch while another
// method of the same system tag runs (the method mutex), asks the user when
// the frame does not allow the DTM's own dialogs, and then creates the host
// ("DTM.ActiveXHost"), hands it the method, registers it with the DTM object
// and activates it. Every refusal and failure is logged, and shown where the
// user must know; nothing is reported to the caller.
//
// Home thread: the user-interface thread of the launching container.
#pragma once

#include <string>

#include "interfaces/GenericDtm.h"
#include "platform/com/hresult.h"
#include "platform/ui/defs.h"

namespace DtmLib {

class DtmConfigurationHelper;
class DtmGui;

// What a launch reads of the container that starts it; borrowed for the call.
struct MethodLaunchContainer {
  std::wstring userLevel;  // "observer" refuses every launch
  std::wstring invokeId;   // the container's own; a method host's marks it as running inside one
  std::wstring systemTag;  // names the method mutex; empty refuses the launch
  IGenericDtm* genericDtm = nullptr;
  DtmConfigurationHelper* configurationHelper = nullptr;  // function id to use case
  DtmGui* gui = nullptr;                                  // the container's own ShowUserDialog
  HWND containerWindow = nullptr;                         // its parent owns the question box inside a host
};

// The ProgID of the outside method host.
inline constexpr wchar_t kMethodHostProgId[] = L"DTM.ActiveXHost";

// The name of the mutex that a running method of this system tag holds: the
// tag, with '%', ':', '\', '/' and control characters written as %XX (so no
// tag can reach another tag's name or a namespace), then "::METHOD". Empty
// for an empty tag: such a DTM has no method mutex.
std::wstring MethodMutexName(const std::wstring& systemTag);

// A new invoke id for a method host: a new GUID in braces whose first group
// is 85858585 and whose third group is 9999 (what IsDtmOwnHostInvokeId
// recognises).
std::wstring NewMethodHostInvokeId();

// Launches the method of the FDT function id (see above). Always S_OK.
HRESULT LaunchMethod(const MethodLaunchContainer& container, LONG functionId);

}  // namespace DtmLib
