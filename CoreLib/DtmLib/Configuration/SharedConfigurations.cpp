#include "CoreLib/DtmLib/Configuration/SharedConfigurations.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "CoreLib/DtmLib/Log.h"
#include "platform/win/paths.h"

namespace DtmLib {
namespace {

struct SharedConfigurationEntry {
  std::string content;  // the file's bytes the value was made from
  // Kept for the process's life: a frame closes a device and opens it again,
  // or opens the next one of the same type, without loading the files again.
  // One value per kind and file; a changed file replaces it.
  std::shared_ptr<const void> value;
};

struct SharedConfigurationTable {
  std::mutex lock;
  std::map<std::pair<std::string, std::wstring>, SharedConfigurationEntry> entries;
};

SharedConfigurationTable& SharedConfigurationTableInstance() {
  // Never destroyed: an instance may be released while the process exits.
  static auto* table = new SharedConfigurationTable;
  return *table;
}

// The file's bytes in one read (every load compares them with what the
// shared value was made from, so this runs at every instance's start).
bool ReadConfigurationFileBytes(const std::wstring& nativePath, std::string& bytes) {
  std::ifstream in(Narrow(nativePath), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(bytes.data(), size);
  // A file that grew or shrank meanwhile is read as much as it holds now.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

}  // namespace

DtmConfigurationPtr SharedConfigurations::Get(std::string_view kind, const std::wstring& path,
                                              const std::function<LoadedConfiguration()>& load,
                                              const std::function<void()>& reused) {
  // A configuration that failed to load is handed to its caller, not shared.
  DtmConfigurationPtr failed;
  auto shared = GetShared(
      kind, path,
      [&]() -> std::shared_ptr<const void> {
        LoadedConfiguration loaded = load();
        if (loaded.succeeded && loaded.configuration) return loaded.configuration;
        failed = std::move(loaded.configuration);
        return nullptr;
      },
      reused);
  // The table holds the tree as a read-only value; the instances only read it too.
  return shared ? std::const_pointer_cast<DtmConfiguration>(std::static_pointer_cast<const DtmConfiguration>(shared))
                : failed;
}

std::shared_ptr<const void> SharedConfigurations::GetShared(std::string_view kind, const std::wstring& path,
                                                            const std::function<std::shared_ptr<const void>()>& make,
                                                            const std::function<void()>& reused) {
  const std::wstring nativePath = platform::NativePath(path);
  std::string content;
  if (!ReadConfigurationFileBytes(nativePath, content)) return make();

  SharedConfigurationTable& table = SharedConfigurationTableInstance();
  auto key = std::make_pair(std::string(kind), nativePath);
  {
    std::lock_guard guard(table.lock);
    auto entry = table.entries.find(key);
    if (entry != table.entries.end() && entry->second.content == content && entry->second.value) {
      if (reused) reused();
      return entry->second.value;
    }
  }
  std::shared_ptr<const void> made = make();
  if (!made) return made;
  std::lock_guard guard(table.lock);
  table.entries[std::move(key)] = SharedConfigurationEntry{std::move(content), made};
  return made;
}

void SharedConfigurations::Clear() {
  SharedConfigurationTable& table = SharedConfigurationTableInstance();
  std::lock_guard guard(table.lock);
  table.entries.clear();
}

}  // namespace DtmLib
