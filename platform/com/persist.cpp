/*
 * Keeps streams and named values in memory behind COM interfaces, and stores class identifiers in
 * any stream as 16 bytes. A stream object holds only its own position. The bytes and the mutex
 * live in a buffer that it shares with its clones, so a write through one is seen by the others.
 * The property bag is a list searched in order under its own mutex. Values are copied on the way
 * in and out, so callers never hold a reference into the list.
 */
#include "platform/com/persist.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>

#include "platform/log.h"
#include "platform/text/case.h"

namespace {

// The bytes of a memory stream, shared by the stream and its clones.
struct StreamBuffer {
  // Guards the bytes and also the position of every stream that shares this buffer. It is not
  // recursive, so no stream method may call into another stream while holding it.
  std::mutex mutex;
  std::vector<BYTE> bytes;
};

class MemoryStream final : public com::ComObject<IStream> {
 public:
  explicit MemoryStream(std::shared_ptr<StreamBuffer> buffer, ULONGLONG position = 0)
      : buffer_(std::move(buffer)), position_(position) {}

  // The count is cut to what remains after the position: with 10 bytes, position 8 and size 5, it
  // copies 2 and moves to 10. A position at or past the end skips the copy, which also keeps the
  // subtraction from wrapping below zero.
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(buffer_->mutex);
    const auto& bytes = buffer_->bytes;
    ULONG count = 0;
    if (position_ < bytes.size()) {
      count = static_cast<ULONG>(std::min<ULONGLONG>(size, bytes.size() - position_));
      std::memcpy(buffer, bytes.data() + position_, count);
      position_ += count;
    }
    if (read) *read = count;
    return S_OK;
  }

  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    // Returning here means an empty write never grows the stream, even when the position lies past
    // the end.
    if (size == 0) return S_OK;
    std::lock_guard lock(buffer_->mutex);
    auto& bytes = buffer_->bytes;
    const ULONGLONG end = position_ + size;
    // Checked before anything changes, so a refused write leaves both bytes and position as they
    // were.
    if (end > com::kMaxMemoryStreamSize) return STG_E_MEDIUMFULL;
    if (end > bytes.size()) {
      try {
        // A position past the end leaves a gap that is filled with zeros: with 4 bytes, position
        // 10 and size 2, the stream grows to 12 and bytes 4 to 9 are zero.
        bytes.resize(end, 0);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
    std::memcpy(bytes.data() + position_, buffer, size);
    position_ = end;
    if (written) *written = size;
    return S_OK;
  }

  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
    std::lock_guard lock(buffer_->mutex);
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(buffer_->bytes.size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // Both operands are far below the 64-bit limits for any real stream, but a
    // caller's move is outside input: check before adding.
    if ((move > 0 && base > INT64_MAX - move) || base + move < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(base + move);
    if (newPosition) *newPosition = position_;
    return S_OK;
  }

  // Growth is zero-filled. Positions stay where they are, in this stream and its clones; one left
  // past a shortened end reads nothing until it is moved back or the stream grows again.
  HRESULT SetSize(ULONGLONG newSize) override {
    if (newSize > com::kMaxMemoryStreamSize) return STG_E_MEDIUMFULL;
    std::lock_guard lock(buffer_->mutex);
    try {
      buffer_->bytes.resize(static_cast<std::size_t>(newSize), 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // Takes the bytes out under the lock, then writes them after releasing it. The target may share
  // this buffer, and its Write takes the same mutex, so holding the lock across that call would
  // deadlock.
  HRESULT CopyTo(IStream* target, ULONGLONG size, ULONGLONG* read, ULONGLONG* written) override {
    if (read) *read = 0;
    if (written) *written = 0;
    if (target == nullptr) return STG_E_INVALIDPOINTER;
    std::vector<BYTE> chunk;
    {
      std::lock_guard lock(buffer_->mutex);
      const auto& bytes = buffer_->bytes;
      if (position_ < bytes.size()) {
        const ULONGLONG count = std::min<ULONGLONG>(size, bytes.size() - position_);
        chunk.assign(bytes.begin() + static_cast<std::ptrdiff_t>(position_),
                     bytes.begin() + static_cast<std::ptrdiff_t>(position_ + count));
        position_ += count;
      }
    }
    if (read) *read = chunk.size();
    // The chunk is a copy, so copying a stream into itself (or a clone) is safe.
    ULONG done = 0;
    HRESULT hr = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &done);
    if (written) *written = done;
    return hr;
  }

  // Writes go straight to the shared bytes, so there is nothing pending to commit, and Revert
  // undoes nothing.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(buffer_->mutex);
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize = buffer_->bytes.size();
    return S_OK;
  }

  // The clone starts at this stream's current position and moves independently from then on.
  HRESULT Clone(IStream** clone) override {
    if (clone == nullptr) return STG_E_INVALIDPOINTER;
    ULONGLONG position;
    {
      std::lock_guard lock(buffer_->mutex);
      position = position_;
    }
    *clone = com::MakeObject<MemoryStream>(buffer_, position).Detach();
    return S_OK;
  }

  std::vector<BYTE> Bytes() const {
    std::lock_guard lock(buffer_->mutex);
    return buffer_->bytes;
  }

 private:
  std::shared_ptr<StreamBuffer> buffer_;
  ULONGLONG position_;  // guarded by buffer_->mutex
};

// Stores the lowest byte first, whatever the byte order of the machine: 0x1234 with width 2
// becomes 34 12.
void PutLE(BYTE* out, ULONGLONG value, int width) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
}

ULONGLONG GetLE(const BYTE* in, int width) {
  ULONGLONG v = 0;
  // The byte is widened before the shift, because shifting a plain int by 32 or more is undefined.
  for (int i = 0; i < width; ++i) v |= static_cast<ULONGLONG>(in[i]) << (8 * i);
  return v;
}

}  // namespace

HRESULT CreateStreamOnHGlobal(void* memory, BOOL /*deleteOnRelease*/, IStream** stream) {
  if (stream == nullptr) return E_POINTER;
  *stream = nullptr;
  if (memory != nullptr) return E_INVALIDARG;
  *stream = com::CreateMemoryStream().Detach();
  return S_OK;
}

HRESULT WriteClassStm(IStream* stream, REFCLSID classId) {
  if (stream == nullptr) return E_POINTER;
  BYTE bytes[16];
  PutLE(bytes, classId.Data1, 4);
  PutLE(bytes + 4, classId.Data2, 2);
  PutLE(bytes + 6, classId.Data3, 2);
  std::memcpy(bytes + 8, classId.Data4, 8);
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes, sizeof bytes, &written);
  if (FAILED(hr)) return hr;
  // A stream may report success and still take fewer bytes, so the count is checked as well.
  return written == sizeof bytes ? S_OK : STG_E_WRITEFAULT;
}

