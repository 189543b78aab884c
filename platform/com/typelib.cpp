// Type libraries of this project's own text format and the record descriptions
// they hold.
//
// Format (UTF-8 text, one statement per line, blanks separate words, "#" starts a
// comment that runs to the end of the line):
//
//   typelib 1                              format version; the first statement
//   library <name> <GUID> <major>.<minor>  exactly once, before any type
//   record <name> <GUID>                   a record type; its fields follow, one a line,
//     <type> <field>                       in layout order
//     <type> <field>[<count>]              a fixed array of <count> elements
//   end
//
//   interface <name> <GUID>                a dual interface; its methods follow, one a
//     <method>(<param>, ...)               line, in the order of the interface's table
//   end                                    (the first at slot 7, after IDispatch)
//   reference <name> <GUID> [dual]         an interface described elsewhere, named so
//                                          that parameters can take or give it
//
// Field types: I1 UI1 I2 UI2 I4 UI4 INT UINT I8 UI8 R4 R8 BOOL DATE ERROR BSTR VARIANT
// UNKNOWN DISPATCH. A parameter is "[out|retval] <type> <name>", with the types BSTR
// BOOL I4 INT UI4 VARIANT SAFEARRAY UNKNOWN DISPATCH or the name of an interface of
// the library (an interface or a reference); "out" passes a pointer the method writes
// through, "retval" (the last parameter only) is an out parameter that IDispatch::Invoke
// answers as its result. A method's dispatch id is its position, counted from 1.
// A GUID is written in the registry form, with or without braces. Names of records,
// interfaces and references are unique together. A keyword this reader does not
// know makes the file malformed, so that a library is never half understood.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/interfacetype.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "platform/log.h"

namespace {

// One field of a record in its memory layout. Element i starts at offset + i * elementSize; a
// plain field is simply one with count 1.
struct FieldDesc {
  std::wstring name;
  VARTYPE vt = VT_EMPTY;
  ULONG elementSize = 0;
  ULONG count = 1;
  ULONG offset = 0;
};

// A finished description: size includes the padding at the end, so records can lie next to each
// other in an array.
struct RecordDesc {
  std::wstring name;
  GUID guid;
  std::vector<FieldDesc> fields;
  ULONG size = 0;
};

struct TypeName {
  const char* text;
  VARTYPE vt;
  ULONG size;
  ULONG align;
};

// The one place that ties a type word to its VARTYPE, size and alignment. Alignments of 8-byte
// types come from alignof because some 32-bit platforms align them to 4; the offsets then agree
// with those of a C++ struct with the same fields.
constexpr TypeName kTypes[] = {
    {"I1", VT_I1, 1, 1},
    {"UI1", VT_UI1, 1, 1},
    {"I2", VT_I2, 2, 2},
    {"UI2", VT_UI2, 2, 2},
    {"I4", VT_I4, 4, 4},
    {"UI4", VT_UI4, 4, 4},
    {"INT", VT_INT, 4, 4},
    {"UINT", VT_UINT, 4, 4},
    {"I8", VT_I8, 8, alignof(LONGLONG)},
    {"UI8", VT_UI8, 8, alignof(ULONGLONG)},
    {"R4", VT_R4, 4, alignof(float)},
    {"R8", VT_R8, 8, alignof(double)},
    {"BOOL", VT_BOOL, 2, 2},
    {"DATE", VT_DATE, 8, alignof(DATE)},
    {"ERROR", VT_ERROR, 4, 4},
    {"BSTR", VT_BSTR, sizeof(BSTR), alignof(BSTR)},
    {"VARIANT", VT_VARIANT, sizeof(VARIANT), alignof(VARIANT)},
    {"UNKNOWN", VT_UNKNOWN, sizeof(IUnknown*), alignof(IUnknown*)},
    {"DISPATCH", VT_DISPATCH, sizeof(IUnknown*), alignof(IUnknown*)},
};

// Bounds a single field; the whole record is bounded separately by kMaxRecordBytes.
constexpr ULONG kMaxArrayCount = 4096;
// The largest record a library may describe. Sizes are added up in 64 bits and
// checked against this after every field, so that no layout wraps around.
constexpr std::uint64_t kMaxRecordBytes = 1u << 20;
constexpr std::size_t kMaxFileBytes = 1u << 20;

// Must name the same types that ClearOne frees: RecordClear skips a field for which this is false,
// so a type missing here would leak.
bool OwnsResources(VARTYPE vt) {
  return vt == VT_BSTR || vt == VT_VARIANT || vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

char* At(void* record, const FieldDesc& f, ULONG i) {
  return static_cast<char*>(record) + f.offset + static_cast<std::size_t>(i) * f.elementSize;
}
const char* At(const void* record, const FieldDesc& f, ULONG i) {
  return static_cast<const char*>(record) + f.offset + static_cast<std::size_t>(i) * f.elementSize;
}

// Frees without resetting a BSTR or interface pointer. The callers overwrite or drop the memory
// right afterwards; otherwise the stale pointer would be freed a second time.
void ClearOne(VARTYPE vt, void* p) {
  switch (vt) {
    case VT_BSTR:
      SysFreeString(*static_cast<BSTR*>(p));
      break;
    case VT_VARIANT:
      VariantClear(static_cast<VARIANT*>(p));
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (auto* u = *static_cast<IUnknown**>(p)) u->Release();
      break;
    default:
      break;
  }
}

// Copies one element into zeroed storage.
HRESULT CopyOne(VARTYPE vt, ULONG size, const void* from, void* to) {
  switch (vt) {
    case VT_BSTR: {
      BSTR b = *static_cast<const BSTR*>(from);
      // The target is already zero, so a null string needs no work.
      if (b == nullptr) return S_OK;
      BSTR c = SysAllocStringByteLen(reinterpret_cast<const char*>(b), SysStringByteLen(b));
      if (c == nullptr) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(to) = c;
      return S_OK;
    }
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u = *static_cast<IUnknown* const*>(from);
      if (u) u->AddRef();
      *static_cast<IUnknown**>(to) = u;
      return S_OK;
    }
    default:
      std::memcpy(to, from, size);
      return S_OK;
  }
}

// One element into a VARIANT (which is empty on entry).
HRESULT ElementToVariant(VARTYPE vt, const void* p, VARIANT* v) {
  switch (vt) {
    case VT_BSTR: {
      VARIANT tmp;
      VariantInit(&tmp);
      tmp.vt = VT_BSTR;
      tmp.bstrVal = *static_cast<const BSTR*>(p);
      return VariantCopy(v, &tmp);  // copies the text; tmp does not own it
    }
    case VT_VARIANT:
      // A VARIANT field hands out its content directly, not a VARIANT wrapped in another.
      return VariantCopy(v, static_cast<const VARIANT*>(p));
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u = *static_cast<IUnknown* const*>(p);
      if (u) u->AddRef();
      v->vt = vt;
      v->punkVal = u;
      return S_OK;
    }
    default: {
      ULONG size = 0;
      for (const auto& t : kTypes)
        if (t.vt == vt) size = t.size;
      v->vt = vt;
      // Zeroes the whole 8-byte value first, since narrow types fill only part of it: an I2 copies
      // 2 bytes, and the other 6 would otherwise be leftovers.
      v->llVal = 0;
      std::memcpy(&v->llVal, p, size);
      return S_OK;
    }
  }
}

