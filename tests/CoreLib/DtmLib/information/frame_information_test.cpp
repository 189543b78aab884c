// What an FDT 1.2.1 frame tells the DTM: its FDT version, its label for the
// DTM, the parent component's FDT version; the progress report and loggers.
#include <gtest/gtest.h>

#include "tests/CoreLib/DtmLib/information/InformationFixture.h"

namespace information_test {
namespace {

// Returns the flag the DTM writes, not the HRESULT, because refusals also come back as S_OK. The
// flag starts at VARIANT_TRUE, so a VARIANT_FALSE seen by a caller must have been written by the
// call itself.
VARIANT_BOOL Environment2(InfoDtm& dtm, IFdtContainer* container, const std::wstring& frameInformation) {
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(dtm.Environment2(com::Bstr(L"Tag1").get(), container, com::Bstr(frameInformation).get(), &ok), S_OK);
  return ok;
}

TEST_F(InformationTest, Environment2TakesTheFrameVersionAfterTheEnvironment) {
  struct Case {
    const char* name;
    std::wstring schemaPath;
    std::wstring frameInformation;
    VARIANT_BOOL answer;
    std::vector<SHORT> version;  // major, minor, release, build
  };
  const Case cases[] = {
      {"FDT 1.2.1 frame", L"C:\\Frame\\Schemas\\",
       FrameInformation(L"<v:FDTVersion major='1' minor='2' release='1' build='0'/>"), VARIANT_TRUE, {1, 2, 1, 0}},
      {"no version element", L"C:\\Frame\\Schemas\\", FrameInformation(L""), VARIANT_TRUE, {0, 0, 0, 0}},
      {"not xml", L"C:\\Frame\\Schemas\\", L"<FDT><FrameVersion></FDT>", VARIANT_TRUE, {0, 0, 0, 0}},
      {"not xml, test frame", L"C:\\Tools\\DTMINSPECTOR\\Schemas\\", L"<FDT><FrameVersion></FDT>", VARIANT_FALSE,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame object is shared by the rows, so the folder has to be set before the new instance
    // can ask for it. Otherwise the previous row's path would decide the result.
    Frame().schemaPath = c.schemaPath;
    InfoDtm& dtm = CreateInfoDtm();
    // Environment2 refuses an instance that is still in its created state, as the next test shows,
    // so InitNew has to come first.
    ASSERT_EQ(dtm.InitNew(), S_OK);
    EXPECT_EQ(Environment2(dtm, Container(), c.frameInformation), c.answer);
    EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateEnvironmentNew);  // the environment itself succeeded
    EXPECT_EQ(dtm.FrameVersion(), c.version);
    EXPECT_EQ(dtm.IsDtmInspectorFrame(), c.schemaPath.find(L"DTMINSPECTOR") != std::wstring::npos);
    DestroyDtm();
  }
}

// InitNew is left out on purpose here: the instance stays in its created state, so the second call
// is refused by state although container and document are valid. The null container is refused
// first and is logged at DEBUG, not at ERROR.
TEST_F(InformationTest, Environment2RefusalsLeaveTheFrameVersionAlone) {
  InfoDtm& dtm = CreateInfoDtm();
  const std::wstring frame = FrameInformation(L"<v:FDTVersion major='1' minor='2' release='1' build='0'/>");
  {
    DtmLogCapture log;
    EXPECT_EQ(Environment2(dtm, nullptr, frame), VARIANT_FALSE);
    EXPECT_EQ(log.At("DEBUG", "Environment2 container is NULL pointer").size(), 1u);
    EXPECT_TRUE(log.At("ERROR").empty());
    EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateCreated);
  }
  // State 0: IDtm::Environment refuses, the frame information is not read.
  EXPECT_EQ(Environment2(dtm, Container(), frame), VARIANT_FALSE);
  EXPECT_EQ(dtm.FrameVersion(), (std::vector<SHORT>{0, 0, 0, 0}));
}

// The rows run on one instance and depend on their order. The unreadable document expects the
// label left by the first row, and the last row then replaces that label with an empty one.
TEST_F(InformationTest, SystemGuiLabelIsKeptAsTheFrameSendsIt) {
  InfoDtm& dtm = CreateInfoDtm();
  const std::wstring ns = L"xmlns:fdt='x-schema:DTMSystemGuiLabelSchema.xml'";
  struct Case {
    std::wstring document;
    VARIANT_BOOL answer;
    const wchar_t* label;
  };
  const Case cases[] = {
      {L"<fdt:FDT " + ns + L"><fdt:SystemGuiLabel fdt:systemGuiLabel='PT-101 (Line 4)'/></fdt:FDT>", VARIANT_TRUE,
       L"PT-101 (Line 4)"},
      {L"<broken", VARIANT_FALSE, L"PT-101 (Line 4)"},      // unreadable: the label stays
      {L"<fdt:FDT " + ns + L"/>", VARIANT_TRUE, L""},      // no label element: empty label
  };
  for (const Case& c : cases) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(dtm.SetSystemGuiLabel(com::Bstr(c.document).get(), &ok), S_OK);
    EXPECT_EQ(ok, c.answer) << Narrow(c.document);
    EXPECT_EQ(dtm.GuiLabel(), c.label) << Narrow(c.document);
  }
}

