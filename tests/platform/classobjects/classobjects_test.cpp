// Class objects a program serves itself: found by creations that allow a
// local server, by CLSID and through the ProgID the registry maps to it,
// until revoked; one object per class.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/com/classreg.h"
#include "platform/win/registry.h"

namespace {

// Runs CoRegisterClassObject, CoCreateInstance and CoRevokeClassObject against a factory that
// counts the creations reaching it. The fixture points DTM_REGISTRY at a file in a fresh temporary
// folder before each test and removes both afterwards. The first test goes through a
// registration's life in order, each step relying on the state the one before left; the second
// checks that refused registrations leave nothing behind.
constexpr CLSID kServedClsid{0x1a2b3c4d, 0x5e6f, 0x4a1b, {0x8c, 0x9d, 0x0e, 0x1f, 0x2a, 0x3b, 0x4c, 0x5d}};

class Served : public com::ComObject<IUnknown> {};

class ServedFactory : public com::ComObject<IClassFactory> {
 public:
  // Counts each call before the object is made, so `made` tells whether a creation got as far as
  // this factory. The reference QueryInterface hands out keeps the object alive once the temporary
  // one is gone.
  HRESULT CreateInstance(IUnknown*, REFIID riid, void** object) override {
    ++made;
    return com::MakeObject<Served>()->QueryInterface(riid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  int made = 0;
};

class ClassObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-classobjects-XXXXXX").string();
    // mkdtemp writes the real name over the Xs in place, so `pattern` must be a writable string
    // and is copied to folder_ only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("DTM_REGISTRY");
    std::filesystem::remove_all(folder_);
  }
  // Only the result code gets out: the object made is released on return.
  static HRESULT Create(DWORD context) {
    com::ComPtr<IUnknown> object;
    return CoCreateInstance(kServedClsid, nullptr, context, uuidof<IUnknown>(), object.OutVoid());
  }

  std::filesystem::path folder_;
};

TEST_F(ClassObjects, ARegisteredClassObjectServesLocalServerCreationsUntilRevoked) {
  auto factory = com::MakeObject<ServedFactory>();
  // The class is unknown at first, so the successes below come from the registration.
  EXPECT_EQ(Create(CLSCTX_SERVER), REGDB_E_CLASSNOTREG);

  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kServedClsid, static_cast<IUnknown*>(factory.get()), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(Create(CLSCTX_SERVER), S_OK);
  EXPECT_EQ(Create(CLSCTX_LOCAL_SERVER), S_OK);
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);  // not an in-process server
  // Two, not three: the in-process request was turned down without calling the factory.
  EXPECT_EQ(factory->made, 2);

  // By ProgID, once the registry maps it to the class.
  ASSERT_EQ(platform::registry::SetString(HKEY_CLASSES_ROOT, L"Test.Served\\CLSID", L"", com::FormatGuid(kServedClsid)),
            ERROR_SUCCESS);
  CLSID named{};
  ASSERT_EQ(CLSIDFromProgID(L"Test.Served", &named), S_OK);
  com::ComPtr<IUnknown> byProgId;
  EXPECT_EQ(CoCreateInstance(named, nullptr, CLSCTX_SERVER, uuidof<IUnknown>(), byProgId.OutVoid()), S_OK);
  EXPECT_EQ(factory->made, 3);

  // One object per class.
  DWORD second = 0;
  // Refused even though it is the same factory object; the first cookie stays good and is revoked
  // below.
  EXPECT_EQ(CoRegisterClassObject(kServedClsid, static_cast<IUnknown*>(factory.get()), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE, &second),
            CO_E_OBJISREG);

  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(Create(CLSCTX_SERVER), REGDB_E_CLASSNOTREG);
  // A cookie works once: revoking it again reports that nothing is registered.
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
}

TEST_F(ClassObjects, RegistrationWantsAnObjectACookieAndTheLocalServerContext) {
  auto factory = com::MakeObject<ServedFactory>();
  DWORD cookie = 0;
  EXPECT_EQ(CoRegisterClassObject(kServedClsid, nullptr, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            E_INVALIDARG);
  EXPECT_EQ(CoRegisterClassObject(kServedClsid, static_cast<IUnknown*>(factory.get()), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            E_INVALIDARG);
  EXPECT_EQ(Create(CLSCTX_SERVER), REGDB_E_CLASSNOTREG);
}

}  // namespace
