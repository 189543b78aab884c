// A fresh registry store file per test (DTM_REGISTRY points at it) and the
// lines the platform logger writes meanwhile.
#pragma once

#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"

namespace registry_test {

class CaptureAppender : public log4cxx::AppenderSkeleton {
 public:
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    messages.push_back(event->getRenderedMessage());
  }
  void close() override {}
  bool requiresLayout() const override { return false; }
  std::vector<std::string> messages;
};

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-registry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    UseStore(folder_ / "registry.ini");
    capture_ = std::make_shared<CaptureAppender>();
    platform::PlatformLogger()->addAppender(capture_);
  }
  void TearDown() override {
    platform::PlatformLogger()->removeAppender(capture_);
    ::unsetenv("DTM_REGISTRY");
    std::filesystem::remove_all(folder_);
  }
  void UseStore(const std::filesystem::path& file) {
    store_ = file;
    ::setenv("DTM_REGISTRY", file.c_str(), 1);
  }
  bool Logged(const std::string& part) const {
    for (const auto& line : capture_->messages)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path folder_;
  std::filesystem::path store_;
  std::shared_ptr<CaptureAppender> capture_;
};

}  // namespace registry_test
