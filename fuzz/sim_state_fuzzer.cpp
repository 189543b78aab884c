// Fuzzes the simulated transmitter's state text (the PROJECT.sim file beside a
// dtmframe project). A text that loads must save, and the saved text must load
// into a new device that saves the very same text: a state file dtmframe wrote
// is always one dtmframe reads back, to the same device.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "fuzz/fuzz_support.h"
#include "platform/log.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& text) { fuzz::Finding("sim state harness", what, text); }

const frame::sim::ParameterTable* g_table = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  std::wstring error;
  const auto path = std::filesystem::path(DTM_SOURCE_DIR) / "data" / frame::sim::ParameterTable::DefaultFileName();
  auto table = frame::sim::ParameterTable::Load(path.wstring(), &error);
  if (!table) fuzz::Finding("sim state harness", "the device parameter table does not load: " + platform::Narrow(error));
  g_table = new frame::sim::ParameterTable(std::move(*table));  // kept for the whole run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  frame::sim::Transmitter device{*g_table};
  std::wstring error;
  if (!device.LoadState(text, &error)) return 0;
  const std::string saved = device.SaveState();
  frame::sim::Transmitter next{*g_table};
  if (!next.LoadState(saved, &error)) Fail("a saved state does not load: " + platform::Narrow(error), saved);
  const std::string again = next.SaveState();
  if (again != saved) Fail("load -> save -> load does not give the same state", saved + "\n----\n" + again);
  return 0;
}
