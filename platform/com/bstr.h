// BSTR: a length-prefixed wide string owned through the COM allocator.
// A null BSTR is distinct from an empty one; both have length 0.
// Characters are wchar_t (UTF-32 on Linux); where a byte layout must be
// UTF-16 (persisted streams), the caller converts explicitly.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/hresult.h"

using OLECHAR = wchar_t;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);                      // null text -> null
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);      // text may be null (zero-filled)
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);  // raw bytes, NUL-padded to a whole character
int SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR text);
// Bytes as allocated; 0 for null. The length is kept in the four bytes in
// front of the characters.
inline UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  UINT length = 0;
  std::memcpy(&length, reinterpret_cast<const char*>(text) - sizeof(UINT), sizeof(UINT));
  return length;
}
inline UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(wchar_t); }  // characters; 0 for null

namespace com {

BSTR AllocBstr(std::wstring_view text);  // never null (empty text -> empty BSTR)
std::wstring BstrToWString(BSTR text);   // whole length, embedded NULs included; null -> ""

// Owning wrapper (the role of _bstr_t / CComBSTR). Copies are deep.
class Bstr {
 public:
  Bstr() = default;
  Bstr(const wchar_t* text) : b_(SysAllocString(text)) {}  // NOLINT: implicit like the original wrappers
  Bstr(std::wstring_view text) : b_(AllocBstr(text)) {}    // NOLINT
  Bstr(const std::wstring& text) : b_(AllocBstr(text)) {}  // NOLINT
  Bstr(const Bstr& other);
  Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
  Bstr& operator=(const Bstr& other);
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      SysFreeString(b_);
      b_ = std::exchange(other.b_, nullptr);
    }
    return *this;
  }
  ~Bstr() { SysFreeString(b_); }

  // Takes ownership of an existing BSTR.
  static Bstr Attach(BSTR b) {
    Bstr r;
    r.b_ = b;
    return r;
  }
  BSTR Detach() { return std::exchange(b_, nullptr); }
  // Copy for an out-parameter; the receiver owns it.
  BSTR Copy() const;

  BSTR get() const { return b_; }
  // Frees the current text and returns the slot for an out-parameter.
  BSTR* Out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  bool is_null() const { return b_ == nullptr; }
  UINT length() const { return SysStringLen(b_); }
  std::wstring str() const { return BstrToWString(b_); }
  const wchar_t* c_str() const { return b_ ? b_ : L""; }

  friend bool operator==(const Bstr& a, const Bstr& b) { return a.str() == b.str() && a.is_null() == b.is_null(); }

 private:
  BSTR b_ = nullptr;
};

}  // namespace com
