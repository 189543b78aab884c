/*
 * Stores and restores named VARIANT values, either in a property bag or as records one after
 * another in a stream. A stream record is a two-byte type tag followed by a payload: raw bytes for
 * a fixed-width type, class identifier and own data for an object, counted UTF-16 text for the
 * rest. PersistManager writes two such records per value, the name and then the value, and reads
 * them back in pairs. The stored name is consumed but not matched against the requested key, so
 * stream values must be read in the order they were written. The record functions report by
 * HRESULT, while PersistManager turns a failure into a logged PersistError.
 */
#include "CoreLib/DtmLib/PersistManager.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Log.h"
#include "platform/com/bstr.h"
#include "platform/com/classreg.h"

namespace DtmLib {
namespace {

static_assert(std::endian::native == std::endian::little, "records are copied as little-endian values");

// Writes exactly `size` bytes; a short write is a failure.
HRESULT WriteBytes(IStream* stream, const void* data, ULONG size) {
  ULONG written = 0;
  HRESULT hr = stream->Write(data, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_WRITEFAULT;
}

// Reads exactly `size` bytes; fewer is E_FAIL.
HRESULT ReadBytes(IStream* stream, void* data, ULONG size) {
  ULONG read = 0;
  HRESULT hr = stream->Read(data, size, &read);
  if (FAILED(hr)) return hr;
  // A stream may report its end with a success code, so the byte count decides whether the record
  // was complete.
  return read == size ? S_OK : E_FAIL;
}

// Width of the payload of a fixed-size tag; 0 for the others.
ULONG FixedWidth(VARTYPE vt) {
  // These widths are part of the stored format: the reader and the writer both use them, and
  // changing one would shift every later record in existing data. A type that yields 0 and is no
  // object is stored as text.
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
      return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
      return 8;
    default:
      return 0;
  }
}

bool IsObject(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// Handles a wchar_t of either width. A 32-bit character above 0xFFFF becomes a surrogate pair:
// 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00. 16-bit units pass through unchanged,
// and values beyond 0x10FFFF become U+FFFD. The extra unit reserved is for the terminator the
// caller appends.
std::vector<char16_t> ToUtf16(std::wstring_view text) {
  std::vector<char16_t> units;
  units.reserve(text.size() + 1);
  for (wchar_t ch : text) {
    auto cp = static_cast<std::uint32_t>(ch);
    if (cp <= 0xFFFF) {
      units.push_back(static_cast<char16_t>(cp));
    } else if (cp <= 0x10FFFF) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(u'\uFFFD');
    }
  }
  return units;
}

std::wstring FromUtf16(const char16_t* units, std::size_t count) {
  std::wstring text;
  text.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t u = units[i];
    // A high surrogate is joined only with a low one directly after it, and the bound on i + 1
    // keeps the look-ahead inside the buffer. 0xD83D and 0xDE00 give 0x1F600 again.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;  // a lone surrogate
    }
    text.push_back(static_cast<wchar_t>(u));
  }
  return text;
}

// Counted string: byte count (terminator included), UTF-16LE text, 00 00; null as count 0.
HRESULT WriteCountedString(IStream* stream, BSTR text) {
  // Null and empty text stay distinct: null is a count of 0 with nothing after it, while an empty
  // string has a count of 2 for its terminator.
  if (text == nullptr) {
    ULONG zero = 0;
    return WriteBytes(stream, &zero, sizeof zero);
  }
  std::vector<char16_t> units = ToUtf16(std::wstring_view(text, SysStringLen(text)));
  units.push_back(u'\0');
  if (units.size() > 0x7FFFFFFFu / 2) return E_OUTOFMEMORY;
  // The count is in bytes, not characters: "AB" is three units with its terminator, so 6 is
  // written, followed by six bytes of text. The check before it keeps the doubling from
  // overflowing.
  ULONG bytes = static_cast<ULONG>(units.size() * 2);
  HRESULT hr = WriteBytes(stream, &bytes, sizeof bytes);
  if (FAILED(hr)) return hr;
  return WriteBytes(stream, units.data(), bytes);
}

