// Registration and creation of the document libraries' classes.
#include <gtest/gtest.h>

#include "platform/win/module.h"
#include "tests/xmldocs/common/XmlDocsFixture.h"
#include "xmldocs/generic/DTMFunctionCall.h"

namespace {

using ServerTest = xmldocs_test::XmlDocsFixture;

TEST_F(ServerTest, ProgIdsResolveWithoutRegardToCase) {
  for (const wchar_t* progId : {L"GenericVarnP.DTMFunctionCall", L"genericvarnp.dtmfunctioncall",
                                L"GENERICVARNP.DTMFUNCTIONCALL"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << platform::Narrow(progId);
    EXPECT_TRUE(clsid == CLSID_DTMFunctionCall);
    com::ComPtr<IXmlObject> object = Create(progId);
    // Create reports a failure without ending the test, so this stops before a null object is
    // queried.
    ASSERT_TRUE(object);
    EXPECT_TRUE(As<_DTMFunctionCall>(object));
    EXPECT_TRUE(As<IXmlParser>(object));
    EXPECT_TRUE(As<IXmlBuilder>(object));
    EXPECT_TRUE(As<IDispatch>(object));
  }
  std::wstring progId;
  EXPECT_EQ(ProgIDFromCLSID(CLSID_DTMFunctionCall, &progId), S_OK);
  // The reverse look-up gives the registered spelling, whichever spelling was used before.
  EXPECT_EQ(progId, L"GenericVarnP.DTMFunctionCall");
  CLSID none{};
  // The library name is part of the ProgID: the class is not found under the other library's name.
  EXPECT_EQ(CLSIDFromProgID(L"FieldbusVarnP.DTMFunctionCall", &none), CO_E_CLASSSTRING);
}

TEST_F(ServerTest, CanUnloadOnlyWithoutLiveObjectsAndUnregisterRemovesTheClasses) {
  HMODULE module = LoadLibraryW(L"GenericVarnP");
  ASSERT_NE(module, nullptr);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(module, "DllCanUnloadNow"));
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  ASSERT_NE(canUnload, nullptr);
  ASSERT_NE(getClassObject, nullptr);
  {
    com::ComPtr<IXmlObject> object = Create(L"GenericVarnP.DTMFunctionCall");
    EXPECT_EQ(canUnload(), S_FALSE);
  }
  // The block above has ended and released the object, the only thing that held the module.
  EXPECT_EQ(canUnload(), S_OK);
  com::ComPtr<IClassFactory> factory;
  // An interface id is no class id, so the module offers no factory for it.
  EXPECT_EQ(getClassObject(IXmlObject::kIID, IClassFactory::kIID, factory.OutVoid()), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(getClassObject(CLSID_DTMFunctionCall, IClassFactory::kIID, factory.OutVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  // The factory is still held here, so a factory reference does not count against unloading; only
  // live objects and server locks do.
  EXPECT_EQ(canUnload(), S_OK);
  FreeLibrary(module);

  ASSERT_EQ(com::UnregisterServerLibrary(L"GenericVarnP"), S_OK);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"GenericVarnP.DTMFunctionCall", &clsid), CO_E_CLASSSTRING);
  // The registry store is shared by the whole test program, so tests that run later need the
  // classes put back.
  xmldocs_test::RegistryStore::RegisterLibraries();
  EXPECT_EQ(CLSIDFromProgID(L"GenericVarnP.DTMFunctionCall", &clsid), S_OK);
}

}  // namespace
