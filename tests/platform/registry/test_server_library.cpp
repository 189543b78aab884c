// An in-process server with one class, registered under the names of
// test_server.h. Built twice: libTestServer answers kAnswer; libTestServerOther
// (TEST_SERVER_OTHER) serves the same class under the same names and answers
// kOtherAnswer, so a test can tell which server created an object.
#include "platform/com/classreg.h"
#include "platform/win/module.h"
#include "tests/platform/registry/test_server.h"

namespace {

class AnswerObject : public com::ComObject<test_server::IAnswer> {
 public:
#ifdef TEST_SERVER_OTHER
  int Answer() override { return test_server::kOtherAnswer; }
#else
  int Answer() override { return test_server::kAnswer; }
#endif
};

com::ServerClass Registration() {
  com::ServerClass serverClass;
  serverClass.clsid = test_server::kClsid;
  serverClass.description = L"Registry test server";
  serverClass.progId = test_server::kProgId;
  serverClass.versionedProgId = test_server::kVersionedProgId;
  serverClass.implementedCategories = {test_server::kCategory};
  return serverClass;
}

}  // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return com::GetClassFactory<AnswerObject>(clsid, test_server::kClsid, riid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }

extern "C" HRESULT DllRegisterServer() {
  return com::RegisterServerClass(Registration(),
                                  platform::ModuleFileNameOf(reinterpret_cast<const void*>(&DllGetClassObject)));
}

extern "C" HRESULT DllUnregisterServer() { return com::UnregisterServerClass(Registration()); }