// Reads a counted string into a new BSTR (null for count 0); on failure
// `why` says what is wrong with the record.
HRESULT ReadCountedString(IStream* stream, BSTR* text, std::string* why) {
  *text = nullptr;
  ULONG bytes = 0;
  HRESULT hr = ReadBytes(stream, &bytes, sizeof bytes);
  if (FAILED(hr)) {
    *why = "the data ends within its length";
    return hr;
  }
  if (bytes == 0) return S_OK;
  // A record our writer cannot produce (no room for the terminator, an odd
  // length, an oversized text) is refused rather than guessed at.
  if (bytes > PersistManager::kMaxStringBytes) {
    *why = "its text of " + std::to_string(bytes) + " bytes is longer than a stored text may be (" +
           std::to_string(PersistManager::kMaxStringBytes) + " bytes)";
    return E_FAIL;
  }
  if (bytes == 1 || bytes % 2 != 0) {
    *why = "its length of " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
           " is no length of a text (two bytes a character)";
    return E_FAIL;
  }
  // The count is even, at least 2 and within kMaxStringBytes here, so a damaged length cannot ask
  // for a huge buffer and back() below has an element to look at.
  std::vector<char16_t> units(bytes / 2);
  hr = ReadBytes(stream, units.data(), bytes);
  if (FAILED(hr)) {
    *why = "the data ends within its text of " + std::to_string(bytes) + " bytes";
    return hr;
  }
  if (units.back() != u'\0') {
    *why = "its text lacks its closing NUL (the data is damaged)";
    return E_FAIL;
  }
  // The terminator belongs to the record and not to the value, so it is left out of the converted
  // text.
  std::wstring value = FromUtf16(units.data(), units.size() - 1);
  *text = com::AllocBstr(value);
  return *text ? S_OK : E_OUTOFMEMORY;
}

// The standard object-to-stream save: class identifier, then the object's own data.
HRESULT SaveObject(IStream* stream, IUnknown* object) {
  // A null object is saved as GUID_NULL alone, which LoadObject turns back into a null pointer of
  // the stored type.
  if (object == nullptr) return WriteClassStm(stream, GUID_NULL);
  CLSID clsid{};
  com::ComPtr<IPersistStream> persistStream;
  // IPersistStream is tried before IPersistStreamInit, and LoadObject asks in the same order. Keep
  // the two in step, so that an object offering both is loaded through the interface that saved
  // it.
  if (SUCCEEDED(object->QueryInterface(uuidof<IPersistStream>(), persistStream.OutVoid())) && persistStream) {
    HRESULT hr = persistStream->GetClassID(&clsid);
    if (SUCCEEDED(hr)) hr = WriteClassStm(stream, clsid);
    return SUCCEEDED(hr) ? persistStream->Save(stream, TRUE) : hr;
  }
  com::ComPtr<IPersistStreamInit> persistInit;
  HRESULT hr = object->QueryInterface(uuidof<IPersistStreamInit>(), persistInit.OutVoid());
  if (FAILED(hr) || !persistInit) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = persistInit->GetClassID(&clsid);
  if (SUCCEEDED(hr)) hr = WriteClassStm(stream, clsid);
  return SUCCEEDED(hr) ? persistInit->Save(stream, TRUE) : hr;
}

// True while this thread loads an object through ReadValueRecord: the
// object's own reads must not create further objects.
thread_local int persistObjectLoadDepth = 0;

// Counts up for its lifetime, so the depth is restored on every return path. The counter is per
// thread, and loads on other threads are unaffected.
class PersistObjectLoadScope {
 public:
  PersistObjectLoadScope() { ++persistObjectLoadDepth; }
  ~PersistObjectLoadScope() { --persistObjectLoadDepth; }
  PersistObjectLoadScope(const PersistObjectLoadScope&) = delete;
  PersistObjectLoadScope& operator=(const PersistObjectLoadScope&) = delete;
};

