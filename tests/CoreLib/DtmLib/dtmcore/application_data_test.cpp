// The application-data table: every name of the get and set tables, the
// "CACHE::" names, the value 888 and "SimulateIOInProgress" read from the
// registry store on each call.
#include <optional>
#include <variant>

#include "interfaces/MethodOutcome.h"

#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"

namespace dtmcore_test {
namespace {

// What a get answers: found flag and the value (type + content).
struct GetCase {
  const wchar_t* key;
  std::function<void(TestDeviceDtm&)> arrange;
  VARIANT_BOOL found;
  VARTYPE type;  // VT_EMPTY: nothing written
  std::variant<std::monostate, LONG, bool, std::wstring> value;
};

void ExpectValue(const VARIANT& v, const GetCase& c) {
  ASSERT_EQ(v.vt, c.type);
  if (std::holds_alternative<LONG>(c.value)) {
    EXPECT_EQ(v.vt == VT_INT ? v.intVal : v.lVal, std::get<LONG>(c.value));
  }
  if (std::holds_alternative<bool>(c.value)) {
    EXPECT_EQ(v.boolVal, std::get<bool>(c.value) ? VARIANT_TRUE : VARIANT_FALSE);
  }
  if (std::holds_alternative<std::wstring>(c.value)) {
    EXPECT_EQ(com::BstrToWString(v.bstrVal), std::get<std::wstring>(c.value));
  }
}

class ApplicationDataTest : public DtmCoreTest {
 protected:
  // Set with a fresh answer of 7 (neither TRUE nor FALSE): returns it.
  VARIANT_BOOL Set(TestDeviceDtm& dtm, const std::wstring& key, com::Variant value) {
    VARIANT_BOOL answer = 7;
    EXPECT_EQ(dtm.HandleSetApplicationData(key, value.get(), &answer), S_OK);
    return answer;
  }
};

TEST_F(ApplicationDataTest, GetTable) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm);
  const std::wstring program = platform::GetProgramFolder();
  const std::vector<GetCase> cases = {
      {L"DTM_STATE_MACHINE", nullptr, VARIANT_TRUE, VT_I4, LONG{5}},
      {L"DATA_MODE", nullptr, VARIANT_TRUE, VT_BOOL, false},
      {L"DATA_MODE", [](TestDeviceDtm& d) { d.SetConnectionStatus(1); }, VARIANT_TRUE, VT_BOOL, true},
      {L"DATA_MODE", [](TestDeviceDtm& d) { d.SetConnectionStatus(3); }, VARIANT_TRUE, VT_BOOL, false},
      {L"PARAM_GET_CONNECTION_STATUS", [](TestDeviceDtm& d) { d.SetConnectionStatus(0); }, VARIANT_FALSE, VT_I4,
       LONG{0}},
      {L"PARAM_GET_CONNECTION_STATUS", [](TestDeviceDtm& d) { d.SetConnectionStatus(2); }, VARIANT_TRUE, VT_I4,
       LONG{2}},
      {L"DTM_LOGFILE_PATH", nullptr, VARIANT_FALSE, VT_EMPTY, {}},
      {L"DTM_LOG_DIRECTORY_PATH", nullptr, VARIANT_TRUE, VT_BSTR, program + L"\\\\Log"},
      {L"DTM_LOG_LIFE", nullptr, VARIANT_TRUE, VT_INT, LONG{7}},
      {L"ACTIVE_ACTIVEX_COUNT", nullptr, VARIANT_TRUE, VT_I4, LONG{0}},
      {L"ACTIVE_ACTIVEX_COUNT", [](TestDeviceDtm& d) { d.AddContainer(L"{A}", nullptr); }, VARIANT_TRUE, VT_I4,
       LONG{1}},
      {L"PARAM_REG_PATH", nullptr, VARIANT_TRUE, VT_BSTR, std::wstring(kSubKey)},
      {L"EnableLog", nullptr, VARIANT_TRUE, VT_BOOL, false},
      {L"PARAM_PREPARE_TO_RELEASE_CALLED", nullptr, VARIANT_TRUE, VT_BOOL, false},
      {L"PARAM_GET_DTM_NAME", nullptr, VARIANT_TRUE, VT_BSTR, std::wstring()},
      // The write-from-DTM flag is 1, so the Boolean reads 1, not -1.
      {L"DTM_WRITE_FROM_DTM", nullptr, VARIANT_TRUE, VT_BOOL, LONG{1}},
      {L"SimulateIOInProgress", nullptr, VARIANT_TRUE, VT_BOOL, false},
      {L"NO_SUCH_NAME", nullptr, 7, VT_EMPTY, {}},
      {L"dtm_state_machine", nullptr, 7, VT_EMPTY, {}},  // names keep their case
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.key));
    if (c.arrange) c.arrange(dtm);
    com::Variant value;
    VARIANT_BOOL found = 7;
    ASSERT_EQ(dtm.HandleGetApplicationData(c.key, value.get(), &found), S_OK);
    EXPECT_EQ(found, c.found);
    if (std::holds_alternative<LONG>(c.value) && c.type == VT_BOOL) {
      ASSERT_EQ(value.vt(), VT_BOOL);
      EXPECT_EQ(value.raw().boolVal, static_cast<VARIANT_BOOL>(std::get<LONG>(c.value)));
    } else {
      ExpectValue(value.raw(), c);
    }
  }
}

