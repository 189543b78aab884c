// Fuzzes VariantChangeType from text: the first byte chooses the decimal
// separator ("." or ","), the rest is the text as UTF-8, converted to every
// numeric type, to a date and to a truth value; each value converted then
// turns into text again, and a date's text must read back as a date.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/com/variant.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  com::SetDecimalSeparator((data[0] & 1) ? L',' : L'.');
  const std::wstring text = platform::Widen(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const com::Variant source = com::Variant::Str(text);
  for (VARTYPE vt : {VT_I1, VT_I2, VT_I4, VT_INT, VT_I8, VT_UI1, VT_UI2, VT_UI4, VT_UINT, VT_UI8, VT_R4, VT_R8,
                     VT_DATE, VT_BOOL, VT_CY, VT_DECIMAL}) {
    com::Variant value;
    const HRESULT hr = VariantChangeType(value.get(), source.get(), 0, vt);
    if (FAILED(hr)) {
      if (value.vt() != VT_EMPTY) {
        std::fprintf(stderr, "a failed conversion changed the destination\n");
        std::abort();
      }
      continue;
    }
    if (value.vt() != vt) {
      std::fprintf(stderr, "a conversion gave another type than asked for\n");
      std::abort();
    }
    com::Variant back;
    for (USHORT flags : {USHORT{0}, VARIANT_ALPHABOOL}) {
      if (FAILED(VariantChangeType(back.get(), value.get(), flags, VT_BSTR))) continue;
      if (vt != VT_DATE) continue;
      com::Variant again;
      if (FAILED(VariantChangeType(again.get(), back.get(), 0, VT_DATE))) {
        std::fprintf(stderr, "the text of a date does not read as a date: %s\n",
                     platform::Narrow(com::BstrToWString(back.raw().bstrVal)).c_str());
        std::abort();
      }
    }
  }
  return 0;
}
