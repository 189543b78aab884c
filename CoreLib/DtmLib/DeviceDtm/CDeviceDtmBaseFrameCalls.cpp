// CDeviceDtmBase: the configuration texts that IGenericDtm hands to the
// controls and the configuration helper (the XML of a section or of one of its
// elements, and the use case that serves a function).
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"

namespace DtmLib {

HRESULT CDeviceDtmBase::GetConfigurationChildXml(BSTR sectionName, BSTR elementName, BSTR* xml) {
  if (!_Configuration) return E_FAIL;
  return _Configuration->GetSectionElementXml(com::BstrToWString(sectionName).c_str(),
                                              com::BstrToWString(elementName).c_str(), xml);
}

HRESULT CDeviceDtmBase::GetConfigurationXml(BSTR sectionName, BSTR* xml) {
  if (!_Configuration) return E_FAIL;
  return _Configuration->GetSectionXml(com::BstrToWString(sectionName).c_str(), xml);
}

HRESULT CDeviceDtmBase::GetUseCaseNameByID(BSTR functionId, BSTR* useCaseName) {
  if (useCaseName == nullptr) return E_POINTER;
  std::wstring name;
  if (_Configuration) name = _Configuration->GetUseCaseNameByID(com::BstrToWString(functionId));
  *useCaseName = com::AllocBstr(name);
  return S_OK;
}

}  // namespace DtmLib