TEST_F(ApplicationDataTest, SetTableAndLists) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm);
  // Download items: no duplicates; removal removes.
  EXPECT_EQ(Set(dtm, L"DOWNLOAD_ITEM", com::Variant::Str(L"tb1_sensor_type_1")), VARIANT_TRUE);
  EXPECT_EQ(Set(dtm, L"DOWNLOAD_ITEM", com::Variant::Str(L"tb1_sensor_type_1")), VARIANT_TRUE);
  EXPECT_EQ(Set(dtm, L"DOWNLOAD_ITEM", com::Variant::Str(L"rb_tag")), VARIANT_TRUE);
  EXPECT_EQ(dtm.DownloadItems(), (std::vector<std::wstring>{L"tb1_sensor_type_1", L"rb_tag"}));
  EXPECT_EQ(Set(dtm, L"INITIAL_DOWNLOAD_ITEM", com::Variant::Str(L"tb1_sensor_type_1")), VARIANT_TRUE);
  EXPECT_EQ(dtm.DownloadItems(), (std::vector<std::wstring>{L"rb_tag"}));
  // A value that is not text is read as its text form, never as a pointer.
  EXPECT_EQ(Set(dtm, L"DOWNLOAD_ITEM", com::Variant::I4(12)), VARIANT_TRUE);
  EXPECT_EQ(dtm.DownloadItems().back(), L"12");

  // Check boxes: set, read back, removed.
  auto checkBox = [&](LONG id) {
    com::Variant value = com::Variant::I4(id);
    VARIANT_BOOL found = VARIANT_FALSE;
    dtm.HandleGetApplicationData(L"CHECK_BOX_STATUS", value.get(), &found);
    EXPECT_EQ(found, VARIANT_TRUE);
    EXPECT_EQ(value.vt(), VT_I4);
    return value.raw().lVal;
  };
  EXPECT_EQ(Set(dtm, L"CHECK_BOX_STATUS", com::Variant::I4(42)), VARIANT_TRUE);
  EXPECT_EQ(checkBox(42), 1);
  EXPECT_EQ(checkBox(43), 0);
  EXPECT_EQ(Set(dtm, L"INITIAL_CHECKED_BOX", com::Variant::I4(42)), VARIANT_TRUE);
  EXPECT_EQ(checkBox(42), 0);

  // Flags and texts; these names leave the answer untouched.
  EXPECT_EQ(Set(dtm, L"DTM_WRITE_FROM_DTM", com::Variant::I4(0)), 7);
  EXPECT_EQ(dtm.WriteFromDtm(), 0);
  EXPECT_EQ(Set(dtm, L"ONLINE_UI_HANDLE", com::Variant::Str(L"{ON}")), 7);
  EXPECT_EQ(Set(dtm, L"ONLINE_UI_HANDLE", com::Variant()), 7);  // VT_EMPTY keeps the text
  EXPECT_EQ(dtm.OnlineUiHandle(), L"{ON}");
  EXPECT_EQ(Set(dtm, L"OFFLINE_UI_HANDLE", com::Variant::Str(L"{OFF}")), 7);
  EXPECT_EQ(dtm.OfflineUiHandle(), L"{OFF}");
  EXPECT_EQ(Set(dtm, L"SET_CHECK_IS_DIRTY", com::Variant::Bool(true)), VARIANT_TRUE);
  EXPECT_TRUE(dtm.CheckIsDirty());
  com::Variant one;
  one.get()->vt = VT_BOOL;
  one.get()->boolVal = 1;  // 1 is not VARIANT_TRUE
  EXPECT_EQ(Set(dtm, L"SET_CHECK_IS_DIRTY", one), VARIANT_TRUE);
  EXPECT_FALSE(dtm.CheckIsDirty());
  EXPECT_EQ(Set(dtm, L"UNKNOWN_NAME", com::Variant::I4(1)), 7);
}