HRESULT ReadClassStm(IStream* stream, CLSID* classId) {
  if (stream == nullptr || classId == nullptr) return E_POINTER;
  BYTE bytes[16];
  ULONG read = 0;
  HRESULT hr = stream->Read(bytes, sizeof bytes, &read);
  if (FAILED(hr)) return hr;
  // Reading at the end of a stream succeeds with a short count, so this test is what detects
  // truncated data. The caller's identifier is not touched until all 16 bytes have arrived.
  if (read != sizeof bytes) return STG_E_READFAULT;
  classId->Data1 = static_cast<std::uint32_t>(GetLE(bytes, 4));
  classId->Data2 = static_cast<std::uint16_t>(GetLE(bytes + 4, 2));
  classId->Data3 = static_cast<std::uint16_t>(GetLE(bytes + 6, 2));
  std::memcpy(classId->Data4, bytes + 8, 8);
  return S_OK;
}

namespace com {

ComPtr<IStream> CreateMemoryStream(const std::vector<BYTE>& bytes) {
  auto buffer = std::make_shared<StreamBuffer>();
  buffer->bytes = bytes;
  return ComPtr<IStream>(MakeObject<MemoryStream>(std::move(buffer)));
}

HRESULT GetMemoryStreamBytes(IStream* stream, std::vector<BYTE>* bytes) {
  if (stream == nullptr || bytes == nullptr) return E_INVALIDARG;
  // The cast recognises this implementation only. The bytes are then copied whole, regardless of
  // the stream's position.
  auto* memory = dynamic_cast<MemoryStream*>(stream);
  if (memory == nullptr) return E_INVALIDARG;
  *bytes = memory->Bytes();
  return S_OK;
}

// The caller must hold mutex_ and keep it while using the iterator, since a write or removal can
// invalidate it.
std::vector<MemoryPropertyBag::Entry>::const_iterator MemoryPropertyBag::Find(std::wstring_view name) const {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const Entry& e) { return platform::text::EqualsIgnoreCase(e.name, name); });
}

