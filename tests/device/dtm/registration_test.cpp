// Registration of libDTMVarn.so through `dtmframe register` (its
// DllRegisterServer), creation of the DTM by ProgID and the library's unload
// answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "device/module/DTMVarnIds.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/classreg.h"
#include "platform/fdt/Dtm.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "tests/device/dtm/DeviceDtmFixture.h"

namespace device_test {
namespace {

namespace reg = platform::registry;

// Path below HKEY_CLASSES_ROOT. The tests append the names of its subkeys to it.
const std::wstring kClassKey = L"CLSID\\" + com::FormatGuid(dtmvarn::CLSID_DtmBO);

// The bare class id without the CLSID path, in the form the CLSID keys of both ProgIDs hold it.
std::wstring ClassText() { return com::FormatGuid(dtmvarn::CLSID_DtmBO); }

using RegistrationTest = RegistryFolderTest;

TEST_F(RegistrationTest, RegisterWritesProgIdsClassKeyAndAppId) {
  Register();

  // One registry value: its key below HKEY_CLASSES_ROOT, the value's name and the text it must
  // hold.
  struct Expected {
    std::wstring key;
    std::wstring name;
    std::wstring value;
  };
  // The entries refer to each other: DTMVarn.DtmBO leads to DTMVarn.DtmBO.1 through CurVer, both
  // lead to the class through CLSID, and the class key names both again. A change to one name or
  // id has to be made in every row that repeats it.
  const std::vector<Expected> table = {
      {L"DTMVarn.DtmBO", L"", L"DtmBO Class"},
      {L"DTMVarn.DtmBO\\CLSID", L"", ClassText()},
      {L"DTMVarn.DtmBO\\CurVer", L"", L"DTMVarn.DtmBO.1"},
      {L"DTMVarn.DtmBO.1", L"", L"DtmBO Class"},
      {L"DTMVarn.DtmBO.1\\CLSID", L"", ClassText()},
      {kClassKey, L"", L"DtmBO Class"},
      {kClassKey + L"\\ProgID", L"", L"DTMVarn.DtmBO.1"},
      {kClassKey + L"\\VersionIndependentProgID", L"", L"DTMVarn.DtmBO"},
      {kClassKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {kClassKey + L"\\TypeLib", L"", com::FormatGuid(dtmvarn::LIBID_DTMVarn)},
      {L"AppID\\" + com::FormatGuid(dtmvarn::APPID_DTMVarn), L"", L"DTMVarn"},
      {L"AppID\\DTMVarn.DLL", L"AppID", com::FormatGuid(dtmvarn::APPID_DTMVarn)},
      {L"TypeLib\\" + com::FormatGuid(dtmvarn::LIBID_DTMVarn) + L"\\1.0", L"", L"DTMVarn"},
  };
  for (const Expected& row : table) {
    // A value that is absent turns into "<missing>", which equals no expected text. The row then
    // fails with its key in the message and the loop carries on.
    EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, row.key, row.name).value_or(L"<missing>"), row.value)
        << platform::Narrow(row.key) << " " << platform::Narrow(row.name);
  }
  // Only the presence of this key is checked, so it stands outside the table of values.
  EXPECT_TRUE(reg::KeyExists(HKEY_CLASSES_ROOT, kClassKey + L"\\Programmable"));

