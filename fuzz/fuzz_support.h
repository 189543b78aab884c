// Set-up shared by the fuzz harnesses.
#pragma once

#include <log4cxx/logger.h>
#include <log4cxx/level.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

// Turns every log4cxx logger off: the parsers log each rejected input, and
// formatting those lines would cost most of the run and flood its output.
inline void SilenceLogging() { log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff()); }

// Ends the run as a finding: the harness's name, what it found and the text
// the finding concerns (may be empty). libFuzzer saves the input that led here.
[[noreturn]] inline void Finding(const char* harness, const std::string& what, const std::string& text = {}) {
  std::fprintf(stderr, "%s: %s\n", harness, what.c_str());
  if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
  std::abort();
}

// A folder private to this process (for a harness's files, its registry
// store or one input file that it rewrites with each input, for parsers that
// only read from a path). Removed when the process ends normally.
class InputFile {
 public:
  InputFile() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "dtm-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir_ = pattern;
  }
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::filesystem::path& Folder() const { return dir_; }

  // Writes the bytes to <dir>/<name> and returns that path.
  std::filesystem::path Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    std::filesystem::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      std::perror("write fuzz input");
      std::abort();
    }
    return path;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace fuzz
