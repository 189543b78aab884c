/*
 * Checks COM class registration from end to end against HKEY_CLASSES_ROOT, the store shared by
 * registration and creation. Each test starts with TestServer registered by the fixture, then
 * reads the keys back, creates objects by ProgID or class id, or alters the keys and creates
 * again. A name is first resolved to a class id and the class id then to a server library, so the
 * expected HRESULT tells which of the two steps failed. Changes come from the registry functions,
 * a second server library or another process, and creation has to follow all of them.
 */
#include "platform/com/classreg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/com/git.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/platform/registry/test_server.h"

namespace {

namespace reg = platform::registry;
using registry_test::RegistryFixture;

class ClassRegistry : public RegistryFixture {
 protected:
  // The base fixture is set up before anything is registered. A failed ASSERT here is fatal, so
  // gtest skips the test body instead of running it without a registration.
  void SetUp() override {
    RegistryFixture::SetUp();
    ASSERT_EQ(com::RegisterServerLibrary(L"TestServer"), S_OK);
  }
  static std::wstring ClassKey() { return L"CLSID\\" + com::FormatGuid(test_server::kClsid); }
};

TEST_F(ClassRegistry, RegistrationWritesTheClassAndProgIdKeys) {
  // Folder and file name are joined without a separator, so this relies on GetProgramFolder ending
  // in one.
  EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, ClassKey() + L"\\InprocServer32"),
            platform::GetProgramFolder() + L"libTestServer.so");
  EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, ClassKey() + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, ClassKey() + L"\\ProgID"), test_server::kVersionedProgId);
  EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, ClassKey() + L"\\VersionIndependentProgID"), test_server::kProgId);
  EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, std::wstring(test_server::kProgId) + L"\\CurVer"),
            test_server::kVersionedProgId);
  // Each ProgID carries its own CLSID subkey, so either resolves without going through CurVer.
  for (const wchar_t* progId : {test_server::kProgId, test_server::kVersionedProgId})
    EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, std::wstring(progId) + L"\\CLSID"),
              com::FormatGuid(test_server::kClsid));
  EXPECT_EQ(com::ClassesImplementingCategory(test_server::kCategory), std::vector<CLSID>{test_server::kClsid});
  // A GUID that is no category gives an empty list.
  EXPECT_TRUE(com::ClassesImplementingCategory(test_server::kClsid).empty());

  std::wstring progId;
  ASSERT_EQ(ProgIDFromCLSID(test_server::kClsid, &progId), S_OK);
  EXPECT_EQ(progId, test_server::kVersionedProgId);
  // The category's GUID is not a registered class, so the reverse lookup fails although the GUID
  // itself is well formed.
  EXPECT_EQ(ProgIDFromCLSID(test_server::kCategory, &progId), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassRegistry, CreatesByProgIdInAnyLetterCaseOrByClsidText) {
  // The last entry is the class id as text: CLSIDFromProgID is expected to take it just like a
  // ProgID.
  const std::wstring names[] = {L"DtmTest.Server", L"dtmtest.server", L"DTMTEST.SERVER.1", L"DtmTest.Server.1",
                                com::FormatGuid(test_server::kClsid)};
  for (const auto& name : names) {
    SCOPED_TRACE(platform::Narrow(name));
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(name.c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, test_server::kClsid);
    com::ComPtr<test_server::IAnswer> object;
    ASSERT_EQ(object.CreateInstance(name.c_str()), S_OK);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Answer(), test_server::kAnswer);
  }
  com::ComPtr<IUnknown> unknown;
  ASSERT_EQ(CoCreateInstance(test_server::kClsid, nullptr, CLSCTX_ALL, uuidof<IUnknown>(), unknown.OutVoid()), S_OK);
  EXPECT_TRUE(unknown.As<test_server::IAnswer>());
  // The factory refuses aggregation and interfaces the class does not have.
  com::ComPtr<IUnknown> inner;
  // IUnknown is requested because COM allows an aggregated object to be asked for nothing else;
  // the outer object is thus the only reason left for the refusal.
  EXPECT_EQ(CoCreateInstance(test_server::kClsid, unknown.get(), CLSCTX_INPROC_SERVER, uuidof<IUnknown>(),
                             inner.OutVoid()),
            CLASS_E_NOAGGREGATION);
  // Here the outer object is null, so only the interface asked for can cause the failure.
  EXPECT_EQ(CoCreateInstance(test_server::kClsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<IClassFactory>(),
                             inner.OutVoid()),
            E_NOINTERFACE);
  EXPECT_FALSE(inner);
}

