// Edited copies of the device's data folder, for tests that install the DTM
// with a configuration of their own (an extra use case, a screen bound to a
// test library, an alert changed).
#pragma once

#include <filesystem>
#include <fstream>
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

// A copy of the data folder `source` at `data` (which must not exist yet)
// whose DtmConfiguration.xml has `edits` applied as EditFile does.
inline bool CopyDataWithEditedConfiguration(const std::filesystem::path& source, const std::filesystem::path& data,
                                            const TextEdits& edits, std::string* why) {
  std::filesystem::copy(source, data, std::filesystem::copy_options::recursive);
  return EditFile(data / "DtmConfiguration.xml", edits, why);
}

}  // namespace test_support
