// The type information of a described dual interface: names to dispatch ids,
// and Invoke, which converts the DISPPARAMS arguments to the method's
// parameter types and calls the method through the interface table with
// libffi (the role of the original platform's DispCallFunc).
#include "platform/com/interfacetype.h"

#include <ffi.h>

#include <cwctype>
#include <new>
#include <stdexcept>

#include "platform/com/safearray.h"

namespace com::typelib {
namespace {

// A different layout would make libffi pass by-value VARIANT arguments wrongly, so the build stops
// instead.
static_assert(sizeof(VARIANT) == 24 && alignof(VARIANT) == 8, "the call description of VARIANT below");

// VARIANT as a by-value argument: four 16-bit words and a 16-byte union.
ffi_type* VariantCallType() {
  // Static because each prepared call keeps a pointer to the description. The elements add up to 4
  // * 2 + 2 * 8 = 24 bytes and end with the null libffi expects.
  static ffi_type* elements[] = {&ffi_type_uint16, &ffi_type_uint16, &ffi_type_uint16, &ffi_type_uint16,
                                 &ffi_type_uint64, &ffi_type_uint64, nullptr};
  // Size and alignment are given, so libffi never writes to this shared description.
  static ffi_type type{sizeof(VARIANT), alignof(VARIANT), FFI_TYPE_STRUCT, elements};
  return &type;
}

// Gives the libffi type of an in parameter. Strings, arrays and interfaces fall to the default and
// travel as plain pointers; out parameters don't come here, as they are pointers whatever their
// type.
ffi_type* InCallType(ParamType type) {
  switch (type) {
    case ParamType::kBool:
      return &ffi_type_sint16;
    case ParamType::kI4:
    case ParamType::kInt:
      return &ffi_type_sint32;
    case ParamType::kUI4:
      return &ffi_type_uint32;
    case ParamType::kVariant:
      return VariantCallType();
    default:
      return &ffi_type_pointer;
  }
}

// The VARTYPE a value of the parameter type has inside a VARIANT.
VARTYPE ScalarVartype(ParamType type) {
  // kVariant and kArray have no fixed VARTYPE and yield VT_EMPTY; the callers handle both before
  // asking.
  switch (type) {
    case ParamType::kBstr:
      return VT_BSTR;
    case ParamType::kBool:
      return VT_BOOL;
    case ParamType::kI4:
      return VT_I4;
    case ParamType::kInt:
      return VT_INT;
    case ParamType::kUI4:
      return VT_UI4;
    case ParamType::kUnknown:
      return VT_UNKNOWN;
    case ParamType::kDispatch:
      return VT_DISPATCH;
    default:
      return VT_EMPTY;
  }
}

// Compares a stored name with a terminated one, folding case character by character. The
// terminator check comes first so that b is not read past its end: "Item" against "Ite" stops at
// index 3.
bool SameNameNoCase(const std::wstring& a, const wchar_t* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == L'\0' || std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return b[i] == L'\0';
}

// A non-owning view of an argument with one level of VT_BYREF taken away.
VARIANT ArgumentView(const VARIANT& arg) {
  // An argument passed by value is returned as a bitwise copy. The caller still owns any string,
  // array or interface in it, so the result must not be cleared.
  if (!(arg.vt & VT_BYREF)) return arg;
  const auto vt = static_cast<VARTYPE>(arg.vt & ~VT_BYREF);
  if (vt == VT_VARIANT) return arg.pvarVal ? *arg.pvarVal : VARIANT{};
  VARIANT view{};
  // A null reference reads as an empty VARIANT instead of being followed.
  if (arg.byref == nullptr) return view;
  view.vt = vt;
  if (vt & VT_ARRAY) {
    view.parray = *static_cast<SAFEARRAY**>(arg.byref);
    return view;
  }
  // Grouped by the size of the target, so each case copies exactly as many bytes as the caller's
  // variable has: VT_R4 travels through the 32-bit lVal, VT_DATE through the 64-bit llVal. The
  // VARTYPE set above keeps the meaning of the bits.
  switch (vt) {
    case VT_BSTR:
      view.bstrVal = *static_cast<BSTR*>(arg.byref);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      view.punkVal = *static_cast<IUnknown**>(arg.byref);
      break;
    case VT_BOOL:
    case VT_I2:
    case VT_UI2:
      view.iVal = *static_cast<SHORT*>(arg.byref);
      break;
    case VT_I1:
    case VT_UI1:
      view.bVal = *static_cast<BYTE*>(arg.byref);
      break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
    case VT_R4:
      view.lVal = *static_cast<LONG*>(arg.byref);
      break;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
      view.llVal = *static_cast<LONGLONG*>(arg.byref);
      break;
    default:
      view.vt = VT_EMPTY;  // not a type this reader takes
      break;
  }
  return view;
}

// True when an out argument can receive a value of the parameter type.
bool AcceptsOut(const VARIANT& arg, ParamType type) {
  // Checked before the call, because DeliverOut follows the reference without testing it again.
  if (!(arg.vt & VT_BYREF) || arg.byref == nullptr) return false;
  const auto vt = static_cast<VARTYPE>(arg.vt & ~VT_BYREF);
  // A reference to a VARIANT can take any type, as the whole value is stored there. Typed
  // references must match the parameter: kInt takes VT_INT or VT_I4, but kI4 takes VT_I4 alone.
  if (vt == VT_VARIANT) return true;
  switch (type) {
    case ParamType::kVariant:
      return false;
    case ParamType::kArray:
      return (vt & VT_ARRAY) != 0;
    case ParamType::kInt:
      return vt == VT_INT || vt == VT_I4;
    case ParamType::kUnknown:
    case ParamType::kDispatch:
      return vt == VT_UNKNOWN || vt == VT_DISPATCH;
    default:
      return vt == ScalarVartype(type);
  }
}

// One parameter's storage during a call. `value` owns what it holds once its vt is set.
struct CallSlot {
  VARIANT value{};
  bool owned = false;        // value is cleared after the call
  IUnknown* reference = nullptr;  // an interface argument taken with QueryInterface
  void* pointer = nullptr;   // what the method receives for pointer parameters
  void* argument = nullptr;  // libffi's pointer to the argument value

