#include "CoreLib/DtmLib/Utilities.h"

#include "platform/win/paths.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <cwctype>
#include <limits>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/files/atomic_file.h"

namespace DtmLib {

namespace {

// Windows-1252 characters of the bytes 0x80 to 0x9F. The five bytes the code page
// leaves undefined map to the control character of the same value.
constexpr wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

wchar_t FromCp1252(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return static_cast<wchar_t>(byte);
}

// Closes a file descriptor when the scope ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

void AppendUtf16Le(std::string& out, char16_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

// UTF-16LE code units of a wide text. Characters beyond the basic plane become
// surrogate pairs; values that are no character become U+FFFD.
std::string ToUtf16LeBytes(const std::wstring& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (wchar_t ch : text) {
    auto cp = static_cast<std::uint32_t>(ch);
    if (cp <= 0xFFFF) {
      AppendUtf16Le(out, static_cast<char16_t>(cp));
    } else if (cp <= 0x10FFFF) {
      cp -= 0x10000;
      AppendUtf16Le(out, static_cast<char16_t>(0xD800 + (cp >> 10)));
      AppendUtf16Le(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      AppendUtf16Le(out, u'\uFFFD');
    }
  }
  return out;
}

void ReplaceAll(std::wstring& text, wchar_t from, wchar_t to) { std::replace(text.begin(), text.end(), from, to); }

std::wstring ToUpper(std::wstring text) {
  for (auto& ch : text) ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
  return text;
}

// Removes every `ch` from both ends of the text.
void TrimChar(std::wstring& text, wchar_t ch) {
  const auto first = text.find_first_not_of(ch);
  if (first == std::wstring::npos) {
    text.clear();
    return;
  }
  const auto last = text.find_last_not_of(ch);
  text = text.substr(first, last - first + 1);
}

}  // namespace

std::wstring GuidToString(GUID guid) { return com::FormatGuid(guid, false); }

std::wstring GuidToWString(const GUID& guid) { return com::FormatGuid(guid, false); }

namespace {

// Random identifiers from the kernel's random bytes, fetched for many at a
// time: every request and command takes a new identifier, and one system call
// each costs more than the rest of making it. Each thread keeps its own bytes;
// a forked child throws away what it inherited, so that parent and child never
// hand out the same identifier.
std::atomic<unsigned> g_randomGuidForks{0};

GUID NewRandomGuid() {
  struct Store {
    unsigned char bytes[64 * 16];
    std::size_t used = sizeof bytes;
    unsigned forks = 0;
  };
  [[maybe_unused]] static const int registered =
      pthread_atfork(nullptr, nullptr, [] { g_randomGuidForks.fetch_add(1, std::memory_order_relaxed); });
  thread_local Store store;
  const unsigned forks = g_randomGuidForks.load(std::memory_order_relaxed);
  if (store.forks != forks) {
    store.used = sizeof store.bytes;
    store.forks = forks;
  }
  if (store.used == sizeof store.bytes) {
    std::size_t filled = 0;
    while (filled < sizeof store.bytes) {
      const ssize_t got = getrandom(store.bytes + filled, sizeof store.bytes - filled, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return com::NewGuid();  // the system's own way, which reports its failure
      filled += static_cast<std::size_t>(got);
    }
    store.used = 0;
  }
  const unsigned char* bytes = store.bytes + store.used;
  store.used += 16;
  GUID guid;
  std::memcpy(&guid.Data1, bytes, 4);
  std::memcpy(&guid.Data2, bytes + 4, 2);
  std::memcpy(&guid.Data3, bytes + 6, 2);
  std::memcpy(guid.Data4, bytes + 8, 8);
  // Version 4 (random) and the RFC 4122 variant, as CoCreateGuid makes them.
  guid.Data3 = static_cast<std::uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
  guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
  return guid;
}

}  // namespace

std::wstring CreateGuidCString() { return GuidToString(NewRandomGuid()); }

std::wstring CreateGuidString() { return GuidToWString(NewRandomGuid()); }

void RenewGuidString(std::wstring& text) {
  wchar_t formatted[38];
  const std::size_t length = com::WriteGuidText(NewRandomGuid(), false, formatted);
  text.assign(formatted, length);
}

com::Bstr CreateGuidBstr() { return com::Bstr(GuidToWString(NewRandomGuid())); }

bool ReadFileToString(const std::wstring& path, std::wstring& content) {
  const std::string native = Narrow(platform::NativePath(path));
  FileDescriptor file(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // A folder opens on this system but is no file to read: treat it as missing.
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
    DTM_LOG_ERROR("DtmLib::ReadFileToString : Requested file is missing to read, from the physical path = "
                  << Narrow(path));
    return false;
  }
  // The length is a 32-bit count: a larger file cannot be taken whole.
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > std::numeric_limits<std::uint32_t>::max()) {
    DTM_LOG_ERROR("DtmLib::ReadFileToString : Requested file is too large to read (" << info.st_size
                  << " bytes), from the physical path = " << Narrow(path));
    return false;
  }

  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    DTM_LOG_ERROR("DtmLib::ReadFileToString : Not enough memory for " << info.st_size
                  << " bytes, from the physical path = " << Narrow(path));
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      DTM_LOG_ERROR("DtmLib::ReadFileToString : Requested file could not be read, from the physical path = "
                    << Narrow(path));
      return false;
    }
    if (n == 0) break;  // the file became shorter while we read it
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);

