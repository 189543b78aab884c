// The frame's own FDT version: read from the command line's form, written
// into the frame-information document, and given to a DTM that knows IDtm2
// only by an FDT 1.2.1 frame, after which the DTM describes itself in its
// FDT 1.2.1 form (release, build and its device type id added).
#include <gtest/gtest.h>

#include "frame/core/FrameDocuments.h"
#include "platform/xml/dom.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame::FdtVersion;

TEST(FdtVersionTest, ParsedFromTwoToFourNumbers) {
  struct Case {
    const char* text;
    std::optional<FdtVersion> version;
  };
  const Case cases[] = {
      {"1.2", FdtVersion{1, 2, 0, 0}},
      {"1.2.1", FdtVersion{1, 2, 1, 0}},
      {"1.2.1.7", FdtVersion{1, 2, 1, 7}},
      {"2.0.32767.0", FdtVersion{2, 0, 32767, 0}},
      {"1", std::nullopt},
      {"1.2.1.0.0", std::nullopt},
      {"1.2.", std::nullopt},
      {".2", std::nullopt},
      {"1.-2", std::nullopt},
      {"1.2.32768", std::nullopt},  // the DTM keeps 16-bit numbers
      {"1.2.99999999999", std::nullopt},
      {"1.2a", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(frame::ParseFdtVersion(c.text), c.version) << c.text;
  EXPECT_EQ(frame::FormatFdtVersion({1, 2, 1, 0}), "1.2.1.0");
  EXPECT_LT(FdtVersion({1, 2, 0, 9}), frame::kFdt121);
  EXPECT_GE(FdtVersion({1, 3, 0, 0}), frame::kFdt121);
}

TEST(FdtVersionTest, TheFrameInformationDocumentCarriesTheVersion) {
  xml::Document dom;
  ASSERT_TRUE(dom.loadXML(frame::FrameInformationDocument({1, 2, 1, 5})));
  dom.setProperty(L"SelectionNamespaces",
                  L"xmlns:x='x-schema:DTMEnvironmentSchema.xml' xmlns:fdtvers='x-schema:DTMInformationSchema.xml'");
  xml::Node version = dom.selectSingleNode(L"x:FDT/x:FrameVersion/fdtvers:FDTVersion");
  ASSERT_FALSE(version.isNull());
  EXPECT_EQ(version.getAttribute(L"major"), L"1");
  EXPECT_EQ(version.getAttribute(L"minor"), L"2");
  EXPECT_EQ(version.getAttribute(L"release"), L"1");
  EXPECT_EQ(version.getAttribute(L"build"), L"5");
}

class FrameVersionTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    Register();
  }
  com::ScopedCoInit coInit_;
};

// The DTM device type element of an information answer.
xml::Node DeviceTypeOf(xml::Document& dom, const std::wstring& information) {
  if (!dom.loadXML(information)) return {};
  dom.setProperty(L"SelectionNamespaces",
                  L"xmlns:i='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
  return dom.selectSingleNode(L"i:FDT/i:DtmInfo/i:DtmDeviceTypes/fdt:DtmDeviceType");
}

TEST_F(FrameVersionTest, OnlyAnFdt121FrameGetsTheDtmsFdt121Description) {
  struct Case {
    FdtVersion version;
    bool environment2;
  };
  const Case cases[] = {{{1, 2, 0, 0}, false}, {{1, 2, 0, 9}, false}, {{1, 2, 1, 0}, true}, {{1, 2, 1, 3}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(frame::FormatFdtVersion(c.version));
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    options.fdtVersion = c.version;
    frame::Frame frame(options);
    std::string error;
    frame::DtmInstance* instance =
        frame.CreateNew(frame_test::kTestDtmProgId, L"TT-5", frame::PersistenceKind::Stream, &error);
    ASSERT_NE(instance, nullptr) << error;
    EXPECT_EQ(instance->GotFrameInformation(), c.environment2);
    EXPECT_EQ(instance->Step(), frame::InstanceStep::Configured);

    const frame::InstanceReport report = frame.Describe(*instance);
    ASSERT_TRUE(report.information.has_value());
    xml::Document dom;
    xml::Node deviceType = DeviceTypeOf(dom, *report.information);
    ASSERT_FALSE(deviceType.isNull()) << platform::Narrow(*report.information);
    // The FDT 1.2.1 additions: the DTM's device type id (this test server
    // leaves its value empty; the device's own class names its class
    // identifier) and its version, only for a frame that gave its version.
    EXPECT_EQ(deviceType.getAttribute(L"dtmDevTypeID").has_value(), c.environment2);
    EXPECT_EQ(deviceType.getAttribute(L"dtmDevTypeIDVersion").has_value(), c.environment2);
    ASSERT_TRUE(frame.ReleaseAll(&error)) << error;
  }
}

}  // namespace
