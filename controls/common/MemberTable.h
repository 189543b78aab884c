// The automation members of a control class by name: each member is a
// property (a getter and/or a setter) or a method, with a dispatch identifier.
// One table per class serves late-bound calls (IDispatch GetIDsOfNames and
// Invoke), calls by member name (pass-through properties, a control driving
// its embedded controls) and property persistence (Members() in order).
//
//   static const MemberTable<TextBox>& Table() {
//     static const MemberTable<TextBox> table = MemberTable<TextBox>()
//         .Inherit(DataControlBase::Table())
//         .Property(L"MaxLength", [](TextBox& c) { return Variant::Long(c.maxLength_); },
//                                 [](TextBox& c, const Variant& v) { c.maxLength_ = v.ToLong(); });
//     return table;
//   }
//
// Getters, setters and methods raise RuntimeError for their failures; the
// late-bound entry points turn that into DISP_E_EXCEPTION with the error's
// HRESULT and description, the by-name calls let it through. Names compare
// without regard to case.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "controls/common/RuntimeError.h"
#include "controls/common/RuntimeVariant.h"
#include "platform/com/dispatch.h"
#include "platform/text/case.h"

namespace DtmControls {

// The late-bound call kind for an object reference put (set by reference).
inline constexpr WORD kDispatchPropertyPutRef = 0x8;

// The arguments of a late-bound call in call order (the first argument first),
// read from DISPPARAMS; by-reference arguments are copied as their values.
// Raises RuntimeError for an argument it cannot read.
std::vector<Variant> ReadDispatchArguments(const DISPPARAMS& params);

// Writes the arguments back into the by-reference slots of DISPPARAMS (each
// converted to the slot's type); the other slots are left alone.
void WriteBackDispatchArguments(const std::vector<Variant>& arguments, DISPPARAMS& params);

// Fills an EXCEPINFO (when given) for a run-time error and answers DISP_E_EXCEPTION.
HRESULT DispatchException(const RuntimeError& error, EXCEPINFO* exception);

template <class Owner>
class MemberTable {
 public:
  using Getter = std::function<Variant(Owner&)>;
  using Setter = std::function<void(Owner&, const Variant&)>;
  // Arguments in call order; a method may change them, and late-bound calls
  // write the changes back into by-reference arguments.
  using MethodFn = std::function<Variant(Owner&, std::vector<Variant>&)>;

  struct Member {
    std::wstring name;
    DISPID id = DISPID_UNKNOWN;
    Getter get;   // empty: the member has no get
    Setter put;   // empty: the member has no put
    MethodFn call;  // set for methods only
  };

  // Adds a property, or replaces the member of that name (keeping its identifier).
  // id: DISPID_UNKNOWN for the next free identifier; DISPID_VALUE for the default member.
  MemberTable& Property(std::wstring name, Getter get, Setter put = {}, DISPID id = DISPID_UNKNOWN) {
    Member m;
    m.name = std::move(name);
    m.id = id;
    m.get = std::move(get);
    m.put = std::move(put);
    return Add(std::move(m));
  }

  MemberTable& Method(std::wstring name, MethodFn call, DISPID id = DISPID_UNKNOWN) {
    Member m;
    m.name = std::move(name);
    m.id = id;
    m.call = std::move(call);
    return Add(std::move(m));
  }

  // Takes over every member of a base class's table with its identifier.
  template <class Base>
  MemberTable& Inherit(const MemberTable<Base>& base) {
    static_assert(std::is_base_of_v<Base, Owner>, "Inherit takes the table of a base class");
    for (const auto& b : base.Members()) {
      Member m;
      m.name = b.name;
      m.id = b.id;
      if (b.get) m.get = [get = b.get](Owner& o) { return get(static_cast<Base&>(o)); };
      if (b.put) m.put = [put = b.put](Owner& o, const Variant& v) { put(static_cast<Base&>(o), v); };
      if (b.call) m.call = [call = b.call](Owner& o, std::vector<Variant>& a) { return call(static_cast<Base&>(o), a); };
      Add(std::move(m));
    }
    return *this;
  }

  const std::vector<Member>& Members() const { return members_; }

  const Member* Find(std::wstring_view name) const {
    for (const Member& m : members_) {
      if (platform::text::EqualsIgnoreCase(m.name, name)) return &m;
    }
    return nullptr;
  }

