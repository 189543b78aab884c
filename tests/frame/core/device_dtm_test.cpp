// The program with the device's own DTM (libDTMVarn.so, the default ProgID):
// a new project, its information as an FDT 1.2 and as an FDT 1.2.1 frame sees
// it, and its function list without a connection.
#include <gtest/gtest.h>

#include "frame/core/AtomicFile.h"
#include "frame/core/Commands.h"
#include "frame/core/DtmQueries.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;


// The text after `label` up to the end of its line.
std::string LineValue(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  return text.substr(start, text.find('\n', start) - start);
}

class DeviceDtmCommandsTest : public frame_test::FrameFolderTest {};

TEST_F(DeviceDtmCommandsTest, NewInfoAndFunctionsWithTheDefaultDtm) {
  CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir",
                                         (folder_ / "log").string()});
  ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  ASSERT_TRUE(Contains(registered.out, "DTMVarn: registered")) << registered.out;

  const std::string project = (folder_ / "device.dtmproj").string();
  CommandResult created = RunCommand({"new", project, "--tag", "PT-100"});
  ASSERT_EQ(created.code, 0) << created.out << created.err;
  EXPECT_TRUE(Contains(created.out, "New DTM instance PT-100 (" + platform::Narrow(frame::kDefaultDtmProgId) +
                                        "): configured"))
      << created.out;

  // An FDT 1.2 frame: the DTM's FDT 1.2 description, without its device type id.
  CommandResult info = RunCommand({"info", project});
  ASSERT_EQ(info.code, 0) << info.out << info.err;
  EXPECT_TRUE(Contains(info.out, "Frame FDT version: 1.2.0.0 (IDtm::Environment)")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Data set: saved (persistent)")) << info.out;
  EXPECT_TRUE(Contains(info.out, "<FDTVersion major=\"1\" minor=\"2\"/>")) << info.out;
  EXPECT_FALSE(Contains(info.out, "dtmDevTypeID")) << info.out;

  // An FDT 1.2.1 frame: release and build, and the DTM's class identifier as its device type id.
  CommandResult info121 = RunCommand({"info", project, "--fdt-version", "1.2.1"});
  ASSERT_EQ(info121.code, 0) << info121.out << info121.err;
  std::string clsid = LineValue(info121.out, "CLSID: ");
  ASSERT_EQ(clsid.size(), 38u) << info121.out;
  clsid = clsid.substr(1, 36);
  EXPECT_TRUE(Contains(info121.out, "dtmDevTypeID=\"" + clsid + "\" dtmDevTypeIDVersion=\"1\"")) << info121.out;
  EXPECT_TRUE(Contains(info121.out, "release=\"")) << info121.out;

  // Not connected: the offline function list.
  const auto file = frame::ReadWholeFile(DTM_SOURCE_DIR "/data/DTMFunctionsOffLine.xml");
  ASSERT_TRUE(file.has_value());
  const auto expected = frame::ReadFunctionList(platform::Widen(*file));
  ASSERT_TRUE(expected.has_value() && !expected->empty());
  CommandResult functions = RunCommand({"functions", project});
  ASSERT_EQ(functions.code, 0) << functions.out << functions.err;
  EXPECT_TRUE(Contains(functions.out, std::to_string(expected->size()) + " function(s)\n")) << functions.out;
  for (const frame::DtmFunction& function : *expected)
    EXPECT_TRUE(Contains(functions.out, "  " + std::to_string(function.functionId) + "  " +
                                            platform::Narrow(function.label)))
        << functions.out;
}

}  // namespace
