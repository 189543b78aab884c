/*
 * Exercises the platform layer's Windows module calls on top of the native dynamic loader: a
 * module name is resolved to a shared library in the running program's folder, then loaded, looked
 * up and released. Names that lead anywhere else must be refused and logged. Loaded modules belong
 * to the whole process, so the tests share that state and each one releases what it loads. They
 * need libTestServer.so beside the test executable. The last test covers only the conversion of
 * Windows-style paths.
 */
#include "platform/win/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/win/paths.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

using registry_test::RegistryFixture;

class ModuleLoader : public RegistryFixture {};

TEST_F(ModuleLoader, ProgramFolderIsTheExecutablesFolder) {
  const std::wstring folder = platform::GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), L'/');
  wchar_t path[4096];
  DWORD length = GetModuleFileNameW(nullptr, path, 4096);
  // A failed call returns 0 and stops here, before the length is used to build the string.
  ASSERT_GT(length, folder.size());
  const std::wstring exe(path, length);
  EXPECT_EQ(exe, folder + L"platform_registry_tests");
  // A buffer too small gets a terminated prefix.
  wchar_t small[5];
  // A result equal to the buffer size signals truncation: 5 slots hold 4 characters and the
  // terminator, hence the 4-character prefix below.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  EXPECT_EQ(std::wstring(small), exe.substr(0, 4));
}

TEST_F(ModuleLoader, NamesMapToLibrariesInTheProgramFolder) {
  const std::filesystem::path expected =
      std::filesystem::path(platform::Narrow(platform::GetProgramFolder())) / "libTestServer.so";
  const std::wstring folder = platform::GetProgramFolder();
  for (const std::wstring& name : {std::wstring(L"TestServer"), std::wstring(L"TestServer.dll"),
                                   std::wstring(L"TestServer.DLL"), std::wstring(L"libTestServer.so"),
                                   folder + L"TestServer", folder + L"libTestServer.so"}) {
    SCOPED_TRACE(platform::Narrow(name));
    EXPECT_EQ(platform::ResolveModulePath(name), expected);
  }
  HMODULE module = LoadLibraryW(L"TestServer");
  ASSERT_NE(module, nullptr);
  // Looking a module up adds no load, so the single FreeLibrary below balances the single
  // LoadLibraryW.
  EXPECT_EQ(GetModuleHandleW((folder + L"libTestServer.so").c_str()), module);
  EXPECT_NE(GetProcAddress(module, "DllGetClassObject"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  wchar_t path[4096];
  DWORD length = GetModuleFileNameW(module, path, 4096);
  EXPECT_EQ(std::wstring(path, length), platform::Widen(expected.string()));
  EXPECT_EQ(platform::ModuleHandleOf(reinterpret_cast<const void*>(GetProcAddress(module, "DllGetClassObject"))),
            module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(L"NoSuchModule"), nullptr);
}

// GetModuleHandleW finds a module while a load of it is not yet released,
// however often it was loaded, and once the last load is released, answers
// what the dynamic loader knows (the module is gone unless an earlier test of
// the program still holds it).
TEST_F(ModuleLoader, AModuleIsFoundUntilItsLastLoadIsReleased) {
  HMODULE first = LoadLibraryW(L"TestServer");
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryW(L"TestServer.dll");
  ASSERT_EQ(second, first);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(GetModuleHandleW(L"TestServer"), first);
  EXPECT_NE(GetProcAddress(GetModuleHandleW(L"TestServer"), "DllGetClassObject"), nullptr);
  EXPECT_TRUE(FreeLibrary(first));
  const std::string file = platform::ResolveModulePath(L"TestServer")->string();
  // RTLD_NOLOAD only asks whether the library is still resident. A non-null answer takes a
  // reference, which must be closed or the library would stay loaded.
  void* loaded = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (loaded) ::dlclose(loaded);
  EXPECT_EQ(GetModuleHandleW(L"TestServer"), static_cast<HMODULE>(loaded));
  HMODULE again = LoadLibraryW(L"TestServer");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"libTestServer.so"), again);
  EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(ModuleLoader, RefusesNamesThatReachOutsideTheProgramFolder) {
  const std::wstring folder = platform::GetProgramFolder();
  // Starting with the program folder is not enough: a path may still climb out, enter a sub-folder
  // or name no file. Even ./TestServer is refused.
  const std::wstring names[] = {L"../x",  L"/tmp/x", L"a/b",  L"a\\b", L"..",   L"",  L"./TestServer",
                                L"C:\\Windows\\x.dll", folder + L"../bin/TestServer", folder + L"sub/TestServer",
                                folder};
  for (const auto& name : names) {
    SCOPED_TRACE(platform::Narrow(name));
    // Cleared for each name, so an earlier refusal cannot satisfy the log check.
    capture_->messages.clear();
    EXPECT_FALSE(platform::ResolveModulePath(name).has_value());
    EXPECT_EQ(LoadLibraryW(name.c_str()), nullptr);
    EXPECT_EQ(GetModuleHandleW(name.c_str()), nullptr);
    EXPECT_TRUE(Logged("LoadLibrary refused"));
  }
  capture_->messages.clear();
  // An acceptable name without a library fails later, at loading, and so logs a different message.
  EXPECT_EQ(LoadLibraryW(L"NoSuchModule"), nullptr);
  EXPECT_TRUE(Logged("LoadLibrary cannot load"));
}

TEST(NativePath, TurnsWindowsStylePathsIntoNativeOnes) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\x\\Languages\\1033\\string.xml", L"/x/Languages/1033/string.xml"},
      {L"/opt/dtm/data/Languages\\1033\\string.xml", L"/opt/dtm/data/Languages/1033/string.xml"},
      {L"images\\logo.png", L"images/logo.png"},
      {L"d:relative", L"/relative"},
      {L"/already/native", L"/already/native"},
      {L"", L""},
  };
  // The drive prefix is dropped and the rest is rooted, so d:relative becomes /relative, while
  // images\logo.png has no drive and stays relative.
  for (const auto& c : cases) EXPECT_EQ(platform::NativePath(c.in), c.out) << platform::Narrow(c.in);
  // U+00E9 becomes the two UTF-8 bytes C3 A9 in the file system path.
  EXPECT_EQ(platform::NativeFsPath(L"a\\\u00e9.xml"), std::filesystem::path("a/\xC3\xA9.xml"));
}

}  // namespace
