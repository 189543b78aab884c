// Persistence interfaces (streams, property bags, persistable objects) and their
// in-memory implementations: a growable memory stream and an ordered property bag.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// Stat flags and storage types.
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STGTY_STREAM = 2;

// What IStream::Stat reports. pwcsName is always null (memory streams have no name).
struct STATSTG {
  LPWSTR pwcsName = nullptr;
  DWORD type = 0;
  ULONGLONG cbSize = 0;
  CLSID clsid{};
};

struct ISequentialStream : IUnknown {
  static constexpr GUID kIID{0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3A}};
  using BaseInterface = IUnknown;
  // Reads up to `size` bytes at the current position. Reading at or past the end
  // is not an error: it returns S_OK with fewer bytes (possibly none) in *read.
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
  // Writes at the current position, growing the stream as needed.
  virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
  static constexpr GUID kIID{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = ISequentialStream;
  // Moves the position relative to `origin` (STREAM_SEEK_*); a negative resulting
  // position is refused with STG_E_INVALIDFUNCTION. Positions beyond the end are allowed.
  virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
  virtual HRESULT SetSize(ULONGLONG newSize) = 0;
  virtual HRESULT CopyTo(IStream* target, ULONGLONG size, ULONGLONG* read, ULONGLONG* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULONGLONG offset, ULONGLONG size, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG size, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  // A second stream over the same bytes with its own position.
  virtual HRESULT Clone(IStream** clone) = 0;
};

struct IErrorLog : IUnknown {
  static constexpr GUID kIID{0x3127CA40, 0x446E, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  using BaseInterface = IUnknown;
  virtual HRESULT AddError(const wchar_t* propertyName, EXCEPINFO* exception) = 0;
};

struct IPropertyBag : IUnknown {
  static constexpr GUID kIID{0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  using BaseInterface = IUnknown;
  // Reads the value stored under `name`. When *value is VT_EMPTY on entry, the stored
  // type is returned; otherwise the value is converted to the type *value has on entry.
  virtual HRESULT Read(const wchar_t* name, VARIANT* value, IErrorLog* errorLog) = 0;
  virtual HRESULT Write(const wchar_t* name, const VARIANT* value) = 0;
};

struct IPersist : IUnknown {
  static constexpr GUID kIID{0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IUnknown;
  virtual HRESULT GetClassID(CLSID* classId) = 0;
};

struct IPersistPropertyBag : IPersist {
  static constexpr GUID kIID{0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  using BaseInterface = IPersist;
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(IPropertyBag* bag, IErrorLog* errorLog) = 0;
  virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAllProperties) = 0;
};

struct IPersistStream : IPersist {
  static constexpr GUID kIID{0x00000109, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  using BaseInterface = IPersist;
  virtual HRESULT IsDirty() = 0;  // S_OK when dirty, S_FALSE when not
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
};

struct IPersistStreamInit : IPersist {
  static constexpr GUID kIID{0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
  using BaseInterface = IPersist;
  virtual HRESULT IsDirty() = 0;  // S_OK when dirty, S_FALSE when not
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
  virtual HRESULT InitNew() = 0;
};

// A new, empty, growable memory stream (there are no global memory handles here:
// `memory` must be null; anything else is refused with E_INVALIDARG).
// `deleteOnRelease` is accepted for compatibility: the bytes always live as long as
// the stream or one of its clones.
HRESULT CreateStreamOnHGlobal(void* memory, BOOL deleteOnRelease, IStream** stream);

// Writes / reads a class identifier as 16 bytes (three little-endian fields, then the 8 bytes).
HRESULT WriteClassStm(IStream* stream, REFCLSID classId);
HRESULT ReadClassStm(IStream* stream, CLSID* classId);  // fewer than 16 bytes: STG_E_READFAULT

namespace com {

// The largest memory stream: growth beyond this is refused with STG_E_MEDIUMFULL.
constexpr ULONGLONG kMaxMemoryStreamSize = 0x7FFFFFFFull;

// A memory stream holding a copy of `bytes`, positioned at 0.
ComPtr<IStream> CreateMemoryStream(const std::vector<BYTE>& bytes = {});

// A copy of all bytes of a stream made by CreateStreamOnHGlobal / CreateMemoryStream
// (the role of GetHGlobalFromStream). E_INVALIDARG for any other stream.
HRESULT GetMemoryStreamBytes(IStream* stream, std::vector<BYTE>* bytes);

// An ordered property bag in memory. Names are compared ignoring case; the first
// write of a name fixes its place, a later write of the same name replaces the value.
// Values are deep copies. Reading a missing name answers E_INVALIDARG.
class MemoryPropertyBag : public ComObject<IPropertyBag> {
 public:
  MemoryPropertyBag() = default;

  HRESULT Read(const wchar_t* name, VARIANT* value, IErrorLog* errorLog) override;
  HRESULT Write(const wchar_t* name, const VARIANT* value) override;

  // Names in the order of their first write.
  std::vector<std::wstring> Names() const;
  std::size_t Count() const;
  bool Contains(std::wstring_view name) const;
  std::optional<Variant> Get(std::wstring_view name) const;
  bool Remove(std::wstring_view name);
  void Clear();

 private:
  struct Entry {
    std::wstring name;
    Variant value;
  };
  std::vector<Entry>::const_iterator Find(std::wstring_view name) const;

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace com