// A VARIANT stored into one zeroed element, converted to the element's type.
HRESULT VariantToElement(VARTYPE vt, ULONG size, const VARIANT* v, void* p) {
  switch (vt) {
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(p));
      return VariantCopy(static_cast<VARIANT*>(p), v);
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      if (v->vt != VT_UNKNOWN && v->vt != VT_DISPATCH && v->vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
      // An empty VARIANT stores a null pointer, which is how a script or caller clears an
      // interface field.
      IUnknown* u = v->vt == VT_EMPTY ? nullptr : v->punkVal;
      if (u) u->AddRef();
      *static_cast<IUnknown**>(p) = u;
      return S_OK;
    }
    default: {
      VARIANT tmp;
      VariantInit(&tmp);
      // Converts into a temporary, so a value that cannot be converted leaves the element zero and
      // the error goes back to the caller.
      HRESULT hr = VariantChangeType(&tmp, v, 0, vt);
      if (FAILED(hr)) return hr;
      if (vt == VT_BSTR) {
        *static_cast<BSTR*>(p) = tmp.bstrVal;  // ownership moves into the record
      } else {
        // The members of the VARIANT's union start at the same address, so the first size bytes at
        // llVal are the converted value whatever its type.
        std::memcpy(p, &tmp.llVal, size);
        VariantClear(&tmp);
      }
      return S_OK;
    }
  }
}

// Describes one record type and handles memory laid out by it, both as IRecordInfo and as
// ITypeInfo. It owns its RecordDesc and never changes it after construction. The methods keep one
// rule: a record is either all zero or holds valid, owned values, so clearing it is possible at
// any time.
class RecordType final : public com::ComObject<IRecordInfo, ITypeInfo> {
 public:
  explicit RecordType(RecordDesc desc) : d_(std::move(desc)) {}

  // IRecordInfo
  HRESULT RecordInit(void* record) override {
    if (record == nullptr) return E_INVALIDARG;
    // Overwrites without freeing, so it is meant for raw memory; a record already in use goes
    // through RecordClear.
    std::memset(record, 0, d_.size);
    return S_OK;
  }