// The value 888 under any name after DTM_WRITE_FROM_DTM expires the cache of
// the block of that name (in the data source the worker uses), and nothing
// else happens; "CACHE::" names store into the cache that matches the
// connection.
TEST_F(ApplicationDataTest, BlockExpiryAndCacheNames) {
  TestDeviceDtm& dtm = CreateDtm(/*withFeatureRead=*/true);
  DriveToConfigured(dtm);
  // The feature read of IDtm::Environment makes the offline source current.
  ASSERT_TRUE(PumpUntil([&] { return dtm.GetPendingRequestCount() == 0; }));
  ASSERT_TRUE(PumpUntil([&] { return dtm.GetTransactionManager()->GetCurrentDataSource() != nullptr; }));

  EXPECT_EQ(Set(dtm, L"ONLINE_UI_HANDLE", com::Variant::I4(888)), 7);
  EXPECT_EQ(dtm.OnlineUiHandle(), L"") << "888 goes to the block expiry, not to the text";
  EXPECT_EQ(Set(dtm, L"tb1", com::Variant::I4(888)), 7);
  EXPECT_EQ(dtm.Offline()->ExpiredBlocks(), (std::vector<std::wstring>{L"ONLINE_UI_HANDLE", L"tb1"}));
  EXPECT_EQ(Set(dtm, L"DTM_WRITE_FROM_DTM", com::Variant::I4(888)), 7);
  EXPECT_EQ(dtm.WriteFromDtm(), 888) << "DTM_WRITE_FROM_DTM is tested before the 888 row";
  EXPECT_EQ(dtm.Offline()->ExpiredBlocks().size(), 2u);

  dtm.SetConnectionStatus(0);
  Set(dtm, L"CACHE::rb_tag", com::Variant::Str(L"offline tag"));
  dtm.SetConnectionStatus(1);
  Set(dtm, L"CACHE::rb_tag", com::Variant::Str(L"online tag"));
  com::Variant offline = dtm.Offline()->GetCachedValue(L"rb_tag");
  com::Variant online = dtm.Online()->GetCachedValue(L"rb_tag");
  EXPECT_EQ(com::BstrToWString(offline.raw().bstrVal), L"offline tag");
  EXPECT_EQ(com::BstrToWString(online.raw().bstrVal), L"online tag");
  EXPECT_FALSE(dtm.Offline()->IsInCache(L"CACHE::rb_tag"));
  dtm.SetConnectionStatus(0);
}

// SimulateIOInProgress is read from the registry store on every call; a
// value that cannot be read keeps the last answer.
TEST_F(ApplicationDataTest, SimulateIOInProgressFollowsTheRegistry) {
  TestDeviceDtm& dtm = CreateDtm();
  auto simulate = [&] {
    com::Variant value;
    VARIANT_BOOL found = VARIANT_FALSE;
    dtm.HandleGetApplicationData(L"SimulateIOInProgress", value.get(), &found);
    EXPECT_EQ(found, VARIANT_TRUE);
    EXPECT_EQ(value.vt(), VT_BOOL);
    return value.raw().boolVal == VARIANT_TRUE;
  };
  EXPECT_FALSE(simulate());
  ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"SimulateIOInProgress", L"1"), ERROR_SUCCESS);
  EXPECT_TRUE(simulate());
  ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"SimulateIOInProgress", L"1abc"),
            ERROR_SUCCESS);
  EXPECT_TRUE(simulate()) << "read like _wtoi: the leading number";
  ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"SimulateIOInProgress", L"0"), ERROR_SUCCESS);
  EXPECT_FALSE(simulate());
  ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"SimulateIOInProgress", L"1"), ERROR_SUCCESS);
  EXPECT_TRUE(simulate());
  ASSERT_EQ(platform::registry::DeleteValue(HKEY_LOCAL_MACHINE, kKeyPath, L"SimulateIOInProgress"), ERROR_SUCCESS);
  EXPECT_TRUE(simulate()) << "a missing value keeps the last answer";
}