TEST_F(ClassRegistry, CreationFailuresCarryTheirHresult) {
  // A ProgID with only a current version follows CurVer.
  ASSERT_EQ(reg::SetString(HKEY_CLASSES_ROOT, L"Only.Current\\CurVer", L"", test_server::kVersionedProgId),
            ERROR_SUCCESS);
  // The key has no CLSID of its own, so the lookup takes two steps: Only.Current to the versioned
  // ProgID, then to that one's CLSID. The lower-case spelling must find the same key.
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(L"only.current", &clsid), S_OK);
  EXPECT_EQ(clsid, test_server::kClsid);

  // The three ids differ only in their last byte. The first gets no class key at all, the second
  // names a library that does not serve classes, and the third names a path outside the program
  // folder.
  const GUID unregistered{0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 5}};
  const GUID noExport{0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 6}};
  const GUID outside{0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 7}};
  ASSERT_EQ(reg::SetString(HKEY_CLASSES_ROOT, L"Registered.ButMissing\\CLSID", L"", com::FormatGuid(unregistered)),
            ERROR_SUCCESS);
  ASSERT_EQ(reg::SetString(HKEY_CLASSES_ROOT, L"CLSID\\" + com::FormatGuid(noExport) + L"\\InprocServer32", L"",
                           L"libplatform.so"),
            ERROR_SUCCESS);
  ASSERT_EQ(reg::SetString(HKEY_CLASSES_ROOT, L"CLSID\\" + com::FormatGuid(outside) + L"\\InprocServer32", L"",
                           L"/tmp/libTestServer.so"),
            ERROR_SUCCESS);
  // Names that resolve to no class id give CO_E_CLASSSTRING, while a resolved id without a server
  // gives REGDB_E_CLASSNOTREG. Registered.ButMissing shows the difference: its ProgID resolves,
  // and only the class behind it is absent.
  struct Case {
    std::wstring name;
    HRESULT expected;
  } cases[] = {
      {L"No.Such.ProgId", CO_E_CLASSSTRING},
      {L"", CO_E_CLASSSTRING},
      {L"{not-a-guid}", CO_E_CLASSSTRING},
      {L"DtmTest\\Server", CO_E_CLASSSTRING},
      {L"Registered.ButMissing", REGDB_E_CLASSNOTREG},
      {com::FormatGuid(unregistered), REGDB_E_CLASSNOTREG},
      {com::FormatGuid(noExport), CO_E_ERRORINDLL},
      {com::FormatGuid(outside), CO_E_DLLNOTFOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.name));
    com::ComPtr<test_server::IAnswer> object;
    EXPECT_EQ(object.CreateInstance(c.name.c_str()), c.expected);
    EXPECT_FALSE(object);
  }
  // CO_E_DLLNOTFOUND alone would not tell a refused folder from a missing file, so the log has to
  // name the reason.
  EXPECT_TRUE(Logged("not the program folder"));
}

TEST_F(ClassRegistry, UnregistrationRemovesTheKeysButNotAProgIdTakenOver) {
  // Another server has taken over the versioned ProgID meanwhile.
  const GUID other{0x99999999, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 5}};
  ASSERT_EQ(reg::SetString(HKEY_CLASSES_ROOT, std::wstring(test_server::kVersionedProgId) + L"\\CLSID", L"",
                           com::FormatGuid(other)),
            ERROR_SUCCESS);
  ASSERT_EQ(com::UnregisterServerLibrary(L"TestServer"), S_OK);
  EXPECT_FALSE(reg::KeyExists(HKEY_CLASSES_ROOT, ClassKey()));
  // This ProgID still named the server's own class and goes; the versioned one now names another
  // class and must stay.
  EXPECT_FALSE(reg::KeyExists(HKEY_CLASSES_ROOT, test_server::kProgId));
  EXPECT_TRUE(reg::KeyExists(HKEY_CLASSES_ROOT, test_server::kVersionedProgId));
  EXPECT_TRUE(com::ClassesImplementingCategory(test_server::kCategory).empty());
  com::ComPtr<test_server::IAnswer> object;
  // With the ProgID gone the name no longer resolves, whereas a class id needs no resolving and
  // fails one step later, hence the two different codes.
  EXPECT_EQ(object.CreateInstance(test_server::kProgId), CO_E_CLASSSTRING);
  EXPECT_EQ(object.CreateInstance(test_server::kClsid), REGDB_E_CLASSNOTREG);
}