// The standard object-from-stream load, for the classes the caller expects.
// A listed class that is not registered reads as success with no object.
HRESULT LoadObject(IStream* stream, VARTYPE vt, VARIANT* value, std::span<const CLSID> objectClasses) {
  // Refused before the class identifier is read: the caller listed no classes, or this thread is
  // already inside an object's load.
  if (objectClasses.empty() || persistObjectLoadDepth > 0) {
    DTM_LOG_ERROR("PersistManager: an object record where none is expected was refused");
    return E_ACCESSDENIED;
  }
  CLSID clsid{};
  HRESULT hr = ReadClassStm(stream, &clsid);
  if (FAILED(hr)) return hr;
  if (clsid == GUID_NULL) {
    value->vt = vt;
    value->punkVal = nullptr;
    return S_OK;
  }
  // The class is compared with the caller's list before anything is created, so an unlisted
  // identifier in the data never reaches CoCreateInstance.
  bool expected = false;
  for (const CLSID& allowed : objectClasses) expected = expected || allowed == clsid;
  if (!expected) {
    DTM_LOG_ERROR("PersistManager: an object record of an unexpected class was refused");
    return E_ACCESSDENIED;
  }
  value->vt = vt;
  value->punkVal = nullptr;
  // Must stand before the creation, so that both the object's construction and its Load run with
  // the depth raised.
  PersistObjectLoadScope loading;
  com::ComPtr<IUnknown> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<IUnknown>(), object.OutVoid());
  if (hr == REGDB_E_CLASSNOTREG) return S_OK;
  if (FAILED(hr)) return hr;
  com::ComPtr<IPersistStream> persistStream;
  com::ComPtr<IPersistStreamInit> persistInit;
  if (SUCCEEDED(object.As(&persistStream)) && persistStream) {
    hr = persistStream->Load(stream);
  } else if (SUCCEEDED(object.As(&persistInit)) && persistInit) {
    hr = persistInit->Load(stream);
  } else {
    hr = E_NOINTERFACE;
  }
  if (FAILED(hr)) return hr;
  // QueryInterface adds the reference that `value` then owns; the local pointers release theirs on
  // return. The interface asked for must fit the tag, as users of a VT_DISPATCH value call
  // IDispatch through the same union slot.
  void* typed = nullptr;
  hr = object->QueryInterface(vt == VT_DISPATCH ? uuidof<IDispatch>() : uuidof<IUnknown>(), &typed);
  if (FAILED(hr)) return hr;
  value->punkVal = static_cast<IUnknown*>(typed);
  return S_OK;
}

}  // namespace