HRESULT MemoryPropertyBag::Read(const wchar_t* name, VARIANT* value, IErrorLog* errorLog) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  // Conversion works on this private copy, outside the lock. The stored value keeps its type, and
  // the error log is called without the mutex held.
  Variant stored;
  {
    std::lock_guard lock(mutex_);
    auto it = Find(name);
    if (it == entries_.end()) return E_INVALIDARG;
    stored = it->value;
  }
  // The type on entry is the caller's request, so it must be read before the value is cleared
  // below.
  const VARTYPE wanted = value->vt;
  HRESULT hr = S_OK;
  if (wanted != VT_EMPTY && wanted != stored.vt()) {
    hr = stored.ChangeType(wanted);
    if (FAILED(hr)) {
      if (errorLog != nullptr) {
        EXCEPINFO info{};
        info.scode = hr;
        info.bstrSource = AllocBstr(L"MemoryPropertyBag");
        info.bstrDescription = AllocBstr(L"The property value cannot be converted to the requested type");
        errorLog->AddError(name, &info);
        // The strings belong to this method and are freed once the log returns, so a log that
        // keeps them needs its own copies.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
      }
      return hr;
    }
  }
  // Reached only on success; after a failed lookup or conversion the caller's value is unchanged.
  VariantClear(value);
  *value = stored.Detach();
  return S_OK;
}

HRESULT MemoryPropertyBag::Write(const wchar_t* name, const VARIANT* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  Variant copy;
  // Copied before taking the lock, so a failed copy leaves the bag as it was.
  HRESULT hr = VariantCopy(copy.get(), value);
  if (FAILED(hr)) return hr;
  std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return platform::text::EqualsIgnoreCase(e.name, name); });
  if (it != entries_.end()) {
    // Only the value is replaced; the entry keeps its place and the spelling of its first write.
    it->value = std::move(copy);
  } else {
    entries_.push_back(Entry{name, std::move(copy)});
  }
  return S_OK;
}

std::vector<std::wstring> MemoryPropertyBag::Names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::wstring> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.push_back(e.name);
  return names;
}

std::size_t MemoryPropertyBag::Count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool MemoryPropertyBag::Contains(std::wstring_view name) const {
  std::lock_guard lock(mutex_);
  return Find(name) != entries_.end();
}

std::optional<Variant> MemoryPropertyBag::Get(std::wstring_view name) const {
  std::lock_guard lock(mutex_);
  auto it = Find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->value;
}

// Returns false when the name is absent. The remaining entries keep their order, and writing the
// removed name again puts it at the end.
bool MemoryPropertyBag::Remove(std::wstring_view name) {
  std::lock_guard lock(mutex_);
  auto it = Find(name);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void MemoryPropertyBag::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace com
