// CDeviceDtmBase: the configuration file, the menu item and user level
// queries, and the notifications of open user interfaces.
#include "CoreLib/DtmLib/Configuration/SharedConfigurations.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

// hr is written only inside the first lambda, so it stays S_OK when SharedConfigurations::Get does
// not run that lambda. The configuration helper is connected only after the failure check.
HRESULT CDeviceDtmBase::LoadConfiguration(const std::wstring& path) {
  // The instances of the process share the tree of one file.
  HRESULT hr = S_OK;
  _Configuration = SharedConfigurations::Get(
      "DtmConfiguration", path,
      [&] {
        auto configuration = std::make_shared<DtmConfiguration>();
        configuration->InitializeElementMap();
        hr = configuration->LoadConfiguration(path);
        return LoadedConfiguration{configuration, SUCCEEDED(hr)};
      },
      [] { DtmConfiguration::TraceLoad(); });
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::LoadConfiguration LoadConfiguration failed");
    return hr;
  }
  _ConfigurationHelper.SetConfiguration(_Configuration);
  _ConfigurationHelper.SetGenericDtm(_GenericDtm);
  return S_OK;
}

HRESULT CDeviceDtmBase::GetMenuItem(BSTR menuName, VARIANT*) {
  // The configuration is assigned in LoadConfiguration, so a query made before that call ends here
  // with E_FAIL.
  if (!_Configuration) return E_FAIL;
  return _Configuration->GetMenuItem(com::BstrToWString(menuName));
}

HRESULT CDeviceDtmBase::GetUserLevel(BSTR* userLevel) {
  if (userLevel == nullptr) return E_POINTER;
  *userLevel = com::AllocBstr(_UserLevel);
  return S_OK;
}

// The map is keyed by invoke id, so each container is asked for its function id until one matches.
// Null containers and those whose query fails are passed over. The result is a plain pointer,
// which the callers here put into a ComPtr before using it.
IDtmContainerControl* CDeviceDtmBase::FindContainerOfFunction(INT functionId) {
  for (auto& [invokeId, container] : _ContainerMap) {
    if (!container) continue;
    INT id = 0;
    if (SUCCEEDED(container->GetFunctionId(&id)) && id == functionId) return container.get();
  }
  return nullptr;
}

// S_OK means that a container was found for the function id; the outcome of Notify itself is not
// passed on. S_FALSE means that no open container has this id.
HRESULT CDeviceDtmBase::NotifyModule(INT, INT functionId, INT code) {
  com::ComPtr<IDtmContainerControl> container(FindContainerOfFunction(functionId));
  if (!container) {
    DTM_LOG_ERROR("CDeviceDtmBase::NotifyModule : Container not founf for function Id " << functionId);
    return S_FALSE;
  }
  container->Notify(code);
  return S_OK;
}

// Finds its target and reports the outcome as NotifyModule does.
HRESULT CDeviceDtmBase::NotifyPage(INT code, INT functionId, BSTR pageName, INT value) {
  com::ComPtr<IDtmContainerControl> container(FindContainerOfFunction(functionId));
  if (!container) {
    DTM_LOG_ERROR("CDeviceDtmBase::NotifyPage : Container not founf for function Id " << functionId);
    return S_FALSE;
  }
  container->NotifyPage(code, pageName, value);
  return S_OK;
}

HRESULT CDeviceDtmBase::RefreshAllContainers(SAFEARRAY* items) {
  // A copy of the map: a container may close itself while it refreshes.
  std::vector<com::ComPtr<IDtmContainerControl>> containers;
  for (auto& [invokeId, container] : _ContainerMap) {
    if (container) containers.push_back(container);
  }
  for (auto& container : containers) {
    // RefreshItems takes the address of the array pointer, so each container gets a fresh local; a
    // changed pointer would not reach the next container.
    SAFEARRAY* array = items;
    container->RefreshItems(&array);
  }
  return S_OK;
}

}  // namespace DtmLib