HRESULT WriteValueRecord(IStream* stream, const VARIANT& value) {
  if (stream == nullptr) return E_POINTER;
  VARTYPE vt = value.vt;
  HRESULT hr = WriteBytes(stream, &vt, sizeof vt);
  if (FAILED(hr)) return hr;
  // The union's members share one address, so the first `width` bytes are the value on a
  // little-endian machine. A VT_I2 of 7 is stored as 02 00 07 00, tag first.
  if (ULONG width = FixedWidth(vt)) return WriteBytes(stream, &value.llVal, width);
  if (IsObject(vt)) return SaveObject(stream, value.punkVal);
  if (vt == VT_BSTR) return WriteCountedString(stream, value.bstrVal);
  // Types with neither a fixed width nor an object go through text, but the tag already written
  // keeps the original type, so that ReadRecord can convert back.
  com::Variant text;
  hr = VariantChangeType(text.get(), &value, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  return WriteCountedString(stream, text.get()->bstrVal);
}

namespace {

// ReadValueRecord, saying on failure what is wrong with the record in `why`.
HRESULT ReadRecord(IStream* stream, VARIANT* value, std::span<const CLSID> objectClasses, std::string* why) {
  if (stream == nullptr || value == nullptr) return E_POINTER;
  VariantInit(value);
  VARTYPE vt = VT_EMPTY;
  HRESULT hr = ReadBytes(stream, &vt, sizeof vt);
  if (FAILED(hr)) {
    *why = "the data ends before it";
    return hr;
  }
  if (ULONG width = FixedWidth(vt)) {
    // Read into a local first, so that a short read leaves `value` empty. Zeroing llVal gives the
    // bytes beyond a narrow payload a defined content.
    VARIANT read;
    VariantInit(&read);
    read.llVal = 0;
    hr = ReadBytes(stream, &read.llVal, width);
    if (FAILED(hr)) {
      *why = "the data ends within its number";
      return hr;
    }
    read.vt = vt;
    *value = read;
    return S_OK;
  }
  if (IsObject(vt)) {
    hr = LoadObject(stream, vt, value, objectClasses);
    if (FAILED(hr)) *why = "it is an object, where a text or a number is kept";
    return hr;
  }
  BSTR text = nullptr;
  hr = ReadCountedString(stream, &text, why);
  if (FAILED(hr)) return hr;
  // The variant takes over the BSTR, which is thereby freed if the conversion below fails.
  com::Variant read;
  read.get()->vt = VT_BSTR;
  read.get()->bstrVal = text;
  if (vt != VT_BSTR) {
    // Copied beforehand because the conversion works in place and the failure message still needs
    // the original text.
    const std::wstring stored = text == nullptr ? std::wstring() : std::wstring(text, SysStringLen(text));
    hr = VariantChangeType(read.get(), read.get(), 0, vt);
    if (FAILED(hr)) {
      *why = "its text \"" + Narrow(stored.substr(0, 40)) + "\" is no value of its type (" + std::to_string(vt) + ")";
      return hr;
    }
  }
  *value = read.Detach();
  return S_OK;
}

}  // namespace

// The explanation is dropped here; callers of this function get only the HRESULT.
HRESULT ReadValueRecord(IStream* stream, VARIANT* value, std::span<const CLSID> objectClasses) {
  std::string why;
  return ReadRecord(stream, value, objectClasses, &why);
}

PersistManager::PersistManager(IPropertyBag* propertyBag, IErrorLog* errorLog)
    : propertyBag_(propertyBag), errorLog_(errorLog) {}

PersistManager::PersistManager(IStream* stream) : stream_(stream) {}

PersistManager::~PersistManager() = default;

// A property bag takes precedence over a stream, and with neither the answer is S_FALSE. On the
// stream path a successful write also clears the caller's `value`, so it must not be used
// afterwards; a failed one leaves it uncleared.
HRESULT PersistManager::Write(const wchar_t* key, VARIANT* value) {
  HRESULT hr = S_OK;
  if (propertyBag_) {
    hr = propertyBag_->Write(key, value);
  } else if (stream_) {
    if (value == nullptr) {
      hr = E_POINTER;
    } else {
      com::Bstr keyText(key);
      // A plain VARIANT that only borrows the BSTR: keyText frees it, so this record must not be
      // cleared.
      VARIANT keyRecord;
      VariantInit(&keyRecord);
      keyRecord.vt = VT_BSTR;
      keyRecord.bstrVal = keyText.get();
      hr = WriteValueRecord(stream_.get(), keyRecord);
      if (SUCCEEDED(hr)) hr = WriteValueRecord(stream_.get(), *value);
      if (SUCCEEDED(hr)) hr = VariantClear(value);
    }
  } else {
    return S_FALSE;
  }
  if (FAILED(hr)) {
    DTM_LOG_ERROR("PersistManager::Write HR = " << hr << " Name " << Narrow(key ? key : L""));
    throw PersistError("Write Failed");
  }
  return S_OK;
}

HRESULT PersistManager::Read(const wchar_t* key, VARIANT* value) {
  HRESULT hr = S_OK;
  std::string failure;
  if (propertyBag_) {
    hr = propertyBag_->Read(key, value, nullptr);
  } else if (stream_) {
    if (value == nullptr) {
      hr = E_POINTER;
    } else {
      // Releases what the caller's variant held, since ReadRecord starts with VariantInit, which
      // would overwrite it without freeing. The variant must therefore be initialised on entry.
      VariantClear(value);
      com::Variant storedKey;
      std::string why;
      // The empty class list makes LoadObject refuse object records, for the name as well as for
      // the value below.
      hr = ReadRecord(stream_.get(), storedKey.get(), {}, &why);
      if (FAILED(hr)) {
        DTM_LOG_ERROR("PersistManager::Read from stream failed for key");
        failure = "the name stored for the value of " + Narrow(key ? key : L"") + ": " + why;
      } else {
        hr = ReadRecord(stream_.get(), value, {}, &why);
        if (FAILED(hr)) {
          DTM_LOG_ERROR("PersistManager::Read from stream failed for value");
          failure = "the value of " + Narrow(key ? key : L"") + ": " + why;
        }
      }
    }
  } else {
    return S_FALSE;
  }
  if (FAILED(hr)) {
    DTM_LOG_ERROR("PersistManager::Read HR = " << hr << (failure.empty() ? "" : ": ") << failure);
    // What is wrong goes with the failure, for the caller to say.
    throw PersistError(failure.empty() ? "Read Failed" : "Read Failed: " + failure);
  }
  return S_OK;
}

bool PersistManager::ReadIfStored(const wchar_t* key, VARIANT* value) {
  if (stream_) {
    ULONGLONG position = 0;
    STATSTG stat{};
    // Seeking by 0 only asks for the position, so the stream stays where it is. At or past the end
    // no record follows; if either call fails, the read below decides.
    if (SUCCEEDED(stream_->Seek(0, STREAM_SEEK_CUR, &position)) &&
        SUCCEEDED(stream_->Stat(&stat, STATFLAG_NONAME)) && position >= stat.cbSize) {
      return false;
    }
  } else if (propertyBag_ && key != nullptr) {
    // A bag answers E_INVALIDARG for a name it does not hold.
    com::Variant probe;
    // Only E_INVALIDARG counts as absent. Any other failure goes on to Read, which meets the bag
    // again and raises PersistError if it still fails.
    if (propertyBag_->Read(key, probe.get(), nullptr) == E_INVALIDARG) return false;
  }
  Read(key, value);
  return true;
}

}  // namespace DtmLib
