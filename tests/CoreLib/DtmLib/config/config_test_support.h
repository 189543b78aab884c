// Shared pieces of the configuration tests: the fixture file, a loaded
// configuration, a capture of the library's log lines, and an IGenericDtm test
// double that serves configuration XML from a loaded configuration.
#pragma once

#include "CoreLib/DtmLib/ModuleContext.h"

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Log.h"
#include "tests/support/FakeGenericDtm.h"

namespace config_test {

inline std::wstring FixtureFolder() {
  return platform::Widen(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/config/fixtures/");
}
inline std::wstring FixturePath() { return FixtureFolder() + L"DtmConfiguration.xml"; }

inline DtmLib::DtmConfigurationPtr LoadFixture() {
  auto configuration = std::make_shared<DtmLib::DtmConfiguration>();
  configuration->InitializeElementMap();
  if (configuration->LoadConfiguration(FixturePath()) != S_OK) return nullptr;
  return configuration;
}

class CaptureAppender : public log4cxx::AppenderSkeleton {
 public:
  struct Line {
    std::string level;
    std::string text;
  };
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    std::string level;
    event->getLevel()->toString(level);
    lines.push_back({level, event->getRenderedMessage()});
  }
  void close() override {}
  bool requiresLayout() const override { return false; }
  std::vector<Line> lines;
};

// Captures the library's log lines (DEBUG and up) for its lifetime.
class LogCapture {
 public:
  LogCapture() : appender_(std::make_shared<CaptureAppender>()), previous_(DtmLib::Logger()->getLevel()) {
    DtmLib::Logger()->addAppender(appender_);
    DtmLib::Logger()->setLevel(log4cxx::Level::getDebug());
  }
  ~LogCapture() {
    DtmLib::Logger()->removeAppender(appender_);
    DtmLib::Logger()->setLevel(previous_);
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> result;
    for (const auto& line : appender_->lines)
      if (line.level == "ERROR") result.push_back(line.text);
    return result;
  }
  bool HasLine(const std::string& level, const std::string& text) const {
    for (const auto& line : appender_->lines)
      if (line.level == level && line.text == text) return true;
    return false;
  }
  // The lines (any level) whose text holds `part`, in the order written.
  std::vector<std::string> LinesContaining(const std::string& part) const {
    std::vector<std::string> result;
    for (const auto& line : appender_->lines)
      if (line.text.find(part) != std::string::npos) result.push_back(line.text);
    return result;
  }
  void Clear() { appender_->lines.clear(); }

 private:
  std::shared_ptr<CaptureAppender> appender_;
  log4cxx::LevelPtr previous_;
};

// Serves the configuration calls of IGenericDtm from a loaded configuration,
// as the DTM object does, and counts them.
class ConfigServingDtm : public FakeGenericDtm {
 public:
  explicit ConfigServingDtm(DtmLib::DtmConfigurationPtr configuration) : configuration_(std::move(configuration)) {}

  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    ++childXmlCalls;
    childXmlInModuleContext = DtmLib::IsThisModuleContextCurrent();
    return configuration_->GetSectionElementXml(com::Bstr(com::BstrToWString(section)).c_str(),
                                                com::Bstr(com::BstrToWString(element)).c_str(), xml);
  }
  HRESULT GetConfigurationXml(BSTR section, BSTR* xml) override {
    ++sectionXmlCalls;
    lastSection = com::BstrToWString(section);
    return configuration_->GetSectionXml(com::Bstr(lastSection).c_str(), xml);
  }
  HRESULT GetUseCaseNameByID(BSTR functionId, BSTR* name) override {
    *name = com::AllocBstr(configuration_->GetUseCaseNameByID(com::BstrToWString(functionId)));
    return S_OK;
  }
  HRESULT GetAppDataPath(BSTR* path) override {
    *path = com::AllocBstr(appDataPath);
    return S_OK;
  }

  std::atomic<int> childXmlCalls{0};
  std::atomic<bool> childXmlInModuleContext{false};  // of the last call
  std::atomic<int> sectionXmlCalls{0};
  std::wstring lastSection;
  std::wstring appDataPath = FixtureFolder();

 private:
  DtmLib::DtmConfigurationPtr configuration_;
};

}  // namespace config_test