  // ANSI text ends at the first zero byte.
  const auto end = bytes.find('\0');
  if (end != std::string::npos) bytes.resize(end);
  std::wstring text;
  text.reserve(bytes.size());
  for (unsigned char byte : bytes) text.push_back(FromCp1252(byte));
  content = std::move(text);
  return true;
}

bool WriteStringToFile(std::wstring path, std::wstring content) {
  // Through the one writer of kept files: a reader never meets half a file,
  // a link stays a link, and what is no regular file is left alone.
  const std::string native = Narrow(platform::NativePath(path));
  std::string error;
  if (!platform::files::WriteFileAtomically(native, ToUtf16LeBytes(content), &error)) {
    DTM_LOG_ERROR("DtmLib::WriteStringToFile : " << error);
    return false;
  }
  return true;
}

std::wstring TrimString(std::wstring text) {
  auto isSpace = [](wchar_t ch) { return std::iswspace(static_cast<wint_t>(ch)) != 0; };
  const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
  if (first >= last) return {};
  return std::wstring(first, last);
}

bool ContainsString(std::wstring needle, const std::wstring& text) { return text.find(needle) != std::wstring::npos; }

std::string WStringToString(std::wstring text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t ch : text) out.push_back(static_cast<char>(static_cast<std::uint32_t>(ch) & 0xFF));
  return out;
}

BSTR WStringToBstr(const std::wstring& text) { return SysAllocString(text.c_str()); }

bool IsNotNumericChar(int character) {
  return !((character >= L'0' && character <= L'9') || character == L'.' || character == L'-');
}

bool SafeArrayToByteVector(std::vector<BYTE>& bytes, SAFEARRAY* array) {
  if (array == nullptr) {
    DTM_LOG_ERROR("DtmLib::SafeArrayToByteVector : no array");
    return false;
  }
  if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != 1) {
    DTM_LOG_ERROR("DtmLib::SafeArrayToByteVector : not a one-dimensional array of bytes");
    return false;
  }
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) {
    DTM_LOG_ERROR("DtmLib::SafeArrayToByteVector : array data not accessible");
    return false;
  }
  const ULONG count = array->rgsabound[0].cElements;
  const auto* first = static_cast<const BYTE*>(data);
  if (count > 0) bytes.insert(bytes.end(), first, first + count);
  SafeArrayUnaccessData(array);
  return true;
}

bool ByteVectorToSafeArray(const std::vector<BYTE>& bytes, SAFEARRAY** array) {
  if (array == nullptr) return false;
  *array = nullptr;
  if (bytes.size() > std::numeric_limits<ULONG>::max()) return false;
  com::SafeArray created(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
  if (!created) {
    DTM_LOG_ERROR("DtmLib::ByteVectorToSafeArray : array of " << bytes.size() << " bytes not created");
    return false;
  }
  if (!bytes.empty()) {
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(created.get(), &data))) return false;
    std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(data));
    SafeArrayUnaccessData(created.get());
  }
  *array = created.Detach();
  return true;
}

std::string ByteVectorToHexString(std::vector<BYTE> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (BYTE b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
    out.push_back(' ');
  }
  return out;
}

