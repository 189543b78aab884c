// The validator functions the DTM library exports by name for a configuration
// to name in a "validatorModule". Each checks a value a user entered for a data
// item against the limits of the item's own validator element ("rangeValidation"
// or "lengthValidation": attributes "min", "max", "errorString").
//
// Arguments: the item name; the DTM object's IGenericDtm (may be null); the
// value, passed by value and cleared by the callee; the error text, set (a new
// BSTR the caller frees) only when the value was checked and found outside the
// limits; the DTM object's configuration helper. Result: VARIANT_TRUE when the
// value is valid. Neither function logs or throws.
#pragma once

#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace DtmLib {
class DtmConfigurationHelper;
}

#ifndef DTM_EXPORT
#define DTM_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Inclusive limits compared in the comparison type of the item's data type
// (Bit: UI1, Bool: BOOL, UInt8: I2, Int16/UInt16: I4, Int32/UInt32: I8, others: R4).
// False without an item definition, without a "rangeValidation" element,
// without IGenericDtm, or when a value or limit does not convert.
DTM_EXPORT VARIANT_BOOL RangeValidator(const wchar_t* itemName, IGenericDtm* genericDtm, VARIANT value,
                                       BSTR* errorText, DtmLib::DtmConfigurationHelper* helper);

// The value's text length (floats written with ".") within [min, max], compared
// as unsigned 32-bit numbers. True without an item definition or without a
// "lengthValidation" element, and when the value has no text form.
DTM_EXPORT VARIANT_BOOL LengthValidator(const wchar_t* itemName, IGenericDtm* genericDtm, VARIANT value,
                                        BSTR* errorText, DtmLib::DtmConfigurationHelper* helper);

}  // extern "C"
