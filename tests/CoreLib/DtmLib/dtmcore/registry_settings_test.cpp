// The registry-driven settings of the device DTM object (UpdateRegistryInfo)
// and the Initialize path that fails on a missing DtmConfiguration.xml.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"

namespace dtmcore_test {
namespace {

class RegistrySettingsTest : public DtmCoreTest {};

struct RegistryValue {
  const wchar_t* name;
  std::wstring value;
};

// One set of registry texts and the settings expected from it. `appData` is compared with both
// AppDataPath and AppDataFolder, which must agree.
struct SettingsCase {
  const char* what;
  std::vector<RegistryValue> values;  // written after every setting is deleted
  std::wstring appData;
  std::wstring appPath;
  LONG logLife;
  std::wstring logDirectory;
  bool enableLog;
  bool functionTrace;
};

TEST_F(RegistrySettingsTest, ValuesAreTrimmedCompletedAndLimited) {
  // The limit applies to the text in the registry, not to the finished path: 129 characters are
  // accepted and become 130 with the added backslash. A text of 130 characters is not taken at
  // all, rather than cut, and the setting stays empty.
  const std::wstring longest(129, L'x');  // the longest text the buffers take
  const SettingsCase cases[] = {
      {"folders trimmed, one backslash appended",
       {{L"AppData", L"  C:\\Data  "}, {L"AppPath", L"\tC:\\Program\\ "}},
       L"C:\\Data\\", L"C:\\Program\\", 7, L"", false, false},
      {"empty folders stay empty", {{L"AppData", L""}, {L"AppPath", L"   "}}, L"", L"", 7, L"", false, false},
      {"nothing in the registry", {}, L"", L"", 7, L"", false, false},
      {"log life and directory trimmed",
       {{L"LogLife", L" 30 "}, {L"LogDirectory", L"  /var/log/dtm  "}},
       L"", L"", 30, L"/var/log/dtm", false, false},
      {"blank log life keeps seven days", {{L"LogLife", L"   "}}, L"", L"", 7, L"", false, false},
      {"empty EnableLog counts as 0", {{L"EnableLog", L""}}, L"", L"", 7, L"", false, false},
      {"EnableLog and the function trace on",
       {{L"EnableLog", L" 1 "}, {L"EnableFunctionLog", L"1"}},
       L"", L"", 7, L"", true, true},
      {"EnableLog other than 1 is off", {{L"EnableLog", L"2"}, {L"EnableFunctionLog", L"yes"}}, L"", L"", 7, L"",
       false, false},
      {"129 characters are taken", {{L"AppData", longest}}, longest + L"\\", L"", 7, L"", false, false},
      {"130 characters are not", {{L"AppData", longest + L"x"}, {L"LogDirectory", longest + L"x"}}, L"", L"", 7, L"",
       false, false},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Values of the case before would otherwise show through where a case leaves a name out. The
    // result is not checked because a name may well be absent.
    for (const wchar_t* name : {L"AppData", L"AppPath", L"LogLife", L"LogDirectory", L"EnableLog", L"EnableFunctionLog"})
      platform::registry::DeleteValue(HKEY_LOCAL_MACHINE, kKeyPath, name);
    for (const RegistryValue& v : c.values)
      ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, v.name, v.value), ERROR_SUCCESS);
    // A fresh object also ensures that the 7 expected for a blank or missing log life is the
    // member's own starting value and not left over from the case with 30.
    TestDeviceDtm fresh;  // the members' first values, read once
    fresh.UpdateRegistryInfo(kSubKey);
    EXPECT_EQ(fresh.AppDataPath(), c.appData);
    EXPECT_EQ(fresh.AppDataFolder(), c.appData);
    EXPECT_EQ(fresh.AppPath(), c.appPath);
    EXPECT_EQ(fresh.LogLife(), c.logLife);
    EXPECT_EQ(fresh.LogDirectory(), c.logDirectory);
    EXPECT_EQ(fresh.EnableLog(), c.enableLog);
    // The function trace is a global switch, not a member of the object. The cases after the one
    // that turns it on therefore also check that UpdateRegistryInfo turns it off again.
    EXPECT_EQ(DtmLib::IsFunctionTraceEnabled(), c.functionTrace);
  }
  // Resets the global switch so that later tests in the same process do not run with the trace on.
  DtmLib::SetFunctionTraceEnabled(false);
}

TEST_F(RegistrySettingsTest, MissingConfigurationLeavesTheObjectWithoutItsDataSources) {
  // The file has to be gone before CreateDtm, because creating the object runs DtmFinalConstruct
  // and with it Initialize.
  fs::remove(folder_ / "data" / "DtmConfiguration.xml");
  DtmLogCapture log;
  TestDeviceDtm& dtm = CreateDtm();
  // The failure is logged twice: by Initialize, then by DtmFinalConstruct.
  const std::vector<std::string> initialize =
      log.At("ERROR", " CDeviceDtmBase::Initialize DtmConfiguration Load failed: hResult =");
  const std::vector<std::string> finalConstruct = log.At("ERROR", "CDeviceDtmBase::DtmFinalConstruct");
  ASSERT_EQ(initialize.size(), 1u);
  EXPECT_EQ(finalConstruct, std::vector<std::string>{"CDeviceDtmBase::DtmFinalConstruct : Initialize Failed"});
  const std::vector<std::string> errors = log.At("ERROR");
  // Being the last error of all shows the order: Initialize reports the cause first, then
  // DtmFinalConstruct reports that it gave up, and no later step adds an error.
  EXPECT_EQ(errors.back(), finalConstruct.front());
  // InitializeDataSource and the protocol steps did not run.
  EXPECT_EQ(dtm.GetOffLineDataStore(), nullptr);
  // The failed initialisation does not destroy the object: it still answers calls and stays in its
  // first state.
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateCreated);
}

}  // namespace
}  // namespace dtmcore_test
