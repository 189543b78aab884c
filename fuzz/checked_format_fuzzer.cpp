// Fuzzes the checked formatter: the first byte chooses the kinds of up to
// four arguments (two bits each: integer, real, text, integer), the rest is
// the format as UTF-8. A refused format must come back exactly as written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/log.h"
#include "platform/text/checked_format.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned kinds = data[0];
  const std::wstring format =
      platform::Widen(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  std::vector<platform::text::FormatArg> args;
  const std::int64_t integers[] = {0, -1, std::numeric_limits<std::int64_t>::min(), 0x7FFFFFFF12345678};
  const double reals[] = {0.0, -1.5e300, std::numeric_limits<double>::quiet_NaN(), 1e-320};
  const std::wstring texts[] = {L"", L"text", std::wstring(600, L'x'), L"%s%n"};
  for (unsigned i = 0; i < 4; ++i) {
    const unsigned kind = (kinds >> (2 * i)) & 3;
    const unsigned pick = (kinds + i) & 3;
    if (kind == 1) {
      args.emplace_back(reals[pick]);
    } else if (kind == 2) {
      args.emplace_back(texts[pick]);
    } else {
      args.emplace_back(integers[pick]);
    }
  }
  for (std::size_t count = 0; count <= args.size(); ++count) {
    const auto result = platform::text::TryCheckedFormat(format, std::span(args.data(), count));
    if (!result.formatted && result.text != format) {
      std::fprintf(stderr, "a refused format did not come back as written\n");
      std::abort();
    }
    if (result.formatted != result.rejection.empty()) {
      std::fprintf(stderr, "a refusal without a reason, or a reason without a refusal\n");
      std::abort();
    }
  }
  return 0;
}
