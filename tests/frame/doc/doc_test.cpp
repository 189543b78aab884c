// `dtmframe doc`: the device DTM's printable documentation of a function,
// online with the values the DTM reads from the simulated transmitter, or
// offline from the project's data set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/module.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::RunCommand;

using frame_test::Contains;

class DocTest : public frame_test::DeviceProjectTest {};

TEST_F(DocTest, OnlineDocumentationShowsTheDeviceValuesWithUnitsAndRanges) {
  CommandResult doc = RunCommand({"doc", project_, "--sim", "tb1_primary_value_1_value=42.5", "--sim",
                                  "tb1_primary_value_range_1_eu_0_r_1=-50", "--sim",
                                  "tb1_primary_value_range_1_eu_100_r_1=400", "--sim", "rb_pid_tag=DOC-7", "--verbose"});
  ASSERT_EQ(doc.code, 0) << doc.out << doc.err;
  const std::string& out = doc.out;
  for (const char* line : {
           "event: OnOnlineStateChanged TT-101: online",
           "Function 103, values read from the device\n",
           "Documentation: Device_Information\n",
           "manufacturer 4478, device type 3\n",
           "  Group DeviceIdentity\n",
           "    Pid tag: DOC-7  [ok]\n",
           "  Group SensorPrimaryValue\n",
           "    Primary value 1 value: 42.50 degC  range -50 .. 400  [ok]\n",
           "    Primary value range 1 eu 0 r 1: -50.00 degC  [ok]\n",
           "event: OnProgress TT-101: 0% Print:Setting Headers (shown)",
           "event: OnProgress TT-101: 0%  (hidden)",
           "Disconnected\n",
       }) {
    EXPECT_TRUE(Contains(out, line)) << line << "\n" << out;
  }
  // The groups in the order of the use case's screens.
  EXPECT_LT(out.find("Group DeviceIdentity"), out.find("Group SensorPrimaryValue")) << out;
}

TEST_F(DocTest, OfflineDocumentationUsesTheDataSetWithoutAConnection) {
  CommandResult doc = RunCommand({"doc", project_, "--offline", "--xml"});
  ASSERT_EQ(doc.code, 0) << doc.out << doc.err;
  EXPECT_TRUE(Contains(doc.out, "Function 103, offline data set\n")) << doc.out;
  EXPECT_TRUE(Contains(doc.out, "  Group DeviceIdentity\n")) << doc.out;
  EXPECT_TRUE(Contains(doc.out, "    Manufac id: 4478  [ok]\n")) << doc.out;
  EXPECT_TRUE(Contains(doc.out, "<DocumentVariables")) << doc.out;  // --xml: the document itself
  EXPECT_FALSE(Contains(doc.out, "OnOnlineStateChanged")) << doc.out;
}

// A function without documentation is refused saying why and which
// functions the DTM documents the values of in the state it is in (its
// function list's printable ones), offline or online; a printable function
// whose documentation holds no value is named apart.
TEST_F(DocTest, RefusedAndWrongRequests) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* error;
  };
  const Case cases[] = {
      {{"--function", "999", "--offline"}, 1,
       "the DTM gave no documentation of function 999: it is no function the DTM offers here; the functions whose "
       "values it documents offline are 103 (Device Information); "},
      {{"--function", "130"}, 1,
       "the DTM gave no documentation of function 130: the DTM documents none of it; the functions whose values it "
       "documents online are 103 (Device Information); "},
      {{"--function", "abc", "--offline"}, 2, "--function takes an FDT function id"},
      {{"--function", "0"}, 2, "--function takes an FDT function id"},
      {{"--offline", "--sim", "rb_pid_tag=X"}, 2, "do not go with --offline"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"doc", project_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CommandResult doc = RunCommand(args);
    EXPECT_EQ(doc.code, c.code) << c.error << "\n" << doc.out << doc.err;
    EXPECT_TRUE(Contains(doc.err, c.error)) << doc.err;
  }
  CommandResult missing = RunCommand({"doc", (folder_ / "none.dtmproj").string(), "--offline"});
  EXPECT_EQ(missing.code, 1) << missing.out << missing.err;
}

// What a refusal lists is what `doc` prints of each function: one whose
// values it names prints values, one it names apart prints none.
TEST_F(DocTest, ARefusalListsAsDocumentedOnlyTheFunctionsThatPrintValues) {
  const CommandResult refused = RunCommand({"doc", project_, "--function", "999"});
  ASSERT_EQ(refused.code, 1) << refused.out << refused.err;
  const std::string withValues = "the functions whose values it documents online are ";
  const std::string withoutValues = "document no value: ";
  const auto ids = [&](const std::string& after) {
    std::vector<std::string> found;
    std::size_t at = refused.err.find(after);
    if (at == std::string::npos) return found;
    at += after.size();
    const std::size_t end = refused.err.find_first_of(";\n", at);
    const std::string list = refused.err.substr(at, end - at);
    for (std::size_t i = 0; i < list.size();) {
      const std::size_t digits = list.find_first_not_of("0123456789", i);
      if (digits > i) found.push_back(list.substr(i, digits - i));
      const std::size_t next = list.find(", ", i);
      if (next == std::string::npos) break;
      i = next + 2;
    }
    return found;
  };
  const std::vector<std::string> printing = ids(withValues);
  const std::vector<std::string> empty = ids(withoutValues);
  ASSERT_FALSE(printing.empty()) << refused.err;
  for (const auto& [list, holdsValues] : {std::pair{printing, true}, std::pair{empty, false}}) {
    for (const std::string& id : list) {
      SCOPED_TRACE(id);
      const CommandResult doc = RunCommand({"doc", project_, "--function", id});
      ASSERT_EQ(doc.code, 0) << doc.out << doc.err;
      EXPECT_EQ(Contains(doc.out, "(no documented values)"), !holdsValues) << doc.out;
      EXPECT_EQ(Contains(doc.out, "  Group "), holdsValues) << doc.out;
    }
  }
}

// The help names the function documented without --function, and that is
// the one the command documents.
TEST_F(DocTest, TheHelpNamesTheDefaultFunctionTheCommandDocuments) {
  CommandResult help = RunCommand({"doc", "--help"});
  EXPECT_EQ(help.code, 0) << help.err;
  EXPECT_TRUE(Contains(help.out, "  --function ID      the function (default: 103, the device information)\n"))
      << help.out;
  CommandResult doc = RunCommand({"doc", project_, "--offline"});
  ASSERT_EQ(doc.code, 0) << doc.out << doc.err;
  EXPECT_TRUE(Contains(doc.out, "Function 103, offline data set\n")) << doc.out;
  EXPECT_TRUE(Contains(doc.out, "Documentation: Device_Information\n")) << doc.out;
}

}  // namespace
