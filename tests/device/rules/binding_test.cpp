// Every module and feature of the data folder's configuration binds, through
// the binder and by its export name, to a function of libDTMVarn.so in the
// program folder; the bound device rules answer as the rules themselves do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "device/rules/AlertConditions.h"
#include "device/rules/FeaturePredicates.h"
#include "platform/log.h"
#include "platform/win/module.h"
#include "tests/device/rules/RuleFixtures.h"

namespace device_rules_test {
namespace {

struct Binding {
  std::wstring element;  // the module or feature name
  std::wstring module;   // library, a point and the export
};

// The module attributes of the moduleSection's modules and the featureSection's features.
std::vector<Binding> ConfiguredBindings() {
  DtmLib::DtmConfiguration configuration;
  configuration.InitializeElementMap();
  EXPECT_EQ(configuration.LoadConfiguration(
                (std::filesystem::path(DTM_SOURCE_DIR) / "data" / "DtmConfiguration.xml").wstring()),
            S_OK);
  std::vector<Binding> bindings;
  for (const wchar_t* section : {L"moduleSection", L"featureSection"}) {
    const DtmLib::ConfigurationElementDefinition* definition = configuration.GetChildElement(section);
    if (definition == nullptr) {
      ADD_FAILURE() << "no " << platform::Narrow(section);
      continue;
    }
    for (const DtmLib::ConfigurationElementDefinition* element : definition->GetChildren()) {
      if (element) bindings.push_back({element->GetName(), element->GetAttribute(L"module")});
    }
  }
  return bindings;
}

bool LibraryBuilt() { return std::filesystem::exists(platform::GetProgramFolder() + L"libDTMVarn.so"); }

bool IsDeviceRule(const std::wstring& exportName) {
  for (const auto& entry : dtmvarn::AlertConditionExports()) {
    if (exportName == entry.name) return true;
  }
  for (const auto& entry : dtmvarn::FeaturePredicateExports()) {
    if (exportName == entry.name) return true;
  }
  return false;
}

// The names of the configured modules that do not bind, among the device
// rules (`rules` true) or among the other exports.
std::vector<std::string> Unbound(bool rules, std::size_t* count) {
  std::vector<std::string> unbound;
  *count = 0;
  for (const Binding& binding : ConfiguredBindings()) {
    EXPECT_EQ(binding.module.rfind(L"DTMVarn.", 0), 0u) << platform::Narrow(binding.element);
    if (IsDeviceRule(binding.module.substr(binding.module.find(L'.') + 1)) != rules) continue;
    ++*count;
    if (DtmLib::GetCallbackFunction(platform::GetProgramFolder(), binding.module) == nullptr) {
      unbound.push_back(platform::Narrow(binding.element + L" -> " + binding.module));
    }
  }
  return unbound;
}

std::string List(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) list += "\n  " + name;
  return list;
}

TEST(DeviceRuleBinding, EveryConfiguredDeviceRuleBindsInTheLibrary) {
  ASSERT_TRUE(LibraryBuilt()) << "libDTMVarn.so is not in the program folder";
  std::size_t count = 0;
  const std::vector<std::string> unbound = Unbound(true, &count);
  EXPECT_EQ(count, 124u + 124u);  // every alert condition and predicate name is configured once
  EXPECT_TRUE(unbound.empty()) << unbound.size() << " configured device rules do not bind:" << List(unbound);
}

// The screen post-processors, post-write actions and the class provider are
// exports of the page framework; their binding is checked with the pages.

// The library's exports are the rules: a bound condition and a bound
// predicate answer as the rules do, including for inputs they cannot take.
TEST(DeviceRuleBinding, BoundRulesAnswerAsTheRules) {
  ASSERT_TRUE(LibraryBuilt()) << "libDTMVarn.so is not in the program folder";
  const std::wstring folder = platform::GetProgramFolder();
  auto condition =
      reinterpret_cast<dtmvarn::AlertCondition>(DtmLib::GetCallbackFunction(folder, L"DTMVarn.FailedAlertSensor1Failure1"));
  ASSERT_NE(condition, nullptr);
  EXPECT_NE(condition, &FailedAlertSensor1Failure1);  // the library's own copy
  EXPECT_EQ(condition(Results({{L"rb_fd_failed_active", 0x100}, {L"tb1_sensr_detailed_status", 0x40}})), 1);
  EXPECT_EQ(condition(Results({{L"rb_fd_failed_active", 0x100}, {L"tb1_sensr_detailed_status", 0x80}})), 0);
  auto unconvertible = Results({{L"rb_simulate_enable_disable", 2}});
  unconvertible.Add(DtmLib::ItemValueResult(L"rb_fd_failed_active", com::Variant::UI4(0x80000100u).raw(), Status::kSuccess));
  EXPECT_EQ(condition(unconvertible), dtmvarn::kAlertNotEvaluable);

  auto predicate = reinterpret_cast<dtmvarn::FeaturePredicate>(DtmLib::GetCallbackFunction(folder, L"DTMVarn.IsPIDBlockType3Enabled"));
  ASSERT_NE(predicate, nullptr);
  FakeCache cache;
  cache.SetInt(L"tb2_blk_type_3", 264);
  EXPECT_EQ(predicate(&cache, nullptr), 1);
  cache.SetInt(L"tb2_blk_type_3", 257);
  EXPECT_EQ(predicate(&cache, nullptr), 0);
  cache.Set(L"tb2_blk_type_3", com::Variant::Null());
  EXPECT_EQ(predicate(&cache, nullptr), 0);
}

}  // namespace
}  // namespace device_rules_test
