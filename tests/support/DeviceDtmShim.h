// The COM object's IGenericDtm over a device DTM object: the calls that the
// channel objects and screens make through the interface reach the DTM
// object's own operations. Every other method is FakeGenericDtm's.
#pragma once

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "tests/support/FakeGenericDtm.h"

class DeviceDtmShim : public FakeGenericDtm {
 public:
  DtmLib::CDeviceDtmBase* dtm = nullptr;  // not owned; null once the DTM object is gone
  HRESULT GetChannelData(BSTR path, BSTR id, BSTR protocol, BSTR* xml) override {
    return dtm ? dtm->HandleGetChannelData(path, id, protocol, xml) : E_FAIL;
  }
  HRESULT SetChannelData(BSTR path, BSTR id, BSTR protocol, BSTR xml, VARIANT_BOOL* result) override {
    return dtm ? dtm->HandleSetChannelData(path, id, protocol, xml, result) : E_FAIL;
  }
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return dtm ? dtm->GetConfigurationChildXml(section, element, xml) : E_FAIL;
  }
  HRESULT GetConfigurationXml(BSTR section, BSTR* xml) override {
    return dtm ? dtm->GetConfigurationXml(section, xml) : E_FAIL;
  }
  HRESULT GetString(BSTR key, BSTR* text) override { return dtm ? dtm->GetString(key, text) : E_FAIL; }
};
