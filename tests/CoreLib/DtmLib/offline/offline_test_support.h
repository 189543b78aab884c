// Shared pieces of the offline data source tests: an offline data source wired
// to a configuration helper that serves the fixture's data item definitions,
// and loaded with the fixture's offline data set.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "tests/CoreLib/DtmLib/config/config_test_support.h"

namespace offline_test {

inline std::wstring Fixture(const wchar_t* name) {
  return platform::Widen(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/offline/fixtures/") + name;
}

inline std::wstring TemplateText() {
  std::wstring text;
  EXPECT_TRUE(DtmLib::ReadFileToString(Fixture(L"OffLineDataSourceTemplate.xml"), text));
  return text;
}

class OffLineSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
    configuration_->InitializeElementMap();
    ASSERT_EQ(configuration_->LoadConfiguration(Fixture(L"DtmConfiguration.xml")), S_OK);
    dtm_ = com::MakeObject<config_test::ConfigServingDtm>(configuration_);
    helper_.SetConfiguration(configuration_);
    helper_.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
    source_.SetConfigurationHelper(&helper_);
    ASSERT_EQ(source_.LoadXML(TemplateText()), VARIANT_TRUE);
  }

  // The stored text of the item; "<none>" when the set lacks it.
  std::wstring Stored(const std::wstring& name) const {
    xml::Node node = source_.GetDataItemNode(name);
    return node.isNull() ? L"<none>" : node.text();
  }
  // The item's "isValueModified" attribute; "<none>" when absent.
  std::wstring Modified(const std::wstring& name) const {
    xml::Node node = source_.GetDataItemNode(name);
    return node.isNull() ? L"<no item>" : node.getAttribute(L"isValueModified").value_or(L"<none>");
  }
  DtmLib::ItemResultCollection WriteOne(const std::wstring& name, const com::Variant& value) {
    DtmLib::ItemValueCollection values;
    values.Add(DtmLib::ItemValue(name, value.raw()));
    DtmLib::ItemResultCollection results;
    EXPECT_EQ(source_.Write(values, results), DtmLib::Status::kSuccess);
    return results;
  }

  DtmLib::DtmConfigurationPtr configuration_;
  com::ComPtr<config_test::ConfigServingDtm> dtm_;
  DtmLib::DtmConfigurationHelper helper_;
  DtmLib::OffLineDataSource source_;
};

}  // namespace offline_test