  // The server is this build's library file, which the module loader accepts.
  const std::wstring server = reg::GetString(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32").value_or(L"");
  // Only the file name is compared, because the directory depends on where the library was built.
  EXPECT_EQ(fs::path(server).filename(), "libDTMVarn.so");
  EXPECT_TRUE(fs::exists(server));

  CLSID byProgId{};
  ASSERT_EQ(CLSIDFromProgID(L"dtmvarn.dtmbo", &byProgId), S_OK);  // letter case does not matter
  EXPECT_EQ(byProgId, dtmvarn::CLSID_DtmBO);
}

// Equal counts together with every expected category being found prove that there is no fourth
// one.
TEST_F(RegistrationTest, ClassCarriesExactlyTheThreeFdtCategoriesWithTheirNames) {
  Register();
  const std::wstring categories = kClassKey + L"\\Implemented Categories";
  const std::vector<std::pair<GUID, std::wstring>> expected = {
      {dtmvarn::CATID_FdtDtm, L"FDT DTM"},
      {dtmvarn::CATID_FdtDtmDevice, L"FDT DTM Device"},
      {dtmvarn::CATID_FdtFfH1, L"FDT FF H1"},
  };
  std::set<std::wstring> subKeys;
  for (const std::wstring& name : reg::SubKeys(HKEY_CLASSES_ROOT, categories)) subKeys.insert(name);
  // Stops the test on a wrong count, since the loop below would not notice an additional category.
  ASSERT_EQ(subKeys.size(), expected.size());
  for (const auto& [category, name] : expected) {
    const std::wstring key = categories + L"\\" + com::FormatGuid(category);
    EXPECT_EQ(reg::GetString(HKEY_CLASSES_ROOT, key).value_or(L"<missing>"), name);
    // A category key is a leaf: nothing may be registered below it.
    EXPECT_TRUE(reg::SubKeys(HKEY_CLASSES_ROOT, key).empty());
    // A frame looking for FF H1 device DTMs finds the class.
    const std::vector<CLSID> classes = com::ClassesImplementingCategory(category);
    EXPECT_NE(std::find(classes.begin(), classes.end(), dtmvarn::CLSID_DtmBO), classes.end());
  }
}

// Checking the top key of each branch is enough, as a registry key cannot exist without its
// parent. ProgID lookup must then fail as well.
TEST_F(RegistrationTest, UnregisterRemovesBothProgIdsTheClassAndTheAppId) {
  Register();
  ASSERT_EQ(com::UnregisterServerLibrary(L"DTMVarn"), S_OK);
  // The literals are wrapped in std::wstring because all elements of the braced list must have one
  // type.
  for (const std::wstring& key : {std::wstring(L"DTMVarn.DtmBO"), std::wstring(L"DTMVarn.DtmBO.1"), kClassKey,
                                  std::wstring(L"AppID\\DTMVarn.DLL"),
                                  L"TypeLib\\" + com::FormatGuid(dtmvarn::LIBID_DTMVarn)}) {
    EXPECT_FALSE(reg::KeyExists(HKEY_CLASSES_ROOT, key)) << platform::Narrow(key);
  }
  CLSID byProgId{};
  EXPECT_EQ(CLSIDFromProgID(L"DTMVarn.DtmBO", &byProgId), CO_E_CLASSSTRING);
  // The shared roots stay.
  EXPECT_TRUE(reg::KeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
}

TEST_F(RegistrationTest, ClassObjectOnlyForTheDtmClass) {
  Register();
  HMODULE module = LoadLibraryW(L"DTMVarn");
  ASSERT_NE(module, nullptr);
  // GetProcAddress returns an untyped function pointer, so the cast must match the real signature
  // of the entry point.
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  ASSERT_NE(getClassObject, nullptr);

  com::ComPtr<IClassFactory> factory;
  EXPECT_EQ(getClassObject(dtmvarn::CLSID_DtmBO, uuidof<IClassFactory>(), factory.OutVoid()), S_OK);
  EXPECT_TRUE(factory);
  // Gives up the factory before the next request, so this test holds no object of the library from
  // here on.
  factory.Reset();

  const CLSID other{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
  // Starts as a non-null dummy, so the null check after the call proves that the library cleared
  // the pointer itself. It must never be dereferenced.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(other, uuidof<IClassFactory>(), &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);

  // The library exports its entry points, the validators and nothing of its C++ classes.
  for (const char* name : {"DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer", "RangeValidator",
                           "LengthValidator"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  // Null is the wanted answer here, the reverse of the loop above.
  EXPECT_EQ(GetProcAddress(module, "_ZN7dtmvarn6CDtmBOC1Ev"), nullptr);
}

// ---------------------------------------------------------------------------
// Creation by ProgID and unload
// ---------------------------------------------------------------------------

using CreationTest = DeviceFrameTest;

// Follows the unload answer through one life of the DTM: S_OK before it is created, S_FALSE while
// it exists and S_OK again after its release.
TEST_F(CreationTest, FrameCreatesTheDtmByProgIdAndTheLibraryUnloadsOnlyAfterRelease) {
  HMODULE module = LoadLibraryW(L"DTMVarn");
  ASSERT_NE(module, nullptr);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // Nothing of the library is alive yet (objects of the fixture's set-up are
  // released on this thread as it pumps).
  EXPECT_TRUE(frame_->PumpUntil([&] { return canUnload() == S_OK; }, std::chrono::seconds(30)));

  frame::DtmInstance* instance = NewDtm(L"TT-101");
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->Step(), frame::InstanceStep::Configured);
  // The interface pointers are temporaries that go at the end of each statement. One kept in a
  // variable would hold the object, and the wait at the end would run into its 30-second limit.
  EXPECT_TRUE(instance->As<IDtmInformation>());
  EXPECT_TRUE(instance->As<IGenericDtm>());
  // Asked once without pumping, because the instance is still held and the answer must already be
  // no.
  EXPECT_EQ(canUnload(), S_FALSE);

  std::string error;
  // The instance must not be used after this call. S_OK is not expected at once, so the answer is
  // polled while the frame pumps.
  EXPECT_TRUE(frame_->ReleaseInstance(*instance, &error)) << error;
  // The object goes once its release has run on this thread.
  EXPECT_TRUE(frame_->PumpUntil([&] { return canUnload() == S_OK; }, std::chrono::seconds(30)));
}

}  // namespace
}  // namespace device_test
