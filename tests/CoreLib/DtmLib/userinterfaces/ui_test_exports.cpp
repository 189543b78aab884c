// Exports with the fixed signature of functions run through
// IGenericDtm::DtmFunctionCall, recording how they were called.
#include <stdexcept>

#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace DtmLib {
class DtmConfigurationHelper;
}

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

// Validators with the signature IGenericDtm::Validate binds: one accepts every
// value, one refuses it with a text; both count their calls and clear the
// value they were given.
namespace {
int acceptCalls = 0;
int refuseCalls = 0;
}  // namespace

UI_EXPORT VARIANT_BOOL AcceptingValidator(const wchar_t*, IGenericDtm*, VARIANT value, BSTR*,
                                          DtmLib::DtmConfigurationHelper*) {
  ++acceptCalls;
  VariantClear(&value);
  return VARIANT_TRUE;
}

UI_EXPORT VARIANT_BOOL RefusingValidator(const wchar_t* itemName, IGenericDtm*, VARIANT value, BSTR* errorText,
                                         DtmLib::DtmConfigurationHelper*) {
  ++refuseCalls;
  VariantClear(&value);
  if (errorText != nullptr) *errorText = com::AllocBstr(std::wstring(L"refused ") + itemName);
  return VARIANT_FALSE;
}

UI_EXPORT int AcceptingValidatorCalls() { return acceptCalls; }
UI_EXPORT int RefusingValidatorCalls() { return refuseCalls; }
