// Fuzzes the control property stream reader: the bytes as a bare stream, as
// a dialog record's data or form data (the control loader's unwrapping) and
// as a dialog-initialisation resource. A stream that is accepted is written
// again and read back: the second reading must give the same entries, and
// writing those must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "controls/common/PropertyStream.h"
#include "fuzz/fuzz_support.h"
#include "platform/log.h"

namespace {

void CheckStream(std::span<const BYTE> bytes) {
  auto first = com::MakeObject<com::MemoryPropertyBag>();
  if (FAILED(DtmControls::DecodePropertyStream(bytes, first.get()))) return;
  std::vector<BYTE> written;
  std::string error;
  if (FAILED(DtmControls::EncodePropertyStream(*first, &written, &error)))
    fuzz::Finding("property_stream", "an accepted stream cannot be written again", error);
  auto second = com::MakeObject<com::MemoryPropertyBag>();
  if (FAILED(DtmControls::DecodePropertyStream(written, second.get(), &error)))
    fuzz::Finding("property_stream", "a written stream is refused", error);
  if (first->Names() != second->Names()) fuzz::Finding("property_stream", "names differ after a round trip");
  std::vector<BYTE> again;
  if (FAILED(DtmControls::EncodePropertyStream(*second, &again)) || again != written)
    fuzz::Finding("property_stream", "writing the same entries twice gives different bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const BYTE> bytes(data, size);
  CheckStream(bytes);
  auto inner = DtmControls::UnwrapPropertyStream(bytes);
  if (!inner.empty() && inner.data() != bytes.data()) CheckStream(inner);
  if (auto records = DtmControls::DecodeDialogInitResource(bytes)) {
    for (const auto& record : *records) CheckStream(record.stream);
    const auto resource = DtmControls::EncodeDialogInitResource(*records);
    auto back = DtmControls::DecodeDialogInitResource(resource);
    if (!back || *back != *records) fuzz::Finding("property_stream", "a written resource reads back differently");
  }
  return 0;
}