TEST_F(ApplicationDataTest, ChannelDataRefusedByTheBase) {
  TestDeviceDtm& dtm = CreateDtm();
  com::Bstr xml;
  EXPECT_EQ(dtm.DtmLib::CDeviceDtmBase::HandleGetChannelData(nullptr, nullptr, nullptr, xml.Out()), E_FAIL);
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(dtm.DtmLib::CDeviceDtmBase::HandleSetChannelData(nullptr, nullptr, nullptr, nullptr, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
}

// A method's outcome record, by the invoke id of its user interface: the
// latest one of a method is answered, each method's own, also after many
// methods (the last ones kept); a record not text is refused; the frame
// reads back the record the wizard wrote.
TEST_F(ApplicationDataTest, MethodOutcomesAreKeptByInvokeId) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm);
  const auto key = [](const std::wstring& invokeId) { return std::wstring(kMethodOutcomeKeyPrefix) + invokeId; };
  const auto get = [&dtm](const std::wstring& name) -> std::optional<MethodOutcome> {
    com::Variant value;
    VARIANT_BOOL found = 7;
    EXPECT_EQ(dtm.HandleGetApplicationData(name, value.get(), &found), S_OK);
    if (found != VARIANT_TRUE || value.vt() != VT_BSTR) return std::nullopt;
    return MethodOutcomeFromText(com::BstrToWString(value.raw().bstrVal));
  };
  MethodOutcome stopped;
  stopped.end = MethodEnd::kStopping;
  stopped.failedItems = {L"tb1_sensor_connection_1"};
  MethodOutcome cancelled;
  cancelled.end = MethodEnd::kCancelling;
  cancelled.notTakenBack = {L"tb1_drift_alert_thresh", L"tb1_mode_blk_target"};

  EXPECT_FALSE(get(key(L"{A}")).has_value());
  EXPECT_EQ(Set(dtm, key(L"{A}"), com::Variant::Str(MethodOutcomeText(MethodOutcome{}))), VARIANT_TRUE);
  EXPECT_EQ(Set(dtm, key(L"{B}"), com::Variant::Str(MethodOutcomeText(cancelled))), VARIANT_TRUE);
  EXPECT_EQ(Set(dtm, key(L"{A}"), com::Variant::Str(MethodOutcomeText(stopped))), VARIANT_TRUE);
  EXPECT_EQ(get(key(L"{A}")), std::optional<MethodOutcome>(stopped));
  EXPECT_EQ(get(key(L"{B}")), std::optional<MethodOutcome>(cancelled));
  EXPECT_TRUE(get(key(L"{A}"))->FailsCommand());
  EXPECT_FALSE(MethodOutcome{}.FailsCommand());
  // A line of a name the frame does not know is passed over; a text without a field is no record.
  EXPECT_EQ(MethodOutcomeFromText(MethodOutcomeText(cancelled) + L"later=1\r\n"), std::optional<MethodOutcome>(cancelled));
  EXPECT_FALSE(MethodOutcomeFromText(L"").has_value());
  // Not text: refused, the record kept.
  EXPECT_EQ(dtm.HandleSetApplicationData(key(L"{A}"), com::Variant::I4(1).get(), nullptr), E_POINTER);
  com::Variant number = com::Variant::I4(1);
  VARIANT_BOOL answer = 7;
  EXPECT_EQ(dtm.HandleSetApplicationData(key(L"{A}"), number.get(), &answer), E_INVALIDARG);
  EXPECT_EQ(get(key(L"{A}")), std::optional<MethodOutcome>(stopped));
  // Many methods later the first is forgotten, the latest are kept.
  for (int i = 0; i < 40; ++i)
    Set(dtm, key(L"{M" + std::to_wstring(i) + L"}"), com::Variant::Str(MethodOutcomeText(cancelled)));
  EXPECT_FALSE(get(key(L"{B}")).has_value());
  EXPECT_EQ(get(key(L"{M39}")), std::optional<MethodOutcome>(cancelled));
  // The prefix alone names no method.
  EXPECT_EQ(Set(dtm, kMethodOutcomeKeyPrefix, com::Variant::Str(MethodOutcomeText(stopped))), 7);
}

}  // namespace
}  // namespace dtmcore_test
