// Function lists, the DTM information answer, the information read at
// environment time, protocol checks, channels and the ActiveX look-ups.
#include <gtest/gtest.h>

#include <fstream>

#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/guid.h"
#include "tests/CoreLib/DtmLib/information/InformationFixture.h"
#include "xmldocs/generic/DeviceType.h"

namespace information_test {
namespace {

// An unwritten answer and an empty string both come back as L"", so callers that need the
// difference pass written, which tells whether the pointer was set. Attach takes over the raw
// string and frees it once the text has been copied out.
std::wstring Functions(InfoDtm& dtm, const std::wstring& phaseDocument, bool* written = nullptr) {
  BSTR raw = nullptr;
  EXPECT_EQ(dtm.GetFunctions(com::Bstr(phaseDocument).get(), &raw), S_OK);
  if (written) *written = raw != nullptr;
  return com::Bstr::Attach(raw).str();
}

// Works like Functions, but takes the expected HRESULT as a parameter because a missing template
// makes GetInformation answer S_FALSE instead of S_OK.
std::wstring Information(InfoDtm& dtm, HRESULT expected = S_OK, bool* written = nullptr) {
  BSTR raw = nullptr;
  EXPECT_EQ(dtm.GetInformation(&raw), expected);
  if (written) *written = raw != nullptr;
  return com::Bstr::Attach(raw).str();
}

// Status 1 selects the online list, 0 and 2 both select the offline list, and 3 and 7 select the
// list for an invalid device. The answer is compared with the whole file text, so any change
// GetFunctions made to the list would show up.
TEST_F(InformationTest, GetFunctionsAnswersTheListOfTheConnectionStatus) {
  InfoDtm& dtm = ConfiguredDtm();
  const std::pair<LONG, const char*> cases[] = {
      {0, "DTMFunctionsOffLine.xml"},       {1, "DTMFunctions.xml"}, {2, "DTMFunctionsOffLine.xml"},
      {3, "DTMFunctionsInvalidDevice.xml"}, {7, "DTMFunctionsInvalidDevice.xml"},
  };
  for (const auto& [status, file] : cases) {
    dtm.SetConnectionStatus(status);
    EXPECT_EQ(Functions(dtm, kOperationPhase), ReadData(DataFile(file))) << "status " << status;
  }
  // Opened in binary mode because the comparison is byte by byte. The marker holds the word TRUE
  // as UTF-16 in little-endian order without a byte order mark: four characters, eight bytes.
  std::ifstream marker(DataFile("DtmInspectorMainCompare.xml"), std::ios::binary);
  // The extra parentheses around the first iterator keep the compiler from reading this line as a
  // function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>());
  // The length 8 has to be given, since a string built from the literal alone would end at the
  // first zero byte and hold just the T.
  EXPECT_EQ(bytes, std::string("T\0R\0U\0E\0", 8));

  // The device layer may change the list.
  dtm.helpSuffix = L"<!-- help -->";
  // The connection status is still 7 from the last row of the loop, which is why the invalid
  // device list is the one extended here.
  EXPECT_EQ(Functions(dtm, kOperationPhase), ReadData(DataFile("DTMFunctionsInvalidDevice.xml")) + L"<!-- help -->");
}

// Two kinds of refusal are told apart. A wrong state hands back an allocated empty string, while
// an empty phase, an unreadable document or a failed AddHelpDocument leaves the pointer null. All
// of them return S_OK, so the HRESULT does not reveal a refusal.
TEST_F(InformationTest, GetFunctionsRefusalsLeaveTheAnswerUnwritten) {
  InfoDtm& dtm = EnvironmentDtm();
  bool written = false;
  {
    DtmLogCapture log;
    EXPECT_EQ(Functions(dtm, kOperationPhase, &written), L"");  // state 2: a new empty string
    EXPECT_TRUE(written);
    EXPECT_EQ(log.At("ERROR"),
              std::vector<std::string>{"CDeviceDtmBase::GetFunctions state machine failed, current state = 2"});
    EXPECT_FALSE(fs::exists(DataFile("DtmInspectorMainCompare.xml")));
  }
  // The state is forced rather than reached by configuring, which is enough to pass the state
  // check. No connection status is set in this test, and the list expected below is the offline
  // one.
  dtm.SetState(DtmLib::DtmStateConfigured);
  struct Case {
    const wchar_t* document;
    const char* error;  // empty: the list is answered
  };
  const Case cases[] = {
      {L"<FDT xmlns='x-schema:DTMGetFunctionsSchema.xml' operationPhase=''/>",
       "CDeviceDtmBase::GetFunctions operationID is not provided by frame application"},
      {L"<FDT xmlns='x-schema:DTMGetFunctionsSchema.xml'/>", ""},  // absent phase: a null text passes
      {L"not xml", "CDeviceDtmBase::GetFunctions failed to create pxmlObject hr = "},
  };
  for (const Case& c : cases) {
    // A new capture for each row keeps the expected count of one error from including messages of
    // earlier rows.
    DtmLogCapture log;
    const std::wstring answer = Functions(dtm, c.document, &written);
    if (*c.error == '\0') {
      EXPECT_EQ(answer, ReadData(DataFile("DTMFunctionsOffLine.xml")));
    } else {
      EXPECT_FALSE(written) << c.error;
      EXPECT_EQ(log.At("ERROR", c.error).size(), 1u) << c.error;
    }
  }
  // The double now returns 1 and appends nothing. The phase document is valid and the list is
  // available at this point, yet it must not be handed out once this step fails.
  dtm.helpDocumentResult = 1;
  DtmLogCapture log;
  Functions(dtm, kOperationPhase, &written);
  EXPECT_FALSE(written);
  EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"CDeviceDtmBase::GetFunctions AddHelpDocument Failed"});
}

