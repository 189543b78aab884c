// Fuzzes the registry store's file load: the bytes become the store file, the
// store reads it (malformed lines are left out), the whole tree is walked
// through the Win32 calls, then one value is written, which writes the tree
// back to the file, and the file is read again: the tree read back must be
// the tree that was written.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/log.h"
#include "platform/win/registry.h"

namespace {

namespace fs = std::filesystem;

// A folder for the store files, removed when the process ends normally; on a
// memory file system when there is one, since every write of the store is
// flushed to disk.
class StoreFolder {
 public:
  StoreFolder() {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "dtm-fuzz-registry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~StoreFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& Folder() {
  static const StoreFolder folder;
  return folder.path();
}

// Puts `text` in place of the store file as another process would: a new
// file renamed over it, then the lock file's generation raised, so that the
// store reads the file again at its next call.
void ReplaceStore(const fs::path& store, const std::string& text) {
  const fs::path temp = store.string() + ".new";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0)
    std::abort();
  if (std::rename(temp.c_str(), store.c_str()) != 0) std::abort();
  const std::string lock = store.string() + ".lock";
  std::FILE* generation = std::fopen(lock.c_str(), "r+b");
  if (generation == nullptr) std::abort();
  std::uint64_t value = 0;
  if (std::fread(&value, sizeof value, 1, generation) != 1) value = 0;
  ++value;
  if (std::fseek(generation, 0, SEEK_SET) != 0 || std::fwrite(&value, sizeof value, 1, generation) != 1 ||
      std::fclose(generation) != 0)
    std::abort();
}

std::string ReadStore(const fs::path& store) {
  std::string text;
  std::FILE* in = std::fopen(store.c_str(), "rb");
  if (in == nullptr) std::abort();
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  std::fclose(in);
  return text;
}

// Every key and value under `key`, as text, in enumeration order.
void Dump(HKEY key, int depth, std::string* out) {
  if (depth > 600) {
    std::fprintf(stderr, "a key deeper than the store allows\n");
    std::abort();
  }
  static std::wstring name(16384, L'\0');  // the longest name listed; a longer one ends the list
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = 16384;
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::string data(size, '\0');
    nameLength = 16384;
    if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                      &size) != ERROR_SUCCESS) {
      std::fprintf(stderr, "a value listed cannot be read\n");
      std::abort();
    }
    *out += "value " + platform::Narrow(std::wstring_view(name.data(), nameLength)) + " type " + std::to_string(type) + " ";
    out->append(data, 0, size);
    *out += '\n';
  }
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = 512;
    if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::wstring keyName(name.data(), nameLength);
    *out += "key " + platform::Narrow(keyName) + "\n";
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, keyName.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) {
      std::fprintf(stderr, "a key listed cannot be opened\n");
      std::abort();
    }
    Dump(child, depth + 1, out);
    RegCloseKey(child);
    *out += "end\n";
  }
}

std::string DumpAll() {
  std::string out;
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    out += "root\n";
    Dump(root, 0, &out);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceLogging();
  const fs::path store = Folder() / "registry.ini";
  ::setenv("DTM_REGISTRY", store.c_str(), 1);
  // The first change creates the file and its lock file.
  if (platform::registry::SetDword(HKEY_CURRENT_USER, L"Fuzz", L"Written", 1) != ERROR_SUCCESS) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path store = Folder() / "registry.ini";
  ReplaceStore(store, std::string(reinterpret_cast<const char*>(data), size));
  (void)DumpAll();
  // Copies of a corrupt file kept aside: not needed here.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Folder(), ec))
    if (entry.path().filename().string().find(".corrupt") != std::string::npos) fs::remove(entry.path(), ec);

  // Write: the whole tree goes back to the file. Read it again and compare.
  if (platform::registry::SetDword(HKEY_CURRENT_USER, L"Fuzz", L"Written", 1) != ERROR_SUCCESS) std::abort();
  const std::string written = DumpAll();
  ReplaceStore(store, ReadStore(store));
  const std::string readBack = DumpAll();
  if (readBack != written) {
    std::fprintf(stderr, "the store read back differs from the store written\n--- written\n%s\n--- read\n%s\n",
                 written.c_str(), readBack.c_str());
    std::abort();
  }
  return 0;
}
