// The online compare of the offline data set against the device, the device
// status document, and the frame's parameter-change and data-set events.
#include <fstream>

#include "CoreLib/DtmLib/Utilities.h"
#include "DiagnosisFixture.h"

namespace diagnosis_test {
namespace {

using com::Variant;

// The compared items of the fixture's upload list, in compare order: "tag"
// (String), "damping" (Float), "limit" (Int16). "reading" is Dynamic,
// "serial" Constant, "undefined_item" has no definition: none is read.
std::wstring Get(const std::map<std::wstring, std::wstring>& attributes, const std::wstring& name) {
  // Looks up with find because the map is const, and answers "<missing>" so that an absent
  // attribute is not mistaken for an empty one.
  auto found = attributes.find(name);
  return found == attributes.end() ? L"<missing>" : found->second;
}

// A default Variant (VT_EMPTY) means the value is not stored on that side. This works for all
// three on the device side, but offline only for `limit`.
struct Values {
  Variant tag, damping, limit;
};

void Store(DiagnosisDtm& dtm, const Values& offline, const Values& device) {
  dtm.Offline()->SetValue(L"tag", offline.tag);
  dtm.Offline()->SetValue(L"damping", offline.damping);
  if (offline.limit.vt() != VT_EMPTY) dtm.Offline()->SetValue(L"limit", offline.limit);  // else the set lacks it
  // Both items get an offline value, so a compare that passes them over does so because of their
  // storage type and not because the data set lacks them.
  dtm.Offline()->SetValue(L"reading", Variant::R4(1.0f));
  dtm.Offline()->SetValue(L"serial", Variant::UI4(7));
  // An item left out here makes the device read of it fail, which is how a case provokes a
  // communication error in the middle of a compare.
  if (device.tag.vt() != VT_EMPTY) dtm.Online()->SetValue(L"tag", device.tag);
  if (device.damping.vt() != VT_EMPTY) dtm.Online()->SetValue(L"damping", device.damping);
  if (device.limit.vt() != VT_EMPTY) dtm.Online()->SetValue(L"limit", device.limit);
  // "reading" and "serial" are not on the device: reading them would fail the compare.
}

// Expects S_OK for differences and communication errors too: both are reported inside the
// document, not through the HRESULT.
std::wstring RunCompare(DiagnosisDtm& dtm) {
  com::Bstr result;
  EXPECT_EQ(dtm.Compare(result.Out()), S_OK);
  return result.str();
}

// A case expects either a CompareResult, with one status entry at most, or a CommunicationError in
// its place; `statusFlag` and `communicationError` are therefore never both set.
struct CompareCase {
  const char* name;
  Values offline, device;
  const wchar_t* statusFlag;     // of CompareResult; null when the result was replaced
  const wchar_t* entryName;      // the one status entry, or null
  const wchar_t* descriptor;
  const wchar_t* communicationError;  // or null
};

// Items are compared in order and the first difference ends the search: with A/B, 1/2 and 1/2 only
// `tag` is reported. A failed read replaces the whole result, even when the items before it
// matched.
TEST_F(DiagnosisTest, CompareReportsEqualityOrTheFirstDifference) {
  // Expected in the error's `tag` attribute when a read fails on a connected device. Without a
  // connection that attribute holds the device tag instead.
  const wchar_t* kNoDeviceRead = L"communication error data exchange not possible";
  // Values are trimmed and then compared by the item's type: "  42 " equals the Int16 42, and the
  // text "12.5" equals the Float 12.5. Floats are not compared through a rounded text, so 0.1 and
  // 0.100001 differ. Letter case counts. A blank text equals another blank text, but a blank
  // number differs from whatever the device holds, and its descriptor shows an empty Dtm value.
  const CompareCase cases[] = {
      {"all equal, both sides trimmed",
       {Variant::Str(L" TT-101 "), Variant::Str(L"12.5"), Variant::Str(L"  42 ")},
       {Variant::Str(L"TT-101"), Variant::R4(12.5f), Variant::I2(42)},
       L"equal", nullptr, nullptr, nullptr},
      {"changed Float is found",
       {Variant::Str(L"TT-101"), Variant::Str(L"12.5"), Variant::I2(42)},
       {Variant::Str(L"TT-101"), Variant::R4(13.25f), Variant::I2(42)},
       L"notEqual", L"damping",
       L"Dtm value = 12.5, Device value = 13.25", nullptr},
      {"Float differing below text precision is found",
       {Variant::Str(L"TT-101"), Variant::R4(0.1f), Variant::I2(42)},
       {Variant::Str(L"TT-101"), Variant::R4(0.100001f), Variant::I2(42)},
       L"notEqual", L"damping",
       L"Dtm value = 0.1, Device value = 0.100001", nullptr},
      {"not-a-number on both sides compares equal",
       {Variant::Str(L"TT-101"), Variant::Str(L"NaN"), Variant::I2(42)},
       {Variant::Str(L"TT-101"), Variant::Str(L"-nan"), Variant::I2(42)},
       L"equal", nullptr, nullptr, nullptr},
      {"letter case differs",
       {Variant::Str(L"tt-101"), Variant::R4(12.5f), Variant::I2(42)},
       {Variant::Str(L"TT-101"), Variant::R4(12.5f), Variant::I2(42)},
       L"notEqual", L"tag", L"Dtm value = tt-101, Device value = TT-101", nullptr},
      {"two differences: only the first is reported",
       {Variant::Str(L"A"), Variant::R4(1.0f), Variant::I2(1)},
       {Variant::Str(L"B"), Variant::R4(2.0f), Variant::I2(2)},
       L"notEqual", L"tag", L"Dtm value = A, Device value = B", nullptr},
      // What a download cannot write is a difference, whatever the device holds.
      {"an item the data set lacks",
       {Variant::Str(L"TT-101"), Variant::R4(12.5f), Variant()},
       {Variant::Str(L"TT-101"), Variant::R4(12.5f), Variant::I2(42)},
       L"notEqual", L"limit", L"Not in the DTM's data set, Device value = 42", nullptr},
      {"a number held blank",
       {Variant::Str(L"TT-101"), Variant::R4(12.5f), Variant::Str(L"  ")},
       {Variant::Str(L"TT-101"), Variant::R4(12.5f), Variant::I2(42)},
       L"notEqual", L"limit", L"Dtm value = , Device value = 42", nullptr},
      {"a text held blank as the device holds it",
       {Variant::Str(L""), Variant::R4(12.5f), Variant::I2(42)},
       {Variant::Str(L"  "), Variant::R4(12.5f), Variant::I2(42)},
       L"equal", nullptr, nullptr, nullptr},
      {"third item not read after two matched",
       {Variant::Str(L"TT-101"), Variant::R4(12.5f), Variant::I2(42)},
       {Variant::Str(L"TT-101"), Variant::R4(12.5f), Variant()},
       nullptr, nullptr, nullptr, L"unknownError"},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    DiagnosisDtm& dtm = Online();
    Store(dtm, c.offline, c.device);
    const std::wstring document = RunCompare(dtm);
    // Attributes gives an empty map for an absent element, for one without attributes and for text
    // that does not parse, so the emptiness checks below rely on the other checks to prove that
    // the document is readable.
    const auto result = Attributes(document, L"fdt:FDT/fdt:CompareResult");
    const auto entry = Attributes(document, L"fdt:FDT/fdt:CompareResult/fdt:StatusInformation/fdt:EnumeratorEntry");
    const auto error = Attributes(document, L"fdt:FDT/fdt:CommunicationError");
    if (c.statusFlag != nullptr) {
      EXPECT_EQ(Get(result, L"statusFlag"), c.statusFlag) << document;
    } else {
      // The two items that matched before the failed read must leave no partial result behind.
      EXPECT_TRUE(result.empty()) << document;
    }
    if (c.entryName != nullptr) {
      // Counts entries in the whole document, so a second reported difference is caught wherever
      // it stands.
      EXPECT_EQ(CountNodes(document, L"//fdt:EnumeratorEntry"), 1) << document;
      EXPECT_EQ(Get(entry, L"index"), L"0");
      EXPECT_EQ(Get(entry, L"name"), c.entryName);
      EXPECT_EQ(Get(entry, L"descriptor"), c.descriptor);
    } else {
      // Zero also proves that the document parsed, since CountNodes answers -1 when it does not.
      EXPECT_EQ(CountNodes(document, L"//fdt:EnumeratorEntry"), 0) << document;
    }
    if (c.communicationError != nullptr) {
      EXPECT_EQ(Get(error, L"communicationError"), c.communicationError) << document;
      EXPECT_EQ(Get(error, L"tag"), kNoDeviceRead);
    } else {
      EXPECT_TRUE(error.empty()) << document;
    }
  }
}

// "reading" (Dynamic) and "serial" (Constant) are not on the device: a read
// of either would end the compare with a communication error.
TEST_F(DiagnosisTest, CompareReadsOnlyStaticItemsWithADefinition) {
  DiagnosisDtm& dtm = Online();
  Store(dtm, {Variant::Str(L"T"), Variant::R4(1.0f), Variant::I2(1)},
        {Variant::Str(L"T"), Variant::R4(1.0f), Variant::I2(1)});
  // Capturing starts after the DTM is online and its values are stored, just before the compare
  // whose messages are checked.
  DtmLogCapture log;
  const std::wstring document = RunCompare(dtm);
  EXPECT_EQ(Get(Attributes(document, L"fdt:FDT/fdt:CompareResult"), L"statusFlag"), L"equal") << document;
  std::string errors;
  // Joins the error lines so that one search covers them all. Passing over an item is logged as an
  // error, yet the compare still ends as "equal".
  for (const std::string& line : log.At("ERROR")) errors += line + "\n";
  EXPECT_NE(errors.find("IDtmOnlineDiagnosis::Compare StorageType Not Static"), std::string::npos);
  EXPECT_NE(errors.find("IDtmOnlineDiagnosis::Compare DataItemDefinition Null for ItemName = undefined_item"),
            std::string::npos);
}

struct NotConnectedCase {
  LONG status;
  const wchar_t* error;
};

// Each connection status has its own error name in the document. The call itself still succeeds,
// because the DTM is in state 6 and only the connection is gone.
TEST_F(DiagnosisTest, CompareWithoutConnectionAnswersTheCommunicationError) {
  const NotConnectedCase cases[] = {
      {DtmLib::kConnectionNotConnected, L"noConnection"},
      {DtmLib::kConnectionAborted, L"abort"},
      {DtmLib::kConnectionInvalidDevice, L"unknownError"},
  };
  for (const NotConnectedCase& c : cases) {
    SCOPED_TRACE(c.status);
    // Online() leaves the connection up, so the status of the case has to be set after it.
    DiagnosisDtm& dtm = Online();
    dtm.SetConnectionStatus(c.status);
    dtm.connectDocument = nullptr;  // a new connect request cannot go out
    const std::wstring document = RunCompare(dtm);
    const auto error = Attributes(document, L"fdt:FDT/fdt:CommunicationError");
    EXPECT_EQ(Get(error, L"communicationError"), c.error) << document;
    // The tag names the device here, unlike the fixed text used when a single read fails on a live
    // connection.
    EXPECT_EQ(Get(error, L"tag"), L"Tag1");
    EXPECT_TRUE(Attributes(document, L"fdt:FDT/fdt:CompareResult").empty()) << document;
    // A connect request that could not go out must not stay marked as pending, or the DTM would
    // appear to wait for an answer that cannot come.
    EXPECT_FALSE(dtm.ConnectPending());
  }
}

// The refusal is S_FALSE, which SUCCEEDED() accepts, so a caller has to compare with S_OK before
// it uses the output.
TEST_F(DiagnosisTest, DiagnosisOutsideCommunicationIsRefusedAndLeavesTheOutput) {
  DiagnosisDtm& dtm = ConfiguredDiagnosis();  // state 5
  BSTR compare = nullptr;
  BSTR status = nullptr;
  EXPECT_EQ(dtm.Compare(&compare), S_FALSE);
  EXPECT_EQ(dtm.GetDeviceStatus(&status), S_FALSE);
  EXPECT_EQ(compare, nullptr);
  EXPECT_EQ(status, nullptr);
  // The refusal comes before the device is asked for its status.
  EXPECT_EQ(dtm.deviceStatusReads, 0);
}

// A compare that cannot produce its document fails; it never answers S_OK
// without one.
TEST_F(DiagnosisTest, CompareWithoutUsableTemplateFails) {
  struct Case {
    const char* name;
    const wchar_t* templateText;  // null: no template file
  };
  const Case cases[] = {
      {"no template", nullptr},
      {"result without status flag",
       L"<fdt:FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:CompareResult deviceInitiatedCommunication='0'/>"
       L"</fdt:FDT>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiagnosisDtm& dtm = Online();
    // Both sides hold equal values, so nothing but the template can make this compare fail.
    Store(dtm, {Variant::Str(L"T"), Variant::R4(1.0f), Variant::I2(1)},
          {Variant::Str(L"T"), Variant::R4(1.0f), Variant::I2(1)});
    // The template is changed after the DTM went online, so the test depends on Compare reading
    // the file at the time of the call.
    const fs::path file = folder_ / "data" / "OnlineCompare.xml";
    if (c.templateText == nullptr) {
      // SetUp copies the template once per test, so the file stays away after this case and the
      // next one creates it anew.
      fs::remove(file);
    } else {
      // The temporary stream closes at the end of the statement, so the text is on disk before
      // Compare opens the file.
      std::ofstream(file) << platform::Narrow(c.templateText);
    }
    BSTR compare = nullptr;
    EXPECT_EQ(dtm.Compare(&compare), E_FAIL);
    EXPECT_EQ(compare, nullptr);
  }
}

// `reads` counts calls of the DTM's own status read: none without a connection, otherwise exactly
// one.
struct DeviceStatusCase {
  const char* name;
  LONG connection;
  DtmLib::StatusCode status;
  const wchar_t* flag;
  const wchar_t* deviceInitiated;
  int reads;
};

// The flag is "ok" only for kSuccess over a live connection. `deviceInitiatedCommunication` is "1"
// when the device itself gave the verdict, good or bad: kGeneralFailure yields "error" with "1",
// while kCommunicationError and kNoReadConverter yield "error" with "0".
TEST_F(DiagnosisTest, DeviceStatusFollowsConnectionAndTheDeviceRead) {
  const DeviceStatusCase cases[] = {
      {"not connected", DtmLib::kConnectionNotConnected, DtmLib::Status::kSuccess, L"error", L"0", 0},
      {"aborted", DtmLib::kConnectionAborted, DtmLib::Status::kSuccess, L"error", L"0", 0},
      {"healthy", DtmLib::kConnectionConnected, DtmLib::Status::kSuccess, L"ok", L"1", 1},
      {"device reports a fault", DtmLib::kConnectionConnected, DtmLib::Status::kGeneralFailure, L"error", L"1", 1},
      {"device not reached", DtmLib::kConnectionConnected, DtmLib::Status::kCommunicationError, L"error", L"0", 1},
      {"warning status", DtmLib::kConnectionConnected, DtmLib::Status::kNoReadConverter, L"error", L"0", 1},
  };
  for (const DeviceStatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    DiagnosisDtm& dtm = Online();
    // Has to follow Online(), which sets the status to connected.
    dtm.SetConnectionStatus(c.connection);
    dtm.deviceStatus = c.status;
    com::Bstr document;
    EXPECT_EQ(dtm.GetDeviceStatus(document.Out()), S_OK);
    const auto status = Attributes(document.str(), L"fdt:FDT/fdt:DtmDeviceStatus");
    // Attributes are keyed by their full node name, and in this document the flag carries the
    // "fdt:" prefix, unlike the `statusFlag` of a CompareResult.
    EXPECT_EQ(Get(status, L"fdt:statusFlag"), c.flag) << document.str();
    EXPECT_EQ(Get(status, L"deviceInitiatedCommunication"), c.deviceInitiated);
    EXPECT_EQ(dtm.deviceStatusReads, c.reads);
  }
}

// ---------------------------------------------------------------------------
// The frame's events
// ---------------------------------------------------------------------------

TEST_F(DiagnosisTest, ParameterChangeIsHandedOnWithoutPath) {
  DiagnosisDtm& dtm = ConfiguredDiagnosis();
  struct Case {
    HRESULT hr;
    VARIANT_BOOL answer;
    bool logged;
  };
  // A failure is either a bad HRESULT or S_OK with VARIANT_FALSE; each alone is enough for the log
  // line, as the second and third cases show.
  for (const Case c : {Case{S_OK, VARIANT_TRUE, false}, Case{S_OK, VARIANT_FALSE, true}, Case{E_FAIL, VARIANT_TRUE, true}}) {
    // One DTM serves all three cases, so the recorded calls are cleared to let the size check
    // below count this case alone.
    dtm.setParameterCalls.clear();
    dtm.setParameterResult = c.hr;
    dtm.setParameterAnswer = c.answer;
    // A new capture for each case keeps an error logged by an earlier case from counting here.
    DtmLogCapture log;
    EXPECT_EQ(dtm.OnParameterChanged(com::Bstr(L"Other").get(), com::Bstr(L"<p/>").get()), S_OK);
    ASSERT_EQ(dtm.setParameterCalls.size(), 1u);
    EXPECT_TRUE(dtm.setParameterCalls[0].pathIsNull);
    EXPECT_EQ(dtm.setParameterCalls[0].document, L"<p/>");
    EXPECT_EQ(!log.At("ERROR", "CDeviceDtmBase::OnParameterChanged HandleSetParameter failed").empty(), c.logged);
  }
}

// The handler moves from not locked to locked by another user and back, as the frame's events tell
// it. A lock held by this DTM takes precedence over such events.
TEST_F(DiagnosisTest, DataSetEventsGoToTheLockHandler) {
  DiagnosisDtm& dtm = ConfiguredDiagnosis();
  DtmLib::DataSetHandler& handler = *dtm.GetDataSetHandler();
  com::Bstr tag(L"Tag1"), user(L"Someone");

  EXPECT_EQ(dtm.OnLockDataSet(tag.get(), user.get()), S_OK);
  EXPECT_EQ(handler.LockState(), DtmLib::DataSetHandler::kLockedByOtherUser);
  EXPECT_EQ(handler.UserName(), L"Someone");

  // Starts at VARIANT_FALSE, so the expected VARIANT_TRUE must have been written by the call.
  VARIANT_BOOL unlocked = VARIANT_FALSE;
  EXPECT_EQ(dtm.OnUnlockDataSet(tag.get(), user.get(), &unlocked), S_OK);
  EXPECT_EQ(unlocked, VARIANT_TRUE);
  EXPECT_EQ(handler.LockState(), DtmLib::DataSetHandler::kNotLocked);

  ASSERT_TRUE(handler.LockDataSet());  // this DTM holds the lock now
  // The other user's lock event is refused while this DTM holds the lock, and the state must not
  // change, or the DTM would lose track of its own lock.
  EXPECT_EQ(dtm.OnLockDataSet(tag.get(), user.get()), E_FAIL);
  EXPECT_EQ(handler.LockState(), DtmLib::DataSetHandler::kLockedByThisDtm);
}

// The DTM is only created here, not configured, so both events must fail cleanly with E_FAIL and
// not report the data set as unlocked.
TEST_F(DiagnosisTest, DataSetEventsBeforeTheEnvironmentAreRefused) {
  TestDeviceDtm& dtm = CreateDtm();
  VARIANT_BOOL unlocked = VARIANT_FALSE;
  EXPECT_EQ(dtm.OnLockDataSet(com::Bstr(L"T").get(), com::Bstr(L"U").get()), E_FAIL);
  EXPECT_EQ(dtm.OnUnlockDataSet(com::Bstr(L"T").get(), com::Bstr(L"U").get(), &unlocked), E_FAIL);
  EXPECT_EQ(unlocked, VARIANT_FALSE);
}

}  // namespace
}  // namespace diagnosis_test
