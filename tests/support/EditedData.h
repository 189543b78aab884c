// Edited copies of the device's data folder, for tests that install the DTM
// with a configuration of their own (an extra use case, a screen bound to a
// test library, an alert changed).
#pragma once

#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// (text, replacement) pairs.
using TextEdits = std::vector<std::pair<std::string, std::string>>;

// Replaces each text of `edits` once, in order, in the file `path`; false
// with the reason ("TEXT is not in FILE") when a text is not in it.
inline bool EditFile(const std::filesystem::path& path, const TextEdits& edits, std::string* why) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::string content = text.str();
  for (const auto& edit : edits) {
    const std::size_t at = content.find(edit.first);
    if (at == std::string::npos) {
      *why = edit.first + " is not in " + path.filename().string();
      return false;
    }
    content.replace(at, edit.first.size(), edit.second);
  }
  std::ofstream(path) << content;
  return true;
}

// Copies the data folder `source` to `data` (which must not exist yet) while
// other test processes may use it: a DTM installed from it writes its flag
// file there through a temporary file that is renamed over the target, so a
// file can vanish between the folder's listing and its copy. Temporary files
// of such writers ("NAME.tmp.PID.N") are not copied; a file that is gone by
// the time it is copied is passed over; every other error throws.
inline void CopyDataFolder(const std::filesystem::path& source, const std::filesystem::path& data) {
  namespace fs = std::filesystem;
  fs::create_directories(data);
  for (auto entry = fs::recursive_directory_iterator(source); entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path target = data / fs::relative(entry->path(), source);
    std::error_code error;
    const fs::file_status status = entry->symlink_status(error);
    if (error) {
      if (error == std::errc::no_such_file_or_directory) continue;
      throw fs::filesystem_error("cannot copy", entry->path(), target, error);
    }
    if (fs::is_directory(status)) {
      fs::create_directories(target);
      continue;
    }
    if (entry->path().filename().string().find(".tmp.") != std::string::npos) continue;
    fs::copy(entry->path(), target, fs::copy_options::copy_symlinks, error);
    if (error && !(error == std::errc::no_such_file_or_directory && !fs::exists(fs::symlink_status(entry->path()))))
      throw fs::filesystem_error("cannot copy", entry->path(), target, error);
  }
}

// A copy of the data folder `source` at `data` (which must not exist yet)
// whose DtmConfiguration.xml has `edits` applied as EditFile does.
inline bool CopyDataWithEditedConfiguration(const std::filesystem::path& source, const std::filesystem::path& data,
                                            const TextEdits& edits, std::string* why) {
  CopyDataFolder(source, data);
  return EditFile(data / "DtmConfiguration.xml", edits, why);
}

}  // namespace test_support
