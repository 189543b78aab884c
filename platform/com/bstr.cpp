#include "platform/com/bstr.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Layout: [padding][uint32 byte length][characters][NUL wchar_t]; the length
// sits right in front of the characters (SysStringByteLen reads it there).
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(UINT) ? alignof(std::max_align_t) : sizeof(UINT);

// With `source`, its `bytes` are copied in and only the rest (padding to a
// whole character and the terminator) is zeroed; without, all is zeroed.
BSTR AllocBytes(std::size_t bytes, const void* source) {
  // Round the character area up to whole characters and add one terminator.
  const std::size_t chars = (bytes + sizeof(wchar_t) - 1) / sizeof(wchar_t);
  const std::size_t area = (chars + 1) * sizeof(wchar_t);
  // malloc and memset rather than calloc: the library's wide memset clears a
  // long text in far fewer steps than calloc's own loop.
  auto* raw = static_cast<char*>(std::malloc(kHeader + area));
  if (raw == nullptr) return nullptr;
  auto len = static_cast<UINT>(bytes);
  std::memset(raw, 0, kHeader - sizeof(UINT));
  std::memcpy(raw + kHeader - sizeof(UINT), &len, sizeof(UINT));
  if (source != nullptr) {
    std::memcpy(raw + kHeader, source, bytes);
    std::memset(raw + kHeader + bytes, 0, area - bytes);
  } else {
    std::memset(raw + kHeader, 0, area);
  }
  return reinterpret_cast<BSTR>(raw + kHeader);
}

char* BaseOf(BSTR b) { return reinterpret_cast<char*>(b) - kHeader; }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  return AllocBytes(static_cast<std::size_t>(length) * sizeof(wchar_t), text);
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength) {
  return AllocBytes(byteLength, bytes);
}

int SysReAllocString(BSTR* target, const OLECHAR* text) {
  BSTR fresh = SysAllocString(text);
  if (text != nullptr && fresh == nullptr) return FALSE;
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(BaseOf(text));
}

namespace com {

BSTR AllocBstr(std::wstring_view text) {
  BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (b == nullptr) throw std::bad_alloc();
  return b;
}

std::wstring BstrToWString(BSTR text) {
  if (text == nullptr) return {};
  return std::wstring(text, SysStringLen(text));
}

Bstr::Bstr(const Bstr& other) : b_(other.Copy()) {}

Bstr& Bstr::operator=(const Bstr& other) {
  if (this != &other) {
    BSTR fresh = other.Copy();
    SysFreeString(b_);
    b_ = fresh;
  }
  return *this;
}

BSTR Bstr::Copy() const {
  if (b_ == nullptr) return nullptr;
  // Byte-exact: the byte length is kept, embedded NULs included.
  BSTR c = SysAllocStringByteLen(reinterpret_cast<const char*>(b_), SysStringByteLen(b_));
  if (c == nullptr) throw std::bad_alloc();
  return c;
}

}  // namespace com
