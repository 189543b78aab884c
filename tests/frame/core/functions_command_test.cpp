// The program's function list and the frame version on its command line:
// `dtmframe functions` prints each instance's functions as the DTM lists them
// (and the document itself with --xml); `--fdt-version` chooses how the DTM
// gets its environment, which `info` shows.
#include <gtest/gtest.h>

#include "frame/core/AtomicFile.h"
#include "frame/core/DtmQueries.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;


// Each test starts with a project file that already holds one instance, FT-1, of the test server.
// Commands find that instance again through the path in project_, so a test may run several in a
// row on the same project.
class FunctionsCommandTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    Register();
    project_ = (folder_ / "f.dtmproj").string();
    // The new command needs the test server registered, so Register() comes first. A fatal failure
    // here makes gtest skip the test body, so no test runs against a project that was not created.
    CommandResult created = RunCommand({"new", project_, "--progid", "TestDtmServer.TestDtm", "--tag", "FT-1"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
  }
  std::string project_;
};

// Plain TEST without the fixture: the parser needs only text, neither a registered DTM nor a
// project.
TEST(FunctionListTest, FunctionsAreReadAtAnyDepthWithTheirGroup) {
  // Five Function elements, three results: 100, 7 and the nested 8, in document order. The one
  // whose id is not a number and the one without an id are dropped without failing the whole list.
  const auto functions = frame::ReadFunctionList(
      L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml'><Functions>"
      L"<StandardFunctions><Function functionId='100' applicationId='fdtOnlineParameterize' label='A'/></StandardFunctions>"
      L"<DtmSpecificFunctions><Function functionId='7' label='B'><Function functionId='8' label='C'/></Function>"
      L"<Function functionId='x' label='not a number'/><Function label='no id'/></DtmSpecificFunctions>"
      L"</Functions></FDT>");
  ASSERT_TRUE(functions.has_value());
  ASSERT_EQ(functions->size(), 3u);
  EXPECT_EQ((*functions)[0].functionId, 100);
  EXPECT_EQ((*functions)[0].applicationId, L"fdtOnlineParameterize");
  EXPECT_EQ((*functions)[0].group, L"StandardFunctions");
  EXPECT_EQ((*functions)[1].label, L"B");
  // A missing applicationId does not drop the function; it reads as empty text.
  EXPECT_TRUE((*functions)[1].applicationId.empty());
  EXPECT_EQ((*functions)[2].functionId, 8);
  // The group is the name of the direct parent element. Function 8 sits inside function 7, so its
  // group is Function and not DtmSpecificFunctions.
  EXPECT_EQ((*functions)[2].group, L"Function");
  // Malformed XML gives no value at all, which callers can tell apart from a list with no
  // functions.
  EXPECT_FALSE(frame::ReadFunctionList(L"<FDT>").has_value());
}

TEST_F(FunctionsCommandTest, PrintsTheFunctionsTheDtmListsWithoutAConnection) {
  // Not connected: the DTM answers its offline function list.
  const auto file = frame::ReadWholeFile(DTM_SOURCE_DIR "/data/DTMFunctionsOffLine.xml");
  ASSERT_TRUE(file.has_value());
  const auto expected = frame::ReadFunctionList(platform::Widen(*file));
  ASSERT_TRUE(expected.has_value());
  // With an empty list the loop below would check nothing and still pass.
  ASSERT_FALSE(expected->empty());

  CommandResult listed = RunCommand({"functions", project_});
  ASSERT_EQ(listed.code, 0) << listed.out << listed.err;
  EXPECT_TRUE(Contains(listed.out, "Instance FT-1 (TestDtmServer.TestDtm), operation phase engineering")) << listed.out;
  EXPECT_TRUE(Contains(listed.out, std::to_string(expected->size()) + " function(s)")) << listed.out;
  for (const frame::DtmFunction& function : *expected) {
    // Builds the whole printed line. Id 100, label A, application fdtOnlineParameterize in
    // StandardFunctions would give "  100  A  [fdtOnlineParameterize]  (StandardFunctions)";
    // without an application id the bracketed part is left out.
    std::string line = "  " + std::to_string(function.functionId) + "  " + platform::Narrow(function.label);
    if (!function.applicationId.empty()) line += "  [" + platform::Narrow(function.applicationId) + "]";
    line += "  (" + platform::Narrow(function.group) + ")\n";
    EXPECT_TRUE(Contains(listed.out, line)) << line << listed.out;
  }
  EXPECT_FALSE(Contains(listed.out, "<?xml")) << listed.out;

  CommandResult withXml = RunCommand({"functions", project_, "--xml", "--phase", "commissioning"});
  ASSERT_EQ(withXml.code, 0) << withXml.err;
  EXPECT_TRUE(Contains(withXml.out, "operation phase commissioning")) << withXml.out;
  // The file's complete text must appear unaltered, so reformatting the document before printing
  // would fail here.
  EXPECT_TRUE(Contains(withXml.out, *file)) << withXml.out;
}

TEST_F(FunctionsCommandTest, TheFrameVersionChoosesTheEnvironmentCall) {
  CommandResult plain = RunCommand({"info", project_});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_TRUE(Contains(plain.out, "Frame FDT version: 1.2.0.0 (IDtm::Environment)")) << plain.out;
  EXPECT_FALSE(Contains(plain.out, "dtmDevTypeID")) << plain.out;

  CommandResult v121 = RunCommand({"info", project_, "--fdt-version", "1.2.1"});
  ASSERT_EQ(v121.code, 0) << v121.err;
  EXPECT_TRUE(Contains(v121.out, "Frame FDT version: 1.2.1.0 (given with IDtm2::Environment2)")) << v121.out;
  // Only the attribute's presence is checked, since the test server leaves its value empty.
  EXPECT_TRUE(Contains(v121.out, "dtmDevTypeID=")) << v121.out;

  // The functions command takes the same session options.
  EXPECT_EQ(RunCommand({"functions", project_, "--fdt-version", "1.2.1"}).code, 0);
}

// Exit code 2 stands for a command line that is refused, 1 for a valid one whose project cannot be
// opened.
TEST_F(FunctionsCommandTest, BadArgumentsAndMissingProjectsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const std::string missing = (folder_ / "none.dtmproj").string();
  // An absent --phase value and an empty one are refused with different messages. --progid is
  // accepted by new but unknown to functions.
  const Case cases[] = {
      {{"functions"}, 2, "expected 1 argument"},
      {{"functions", project_, "--phase"}, 2, "needs a value"},
      {{"functions", project_, "--phase", ""}, 2, "--phase takes"},
      {{"functions", project_, "--progid", "X"}, 2, "unknown option"},
      {{"functions", project_, "--fdt-version", "1.2.x"}, 2, "choose 1.2 or 1.2.1"},
      {{"info", project_, "--fdt-version", "one"}, 2, "choose 1.2 or 1.2.1"},
      {{"functions", missing}, 1, "cannot be opened"},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, c.code) << c.args.back();
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
  }
}

}  // namespace
