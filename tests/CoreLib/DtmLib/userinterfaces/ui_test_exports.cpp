// Exports with the fixed signature of functions run through
// IGenericDtm::DtmFunctionCall, recording how they were called.
#include <stdexcept>

#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#define UI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct Recorded {
  int calls = 0;
  IGenericDtm* genericDtm = nullptr;
  bool reservedNull = false;
  bool textEmptyNotNull = false;
  VARTYPE resultType = 0xFFFF;
} recorded;
}  // namespace

UI_EXPORT HRESULT RecordFunctionCall(VARIANT* result, void* reserved, IGenericDtm* genericDtm, BSTR text) {
  ++recorded.calls;
  recorded.genericDtm = genericDtm;
  recorded.reservedNull = reserved == nullptr;
  recorded.textEmptyNotNull = text != nullptr && SysStringLen(text) == 0;
  recorded.resultType = result != nullptr ? result->vt : 0xFFFF;
  // A filled result is the caller's to clear.
  if (result != nullptr) *result = com::Variant::Str(L"filled").Detach();
  return S_OK;
}

UI_EXPORT HRESULT ThrowingFunctionCall(VARIANT*, void*, IGenericDtm*, BSTR) {
  throw std::runtime_error("function button failed");
}

UI_EXPORT int RecordedCalls() { return recorded.calls; }
UI_EXPORT IGenericDtm* RecordedGenericDtm() { return recorded.genericDtm; }
UI_EXPORT bool RecordedReservedNull() { return recorded.reservedNull; }
UI_EXPORT bool RecordedTextEmptyNotNull() { return recorded.textEmptyNotNull; }
UI_EXPORT VARTYPE RecordedResultType() { return recorded.resultType; }
