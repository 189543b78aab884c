#include "CoreLib/DtmLib/Configuration/SharedConfigurations.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>

#include "CoreLib/DtmLib/Log.h"
#include "platform/win/paths.h"

namespace DtmLib {
namespace {

struct SharedConfigurationEntry {
  std::string content;  // the file's bytes the configuration was loaded from
  // Kept for the process's life: a frame closes a device and opens it again,
  // or opens the next one of the same type, without loading the files again.
  // One tree per kind and file; a changed file replaces it.
  DtmConfigurationPtr configuration;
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

bool ReadConfigurationFileBytes(const std::wstring& nativePath, std::string& bytes) {
  std::ifstream in(Narrow(nativePath), std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  bytes = std::move(text).str();
  return true;
}

}  // namespace

DtmConfigurationPtr SharedConfigurations::Get(std::string_view kind, const std::wstring& path,
                                              const std::function<LoadedConfiguration()>& load,
                                              const std::function<void()>& reused) {
  const std::wstring nativePath = platform::NativePath(path);
  std::string content;
  if (!ReadConfigurationFileBytes(nativePath, content)) return load().configuration;

  SharedConfigurationTable& table = SharedConfigurationTableInstance();
  auto key = std::make_pair(std::string(kind), nativePath);
  {
    std::lock_guard guard(table.lock);
    auto entry = table.entries.find(key);
    if (entry != table.entries.end() && entry->second.content == content && entry->second.configuration) {
      if (reused) reused();
      return entry->second.configuration;
    }
  }
  LoadedConfiguration loaded = load();
  if (!loaded.succeeded || !loaded.configuration) return loaded.configuration;
  std::lock_guard guard(table.lock);
  table.entries[std::move(key)] = SharedConfigurationEntry{std::move(content), loaded.configuration};
  return loaded.configuration;
}

void SharedConfigurations::Clear() {
  SharedConfigurationTable& table = SharedConfigurationTableInstance();
  std::lock_guard guard(table.lock);
  table.entries.clear();
}

}  // namespace DtmLib
