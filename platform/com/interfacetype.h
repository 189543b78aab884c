// Interface descriptions of a type library (see typelib.cpp for the text form)
// and the late-bound call through them: the type information that answers
// IDispatch::GetIDsOfNames and IDispatch::Invoke of a dual interface.
//
// A method is called through its interface table slot with the arguments
// converted to the types the description gives, as the original platform's
// ITypeInfo::Invoke does; one implementation serves every described interface.
#pragma once

#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/recordinfo.h"

namespace com::typelib {

// The parameter types a method description may use.
enum class ParamType {
  kBstr,      // BSTR
  kBool,      // VARIANT_BOOL
  kI4,        // LONG
  kInt,       // INT
  kUI4,       // ULONG
  kVariant,   // VARIANT (by value when in)
  kArray,     // SAFEARRAY*
  kUnknown,   // an interface pointer answered as VT_UNKNOWN
  kDispatch,  // an interface pointer answered as VT_DISPATCH
};

struct ParamDesc {
  std::wstring name;
  ParamType type = ParamType::kBstr;
  GUID iid{};           // interface parameters: the interface the method takes or gives
  bool out = false;     // the method writes through a pointer to this type
  bool retval = false;  // the last out parameter: Invoke's result, not an argument
};

struct MethodDesc {
  std::wstring name;
  DISPID id = 0;
  ULONG slot = 0;  // position in the interface's table (7 is the first after IDispatch)
  std::vector<ParamDesc> params;
};

struct InterfaceDesc {
  std::wstring name;
  GUID guid{};
  std::vector<MethodDesc> methods;
};

// The type information of a dual interface (TKIND_DISPATCH) built from its
// description. Throws std::bad_alloc, or std::runtime_error when a method
// cannot be prepared for calling.
ComPtr<ITypeInfo> MakeInterfaceType(InterfaceDesc desc);

}  // namespace com::typelib
