// Fixture of the document-object services: a temporary folder removed after
// each test, file helpers, the DTM library's log lines and a Windows-style form
// of a native path (the form in which the registry hands folders over).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/DocumentServices.h"
#include "tests/support/DtmLogCapture.h"

namespace docservices_test {

namespace fs = std::filesystem;

// "C:" + the path with every "/" turned into "\".
inline std::wstring WindowsStyle(const fs::path& native) {
  std::wstring text = native.wstring();
  std::replace(text.begin(), text.end(), L'/', L'\\');
  return L"C:" + text;
}

class DocServicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "docservices-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // Writes `text` to folder_/relative, creating the folders on the way.
  fs::path Write(const std::string& relative, const std::string& text) {
    fs::path file = folder_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  fs::path folder_;
  DtmLogCapture log_;
  DtmLib::DocumentServices services_;
};

}  // namespace docservices_test
