// Fuzzes the frame's project file parser. A text that parses must format
// (every value a parse gives can be stored), the formatted text must parse to
// the same project, and formatting that project again gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/core/ProjectFile.h"
#include "fuzz/fuzz_support.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& text) { fuzz::Finding("project file harness", what, text); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  frame::Project project;
  std::string error;
  if (!frame::ParseProject(text, &project, &error)) return 0;

  std::string formatted;
  if (!frame::FormatProject(project, &formatted, &error)) Fail("a parsed project does not format: " + error, text);
  frame::Project again;
  if (!frame::ParseProject(formatted, &again, &error)) Fail("a formatted project does not parse: " + error, formatted);
  std::string reformatted;
  if (!frame::FormatProject(again, &reformatted, &error)) Fail("the project read back does not format: " + error, formatted);
  if (reformatted != formatted) Fail("parse -> format is not stable", formatted + "\n----\n" + reformatted);
  return 0;
}