  CallSlot() = default;
  CallSlot(const CallSlot&) = delete;
  CallSlot& operator=(const CallSlot&) = delete;
  ~CallSlot() {
    // Clears only what the slot owns. A by-value VARIANT argument is borrowed from the caller and
    // leaves `owned` false.
    if (owned) VariantClear(&value);
    if (reference) reference->Release();
  }
};

// Gives an out value written by the method its VARTYPE, so that `value` owns it.
void AdoptOutValue(const ParamDesc& p, VARIANT& value) {
  // The method wrote only the bare value into the union, so until the VARTYPE is set VariantClear
  // would not know what to free.
  switch (p.type) {
    case ParamType::kVariant:
      return;  // the method wrote a whole VARIANT
    case ParamType::kArray: {
      // The element type comes from the array itself, since the description says only that it is
      // an array. A null array becomes VT_EMPTY.
      VARTYPE element = VT_EMPTY;
      if (value.parray == nullptr || FAILED(SafeArrayGetVartype(value.parray, &element))) {
        value.vt = VT_EMPTY;
        value.parray = nullptr;
      } else {
        value.vt = static_cast<VARTYPE>(VT_ARRAY | element);
      }
      return;
    }
    default:
      value.vt = ScalarVartype(p.type);
      return;
  }
}

// Frees what an out argument's target holds before it receives a new value.
void ClearByrefTarget(const VARIANT& arg) {
  // Only arrays, strings and interfaces hold something to free; numbers and booleans are simply
  // overwritten later.
  const auto vt = static_cast<VARTYPE>(arg.vt & ~VT_BYREF);
  if (vt & VT_ARRAY) {
    SAFEARRAY*& a = *static_cast<SAFEARRAY**>(arg.byref);
    if (a) SafeArrayDestroy(a);
    a = nullptr;
  } else if (vt == VT_BSTR) {
    BSTR& b = *static_cast<BSTR*>(arg.byref);
    SysFreeString(b);
    b = nullptr;
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown*& u = *static_cast<IUnknown**>(arg.byref);
    if (u) u->Release();
    u = nullptr;
  }
}

// Moves an out value (owned by `value`) into the caller's by-reference argument.
void DeliverOut(const VARIANT& arg, VARIANT& value) {
  const auto vt = static_cast<VARTYPE>(arg.vt & ~VT_BYREF);
  if (vt == VT_VARIANT) {
    // The target's old content is freed first, then the value is copied bit by bit. Setting vt to
    // VT_EMPTY afterwards completes the move; otherwise the slot's destructor would free what the
    // caller now owns.
    VariantClear(arg.pvarVal);
    *arg.pvarVal = value;
    value.vt = VT_EMPTY;
    return;
  }
  // AcceptsOut has already matched the types, so the last branch below sees only 32-bit integers
  // and can write through a LONG pointer.
  ClearByrefTarget(arg);
  if (vt & VT_ARRAY) {
    *static_cast<SAFEARRAY**>(arg.byref) = value.vt == VT_EMPTY ? nullptr : value.parray;
  } else if (vt == VT_BSTR) {
    *static_cast<BSTR*>(arg.byref) = value.bstrVal;
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    *static_cast<IUnknown**>(arg.byref) = value.punkVal;
  } else if (vt == VT_BOOL) {
    *static_cast<VARIANT_BOOL*>(arg.byref) = value.boolVal;
  } else {
    *static_cast<LONG*>(arg.byref) = value.lVal;
  }
  // Ownership has passed to the caller, so the slot must not clear the value.
  value.vt = VT_EMPTY;
}

// A method with its call description made ready once, so that Invoke only has to collect
// arguments. The cif keeps a pointer into the buffer of `types`, which therefore must not grow or
// change after ffi_prep_cif.
struct PreparedMethod {
  MethodDesc desc;
  UINT argumentCount = 0;  // parameters other than the return value
  std::vector<ffi_type*> types;
  ffi_cif cif{};
};

// Type information for one described interface, filled in the constructor and only read
// afterwards. GetIDsOfNames turns a name into the id that Invoke takes; Invoke converts the
// arguments into one CallSlot per parameter, calls through the interface table and hands the out
// values back. The slots belong to a single call, so their destructors clean up on every return
// path.
class InterfaceType final : public ComObject<ITypeInfo> {
 public:
  explicit InterfaceType(InterfaceDesc desc) : name_(std::move(desc.name)), guid_(desc.guid) {
    methods_.reserve(desc.methods.size());
    for (auto& m : desc.methods) {
      auto& prepared = methods_.emplace_back();
      prepared.desc = std::move(m);
      prepared.types.push_back(&ffi_type_pointer);  // the interface pointer
      for (const auto& p : prepared.desc.params) {
        // The list is built in declaration order after the interface pointer and includes the
        // return value: two in parameters and a retval give four entries, but an argumentCount of
        // 2.
        prepared.types.push_back(p.out ? &ffi_type_pointer : InCallType(p.type));
        if (!p.retval) ++prepared.argumentCount;
      }
      if (ffi_prep_cif(&prepared.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(prepared.types.size()),
                       &ffi_type_sint32, prepared.types.data()) != FFI_OK)
        throw std::runtime_error("cannot prepare the call of a method");
    }
  }