// What creation found in the store is used only while the store is
// unchanged: a class registered again with another server, the file rewritten
// by another process, a ProgID pointed elsewhere and an unregistration are all
// seen by the next creation (each step creates twice, so a kept answer is used).
TEST_F(ClassRegistry, CreationFollowsEveryChangeOfTheRegistration) {
  // The answer of an object created by `name`, or the failure.
  auto created = [](const std::wstring& name) {
    com::ComPtr<test_server::IAnswer> object;
    const HRESULT hr = object.CreateInstance(name.c_str());
    // Zero stands for no object, so a failure compares as its HRESULT paired with 0.
    return std::make_pair(hr, object ? object->Answer() : 0);
  };
  const std::wstring clsidText = com::FormatGuid(test_server::kClsid);
  const std::wstring names[] = {test_server::kProgId, test_server::kVersionedProgId, clsidText};
  // Each step makes six creations, two rounds over three names; the trace names the step in a
  // failure.
  auto expectAll = [&](HRESULT hr, int answer, const char* step) {
    SCOPED_TRACE(step);
    for (int round = 0; round < 2; ++round)
      for (const auto& name : names) EXPECT_EQ(created(name), std::make_pair(hr, answer)) << platform::Narrow(name);
  };
  expectAll(S_OK, test_server::kAnswer, "first server");

  // The first server is not unregistered before this. Both libraries serve the same class id, so
  // only the answer tells which one created the object.
  ASSERT_EQ(com::RegisterServerLibrary(L"TestServerOther"), S_OK);
  expectAll(S_OK, test_server::kOtherAnswer, "registered again with another server");

  // Another process registers the first server again.
  ASSERT_EQ(registry_test::RunWriter({"string", "HKCR",
                                      "CLSID\\" + platform::Narrow(com::FormatGuid(test_server::kClsid)) +
                                          "\\InprocServer32",
                                      "-", "libTestServer.so"}),
            0);
  // The other process wrote a bare file name, not the full path that registration stores, and
  // creation must accept it too.
  expectAll(S_OK, test_server::kAnswer, "registered again by another process");

  // The ProgID now names a class without a server.
  const GUID unserved{0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 9}};
  ASSERT_EQ(reg::SetString(HKEY_CLASSES_ROOT, std::wstring(test_server::kProgId) + L"\\CLSID", L"",
                           com::FormatGuid(unserved)),
            ERROR_SUCCESS);
  CLSID clsid{};
  // Resolving succeeds even though the class has no server; only the creation below fails. The
  // versioned ProgID has its own CLSID key and is unaffected.
  ASSERT_EQ(CLSIDFromProgID(test_server::kProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, unserved);
  EXPECT_EQ(created(test_server::kProgId), std::make_pair(REGDB_E_CLASSNOTREG, 0));
  EXPECT_EQ(created(test_server::kVersionedProgId), std::make_pair(S_OK, test_server::kAnswer));

  ASSERT_EQ(com::UnregisterServerLibrary(L"TestServer"), S_OK);
  // The unversioned ProgID is left out here because it names the unserved class by now.
  EXPECT_EQ(created(test_server::kVersionedProgId), std::make_pair(CO_E_CLASSSTRING, 0));
  EXPECT_EQ(created(clsidText), std::make_pair(REGDB_E_CLASSNOTREG, 0));
}

TEST_F(ClassRegistry, RegisteringAServerThatCannotBeLoadedFails) {
  EXPECT_EQ(com::RegisterServerLibrary(L"NoSuchServer"), CO_E_DLLNOTFOUND);
  // A name that leads out through a parent folder is answered like a missing library.
  EXPECT_EQ(com::RegisterServerLibrary(L"../bin/TestServer"), CO_E_DLLNOTFOUND);
  // The platform's own library exists but cannot register as a server, which gives a different
  // code from a missing one.
  EXPECT_EQ(com::RegisterServerLibrary(L"platform"), CO_E_ERRORINDLL);
}

}  // namespace

// The Global Interface Table is built into the platform: creating it by its
// class id needs no server library and gives the process's one table.
TEST_F(ClassRegistry, TheGlobalInterfaceTableIsCreatedWithoutAServer) {
  com::ComPtr<IGlobalInterfaceTable> first;
  com::ComPtr<IGlobalInterfaceTable> second;
  ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                             uuidof<IGlobalInterfaceTable>(), first.OutVoid()),
            S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                             uuidof<IGlobalInterfaceTable>(), second.OutVoid()),
            S_OK);
  // Both pointers have the same interface type, so equality means one shared object, and the
  // accessor below must return that one too.
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first.get(), com::GetGlobalInterfaceTable().get());
}