  HRESULT RecordClear(void* record) override {
    if (record == nullptr) return E_INVALIDARG;
    for (const auto& f : d_.fields) {
      if (!OwnsResources(f.vt)) continue;
      for (ULONG i = 0; i < f.count; ++i) ClearOne(f.vt, At(record, f, i));
    }
    // Wipes the freed pointers and the plain fields, so a second RecordClear finds nothing left to
    // free.
    std::memset(record, 0, d_.size);
    return S_OK;
  }

  HRESULT RecordCopy(const void* source, void* destination) override {
    if (source == nullptr || destination == nullptr) return E_INVALIDARG;
    // Without this, clearing the destination would destroy the source before it is copied.
    if (source == destination) return S_OK;
    // Frees the old content, so the destination must be a valid or zeroed record, not raw memory.
    // It also provides the zeroed storage CopyOne needs.
    RecordClear(destination);
    for (const auto& f : d_.fields) {
      for (ULONG i = 0; i < f.count; ++i) {
        HRESULT hr = CopyOne(f.vt, f.elementSize, At(source, f, i), At(destination, f, i));
        if (FAILED(hr)) {
          RecordClear(destination);  // what is not copied yet is still zero
          return hr;
        }
      }
    }
    return S_OK;
  }

  // This one override serves both base interfaces, as IRecordInfo and ITypeInfo each have a
  // GetGuid.
  HRESULT GetGuid(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = d_.guid;
    return S_OK;
  }

