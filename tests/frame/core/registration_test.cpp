// Installation: the DTM's settings as text values under its key, and the
// registration of the server libraries that exist (a missing library is
// reported, not fatal; a library that is not a server fails).
#include <gtest/gtest.h>

#include "frame/core/Registration.h"
#include "platform/com/classreg.h"
#include "platform/win/registry.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

namespace reg = platform::registry;
using frame::LibraryStatus;

class RegistrationTest : public frame_test::FrameFolderTest {};

TEST_F(RegistrationTest, SettingsAreWrittenAsTextAndReadBack) {
  // The test relies on a registry without DTM settings at its start; reading then gives no value
  // instead of defaults.
  EXPECT_FALSE(frame::ReadDtmSettings().has_value());
  frame::DtmSettings settings;
  settings.appPath = L"/opt/dtm/bin";
  settings.appData = L"/opt/dtm/data";
  // The two flags differ, so a mix-up between them shows in both the raw values and the settings
  // read back.
  settings.enableLog = false;
  settings.enableFunctionLog = true;
  settings.logDirectory = L"/var/log/dtm";
  settings.logLife = 30;
  std::string error;
  ASSERT_TRUE(frame::WriteDtmSettings(settings, &error)) << error;

  // The DTM reads each value as REG_SZ text.
  const std::pair<const wchar_t*, const wchar_t*> expected[] = {
      {L"AppPath", L"/opt/dtm/bin"}, {L"AppData", L"/opt/dtm/data"},  {L"EnableLog", L"0"},
      {L"EnableFunctionLog", L"1"},  {L"LogDirectory", L"/var/log/dtm"}, {L"LogLife", L"30"}};
  reg::Key key = reg::Key::Open(HKEY_LOCAL_MACHINE, frame::kDtmSettingsKey);
  ASSERT_TRUE(key);
  // The raw values are checked without ReadDtmSettings, as a writer and reader sharing one mistake
  // would still agree. Flags are expected as 0 or 1 and the log life as decimal text.
  for (const auto& [name, text] : expected) {
    DWORD type = REG_NONE;
    wchar_t buffer[256] = {};
    // Counted in bytes, not characters, and set anew for each value because the call overwrites it
    // with the size it found.
    DWORD size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
              ERROR_SUCCESS)
        << platform::Narrow(name);
    EXPECT_EQ(type, REG_SZ) << platform::Narrow(name);
    EXPECT_EQ(std::wstring(buffer), text) << platform::Narrow(name);
  }

  // The way back: the texts become flags and a number again.
  auto read = frame::ReadDtmSettings();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->appPath, settings.appPath);
  EXPECT_EQ(read->appData, settings.appData);
  EXPECT_EQ(read->enableLog, false);
  EXPECT_EQ(read->enableFunctionLog, true);
  EXPECT_EQ(read->logDirectory, settings.logDirectory);
  EXPECT_EQ(read->logLife, 30);
}

TEST_F(RegistrationTest, LibrariesThatExistAreRegisteredOthersReported) {
  // Declared first so that COM stays initialized on this thread until everything below is done.
  com::ScopedCoInit coInit;
  // Results are matched to names by position. The last library stands behind a missing one and a
  // failing one, so its success shows that neither stops the run.
  const auto results = frame::RegisterLibraries({L"GenericVarnP", L"NoSuchLibrary", L"platform", L"TestDtmServer"});
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].status, LibraryStatus::Registered);
  EXPECT_EQ(results[1].status, LibraryStatus::Missing);
  EXPECT_EQ(results[2].status, LibraryStatus::Failed);  // loads, but is no server
  EXPECT_TRUE(FAILED(results[2].hr));
  EXPECT_EQ(results[3].status, LibraryStatus::Registered);
  CLSID clsid{};
  // A status is only a report; looking up the ProgID shows that the class really is in the
  // registry.
  EXPECT_EQ(CLSIDFromProgID(frame_test::kTestDtmProgId, &clsid), S_OK);
  EXPECT_EQ(CLSIDFromProgID(L"GenericVarnP.UserInformation", &clsid), S_OK);

  const auto removed = frame::UnregisterLibraries({L"TestDtmServer"});
  ASSERT_EQ(removed.size(), 1u);
  // Registered is also the status of a library whose removal succeeded; the failing lookup below
  // is what proves the class gone.
  EXPECT_EQ(removed[0].status, LibraryStatus::Registered);
  EXPECT_NE(CLSIDFromProgID(frame_test::kTestDtmProgId, &clsid), S_OK);
}

}  // namespace
