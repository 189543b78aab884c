// The configurations the DTM instances of a process share: one tree per kind,
// file and content, loaded again when the content changed or nobody holds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CoreLib/DtmLib/Configuration/SharedConfigurations.h"
#include "tests/CoreLib/DtmLib/config/config_test_support.h"

namespace config_test {
namespace {

namespace fs = std::filesystem;
using DtmLib::DtmConfigurationPtr;
using DtmLib::LoadedConfiguration;
using DtmLib::SharedConfigurations;

class SharedConfigurationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedConfigurations::Clear();
    folder_ = fs::temp_directory_path() / ("shared-config-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    path_ = folder_ / "DtmConfiguration.xml";
    Write(L"first");
  }
  void TearDown() override {
    SharedConfigurations::Clear();
    fs::remove_all(folder_);
  }
  void Write(const std::wstring& name) {
    std::ofstream(path_, std::ios::binary)
        << "<configuration><dataItemSection><dataItem name=\"" << platform::Narrow(name)
        << "\" type=\"Float\"/></dataItemSection></configuration>";
  }
  // A load as the DTM object does it, counted; `reuses` counts the shared answers.
  DtmConfigurationPtr Get(const char* kind = "DtmConfiguration") {
    return SharedConfigurations::Get(
        kind, path_.wstring(),
        [&] {
          ++loads_;
          auto configuration = std::make_shared<DtmLib::DtmConfiguration>();
          configuration->InitializeElementMap();
          const bool ok = configuration->LoadConfiguration(path_.wstring()) == S_OK;
          return LoadedConfiguration{configuration, ok};
        },
        [&] { ++reuses_; });
  }
  static std::wstring FirstItem(const DtmConfigurationPtr& configuration) {
    auto* section = configuration->GetChildElement(L"dataItemSection");
    return section && !section->GetChildren().empty() ? section->GetChildren()[0]->GetName() : L"";
  }

  fs::path folder_;
  fs::path path_;
  int loads_ = 0;
  int reuses_ = 0;
};

TEST_F(SharedConfigurationsTest, OneTreePerFileKindAndContent) {
  DtmConfigurationPtr first = Get();
  DtmConfigurationPtr second = Get();
  EXPECT_EQ(first, second);
  EXPECT_EQ(loads_, 1);
  EXPECT_EQ(reuses_, 1);

  // Another reader class of the same file gets a tree of its own.
  DtmConfigurationPtr other = Get("FieldbusConfiguration");
  EXPECT_NE(other, first);
  EXPECT_EQ(loads_, 2);

  // Changed content: a new tree, the old one stays with its holders.
  Write(L"second");
  DtmConfigurationPtr changed = Get();
  EXPECT_NE(changed, first);
  EXPECT_EQ(FirstItem(first), L"first");
  EXPECT_EQ(FirstItem(changed), L"second");
  EXPECT_EQ(loads_, 3);

  // Nobody holds it any more: still loaded, the instances made next share it.
  const DtmLib::DtmConfiguration* kept = changed.get();
  first.reset();
  second.reset();
  changed.reset();
  EXPECT_EQ(Get().get(), kept);
  EXPECT_EQ(loads_, 3);
  EXPECT_EQ(reuses_, 2);
}

TEST_F(SharedConfigurationsTest, FailedLoadsAndMissingFilesAreNeverShared) {
  std::ofstream(path_, std::ios::binary) << "<configuration><unclosed></configuration>";
  DtmConfigurationPtr broken = Get();
  ASSERT_NE(broken, nullptr);  // the failed tree, as the loader made it
  EXPECT_NE(Get(), broken);
  EXPECT_EQ(loads_, 2);
  EXPECT_EQ(reuses_, 0);

  fs::remove(path_);
  Get();
  Get();
  EXPECT_EQ(loads_, 4);
  EXPECT_EQ(reuses_, 0);
}

}  // namespace
}  // namespace config_test