LONG SafeArrayToUpperStringVector(SAFEARRAY* array, std::vector<std::wstring>& strings) {
  VARTYPE vt = VT_EMPTY;
  if (array == nullptr || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_BSTR) {
    DTM_LOG_ERROR("DtmLib::SafeArrayToUpperStringVector : not a one-dimensional array of strings");
    return 0;
  }
  LONG lower = 0;
  LONG upper = 0;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return 0;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return 0;
  // The trailing entry is not taken: the document arrays end with one empty entry.
  const LONG count = static_cast<LONG>(static_cast<LONGLONG>(upper) - lower);
  const auto* entries = static_cast<const BSTR*>(data);
  for (LONG i = 0; i < count; ++i) strings.push_back(ToUpper(com::BstrToWString(entries[i])));
  SafeArrayUnaccessData(array);
  return count;
}

std::wstring GetFdtDataType(const std::wstring& configurationType) {
  struct Mapping {
    const wchar_t* configuration;
    const wchar_t* fdt;
  };
  static constexpr Mapping kTable[] = {
      {L"Bit", L"byte"},           {L"Bool", L"byte"},           {L"Byte", L"byte"},
      {L"UInt8", L"byte"},         {L"Int16", L"int"},           {L"UInt16", L"int"},
      {L"Int24", L"int"},          {L"UInt24", L"int"},          {L"Int32", L"int"},
      {L"UInt32", L"int"},         {L"Float", L"float"},         {L"String", L"ascii"},
      {L"PackedAscii", L"packedAscii"}, {L"Time_Value", L"time"}, {L"Time", L"time"},
      {L"Duration", L"time"},      {L"DATE", L"date"},           {L"Date_Time", L"date"},
      {L"BitString8", L"bitString"}, {L"BitString16", L"bitString"}, {L"BitString32", L"bitString"},
      {L"BitString64", L"bitString"},
  };
  for (const auto& m : kTable) {
    if (configurationType == m.configuration) return m.fdt;
  }
  return L"int";
}

std::wstring ToLocaleDecimal(std::wstring text) {
  ReplaceAll(text, L'.', com::GetDecimalSeparator());
  return text;
}

std::wstring FromLocaleDecimal(std::wstring text) {
  ReplaceAll(text, com::GetDecimalSeparator(), L'.');
  return text;
}

HRESULT VariantChangeTypeFloat(const VARIANT* source, VARIANT* destination) {
  BlockEntryLog trace("DtmLib::VariantChangeTypeFloat");
  if (source == nullptr || destination == nullptr) return E_POINTER;
  if (source->vt != VT_BSTR || source->bstrVal == nullptr) {
    return VariantChangeType(destination, source, 0, VT_R4);
  }
  // Read a localised copy of the text; the source itself is not touched.
  com::Variant localised = com::Variant::Str(ToLocaleDecimal(com::BstrToWString(source->bstrVal)));
  if (destination != source) return VariantChangeType(destination, localised.get(), 0, VT_R4);
  // One variant as both: convert the copy in place, so that after a failure the
  // variant holds the adapted text, and hand the copy over.
  const HRESULT hr = VariantChangeType(localised.get(), localised.get(), 0, VT_R4);
  VariantClear(destination);
  *destination = localised.Detach();
  return hr;
}

HRESULT VariantChangeTypeString(const VARIANT* source, VARIANT* destination) {
  BlockEntryLog trace("DtmLib::VariantChangeTypeString");
  if (source == nullptr || destination == nullptr) return E_POINTER;
  const VARTYPE sourceType = source->vt;  // read before: destination may be the source
  const HRESULT hr = VariantChangeType(destination, source, 0, VT_BSTR);
  if (SUCCEEDED(hr) && (sourceType == VT_R4 || sourceType == VT_BSTR) && destination->vt == VT_BSTR &&
      destination->bstrVal != nullptr) {
    BSTR text = com::AllocBstr(FromLocaleDecimal(com::BstrToWString(destination->bstrVal)));
    SysFreeString(destination->bstrVal);
    destination->bstrVal = text;
  }
  return hr;
}

bool IsDtmOwnHostInvokeId(const std::wstring& invokeId) {
  BlockEntryLog trace("DtmLib::IsDtmOwnHostInvokeId");
  std::wstring text = invokeId;
  TrimChar(text, L'{');
  TrimChar(text, L'}');
  std::vector<std::wstring> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t dash = text.find(L'-', start);
    if (dash == std::wstring::npos) dash = text.size();
    if (dash > start) pieces.push_back(ToUpper(text.substr(start, dash - start)));
    start = dash + 1;
  }
  return pieces.size() >= 4 && pieces[0] == L"85858585" && pieces[2] == L"9999";
}

}  // namespace DtmLib
