/*
 * Moves the arguments of a late-bound call between DISPPARAMS and a vector in call order, and
 * turns a run-time error into an EXCEPINFO. MemberTable::Invoke reads the arguments, runs the
 * method on the vector and then writes changed values back. A conversion that fails during
 * write-back raises, and slots handled before it keep their new values.
 */
#include "controls/common/MemberTable.h"

#include <cstring>

#include "platform/com/bstr.h"

namespace DtmControls {

std::vector<Variant> ReadDispatchArguments(const DISPPARAMS& params) {
  std::vector<Variant> arguments;
  arguments.reserve(params.cArgs);
  // DISPPARAMS holds the arguments last first.
  for (UINT i = params.cArgs; i > 0; --i) arguments.emplace_back(params.rgvarg[i - 1]);
  return arguments;
}

namespace {

// Stores value into the by-reference slot `slot` points to, converted to its type.
void StoreArgumentIntoReferenceSlot(const Variant& value, VARIANT& slot) {
  const auto base = static_cast<VARTYPE>(slot.vt & ~VT_BYREF);
  if (slot.byref == nullptr) throw RuntimeError(kErrInvalidProcedureCall);
  if (base == VT_VARIANT) {
    RaiseIfFailed(VariantCopy(slot.pvarVal, value.value().get()));
    return;
  }
  const Variant converted = value.ConvertTo(base);
  const VARIANT& v = converted.raw();
  switch (base) {
    case VT_BSTR: {
      BSTR* target = static_cast<BSTR*>(slot.byref);
      // The copy is made before the old string is freed, so a failure while copying leaves the
      // caller's slot with its old string.
      BSTR copy = com::AllocBstr(com::BstrToWString(v.bstrVal));
      SysFreeString(*target);
      *target = copy;
      return;
    }
    case VT_I1:
    case VT_UI1:
      std::memcpy(slot.byref, &v.bVal, 1);
      return;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      std::memcpy(slot.byref, &v.iVal, 2);
      return;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
      // The members of a VARIANT share storage, so copying lVal also carries the bits of a VT_R4.
      std::memcpy(slot.byref, &v.lVal, 4);
      return;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
      std::memcpy(slot.byref, &v.llVal, 8);
      return;
    default:
      // Interfaces, arrays and records are not written back.
      return;
  }
}

}  // namespace

void WriteBackDispatchArguments(const std::vector<Variant>& arguments, DISPPARAMS& params) {
  for (UINT i = 0; i < params.cArgs && i < arguments.size(); ++i) {
    // With three arguments, arguments[0] belongs to rgvarg[2].
    VARIANT& slot = params.rgvarg[params.cArgs - 1 - i];
    if (slot.vt & VT_BYREF) StoreArgumentIntoReferenceSlot(arguments[i], slot);
  }
}

HRESULT DispatchException(const RuntimeError& error, EXCEPINFO* exception) {
  if (exception != nullptr) {
    // EXCEPINFO takes its error in either wCode or scode, so wCode stays 0 here.
    exception->wCode = 0;
    exception->bstrSource = nullptr;
    exception->bstrDescription = com::AllocBstr(error.description());
    exception->scode = error.ToHresult();
  }
  return DISP_E_EXCEPTION;
}

}  // namespace DtmControls