  HRESULT GetName(BSTR* name) override {
    if (name == nullptr) return E_INVALIDARG;
    *name = SysAllocStringLen(d_.name.data(), static_cast<UINT>(d_.name.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT GetSize(ULONG* size) override {
    if (size == nullptr) return E_INVALIDARG;
    *size = d_.size;
    return S_OK;
  }

  // Two-step call: with names null it reports the number of fields. Otherwise count is the room in
  // names on entry and the number written on return; with room for 2 of 3 fields, the first 2 come
  // back and count stays 2. The caller frees the strings.
  HRESULT GetFieldNames(ULONG* count, BSTR* names) override {
    if (count == nullptr) return E_INVALIDARG;
    if (names == nullptr) {
      *count = static_cast<ULONG>(d_.fields.size());
      return S_OK;
    }
    ULONG n = std::min<ULONG>(*count, static_cast<ULONG>(d_.fields.size()));
    for (ULONG i = 0; i < n; ++i) {
      const auto& name = d_.fields[i].name;
      names[i] = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
      if (names[i] == nullptr) {
        // All or nothing: the names handed out so far are freed, and count is left as it was.
        for (ULONG j = 0; j < i; ++j) {
          SysFreeString(names[j]);
          names[j] = nullptr;
        }
        return E_OUTOFMEMORY;
      }
    }
    *count = n;
    return S_OK;
  }

  HRESULT GetField(const void* record, const wchar_t* field, VARIANT* value) override {
    if (record == nullptr || field == nullptr || value == nullptr) return E_INVALIDARG;
    const FieldDesc* f = Find(field);
    if (f == nullptr) return DISP_E_UNKNOWNNAME;
    // Only after the name is found, so an unknown field leaves the caller's value untouched. It
    // must be an initialised VARIANT, since its old content is freed here.
    VariantClear(value);
    // Decided by the count, so a field declared with [1] reads and writes as a single value, not
    // as an array.
    if (f->count == 1) return ElementToVariant(f->vt, At(record, *f, 0), value);
    SAFEARRAY* a = SafeArrayCreateVector(f->vt, 0, f->count);
    if (a == nullptr) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < f->count; ++i) {
      // The new array is zero-filled, as CopyOne requires. Both strides are kept apart:
      // elementSize in the record, cbElements in the array.
      HRESULT hr = CopyOne(f->vt, f->elementSize, At(record, *f, i), static_cast<char*>(a->pvData) + i * a->cbElements);
      if (FAILED(hr)) {
        SafeArrayDestroy(a);
        return hr;
      }
    }
    value->vt = static_cast<VARTYPE>(VT_ARRAY | f->vt);
    // The array now belongs to the VARIANT, and clearing the VARIANT frees it.
    value->parray = a;
    return S_OK;
  }

  HRESULT PutField(void* record, const wchar_t* field, const VARIANT* value) override {
    if (record == nullptr || field == nullptr || value == nullptr) return E_INVALIDARG;
    const FieldDesc* f = Find(field);
    if (f == nullptr) return DISP_E_UNKNOWNNAME;
    // Build the new content aside, so that a failure leaves the field as it was.
    std::vector<char> fresh(static_cast<std::size_t>(f->elementSize) * f->count, 0);
    if (f->count == 1) {
      HRESULT hr = VariantToElement(f->vt, f->elementSize, value, fresh.data());
      if (FAILED(hr)) return hr;
    } else {
      // Arrays are not converted: the element type must be the same and the count exact. A field
      // of 4 elements takes neither 3 nor 5. The lower bound does not matter.
      if (value->vt != (VT_ARRAY | f->vt) || value->parray == nullptr ||
          value->parray->rgsabound[0].cElements != f->count)
        return DISP_E_TYPEMISMATCH;
      for (ULONG i = 0; i < f->count; ++i) {
        HRESULT hr = CopyOne(f->vt, f->elementSize, static_cast<char*>(value->parray->pvData) + i * value->parray->cbElements,
                             fresh.data() + static_cast<std::size_t>(i) * f->elementSize);
        if (FAILED(hr)) {
          // Only the elements before i were completed; the vector frees its bytes but not the
          // strings and references in them.
          for (ULONG j = 0; j < i; ++j) ClearOne(f->vt, fresh.data() + static_cast<std::size_t>(j) * f->elementSize);
          return hr;
        }
      }
    }
    // From here on nothing can fail. The old elements are freed, then the bytes of fresh move in
    // along with what they own, so fresh must not be cleared afterwards.
    for (ULONG i = 0; i < f->count; ++i) ClearOne(f->vt, At(record, *f, i));
    std::memcpy(At(record, *f, 0), fresh.data(), fresh.size());
    return S_OK;
  }

  BOOL IsMatchingType(IRecordInfo* other) override {
    if (other == nullptr) return FALSE;
    GUID g;
    if (FAILED(other->GetGuid(&g))) return FALSE;
    // Compares the GUID alone; names and layouts are not looked at.
    return g == d_.guid ? TRUE : FALSE;
  }

  // Zeroed memory is a valid empty record: null strings and pointers, and VARIANTs of type
  // VT_EMPTY, which is 0. The parser refuses records without fields, so the size is not 0. Pair it
  // with RecordDestroy, which uses free.
  void* RecordCreate() override { return std::calloc(d_.size, 1); }

  HRESULT RecordDestroy(void* record) override {
    if (record == nullptr) return S_OK;
    RecordClear(record);
    std::free(record);
    return S_OK;
  }

  // Each output is optional; a caller passes null for what it does not need.
  HRESULT GetFieldLayout(const wchar_t* field, VARTYPE* vt, ULONG* offset, ULONG* count) override {
    if (field == nullptr) return E_INVALIDARG;
    const FieldDesc* f = Find(field);
    if (f == nullptr) return DISP_E_UNKNOWNNAME;
    if (vt) *vt = f->vt;
    if (offset) *offset = f->offset;
    if (count) *count = f->count;
    return S_OK;
  }

  // ITypeInfo
  HRESULT GetTypeKind(TYPEKIND* kind) override {
    if (kind == nullptr) return E_INVALIDARG;
    *kind = TKIND_RECORD;
    return S_OK;
  }
  // A record has no members to call, so the dispatch half of ITypeInfo answers with the wrong
  // kind.
  HRESULT GetIDsOfNames(const wchar_t**, UINT, LONG*) override { return TYPE_E_WRONGTYPEKIND; }
  HRESULT Invoke(void*, LONG, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return TYPE_E_WRONGTYPEKIND; }

  const RecordDesc& desc() const { return d_; }

 private:
  // Exact, case-sensitive match in layout order. The pointer stays valid as long as this object,
  // since the fields do not change.
  const FieldDesc* Find(const wchar_t* name) const {
    for (const auto& f : d_.fields)
      if (f.name == name) return &f;
    return nullptr;
  }

  RecordDesc d_;
};

// The loaded library: a fixed set of type objects looked up by GUID or name. What it hands out
// carries a reference of its own, so a record description may outlive the library.
class TypeLibrary final : public com::ComObject<ITypeLib> {
 public:
  TypeLibrary(std::wstring name, GUID guid, WORD major, WORD minor, std::vector<com::ComPtr<RecordType>> records,
              std::vector<com::ComPtr<ITypeInfo>> interfaces)
      : name_(std::move(name)),
        guid_(guid),
        major_(major),
        minor_(minor),
        records_(std::move(records)),
        interfaces_(std::move(interfaces)) {}

  HRESULT GetLibraryGuid(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }

  HRESULT GetRecordInfoOfGuid(REFGUID guid, IRecordInfo** info) override {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    for (const auto& r : records_)
      if (r->desc().guid == guid) return Hand(r, info);
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetRecordInfoByName(const wchar_t* name, IRecordInfo** info) override {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    if (name == nullptr) return E_INVALIDARG;
    for (const auto& r : records_)
      if (r->desc().name == name) return Hand(r, info);
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    // Records are searched before interfaces; the parser refuses a GUID declared twice, so the
    // order does not change the answer.
    for (const auto& r : records_) {
      if (r->desc().guid == guid) {
        *info = static_cast<ITypeInfo*>(r.get());
        (*info)->AddRef();
        return S_OK;
      }
    }
    for (const auto& i : interfaces_) {
      GUID iid{};
      if (SUCCEEDED(i->GetGuid(&iid)) && iid == guid) {
        *info = com::ComPtr<ITypeInfo>(i).Detach();
        return S_OK;
      }
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetVersion(WORD* major, WORD* minor) override {
    if (major == nullptr || minor == nullptr) return E_INVALIDARG;
    *major = major_;
    *minor = minor_;
    return S_OK;
  }

  HRESULT GetLibraryName(BSTR* name) override {
    if (name == nullptr) return E_INVALIDARG;
    *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  }

 private:
  // The cast picks the IRecordInfo base. RecordType has two interface bases, so the pointer to the
  // other one would be wrong for this caller.
  static HRESULT Hand(const com::ComPtr<RecordType>& r, IRecordInfo** info) {
    *info = static_cast<IRecordInfo*>(r.get());
    (*info)->AddRef();
    return S_OK;
  }

  std::wstring name_;
  GUID guid_;
  WORD major_;
  WORD minor_;
  std::vector<com::ComPtr<RecordType>> records_;
  std::vector<com::ComPtr<ITypeInfo>> interfaces_;
};

// ---- reading the text form ----

struct ParseError {
  int line;
  std::string reason;
};

bool IsIdentifier(const std::string& s) {
  // The cast matters: passing a negative char to isalpha or isalnum is undefined, and bytes
  // outside ASCII are negative where char is signed.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::optional<GUID> ParseGuidWord(const std::string& s) {
  // A GUID with braces has 38 characters, so anything much longer is turned away before it is
  // widened.
  if (s.size() > 40) return std::nullopt;
  return com::ParseGuid(std::wstring(s.begin(), s.end()));
}

std::optional<ULONG> ParseCount(const std::string& s) {
  // Nine digits at most, so the value (up to 999999999) fits 32 bits and stoul cannot throw. An
  // empty word is no number.
  if (s.empty() || s.size() > 9) return std::nullopt;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return static_cast<ULONG>(std::stoul(s));
}

const TypeName* FindType(const std::string& s) {
  for (const auto& t : kTypes)
    if (s == t.text) return &t;
  return nullptr;
}

// Rounds v up to a multiple of a, which must not be 0: (5, 4) gives 8 / 4 * 4 = 8, and (8, 4)
// gives 11 / 4 * 4 = 8, unchanged.
std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

struct ParsedLibrary {
  std::wstring name;
  GUID guid;
  WORD major = 0;
  WORD minor = 0;
  std::vector<RecordDesc> records;
  std::vector<com::typelib::InterfaceDesc> interfaces;
};

// Widens byte by byte, which is right for ASCII only; the callers check the text with IsIdentifier
// first.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

constexpr std::size_t kMaxMethods = 1024;
constexpr std::size_t kMaxParams = 32;

struct NamedParamType {
  const char* text;
  com::typelib::ParamType type;
};

constexpr NamedParamType kParamTypes[] = {
    {"BSTR", com::typelib::ParamType::kBstr},       {"BOOL", com::typelib::ParamType::kBool},
    {"I4", com::typelib::ParamType::kI4},           {"INT", com::typelib::ParamType::kInt},
    {"UI4", com::typelib::ParamType::kUI4},         {"VARIANT", com::typelib::ParamType::kVariant},
    {"SAFEARRAY", com::typelib::ParamType::kArray}, {"UNKNOWN", com::typelib::ParamType::kUnknown},
    {"DISPATCH", com::typelib::ParamType::kDispatch},
};

// A parameter whose type names an interface; resolved once the whole file is read.
struct PendingInterfaceParam {
  std::size_t interfaceIndex;
  std::size_t methodIndex;
  std::size_t paramIndex;
  std::string typeName;
  int line;
};

// What a parameter needs to know of a named interface: its id, and whether it is passed as
// IDispatch (dual) or as plain IUnknown.
struct InterfaceReference {
  GUID iid;
  bool dual;
};

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> w;
  for (std::string s; words >> s;) w.push_back(s);
  return w;
}

// Reads line by line with a small state machine: the format line first, then top-level statements,
// or the body of the one record or interface that is open. Names of interfaces in parameters are
// resolved after the last line, so a method may use an interface declared further down. Every
// error leaves through fail.
ParsedLibrary Parse(std::istream& in) {
  ParsedLibrary lib;
  bool haveFormat = false;
  bool haveLibrary = false;
  // At most one of open and openInterface is set: while either is, lines are read as its body, so
  // types cannot nest.
  std::optional<RecordDesc> open;  // record being read
  std::uint64_t openSize = 0;      // its size so far, in 64 bits
  std::set<std::wstring> openFieldNames;
  ULONG openAlign = 1;
  std::optional<com::typelib::InterfaceDesc> openInterface;  // interface being read
  std::set<std::wstring> openMethodNames;
  std::set<std::string> typeNames;  // records, interfaces and references share one name space
  std::set<std::string> typeGuids;
  std::map<std::string, InterfaceReference> interfaceTypes;
  std::vector<PendingInterfaceParam> pending;
  std::string text;
  int lineNo = 0;
  auto fail = [&](const std::string& why) { throw ParseError{lineNo, why}; };
  auto declareType = [&](const std::string& name, const GUID& guid, const std::string& guidText) {
    if (!typeNames.insert(name).second) fail("duplicate type " + name);
    // The set needs an order, which the raw bytes of the GUID provide. The GUID of the library
    // itself does not take part.
    if (!typeGuids.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof guid)).second)
      fail("duplicate type GUID " + guidText);
  };

  while (std::getline(in, text)) {
    ++lineNo;
    // Cut from the text itself, not only from the words, because methods are parsed from text
    // below.
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::vector<std::string> w = SplitWords(text);
    if (w.empty()) continue;

    if (!haveFormat) {
      if (w.size() != 2 || w[0] != "typelib") fail("the first statement must be 'typelib 1'");
      if (w[1] != "1") fail("unsupported format version " + w[1]);
      haveFormat = true;
      continue;
    }

    if (openInterface) {
      if (w[0] == "end") {
        if (w.size() != 1) fail("'end' takes no arguments");
        lib.interfaces.push_back(std::move(*openInterface));
        openInterface.reset();
        continue;
      }
      // <name>(<param>, ...), each parameter "[out|retval] <type> <name>"
      const auto lp = text.find('(');
      const auto rp = text.rfind(')');
      // The first '(' and the last ')' enclose the list. A stray parenthesis in between stays in a
      // parameter and fails there as a bad name or type.
      if (lp == std::string::npos || rp == std::string::npos || rp < lp) fail("a method is '<name>(<parameters>)'");
      if (!SplitWords(text.substr(rp + 1)).empty()) fail("text after a method's ')'");
      const auto nameWords = SplitWords(text.substr(0, lp));
      if (nameWords.size() != 1 || !IsIdentifier(nameWords[0])) fail("bad method name");
      if (openInterface->methods.size() >= kMaxMethods) fail("too many methods");
      com::typelib::MethodDesc method;
      method.name = Wide(nameWords[0]);
      if (!openMethodNames.insert(method.name).second) fail("duplicate method " + nameWords[0]);
      // Both numbers come from the methods read so far: the third method gets id 3 and slot 9.
      // Reordering lines in a library therefore changes ids and slots.
      method.id = static_cast<DISPID>(openInterface->methods.size() + 1);
      method.slot = static_cast<ULONG>(7 + openInterface->methods.size());
      const std::string list = text.substr(lp + 1, rp - lp - 1);
      std::set<std::wstring> paramNames;
      // Blank parentheses mean no parameters; split at commas, a list of mere blanks would count
      // as one malformed parameter.
      if (!SplitWords(list).empty()) {
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');) {
          auto pw = SplitWords(item);
          com::typelib::ParamDesc param;
          if (!pw.empty() && (pw[0] == "out" || pw[0] == "retval")) {
            param.out = true;
            param.retval = pw[0] == "retval";
            pw.erase(pw.begin());
          }
          if (pw.size() != 2 || !IsIdentifier(pw[1])) fail("a parameter is '[out|retval] <type> <name>'");
          if (method.params.size() >= kMaxParams) fail("too many parameters");
          // Checked when a further parameter arrives: 'retval I4 a, I4 b' fails at b, and so does
          // a second retval.
          if (!method.params.empty() && method.params.back().retval) fail("'retval' must be the last parameter");
          param.name = Wide(pw[1]);
          if (!paramNames.insert(param.name).second) fail("duplicate parameter " + pw[1]);
          bool known = false;
          for (const auto& t : kParamTypes) {
            if (pw[0] == t.text) {
              param.type = t.type;
              known = true;
            }
          }
          // The two generic types have a fixed interface id; a named interface gets its own once
          // the file is read.
          if (param.type == com::typelib::ParamType::kUnknown) param.iid = uuidof<IUnknown>();
          if (param.type == com::typelib::ParamType::kDispatch) param.iid = IDispatch::kIID;
          if (!known) {
            if (!IsIdentifier(pw[0])) fail("bad parameter type " + pw[0]);
            // The open interface and method are not stored yet, so the current sizes are the
            // positions they will take when pushed.
            pending.push_back({lib.interfaces.size(), openInterface->methods.size(), method.params.size(), pw[0],
                               lineNo});
          }
          method.params.push_back(std::move(param));
        }
      }
      openInterface->methods.push_back(std::move(method));
      continue;
    }

    if (open) {
      if (w[0] == "end") {
        if (w.size() != 1) fail("'end' takes no arguments");
        if (open->fields.empty()) fail("record without fields");
        // Pads the end to the strictest alignment of the fields. With I1, I4, I2 the offsets are
        // 0, 4 and 8; the size so far is 10 and becomes 12.
        openSize = AlignUp(openSize, openAlign);
        // Checked once more, because the padding may take a record that just fitted past the
        // limit.
        if (openSize > kMaxRecordBytes) fail("record " + platform::Narrow(open->name) + " is too large");
        open->size = static_cast<ULONG>(openSize);
        lib.records.push_back(std::move(*open));
        open.reset();
        continue;
      }
      if (w.size() != 2) fail("a field is '<type> <name>' or '<type> <name>[<count>]'");
      const TypeName* t = FindType(w[0]);
      if (t == nullptr) fail("unknown field type " + w[0]);
      std::string name = w[1];
      ULONG count = 1;
      if (auto lb = name.find('['); lb != std::string::npos) {
        if (name.back() != ']') fail("bad array field " + name);
        // For 'a[3]' the bracket is at 1 and the size is 4, so one character, '3', is taken from
        // position 2. The field must be written without blanks, or it splits into too many words.
        auto n = ParseCount(name.substr(lb + 1, name.size() - lb - 2));
        if (!n || *n == 0 || *n > kMaxArrayCount) fail("bad array count in " + name);
        count = *n;
        name.erase(lb);
      }
      if (!IsIdentifier(name)) fail("bad field name " + name);
      FieldDesc f;
      f.name = Wide(name);
      if (!openFieldNames.insert(f.name).second) fail("duplicate field " + name);
      f.vt = t->vt;
      f.elementSize = t->size;
      f.count = count;
      // Each field starts at the next multiple of its own alignment: after a single I1 the size is
      // 1, so an I4 goes to offset 4.
      const std::uint64_t offset = AlignUp(openSize, t->align);
      openSize = offset + static_cast<std::uint64_t>(t->size) * count;
      if (openSize > kMaxRecordBytes) fail("record " + platform::Narrow(open->name) + " is too large");
      // The cast loses nothing, since the size check above has just bounded the offset.
      f.offset = static_cast<ULONG>(offset);
      if (t->align > openAlign) openAlign = t->align;
      open->fields.push_back(std::move(f));
      continue;
    }

    if (w[0] == "library") {
      if (haveLibrary) fail("a second 'library' statement");
      if (w.size() != 4) fail("'library <name> <GUID> <major>.<minor>' expected");
      if (!IsIdentifier(w[1])) fail("bad library name " + w[1]);
      auto g = ParseGuidWord(w[2]);
      if (!g) fail("bad library GUID " + w[2]);
      auto dot = w[3].find('.');
      if (dot == std::string::npos) fail("bad version " + w[3]);
      auto major = ParseCount(w[3].substr(0, dot));
      auto minor = ParseCount(w[3].substr(dot + 1));
      // Both parts must fit a WORD. In '1.2.3' the minor part would be '2.3', which ParseCount
      // refuses.
      if (!major || !minor || *major > 0xFFFF || *minor > 0xFFFF) fail("bad version " + w[3]);
      lib.name = Wide(w[1]);
      lib.guid = *g;
      lib.major = static_cast<WORD>(*major);
      lib.minor = static_cast<WORD>(*minor);
      haveLibrary = true;
      continue;
    }
    if (w[0] == "record" || w[0] == "interface") {
      if (!haveLibrary) fail("'" + w[0] + "' before 'library'");
      if (w.size() != 3) fail("'" + w[0] + " <name> <GUID>' expected");
      if (!IsIdentifier(w[1])) fail("bad " + w[0] + " name " + w[1]);
      auto g = ParseGuidWord(w[2]);
      if (!g) fail("bad " + w[0] + " GUID " + w[2]);
      declareType(w[1], *g, w[2]);
      if (w[0] == "record") {
        open = RecordDesc{Wide(w[1]), *g, {}, 0};
        openSize = 0;
        openFieldNames.clear();
        // The layout state lives outside the record, so it must be reset here, or the next record
        // would inherit the offset and alignment of the last.
        openAlign = 1;
      } else {
        openInterface = com::typelib::InterfaceDesc{Wide(w[1]), *g, {}};
        openMethodNames.clear();
        // Registered at once, so the methods of an interface can name the interface itself. One
        // declared in the library is dual by definition.
        interfaceTypes[w[1]] = InterfaceReference{*g, true};
      }
      continue;
    }
    if (w[0] == "reference") {
      if (!haveLibrary) fail("'reference' before 'library'");
      if (w.size() != 3 && !(w.size() == 4 && w[3] == "dual")) fail("'reference <name> <GUID> [dual]' expected");
      if (!IsIdentifier(w[1])) fail("bad reference name " + w[1]);
      auto g = ParseGuidWord(w[2]);
      if (!g) fail("bad reference GUID " + w[2]);
      declareType(w[1], *g, w[2]);
      interfaceTypes[w[1]] = InterfaceReference{*g, w.size() == 4};
      continue;
    }
    // Reached only when no statement above matched, since those end with continue or an exception.
    fail("unknown statement '" + w[0] + "'");
  }
  // End-of-file checks; the line reported is the last one read.
  if (open) fail("record " + platform::Narrow(open->name) + " is not closed with 'end'");
  if (openInterface) fail("interface " + platform::Narrow(openInterface->name) + " is not closed with 'end'");
  if (!haveFormat) fail("empty file");
  if (!haveLibrary) fail("no 'library' statement");
  for (const auto& p : pending) {
    auto it = interfaceTypes.find(p.typeName);
    // A record name ends here too: it is a known type, but only interfaces and references are
    // entered in this map.
    if (it == interfaceTypes.end()) {
      // fail reports lineNo, so it is set back to the line where the parameter stands.
      lineNo = p.line;
      fail("unknown parameter type " + p.typeName);
    }
    auto& param = lib.interfaces[p.interfaceIndex].methods[p.methodIndex].params[p.paramIndex];
    // Keeps only how the pointer is passed; iid still names the exact interface.
    param.type = it->second.dual ? com::typelib::ParamType::kDispatch : com::typelib::ParamType::kUnknown;
    param.iid = it->second.iid;
  }
  return lib;
}

}  // namespace