  const Member* Find(DISPID id) const {
    for (const Member& m : members_) {
      if (m.id == id) return &m;
    }
    return nullptr;
  }

  // By name. An unknown name, or a kind of access the member lacks, raises
  // error 438 (the object does not support the member).
  Variant Get(Owner& owner, std::wstring_view name) const {
    const Member* m = Find(name);
    if (m == nullptr || !m->get) throw RuntimeError(kErrMemberNotSupported);
    return m->get(owner);
  }

  void Put(Owner& owner, std::wstring_view name, const Variant& value) const {
    const Member* m = Find(name);
    if (m == nullptr || !m->put) throw RuntimeError(kErrMemberNotSupported);
    m->put(owner, value);
  }

  Variant Call(Owner& owner, std::wstring_view name, std::vector<Variant>& arguments) const {
    const Member* m = Find(name);
    if (m == nullptr || !m->call) throw RuntimeError(kErrMemberNotSupported);
    return m->call(owner, arguments);
  }

  // IDispatch::GetIDsOfNames: names[0] is a member name; names of parameters
  // (count > 1) are not known. DISP_E_UNKNOWNNAME with DISPID_UNKNOWN for
  // every name not found.
  HRESULT GetIDsOfNames(const wchar_t** names, UINT count, DISPID* ids) const {
    if (count == 0) return S_OK;
    if (names == nullptr || ids == nullptr) return E_POINTER;
    HRESULT hr = S_OK;
    const Member* m = names[0] ? Find(std::wstring_view(names[0])) : nullptr;
    ids[0] = m ? m->id : DISPID_UNKNOWN;
    if (m == nullptr) hr = DISP_E_UNKNOWNNAME;
    for (UINT i = 1; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  // IDispatch::Invoke. A property get takes no arguments; a put (or putref)
  // takes exactly one, passed as the named argument DISPID_PROPERTYPUT; a
  // method takes positional arguments only. A run-time error of the member
  // gives DISP_E_EXCEPTION with the error in *exception.
  HRESULT Invoke(Owner& owner, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT* argError) const {
    const Member* m = Find(id);
    if (m == nullptr) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    DISPPARAMS& p = params ? *params : none;
    if (p.cArgs > 0 && p.rgvarg == nullptr) return E_INVALIDARG;
    if (p.cNamedArgs > p.cArgs) return E_INVALIDARG;
    try {
      if (flags & (DISPATCH_PROPERTYPUT | kDispatchPropertyPutRef)) {
        if (!m->put) return DISP_E_MEMBERNOTFOUND;
        if (p.cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (p.cNamedArgs != 1 || p.rgdispidNamedArgs == nullptr || p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
          return DISP_E_PARAMNOTFOUND;
        m->put(owner, Variant(p.rgvarg[0]));
        return S_OK;
      }
      if (p.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
      Variant answer;
      if ((flags & DISPATCH_METHOD) && m->call) {
        std::vector<Variant> arguments = ReadDispatchArguments(p);
        answer = m->call(owner, arguments);
        WriteBackDispatchArguments(arguments, p);
      } else if ((flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) && m->get) {
        if (p.cArgs != 0) return DISP_E_BADPARAMCOUNT;
        answer = m->get(owner);
      } else {
        return DISP_E_MEMBERNOTFOUND;
      }
      if (result != nullptr) {
        VariantClear(result);
        return answer.CopyTo(result);
      }
      return S_OK;
    } catch (...) {
      return DispatchException(RuntimeError::FromCurrentException(), exception);
    }
  }

 private:
  MemberTable& Add(Member m) {
    for (Member& existing : members_) {
      if (platform::text::EqualsIgnoreCase(existing.name, m.name)) {
        if (m.id == DISPID_UNKNOWN) m.id = existing.id;
        existing = std::move(m);
        return *this;
      }
    }
    if (m.id == DISPID_UNKNOWN) m.id = NextId();
    members_.push_back(std::move(m));
    return *this;
  }

  DISPID NextId() const {
    DISPID next = 1;
    for (const Member& m : members_) {
      if (m.id >= next) next = m.id + 1;
    }
    return next;
  }

  std::vector<Member> members_;
};

}  // namespace DtmControls
