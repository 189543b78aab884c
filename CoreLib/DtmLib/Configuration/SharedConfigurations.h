// The loaded configurations the DTM instances of a process share: one per
// kind (the reader class), file and file content. A configuration tree is
// only read once loaded (see DtmConfiguration.h), so every instance that
// loads the same file with the same content gets the same tree instead of a
// copy of its own. A configuration stays loaded for the process's life (the
// next instance of the device type finds it loaded); a file whose content
// changed is loaded anew, and its new tree replaces the old one for the
// instances made after that (those made before keep theirs).
//
//   DtmConfigurationPtr configuration = SharedConfigurations::Get(
//       "DtmConfiguration", path, [&] { return LoadedConfiguration{made, made->LoadConfiguration(path) == S_OK}; },
//       [] { /* the trace lines a load writes */ });
//
// Other read-only values made from a data file (the index of a language
// file's strings) are shared the same way, by kind, file and content:
//
//   std::shared_ptr<const Index> index = SharedConfigurations::GetValue<Index>(
//       "LanguageStrings", path, [&] { return MakeIndex(path); });  // null: not made, not shared
//
// Threads: any thread; the table is guarded by its own lock, which is not held
// while a configuration loads (two first loads of one file may both load; the
// later one is kept).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"

namespace DtmLib {

struct LoadedConfiguration {
  DtmConfigurationPtr configuration;
  bool succeeded = false;
};

class SharedConfigurations {
 public:
  // The configuration of `kind` for the file at `path` (a data-folder path as
  // the DTM builds it): the shared one when the file's content is the one it
  // was loaded from (then `reused` runs, to write what a load would have
  // written to the log), else what `load` gives, kept for the others when it
  // succeeded. A file that cannot be read is left to `load` and not shared.
  static DtmConfigurationPtr Get(std::string_view kind, const std::wstring& path,
                                 const std::function<LoadedConfiguration()>& load,
                                 const std::function<void()>& reused);
  // The value of `kind` made from the file at `path`: the shared one when
  // the file's content is the one it was made from, else what `make` gives
  // (null when it could not be made), kept for the others when not null.
  template <class T>
  static std::shared_ptr<const T> GetValue(std::string_view kind, const std::wstring& path,
                                           const std::function<std::shared_ptr<const T>()>& make) {
    return std::static_pointer_cast<const T>(GetShared(kind, path, [&]() -> std::shared_ptr<const void> {
      return make();
    }, nullptr));
  }
  // Forgets every shared configuration and value (the instances keep theirs).
  static void Clear();

 private:
  // The one table behind both: `make` gives the value (null: not shared);
  // `reused` runs when the shared value is handed out.
  static std::shared_ptr<const void> GetShared(std::string_view kind, const std::wstring& path,
                                               const std::function<std::shared_ptr<const void>()>& make,
                                               const std::function<void()>& reused);
};

}  // namespace DtmLib