// Reads the file whole, parses it, then builds the type objects. The result is stored last, so on
// any failure the caller finds null. Otherwise the caller owns one reference.
HRESULT LoadTypeLib(const wchar_t* file, ITypeLib** library) {
  if (library == nullptr) return E_INVALIDARG;
  *library = nullptr;
  if (file == nullptr) return E_INVALIDARG;
  const std::string path = platform::Narrow(file);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    PLATFORM_LOG_ERROR("LoadTypeLib: cannot open " << path);
    return TYPE_E_CANTLOADLIBRARY;
  }
  // Read in pieces up to one byte past the limit: a library is a few kB, and
  // a buffer of the limit's size would be filled at every load.
  std::string content;
  std::array<char, 16384> piece;
  // The last read is usually short and marks the stream as failed, yet gcount still tells what
  // arrived; the next read then yields 0 and ends the loop. A file of exactly the limit is
  // accepted.
  while (content.size() <= kMaxFileBytes && in.read(piece.data(), piece.size()).gcount() > 0) {
    content.append(piece.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (content.size() > kMaxFileBytes) {
    PLATFORM_LOG_ERROR("LoadTypeLib: " << path << " is too large");
    return TYPE_E_INVDATAREAD;
  }
  std::istringstream text(content);
  ParsedLibrary parsed;
  try {
    parsed = Parse(text);
  } catch (const ParseError& e) {
    PLATFORM_LOG_ERROR("LoadTypeLib: " << path << " line " << e.line << ": " << e.reason);
    return TYPE_E_INVDATAREAD;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  try {
    // The descriptions are moved, so parsed is used up after this block. If building fails midway,
    // the smart pointers release the objects made so far.
    std::vector<com::ComPtr<RecordType>> records;
    for (auto& r : parsed.records) records.push_back(com::MakeObject<RecordType>(std::move(r)));
    std::vector<com::ComPtr<ITypeInfo>> interfaces;
    for (auto& i : parsed.interfaces) interfaces.push_back(com::typelib::MakeInterfaceType(std::move(i)));
    auto lib = com::MakeObject<TypeLibrary>(std::move(parsed.name), parsed.guid, parsed.major, parsed.minor,
                                            std::move(records), std::move(interfaces));
    *library = lib.Detach();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::runtime_error& e) {
    PLATFORM_LOG_ERROR("LoadTypeLib: " << path << ": " << e.what());
    return TYPE_E_INVDATAREAD;
  }
  return S_OK;
}

HRESULT GetRecordInfoFromTypeInfo(ITypeInfo* typeInfo, IRecordInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = nullptr;
  if (typeInfo == nullptr) return E_INVALIDARG;
  // Works for type infos that also are record descriptions, such as RecordType; for others the
  // error of QueryInterface is passed on. The caller releases the result.
  return typeInfo->QueryInterface(uuidof<IRecordInfo>(), reinterpret_cast<void**>(info));
}
