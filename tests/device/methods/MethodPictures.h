// Where the method tests write their pictures: the folder the test program is
// built with, made on first use.
#pragma once

#include <filesystem>
#include <string>

namespace method_test {

inline std::string Picture(const std::string& name) {
  std::filesystem::create_directories(DTM_METHOD_TEMPLATE_PICTURE_DIR);
  return std::string(DTM_METHOD_TEMPLATE_PICTURE_DIR) + "/" + name;
}

}  // namespace method_test