TEST_F(InformationTest, GetFunctionsWaitsForAnOutstandingConnectResponse) {
  InfoDtm& dtm = ConfiguredDtm();
  // Nothing in this test clears the pending flag, so the wait cannot end early and the time-out
  // path is certain to be taken.
  dtm.SetConnectPending(true);
  dtm.SetConnectionStatus(1);
  DtmLogCapture log;
  // No response comes: the wait ends by its time-out (20 s of clock time,
  // run faster here) and the list of the current status follows.
  platform::ScopedClockRate fast(200.0);
  // The clock rate object has to stay alive during this call: at rate 200 the 20 seconds pass in
  // about 0.1 seconds of real time.
  EXPECT_EQ(Functions(dtm, kOperationPhase), ReadData(DataFile("DTMFunctions.xml")));
  EXPECT_EQ(log.At("DEBUG", "CDeviceDtmBase::GetFunctions Waiting for connectResponse ...").size(), 1u);
}

TEST_F(InformationTest, InvokeFunctionAndPrivateDialogFlags) {
  InfoDtm& dtm = EnvironmentDtm();
  // Starts at VARIANT_TRUE so that the two refusals below have to write VARIANT_FALSE themselves.
  // The second one must do so again, and the dialog flag has to stay 0.
  VARIANT_BOOL result = VARIANT_TRUE;
  EXPECT_EQ(dtm.InvokeFunctionRequest(com::Bstr(L"id").get(), com::Bstr(FunctionCall(101)).get(), &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(dtm.PrivateDialogEnabled(VARIANT_TRUE, &result), S_OK);  // state 2: refused
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(dtm.PrivateDialog(), 0);
  dtm.SetState(DtmLib::DtmStateConfigured);
  EXPECT_EQ(dtm.PrivateDialogEnabled(VARIANT_TRUE, &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(dtm.PrivateDialog(), 1);
  // VARIANT_TRUE is -1, so a plain 1 counts as a request to disable even though it is not zero.
  // The stored flag drops from 1 back to 0.
  EXPECT_EQ(dtm.PrivateDialogEnabled(1, &result), S_OK);  // only exactly VARIANT_TRUE enables
  EXPECT_EQ(dtm.PrivateDialog(), 0);
}

// ---------------------------------------------------------------------------
// Information read at environment time
// ---------------------------------------------------------------------------

TEST_F(InformationTest, EnvironmentReadsTheInformationFileOfAnFdt12Frame) {
  // No frame version document is passed on this route, so the frame's release number stays 0 and
  // the FDT 1.2 information file supplies the values below.
  InfoDtm& dtm = EnvironmentDtm();
  EXPECT_EQ(dtm.ProtocolIds(), std::vector<std::wstring>{dtmcore_test::kFfH1});
  // The list carries a 0 after the two languages, so its size is one more than the number of
  // usable ids. Code that walks or counts it has to allow for that.
  EXPECT_EQ(dtm.LanguageIds(), (std::vector<LONG>{1033, 1031, 0}));
  EXPECT_EQ(dtm.DtmName(), L"Test DTM for FDT 1.2");
  EXPECT_EQ(dtm.DtmVersion(), L"1.2.0.3");
  EXPECT_EQ(dtm.VendorName(), L"Vendor One");
  EXPECT_EQ(dtm.ClassificationId(), L"pressure");
  EXPECT_EQ(dtm.DeviceTypeId(), 3);
  EXPECT_EQ(dtm.ManufacturerId(), 4478);
  EXPECT_TRUE(dtm.DateValid());
  // The last FDT version of the device information whose name is the DTM name.
  EXPECT_EQ(dtm.FdtVersionTexts(), (std::vector<std::wstring>{L"1", L"2", L"1", L"7"}));

  struct Case {
    std::wstring protocol;
    bool supported;
  };
  // The protocol comparison ignores letter case but is otherwise exact: a leading space or
  // surrounding braces make the id unknown. The device type id follows different rules, as the
  // identification test below shows.
  const Case cases[] = {
      {L"036D1691-387B-11D4-86E1-00E0987270B9", true},    // upper case against the file's lower case
      {L"036d1691-387b-11d4-86e1-00e0987270b9", true},
      {L"{036D1691-387B-11D4-86E1-00E0987270B9}", false},  // braces are not removed
      {L" 036D1691-387B-11D4-86E1-00E0987270B9", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    // The plain query and the COM-style call must agree on each row, which is why both are checked
    // against the same expectation.
    EXPECT_EQ(dtm.IsFdtDeviceTypeSupported(c.protocol), c.supported) << Narrow(c.protocol);
    VARIANT_BOOL result = VARIANT_TRUE;
    DtmLogCapture log;
    EXPECT_EQ(dtm.FdtDeviceTypeSupported(com::Bstr(c.protocol).get(), &result), S_OK);
    EXPECT_EQ(result, c.supported ? VARIANT_TRUE : VARIANT_FALSE);
    // An unsupported protocol is an ordinary negative answer and is not logged as an error. An
    // empty text is also answered with VARIANT_FALSE, but it does log one.
    EXPECT_EQ(log.At("ERROR").size(), c.protocol.empty() ? 1u : 0u);
  }
}

TEST_F(InformationTest, UnreadableInformationFileLeavesEmptyListsAndLogs) {
  // The file has to be gone before the DTM first asks for it, because file reads are cached and a
  // later removal would not be noticed.
  fs::remove(DataFile("DtmInformation1_2.xml"));
  InfoDtm& dtm = CreateInfoDtm();
  DtmLogCapture log;
  // The steps are written out here instead of using EnvironmentDtm, so that the log capture
  // already runs during Environment and the returned flag can be checked.
  ASSERT_EQ(dtm.InitNew(), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm.Environment(com::Bstr(L"Tag1").get(), Container(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);  // the environment goes on
  EXPECT_TRUE(dtm.ProtocolIds().empty());
  EXPECT_TRUE(dtm.LanguageIds().empty());
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::InitializeDtmInformation failed to create pxmlObject hr = ").size(), 1u);
  // The failed read is cached as the empty text: the second reader gets an empty document.
  EXPECT_EQ(log.At("ERROR", "LoadDtmInformation get_deviceTypeId failed hr = ").size(), 1u);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::UpdateFDTVersion deviceInfo  Null; Please verify the DtmName in "
                            "DtmInformation.xml and  \t\t\t\t\t\tthe Name in <DtmInformationSection>")
                .size(),
            1u);
  // Without its template the information answer fails.
  {
    fs::remove(DataFile("DtmInformation.xml"));
    // Release number 1 makes GetInformation use DtmInformation.xml, the template removed just
    // above, instead of the FDT 1.2 file.
    dtm.SetFrameRelease(1);
    bool written = true;
    // S_FALSE is a success code for the FAILED macro, so a caller testing only that would miss
    // this failure. The null answer is the other sign of it.
    EXPECT_EQ(Information(dtm, S_FALSE, &written), L"");
    EXPECT_FALSE(written);
    EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::GetInformation GetFileData failed ").size(), 1u);
  }
  // No language is supported now: SetLanguage falls back to 1033.
  VARIANT_BOOL result = VARIANT_TRUE;
  // The requested language and the fallback are both 1033, so the id alone cannot show what
  // happened. The VARIANT_FALSE answer is what proves the request was refused.
  EXPECT_EQ(dtm.SetLanguage(1033, &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(dtm.GetLanguageId(), 1033);
}

// ---------------------------------------------------------------------------
// The information answer
// ---------------------------------------------------------------------------

TEST_F(InformationTest, GetInformationOfAnFdt12FrameChangesOnlyTheIconPath) {
  InfoDtm& dtm = EnvironmentDtm();
  // Setting an id gives the later check that dtmDevTypeID is absent its meaning: the id is known
  // to the DTM and still must not appear in an answer for an FDT 1.2 frame.
  dtm.UpdateDtmDeviceTypeID(L"11111111-2222-3333-4444-555555555555", L"1");
  const std::wstring answer = Information(dtm);
  com::Bstr data;
  ASSERT_EQ(dtm.GetAppDataPath(data.Out()), S_OK);
  // The expected path is built from the DTM's own data folder at run time because that folder
  // differs from run to run. NativePath puts it into the platform's form before the comparison.
  const std::wstring icon = platform::NativePath(data.str() + L"images\\devicesmall.ico");
  // The closing quote in the searched text matters. Without it the longer name ending in 1.2.1
  // would match too, and the wrong template would go unnoticed.
  EXPECT_NE(answer.find(L"Test DTM for FDT 1.2\""), std::wstring::npos) << Narrow(answer);
  EXPECT_NE(answer.find(L"path=\"" + icon + L"\""), std::wstring::npos) << Narrow(answer);
  EXPECT_EQ(answer.find(L"release="), std::wstring::npos);
  EXPECT_EQ(answer.find(L"dtmDevTypeID"), std::wstring::npos);
  EXPECT_EQ(dtm.informationHandled, 1);

  // Outside its states nothing is answered.
  dtm.SetState(DtmLib::DtmStateLoaded);
  bool written = true;
  // The helper still expects S_OK here, so after the change of state the unwritten pointer is the
  // sole sign that nothing was answered.
  Information(dtm, S_OK, &written);
  EXPECT_FALSE(written);
}

TEST_F(InformationTest, GetInformationPassesOnAFailedIconPath) {
  // A template without the device icon: the document refuses the path.
  std::ofstream(DataFile("DtmInformation.xml"))
      << "<FDT xmlns='x-schema:DTMInformationSchema.xml'><DtmInfo><FDTVersion major='1' minor='2'/></DtmInfo></FDT>";
  // The temporary stream above closes its file at the end of its statement, so the shortened
  // template is complete on disk before the DTM exists and can cache a read of it.
  InfoDtm& dtm = EnvironmentDtm();
  dtm.SetFrameRelease(1);
  DtmLogCapture log;
  BSTR raw = nullptr;
  // Called directly instead of through Information, because the exact failure code is not fixed in
  // advance and is needed to build the expected log text.
  const HRESULT hr = dtm.GetInformation(&raw);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"CDeviceDtmBase::GetInformation put_ImagePath failed hr = " +
                                                       std::to_string(hr)});
  // The double's HandleGetInformation must not be reached once the icon path has failed, so a
  // derived class does not get to extend an incomplete document.
  EXPECT_EQ(dtm.informationHandled, 0);
}

// The version document is read after Environment has finished, so two files play a part: the
// stored languages and name come from the FDT 1.2 file, while the later answer is built from the
// full one. The stored name and the name in the answer therefore differ on the same instance.
TEST_F(InformationTest, Environment2OfAnFdt121FrameSelectsTheFullInformationFile) {
  InfoDtm& dtm = CreateInfoDtm();
  dtm.UpdateDtmDeviceTypeID(L"11111111-2222-3333-4444-555555555555", L"1");
  ASSERT_EQ(dtm.InitNew(), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  const std::wstring frame = FrameInformation(L"<v:FDTVersion major='1' minor='2' release='1' build='0'/>");
  ASSERT_EQ(dtm.Environment2(com::Bstr(L"Tag1").get(), Container(), com::Bstr(frame).get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.FrameVersion(), (std::vector<SHORT>{1, 2, 1, 0}));
  // During Environment the release number was still 0: lists and identity of the FDT 1.2 file.
  EXPECT_EQ(dtm.LanguageIds(), (std::vector<LONG>{1033, 1031, 0}));
  EXPECT_EQ(dtm.DtmName(), L"Test DTM for FDT 1.2");

  const std::wstring answer = Information(dtm);
  EXPECT_NE(answer.find(L"Test DTM for FDT 1.2.1"), std::wstring::npos) << Narrow(answer);
  EXPECT_NE(answer.find(L"release=\"1\""), std::wstring::npos) << Narrow(answer);
  EXPECT_NE(answer.find(L"build=\"7\""), std::wstring::npos) << Narrow(answer);
  EXPECT_NE(answer.find(L"dtmDevTypeID=\"11111111-2222-3333-4444-555555555555\""), std::wstring::npos);
  EXPECT_NE(answer.find(L"dtmDevTypeIDVersion=\"1\""), std::wstring::npos);
}

// ---------------------------------------------------------------------------
// Channels and device identification
// ---------------------------------------------------------------------------

TEST_F(InformationTest, GetChannelsAnswersOnlyInItsStates) {
  InfoDtm& dtm = ConfiguredDtm();
  IFdtChannelCollection* channels = nullptr;
  EXPECT_EQ(dtm.GetChannels(&channels), S_OK);
  EXPECT_EQ(dtm.channelCalls, 1);
  // From now on the double throws a std::runtime_error. GetChannels must catch it, log its text
  // and answer S_FALSE, so that no C++ exception crosses the COM boundary.
  dtm.channelThrows = true;
  {
    DtmLogCapture log;
    EXPECT_EQ(dtm.GetChannels(&channels), S_FALSE);
    EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"CDeviceDtmBase::GetChannels Exception in Configuring "
                                                         "no channel configuration"});
  }
  for (DtmLib::DtmState state : {DtmLib::DtmStateLoaded, DtmLib::DtmStatePreparedToDelete}) {
    dtm.SetState(state);
    EXPECT_EQ(dtm.GetChannels(&channels), S_FALSE);
  }
  // The count is 2 because the double increments it before throwing: one normal call and one that
  // threw. The two calls in the wrong states never got as far as the handler.
  EXPECT_EQ(dtm.channelCalls, 2);
}

TEST_F(InformationTest, DeviceIdentificationChecksTheDeviceTypeAndProtocol) {
  InfoDtm& dtm = ConfiguredDtm();
  const std::wstring id = L"ABCDEF01-2222-3333-4444-555555555555";
  dtm.UpdateDtmDeviceTypeID(id, L"1");
  struct Case {
    std::wstring deviceType;
    std::wstring protocol;
    const wchar_t* frameMessage;  // null: the handler answers
  };
  // The two ids follow opposite rules. The device type may be wrapped in braces but must match in
  // letter case, so the lower-case form is refused. The protocol id is refused when braces are put
  // around it.
  const Case cases[] = {
      {L"{" + id + L"}", dtmcore_test::kFfH1, nullptr},
      {L"abcdef01-2222-3333-4444-555555555555", dtmcore_test::kFfH1,
       L"DTMdeviceID is not supported; Not possible to send device identificationInformation"},
      {id, L"{" + std::wstring(dtmcore_test::kFfH1) + L"}",
       L"ProtocolD is not supported; Not possible to send device identificationInformation"},
  };
  for (const Case& c : cases) {
    // The frame keeps its messages across rows, so they are cleared to let each row check for
    // exactly its own message or for none.
    Frame().errorMessages.clear();
    const int before = dtm.identificationCalls;
    com::Bstr answer;
    EXPECT_EQ(dtm.GetDeviceIdentificationInformation(com::Bstr(c.deviceType).get(), com::Bstr(c.protocol).get(),
                                                     answer.Out()),
              S_OK);
    if (c.frameMessage == nullptr) {
      EXPECT_EQ(answer.str(), L"<identification/>");
      EXPECT_EQ(dtm.identificationCalls, before + 1);
      EXPECT_TRUE(Frame().errorMessages.empty());
    } else {
      // A refusal hands back an allocated empty string, not a null pointer. Together with the
      // unchanged call counter this shows that the answer did not come from the handler.
      EXPECT_FALSE(answer.is_null());
      EXPECT_EQ(answer.str(), L"");
      EXPECT_EQ(dtm.identificationCalls, before);
      EXPECT_EQ(Frame().errorMessages, std::vector<std::wstring>{c.frameMessage});
    }
  }
  dtm.SetState(DtmLib::DtmStateLoaded);
  com::Bstr answer;
  EXPECT_EQ(dtm.GetDeviceIdentificationInformation(com::Bstr(id).get(), com::Bstr(dtmcore_test::kFfH1).get(),
                                                   answer.Out()),
            S_OK);
  EXPECT_EQ(answer.str(), L"");
}

// ---------------------------------------------------------------------------
// ActiveX look-ups by function call
// ---------------------------------------------------------------------------

TEST_F(InformationTest, ActiveXLookupsFollowTheUseCaseAndConnection) {
  InfoDtm& dtm = ConfiguredDtm();
  // The expected text is derived from the class id with the library's own conversion, so the
  // comparison does not depend on how a GUID is spelled out by hand.
  const std::wstring deviceTypeGuid = DtmLib::GuidToWString(CLSID_DeviceType);
  struct Case {
    int functionId;
    LONG connection;
    const wchar_t* guid;    // GetActiveXGuid
    const wchar_t* progId;  // GetActiveXProgId
  };
  const Case cases[] = {
      {101, 1, L"", L"DtmVarn.DtmGuiContainer"},  // unregistered ProgID: no GUID
      {101, 0, L"", L""},                          // Online use case, not connected
      {101, 2, L"", L"DtmVarn.DtmGuiContainer"},   // an aborted connection refuses nothing
      {102, 1, L"", L""},                          // Offline use case while connected
      {106, 1, deviceTypeGuid.c_str(), L"GenericVarnP.DeviceType"},
      {999, 1, L"", L""},                          // unknown function
      {0, 1, L"", L""},                            // function id 0: no function
  };
  for (const Case& c : cases) {
    dtm.SetConnectionStatus(c.connection);
    com::Bstr call(FunctionCall(c.functionId));
    com::Bstr guidText, progId;
    // An empty GUID has two possible causes: the use case was refused, or its ProgID is not
    // registered. For function 101 the GUID is empty with status 0 and with status 1, and the
    // ProgID look-up on the next line tells the cases apart.
    EXPECT_EQ(dtm.GetActiveXGuid(call.get(), guidText.Out()), S_OK);
    EXPECT_EQ(dtm.GetActiveXProgId(call.get(), progId.Out()), S_OK);
    EXPECT_FALSE(guidText.is_null());
    EXPECT_EQ(guidText.str(), c.guid) << c.functionId << "/" << c.connection;
    EXPECT_EQ(progId.str(), c.progId) << c.functionId << "/" << c.connection;
  }
  // A negative id is passed through as text. An unreadable call document yields 0 instead, the id
  // that the table above treats as no function.
  EXPECT_EQ(dtm.GetFunctionCallID(com::Bstr(FunctionCall(-5)).get()), L"-5");
  EXPECT_EQ(dtm.GetFunctionCallID(com::Bstr(L"<broken").get()), L"0");

  // A refusal undoes the opening count of the use case's kind.
  dtm.SetCounts(2, 2);
  dtm.SetConnectionStatus(0);
  com::Bstr out;
  dtm.GetActiveXGuid(com::Bstr(FunctionCall(101)).get(), out.Out());  // screen
  dtm.GetActiveXGuid(com::Bstr(FunctionCall(104)).get(), out.Out());  // method
  EXPECT_EQ(dtm.ScreenCount(), 1);
  EXPECT_EQ(dtm.MethodCount(), 1);
  // The counts are unsigned bytes, so lowering one from 0 would wrap around to 255. The refusal
  // must leave a zero count at zero.
  dtm.SetCounts(0, 0);
  dtm.GetActiveXGuid(com::Bstr(FunctionCall(101)).get(), out.Out());
  EXPECT_EQ(dtm.ScreenCount(), 0);

  // GetActiveXProgId records the mode and the navigation.
  dtm.SetConnectionStatus(0);
  // Function 102 is accepted here because the status is 0; the same function is refused in the
  // table above while connected. No close call is made in this test, yet LastClosedProgId already
  // holds the container's ProgID afterwards.
  dtm.GetActiveXProgId(com::Bstr(FunctionCall(102)).get(), out.Out());
  EXPECT_EQ(dtm.OperationalMode(), L"Offline");
  EXPECT_TRUE(dtm.OfflineNavigationOpen());
  EXPECT_EQ(dtm.LastClosedProgId(), L"DtmVarn.DtmGuiContainer");
}

}  // namespace
}  // namespace information_test
