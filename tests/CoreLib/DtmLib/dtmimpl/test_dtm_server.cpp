// The test server library: the test DTM class behind the four entry points of
// an in-process server, created through the class registry by ProgID.
#include "platform/com/classreg.h"
#include "tests/CoreLib/DtmLib/dtmimpl/TestDtm.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return DtmLib::GetDtmClassObject<dtmimpl_test::CTestDtm>(clsid, riid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return DtmLib::CanUnloadDtmServer(); }

extern "C" HRESULT DllRegisterServer() {
  return DtmLib::RegisterDtmClass<dtmimpl_test::CTestDtm>(dtmimpl_test::TestDtmRegistration());
}

extern "C" HRESULT DllUnregisterServer() {
  return DtmLib::UnregisterDtmClass<dtmimpl_test::CTestDtm>(dtmimpl_test::TestDtmRegistration());
}
