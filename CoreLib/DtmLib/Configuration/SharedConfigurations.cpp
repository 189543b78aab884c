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
  std::weak_ptr<DtmConfiguration> configuration;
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
    if (entry != table.entries.end() && entry->second.content == content) {
      if (DtmConfigurationPtr shared = entry->second.configuration.lock()) {
        if (reused) reused();
        return shared;
      }
    }
  }
  LoadedConfiguration loaded = load();
  if (!loaded.succeeded || !loaded.configuration) return loaded.configuration;
  std::lock_guard guard(table.lock);
  // Entries whose configuration is gone are dropped as the table is written.
  for (auto it = table.entries.begin(); it != table.entries.end();) {
    it = it->second.configuration.expired() ? table.entries.erase(it) : std::next(it);
  }
  table.entries[std::move(key)] = SharedConfigurationEntry{std::move(content), loaded.configuration};
  return loaded.configuration;
}

void SharedConfigurations::Clear() {
  SharedConfigurationTable& table = SharedConfigurationTableInstance();
  std::lock_guard guard(table.lock);
  table.entries.clear();
}

}  // namespace DtmLib
