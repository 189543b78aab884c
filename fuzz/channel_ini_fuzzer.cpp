// Fuzzes the channel configuration text (8-bit, the DTM's ChannelData): a
// loaded text saved and loaded again reads the same sections, keys and
// values, and from the second save on the saved text is the same each time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CoreLib/FieldbusLib/ChannelIni.h"
#include "fuzz/fuzz_support.h"
#include "platform/log.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& text) { fuzz::Finding("channel INI harness", what, text); }

// Every section with its keys and values, in the order of the text, except
// that the unnamed section comes first: a save writes its keys first (without
// a header), wherever its "[]" line stood.
std::vector<std::wstring> Content(const FieldbusLib::ChannelIni& ini) {
  std::vector<std::wstring> sections = ini.Sections();
  std::stable_partition(sections.begin(), sections.end(), [](const std::wstring& name) { return name.empty(); });
  std::vector<std::wstring> content;
  for (const std::wstring& section : sections) {
    content.push_back(L"[" + section + L"]");
    for (const std::wstring& key : ini.Keys(section)) content.push_back(key + L"=" + ini.GetText(section, key, L"<none>"));
  }
  return content;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FieldbusLib::ChannelIni ini;
  if (!ini.Load(text)) return 0;
  const std::vector<std::wstring> content = Content(ini);
  const std::string saved = ini.Save();

  // Save and load twice: the content stays, and from the second save on the
  // text does too (the first save may still move blank lines around comments).
  FieldbusLib::ChannelIni again;
  if (!again.Load(saved)) Fail("a saved text does not load", saved);
  if (Content(again) != content) Fail("save -> load changed the content", text + "\n----\n" + saved);
  const std::string savedAgain = again.Save();
  FieldbusLib::ChannelIni third;
  if (!third.Load(savedAgain)) Fail("a text saved twice does not load", savedAgain);
  if (Content(third) != content) Fail("a second save -> load changed the content", savedAgain);
  if (third.Save() != savedAgain) Fail("save -> load -> save changed the text", savedAgain);
  return 0;
}