TEST_F(InformationTest, ConnectResponse2TakesTheParentVersionAfterTheResponse) {
  InfoDtm& dtm = ConfiguredDtm();
  dtm.SetState(DtmLib::DtmStateCommunicationSet);
  const com::Bstr parent(ParentInformation(L"<v:FDTVersion major='1' minor='2' release='1' build='3'/>"));
  // The double's HandleConnectResponse returns this value. The failure therefore arises in the
  // response step, and the parent document must stay unread even though it is well formed.
  dtm.connectResult = E_FAIL;
  {
    DtmLogCapture log;
    EXPECT_EQ(dtm.OnConnectResponse2(com::Bstr(L"id").get(), parent.get(), com::Bstr(L"<r/>").get()), E_FAIL);
    EXPECT_EQ(dtm.ParentVersion(), (std::vector<SHORT>{0, 0, 0, 0}));
    EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::OnConnectResponse2  OnConnectResponse failed").size(), 1u);
  }
  dtm.connectResult = S_OK;
  EXPECT_EQ(dtm.OnConnectResponse2(com::Bstr(L"id").get(), parent.get(), com::Bstr(L"<r/>").get()), S_OK);
  EXPECT_EQ(dtm.ParentVersion(), (std::vector<SHORT>{1, 2, 1, 3}));
  // A refused connect response (state 5) still answers S_OK: the parent version is taken all the same.
  dtm.SetState(DtmLib::DtmStateConfigured);
  const com::Bstr other(ParentInformation(L"<v:FDTVersion major='2' minor='0' release='0' build='1'/>"));
  EXPECT_EQ(dtm.OnConnectResponse2(com::Bstr(L"id").get(), other.get(), com::Bstr(L"<r/>").get()), S_OK);
  EXPECT_EQ(dtm.ParentVersion(), (std::vector<SHORT>{2, 0, 0, 1}));
  // A parent document without the version element gives zeros and is not a failure.
  EXPECT_EQ(dtm.OnConnectResponse2(com::Bstr(L"id").get(), com::Bstr(ParentInformation(L"")).get(),
                                   com::Bstr(L"<r/>").get()),
            S_OK);
  EXPECT_EQ(dtm.ParentVersion(), (std::vector<SHORT>{0, 0, 0, 0}));
}

TEST_F(InformationTest, ShowProgressCapsThePercentage) {
  InfoDtm& dtm = EnvironmentDtm();
  dtm.ShowProgress(150, L"Printing", VARIANT_TRUE);
  dtm.ShowProgress(40, L"Half", VARIANT_TRUE);
  EXPECT_EQ(Frame().progress, (std::vector<std::pair<std::wstring, SHORT>>{{L"Printing", 100}, {L"Half", 40}}));

  // CreateInfoDtm destroys the previous instance, so the reference dtm must not be used from here
  // on.
  InfoDtm& fresh = CreateInfoDtm();  // before Environment there is no event sink
  try {
    fresh.ShowProgress(10, L"x", VARIANT_TRUE);
    // Reached when ShowProgress returns normally, so a missing exception fails the test instead of
    // passing unnoticed.
    ADD_FAILURE() << "no error without the frame's events";
  } catch (const com::ComError& error) {
    EXPECT_EQ(error.Error(), E_POINTER);
  }
}

// With the level at ERROR, the debug text is dropped while the error and fatal texts pass. The
// null fatal text still produces a line, an empty one, which gives two lines from three calls.
TEST_F(InformationTest, LoggersOfOtherLibrariesWriteOnlyEnabledLevels) {
  InfoDtm& dtm = CreateInfoDtm();
  auto logger = log4cxx::Logger::getLogger("information.test.caller");
  logger->setLevel(log4cxx::Level::getError());
  struct Appender : log4cxx::AppenderSkeleton {
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
      lines.push_back(event->getRenderedMessage());
    }
    void close() override {}
    bool requiresLayout() const override { return false; }
    std::vector<std::string> lines;
  };
  auto appender = std::make_shared<Appender>();
  logger->addAppender(appender);
  // The name must equal the one given to getLogger above. log4cxx returns the same logger for the
  // same name, which is how the DTM's output reaches this appender.
  const com::Bstr name(L"information.test.caller");
  EXPECT_EQ(dtm.Debug(name.get(), com::Bstr(L"debug text").get()), S_OK);
  EXPECT_EQ(dtm.Error(name.get(), com::Bstr(L"error text").get()), S_OK);
  EXPECT_EQ(dtm.Fatal(name.get(), nullptr), S_OK);
  // The logger outlives the test in log4cxx's repository and shares ownership of the appender.
  // Without removal it would go on collecting messages from later tests in the same process.
  logger->removeAppender(appender);
  EXPECT_EQ(appender->lines, (std::vector<std::string>{"error text", ""}));
}

}  // namespace
}  // namespace information_test