  HRESULT GetGuid(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }

  HRESULT GetName(BSTR* name) override {
    if (name == nullptr) return E_INVALIDARG;
    *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
    // SysAllocStringLen returns null when memory runs out; on success the caller owns the string.
    return *name ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT GetTypeKind(TYPEKIND* kind) override {
    if (kind == nullptr) return E_INVALIDARG;
    *kind = TKIND_DISPATCH;
    return S_OK;
  }

  HRESULT GetIDsOfNames(const wchar_t** names, UINT count, DISPID* ids) override {
    if (count == 0) return S_OK;
    if (names == nullptr || ids == nullptr) return E_INVALIDARG;
    // Marks every id unknown beforehand, so the ids are defined even when the method name is not
    // found, and the loop below can tell which parameter names had no match.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const PreparedMethod* method = nullptr;
    if (names[0] != nullptr) {
      for (const auto& m : methods_)
        if (SameNameNoCase(m.desc.name, names[0])) method = &m;
    }
    if (method == nullptr) return DISP_E_UNKNOWNNAME;
    ids[0] = method->desc.id;
    HRESULT hr = S_OK;
    // The names after the first are parameters of that method, and their ids are zero-based
    // positions in the declaration. One unknown name makes the call return DISP_E_UNKNOWNNAME, but
    // the others still get their ids.
    for (UINT i = 1; i < count; ++i) {
      const auto& params = method->desc.params;
      for (std::size_t k = 0; k < params.size() && names[i] != nullptr; ++k)
        if (SameNameNoCase(params[k].name, names[i])) ids[i] = static_cast<DISPID>(k);
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT Invoke(void* instance, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT* argError) override {
    if (instance == nullptr) return E_INVALIDARG;
    const PreparedMethod* method = nullptr;
    for (const auto& m : methods_)
      if (m.desc.id == id) method = &m;
    // Method call and property read are treated alike; flags with neither bit, such as a property
    // write alone, are refused.
    if (method == nullptr || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (params == nullptr) params = &none;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    // The count must match exactly: there are no optional arguments, and the return value is not
    // counted.
    if (params->cArgs != method->argumentCount) return DISP_E_BADPARAMCOUNT;
    if (params->cArgs != 0 && params->rgvarg == nullptr) return E_INVALIDARG;
    if (result) VariantInit(result);

    const auto& descs = method->desc.params;
    // Created at full size and never resized, because `values` collects pointers into the slots.
    std::vector<CallSlot> slots(descs.size());
    std::vector<void*> values(descs.size() + 1);
    void* self = instance;
    // libffi wants the address of each argument's value, so even the interface pointer is passed
    // through a pointer to it.
    values[0] = &self;
    UINT position = 0;  // the argument's position in declaration order
    for (std::size_t k = 0; k < descs.size(); ++k) {
      const ParamDesc& p = descs[k];
      CallSlot& slot = slots[k];
      // Arguments come in reverse order.
      const VARIANT* arg = p.retval ? nullptr : &params->rgvarg[params->cArgs - 1 - position];
      // The index reported in argError refers to rgvarg, not to the declaration: with three
      // arguments the first declared one is index 2.
      const UINT argIndex = p.retval ? 0 : params->cArgs - 1 - position;
      if (!p.retval) ++position;
      auto mismatch = [&](HRESULT hr) {
        if (argError) *argError = argIndex;
        return hr;
      };
      if (p.out) {
        if (arg != nullptr && !AcceptsOut(*arg, p.type)) return mismatch(DISP_E_TYPEMISMATCH);
        // A VARIANT out parameter gets the whole structure to write; any other type gets the
        // address of the union, where AdoptOutValue later finds the bare value.
        slot.pointer = p.type == ParamType::kVariant ? static_cast<void*>(&slot.value)
                                                       : static_cast<void*>(&slot.value.llVal);
        slot.argument = &slot.pointer;
      } else {
        // Only a real argument can be read here, so a description that marks a parameter retval
        // must mark it out as well.
        const VARIANT view = ArgumentView(*arg);
        switch (p.type) {
          case ParamType::kVariant:
            slot.value = view;  // borrowed for the call, as a by-value VARIANT is
            slot.argument = &slot.value;
            break;
          case ParamType::kArray:
            // An empty or null VARIANT is passed as a null array pointer.
            if (view.vt & VT_ARRAY) {
              slot.pointer = view.parray;
            } else if (view.vt != VT_EMPTY && view.vt != VT_NULL) {
              return mismatch(DISP_E_TYPEMISMATCH);
            }
            slot.argument = &slot.pointer;
            break;
          case ParamType::kUnknown:
          case ParamType::kDispatch:
            // The method expects the interface named by p.iid, so the caller's pointer is not
            // passed on as it is but queried for it. The slot releases that reference after the
            // call. A null interface, like an empty or null VARIANT, arrives as a null pointer.
            if (view.vt == VT_UNKNOWN || view.vt == VT_DISPATCH) {
              if (view.punkVal != nullptr &&
                  FAILED(view.punkVal->QueryInterface(p.iid, reinterpret_cast<void**>(&slot.reference))))
                return mismatch(DISP_E_TYPEMISMATCH);
            } else if (view.vt != VT_EMPTY && view.vt != VT_NULL) {
              return mismatch(DISP_E_TYPEMISMATCH);
            }
            slot.pointer = slot.reference;
            slot.argument = &slot.pointer;
            break;
          default: {
            // Converts a copy and leaves the caller's argument alone. `owned` is set only once
            // this has succeeded, and the conversion's own error code is what the caller sees.
            HRESULT hr = VariantChangeType(&slot.value, &view, 0, ScalarVartype(p.type));
            if (FAILED(hr)) return mismatch(hr);
            slot.owned = true;
            if (p.type == ParamType::kBstr) {
              slot.pointer = slot.value.bstrVal;
              slot.argument = &slot.pointer;
            } else {
              // The union's address serves all the scalar types because libffi reads only the
              // width given by InCallType: 2 bytes for kBool, 4 for the integers.
              slot.argument = &slot.value.llVal;  // every scalar starts the union
            }
            break;
          }
        }
      }
      values[k + 1] = slot.argument;
    }

    // A COM interface pointer points at an object whose first word is the address of its function
    // table. The described slot and parameter types must match the real method, because the call
    // is built from them alone.
    void** table = *static_cast<void***>(instance);
    // libffi widens small integer results to a full ffi_arg, so a plain HRESULT variable would be
    // too small to receive it.
    ffi_arg returned = 0;
    ffi_call(const_cast<ffi_cif*>(&method->cif), FFI_FN(table[method->desc.slot]), &returned, values.data());
    const auto hr = static_cast<HRESULT>(static_cast<std::int32_t>(returned));
    // After a failure the out values are neither adopted nor delivered, and the caller's
    // by-reference variables keep their old content.
    if (FAILED(hr)) {
      if (exception) {
        *exception = EXCEPINFO{};
        exception->scode = hr;
      }
      return DISP_E_EXCEPTION;
    }

    // The second pass counts positions exactly as the first did, so each out value reaches the
    // argument that was checked for it.
    position = 0;
    for (std::size_t k = 0; k < descs.size(); ++k) {
      const ParamDesc& p = descs[k];
      const VARIANT* arg = p.retval ? nullptr : &params->rgvarg[params->cArgs - 1 - position];
      if (!p.retval) ++position;
      if (!p.out) continue;
      CallSlot& slot = slots[k];
      AdoptOutValue(p, slot.value);
      // From here on the slot frees the value unless it is moved out below, for instance when the
      // caller passed no `result`.
      slot.owned = true;
      if (p.retval) {
        if (result) {
          *result = slot.value;
          slot.value.vt = VT_EMPTY;
        }
      } else {
        DeliverOut(*arg, slot.value);
      }
    }
    return S_OK;
  }

 private:
  std::wstring name_;
  GUID guid_;
  std::vector<PreparedMethod> methods_;
};

}  // namespace

ComPtr<ITypeInfo> MakeInterfaceType(InterfaceDesc desc) {
  // The description is consumed: its names and methods are moved into the new object.
  return ComPtr<ITypeInfo>(new InterfaceType(std::move(desc)));
}

}  // namespace com::typelib
