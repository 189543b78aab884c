// Small fixtures of the logging tests: a fresh temporary folder, file times,
// and the text of the log file that the shipped configuration writes.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace logging_test {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "dtm-logging-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  std::wstring wpath() const { return path_.wstring(); }

  // Creates a file (or, with folder = true, a sub-folder) whose last write is at `when`.
  fs::path Make(const std::string& name, std::time_t when, bool folder = false) const {
    fs::path p = path_ / name;
    if (folder) {
      fs::create_directory(p);
    } else {
      std::ofstream(p) << "content of " << name << "\n";
    }
    struct timeval times[2] = {{when, 0}, {when, 0}};
    if (::utimes(p.c_str(), times) != 0) throw std::runtime_error("utimes failed");
    return p;
  }
  bool Exists(const std::string& name) const { return fs::exists(path_ / name); }

 private:
  fs::path path_;
};

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The one "*.log" file of a folder ("" when there is none or more than one).
inline fs::path OnlyLogFile(const fs::path& folder) {
  fs::path found;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".log") {
      found = entry.path();
      ++count;
    }
  }
  return count == 1 ? found : fs::path();
}

inline std::wstring ShippedConfiguration() { return fs::path(DTM_SOURCE_DIR "/data/log4cxx_config.xml").wstring(); }

}  // namespace logging_test
