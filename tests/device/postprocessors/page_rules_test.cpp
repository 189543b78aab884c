// The device's page rules on a fake page: screen post-processors switch the
// access of their items' controls from the key item of a read response,
// post-write actions re-assign a parameter list's enumeration after a good
// read of its block type, group post-processors show and hide their group
// boxes and named controls. Every configured one binds in libDTMVarn.so.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "device/rules/GroupPostProcessors.h"
#include "device/rules/PostWriteActions.h"
#include "device/rules/ScreenPostProcessors.h"
#include "platform/log.h"
#include "platform/win/module.h"
#include "platform/win/message.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/ScreenPageFakes.h"

namespace device_page_rules_test {
namespace {

using screen_page_fakes::FakeEnumerationList;
using screen_page_fakes::FakePage;
using FakeDataControl = FakePageControl;
using FakeGui = page_test::FakePageGui;

// A result as a read response carries it: a 32-bit integer with a status. The default status 0 is
// a good read; tests of failed reads pass a timeout.
DtmLib::ItemValueResult IntResult(const std::wstring& name, LONG value, DtmLib::StatusCode status = 0) {
  return DtmLib::ItemValueResult(name, com::Variant::I4(value).raw(), status);
}

// Builds a response in the given order. An empty list gives a response without entries, which
// stands for a missing key.
DtmLib::ItemValueResultCollection Results(std::initializer_list<DtmLib::ItemValueResult> entries) {
  DtmLib::ItemValueResultCollection results;
  for (const auto& entry : entries) results.Add(entry);
  return results;
}

// The thread gets its message queue before a test makes pages and controls. What they leave in it
// is dispatched afterwards, when the test's own pages are already gone, so nothing spills into the
// next test.
class PageRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::win::EnsureMessageQueue(); }
  void TearDown() override { platform::win::PumpPendingMessages(); }
};

// The rules compare the whole target value with 128 and do not test a bit: 136 is 128 + 8,
// contains the out-of-service bit, and must still give read-only.
TEST_F(PageRulesTest, TargetModePostProcessorsFollowOutOfServiceExactly) {
  struct Case {
    const char* what;
    LONG target;
    // A warning such as 0x04000006 is not 0 but still comes with a usable value, so a rule may not
    // simply compare the status with 0.
    DtmLib::StatusCode status;
    LONG expectedAccess;
  };
  const Case cases[] = {
      {"out of service", 128, 0, dtmvarn::kAccessReadWrite},
      {"auto", 8, 0, dtmvarn::kAccessReadOnly},
      {"oos with another bit", 136, 0, dtmvarn::kAccessReadOnly},
      {"warning status still counts", 128, static_cast<DtmLib::StatusCode>(0x04000006), dtmvarn::kAccessReadWrite},
  };
  for (const auto& rule : dtmvarn::ScreenPostProcessorExports()) {
    // Rules with another key item, such as the simulation one, would not react to this response.
    if (std::wstring(rule.keyItem) != L"tb1_mode_blk_target_static") continue;
    for (const Case& c : cases) {
      FakePage page;
      std::vector<FakeDataControl*> controls;
      // One control for each item the rule lists, so an item the rule forgets to switch shows up
      // as still write-only.
      for (const wchar_t* item : rule.items) controls.push_back(page.AddControl(item));
      for (FakeDataControl* control : controls) control->access = DtmAccessWriteOnly;  // a value no rule sets
      auto results = Results({IntResult(L"tb1_mode_blk_target_static", c.target, c.status)});
      rule.function(&results, &page);
      for (FakeDataControl* control : controls) {
        EXPECT_EQ(control->access, c.expectedAccess)
            << platform::Narrow(rule.name) << " " << c.what << " " << platform::Narrow(control->name);
      }
    }
  }
}

// Runs each exported rule against three bad responses: one that lacks the key item, one whose key
// read timed out although it carries 128, and one whose key holds no integer. In all three the
// control must keep the access it had.
TEST_F(PageRulesTest, PostProcessorWithoutUsableKeyChangesNothing) {
  for (const auto& rule : dtmvarn::ScreenPostProcessorExports()) {
    const DtmLib::ItemValueResultCollection inputs[] = {
        Results({IntResult(rule.items[0], 1)}),                                              // no key
        Results({IntResult(rule.keyItem, 128, DtmLib::Status::kTimeout)}),                   // failed key
        Results({DtmLib::ItemValueResult(rule.keyItem, com::Variant::Null().raw(), 0)}),     // no integer
    };
    // Taken by value, because a rule receives a pointer to a response it could change, while the
    // inputs are constant.
    for (auto results : inputs) {
      FakePage page;
      FakeDataControl* control = page.AddControl(rule.items[0]);
      control->access = DtmAccessWriteOnly;
      rule.function(&results, &page);
      EXPECT_EQ(control->access, DtmAccessWriteOnly) << platform::Narrow(rule.name);
    }
  }
}

// Access and edits belong together: a control that becomes read-only loses its unapplied edit, and
// the page's mark must then be worked out again, or the page would go on reporting edits that no
// longer exist.
TEST_F(PageRulesTest, ReadOnlyDropsTheEditAndRecomputesTheDirtyMarkWritableKeepsIt) {
  FakePage page;
  FakeDataControl* first = page.AddControl(L"tb1_sensor_type_1");
  FakeDataControl* second = page.AddControl(L"tb1_transient_filter");
  // A second control for the same item. A rule that stopped at the first match would leave this
  // one behind.
  FakeDataControl* twin = page.AddControl(L"tb1_transient_filter");
  first->hot = VARIANT_TRUE;
  // Derives the page's mark from its controls. The mark has to be true at this point, or its later
  // change to false would prove nothing.
  page.ValidatePageSanity();
  ASSERT_TRUE(page._HasHotControls);

  // 128 makes the control writable, so the edit and the page's mark both stay.
  auto oos = Results({IntResult(L"tb1_mode_blk_target_static", 128)});
  Sensor1PostProcessr(&oos, &page);
  EXPECT_EQ(first->hot, VARIANT_TRUE);
  EXPECT_TRUE(page._HasHotControls);

  auto automatic = Results({IntResult(L"tb1_mode_blk_target_static", 8)});
  Sensor1PostProcessr(&automatic, &page);
  // The test does not call ValidatePageSanity again, so the cleared edit and the recomputed mark
  // are both the rule's own work.
  EXPECT_EQ(first->hot, VARIANT_FALSE);
  EXPECT_EQ(first->access, dtmvarn::kAccessReadOnly);
  EXPECT_FALSE(page._HasHotControls);

  DevicePagePostProcessr(&oos, &page);  // both controls of one item follow
  EXPECT_EQ(second->access, dtmvarn::kAccessReadWrite);
  EXPECT_EQ(twin->access, dtmvarn::kAccessReadWrite);
  DevicePagePostProcessr(&oos, nullptr);  // no page: nothing to do, no crash
}

// The transducer block is out of service in each response, which would open the controls under the
// other rules. Simulation must ignore that and look at its own key alone.
TEST_F(PageRulesTest, SimulationFollowsItsOwnKeyOnly) {
  FakePage page;
  FakeDataControl* bit = page.AddControl(L"rb_dia_sim_check_bit");
  FakeDataControl* other = page.AddControl(L"rb_dia_sim_mem_fail_bit");
  // Starting with 1 opens the controls, so 0 has to close them again; 2 shows that the key must
  // equal 1 and not merely differ from 0.
  for (LONG value : {1, 0, 2}) {
    auto results = Results({IntResult(L"rb_block_err_3_static", value), IntResult(L"tb1_mode_blk_target_static", 128)});
    SimulatePostProcessor(&results, &page);
    const LONG expected = value == 1 ? dtmvarn::kAccessReadWrite : dtmvarn::kAccessReadOnly;
    EXPECT_EQ(bit->access, expected) << value;
    EXPECT_EQ(other->access, expected) << value;
  }
  // The entry carries 128 with a timeout and the condition still holds. Screening out a failed key
  // is therefore left to the rule that uses the condition.
  auto failed = Results({IntResult(L"tb1_mode_blk_target_static", 128, DtmLib::Status::kTimeout)});
  EXPECT_TRUE(IsTransducerBlockOutOfService(&failed));  // the condition does not look at the status
  auto none = Results({});
  // A response without the key counts as not writable.
  EXPECT_FALSE(IsSimulateReadWrite(&none));
}

// Each action reads its block type synchronously through the page's container and, if that
// succeeds, assigns the list the definition it already holds. The definition does not change, so
// the count of assignments is the evidence that it was set again.
TEST_F(PageRulesTest, PostWriteActionReassignsTheListAfterAGoodRead) {
  for (const auto& action : dtmvarn::PostWriteActionExports()) {
    // New for each action, so the counts start at 0. The page keeps a plain pointer to this
    // object, which is declared first and therefore outlives the page.
    FakeGui gui;
    FakePage page;
    page._DtmGui = &gui;
    FakeEnumerationList* list = page.Add(FakeEnumerationList::Make(L"param_list"), action.controlId);
    auto definition = com::MakeObject<screen_page_fakes::FakeNode>();
    list->held = com::ComPtr<IDispatch>(definition.get());
    // Another list on the page, with an id no action of this one names.
    FakeEnumerationList* otherList = page.Add(FakeEnumerationList::Make(L"other_list"), 9999);
    // Both lists hold the same definition, so only the assignment counts can tell which one the
    // action touched.
    otherList->held = com::ComPtr<IDispatch>(definition.get());

    // The fake container answers a read only for items entered here; clearing the map later makes
    // the same read fail.
    gui.deviceValues[action.blockTypeItem] = com::Variant::I4(257);
    // The address belongs to no object, so an action that began to use its first argument would
    // most likely crash here.
    action.function(reinterpret_cast<IGenericDtm*>(0x1234), &page);  // the first argument is not used
    ASSERT_EQ(gui.syncRequestIds.size(), 1u) << platform::Narrow(action.name);
    EXPECT_EQ(list->assignments, 1) << platform::Narrow(action.name);
    EXPECT_EQ(list->held.get(), definition.get());
    EXPECT_EQ(otherList->assignments, 0);

    gui.deviceValues.clear();  // the read gets no answer
    action.function(nullptr, &page);
    // The second request shows that the action did try the read and stopped because of its result.
    EXPECT_EQ(gui.syncRequestIds.size(), 2u);
    EXPECT_EQ(list->assignments, 1) << "a failed read leaves the list";
  }
}

// The block type read succeeds in all these calls, so what ends each action is the control: it is
// missing, holds no definition, fails to hand it over, or is of the wrong kind.
TEST_F(PageRulesTest, PostWriteActionWithoutControlOrDefinitionEndsQuietly) {
  FakeGui gui;
  FakePage page;
  page._DtmGui = &gui;
  gui.deviceValues[L"tb3_spm1_block_type"] = com::Variant::I4(257);
  PostWriteActionSPM1(nullptr, &page);  // no control 8146
  // The read is requested even though the page has no list to assign.
  EXPECT_EQ(gui.syncRequestIds.size(), 1u);

  FakeEnumerationList* list = page.Add(FakeEnumerationList::Make(L"tb3_spm1_param_index"), 8146);
  PostWriteActionSPM1(nullptr, &page);  // no definition held
  EXPECT_EQ(list->assignments, 0);
  list->held = com::ComPtr<IDispatch>(com::MakeObject<screen_page_fakes::FakeNode>().get());
  // The definition is now there but asking for it fails, so nothing may be assigned from that
  // failed call.
  list->getResult = E_FAIL;
  PostWriteActionSPM1(nullptr, &page);
  EXPECT_EQ(list->assignments, 0);
  // A control without the enumeration face ends the action as well.
  FakePage plain;
  plain._DtmGui = &gui;
  plain.AddControl(L"tb3_spm2_param_index", 7124);
  gui.deviceValues[L"tb3_spm2_block_type"] = com::Variant::I4(257);
  // There is nothing to compare afterwards; the test passes if the action returns.
  PostWriteActionSPM2(nullptr, &plain);
}

// The window's own visible style (its parent, the page, is never shown here).
bool Shown(HWND window) { return (CWnd::FromHandle(window)->GetStyle() & WS_VISIBLE) != 0; }

// Runs a group post-processor as the page does: created from the registered
// run-time class, given results and page, executed once.
void RunGroupRule(const char* className, DtmLib::ItemValueResultCollection& results, DtmLib::DtmUIBase* page) {
  // Finds the class by its text name, as registered at run time. A failed assertion in this helper
  // leaves only the helper, and the calling test goes on to its own checks.
  const CRuntimeClass* cls = CRuntimeClass::FromName(className);
  ASSERT_NE(cls, nullptr) << className;
  // CreateObject hands over a new object that the caller must delete. It lives for this one run,
  // so no state passes from one run to the next.
  std::unique_ptr<CObject> object(cls->CreateObject());
  auto* rule = dynamic_cast<DtmLib::DtmPostProcessorBase*>(object.get());
  ASSERT_NE(rule, nullptr) << className;
  // The rule is given pointers and not copies, so the results and the page must exist until
  // Execute returns.
  rule->SetResults(&results);
  rule->SetPage(page);
  rule->Execute();
}

// Only the bit 0x04 of the options counts: 0x04 and 0x07 show the group, 0x03 and 0x00 hide it.
TEST_F(PageRulesTest, SpmGroupFollowsTheOptionBit) {
  for (LONG options : {0x04, 0x07, 0x03, 0x00}) {
    FakePage page;
    FakeDataControl* spm = page.AddControl(L"SPM");
    FakeDataControl* help = page.AddControl(L"SPM_help1");
    HWND box = page.AddChild(dtmvarn::kSpmGroupBoxId);
    // Both controls start in the opposite state to the expected one. With 0x07 the bit is set, so
    // they start hidden, and being visible afterwards is the rule's work.
    spm->visible = help->visible = (options & 4) ? VARIANT_FALSE : VARIANT_TRUE;
    auto results = Results({IntResult(L"rb_dev_options", options)});
    RunGroupRule("SPMgroupPostProcessor", results, &page);
    const bool shown = (options & 0x04) != 0;
    EXPECT_EQ(spm->visible, shown ? VARIANT_TRUE : VARIANT_FALSE) << options;
    EXPECT_EQ(help->visible, shown ? VARIANT_TRUE : VARIANT_FALSE) << options;
    EXPECT_EQ(Shown(box), shown) << options;

    // The failed result carries the opposite option, 0 for a shown group and 4 for a hidden one,
    // so a rule that overlooked the status would flip the box.
    auto failed = Results({IntResult(L"rb_dev_options", shown ? 0 : 4, DtmLib::Status::kTimeout)});
    RunGroupRule("SPMgroupPostProcessor", failed, &page);
    EXPECT_EQ(Shown(box), shown) << "a failed read keeps the group as it was";
  }
}

// Each sensor type drives its own named controls and group box: 0x8000 shows them, and the other
// values used here, 104 and 1, hide them.
TEST_F(PageRulesTest, SensorMismatchGroupsFollowEachSensorIndependently) {
  FakePage page;
  FakeDataControl* r0First = page.AddControl(L"tb1_sensor_config_1_r0_coeff");
  FakeDataControl* labelFirst = page.AddControl(L"Sensor1_Callendar-Van_Dusen_label");
  FakeDataControl* c0Second = page.AddControl(L"tb1_sensor_config_2_c0_coeff");
  HWND boxFirst = page.AddChild(dtmvarn::kSensor1CvdGroupBoxId);
  HWND boxSecond = page.AddChild(dtmvarn::kSensor2CvdGroupBoxId);

  auto both = Results({IntResult(L"tb1_sensor_type_1", 0x8000), IntResult(L"tb1_sensor_type_2", 104)});
  RunGroupRule("SensorMismatchgroupPostProcessor", both, &page);
  EXPECT_EQ(r0First->visible, VARIANT_TRUE);
  EXPECT_EQ(labelFirst->visible, VARIANT_TRUE);
  EXPECT_TRUE(Shown(boxFirst));
  EXPECT_EQ(c0Second->visible, VARIANT_FALSE);
  EXPECT_FALSE(Shown(boxSecond));

  // Sensor 1 is absent from this response. Absent means unchanged, not hidden, so its group stays
  // visible while the second one appears.
  auto onlySecond = Results({IntResult(L"tb1_sensor_type_2", 0x8000)});
  RunGroupRule("SensorMismatchgroupPostProcessor", onlySecond, &page);
  EXPECT_TRUE(Shown(boxFirst)) << "sensor 1 keeps its state";
  EXPECT_EQ(r0First->visible, VARIANT_TRUE);
  EXPECT_TRUE(Shown(boxSecond));
  EXPECT_EQ(c0Second->visible, VARIANT_TRUE);

  // A page without the group boxes still has its named controls switched;
  // a missing page or results pointer changes nothing.
  FakePage bare;
  FakeDataControl* bareControl = bare.AddControl(L"tb1_sensor_config_2_a0_coeff");
  auto hide = Results({IntResult(L"tb1_sensor_type_2", 1)});
  RunGroupRule("SensorMismatchgroupPostProcessor", hide, &bare);
  EXPECT_EQ(bareControl->visible, VARIANT_FALSE);
  // Neither results nor page has been set, so Execute must return without touching either.
  dtmvarn::SensorMismatchgroupPostProcessor unset;
  unset.Execute();
}

// Looks for the library beside the running program, the same folder the binding below is given.
bool DtmLibraryBuilt() { return std::filesystem::exists(platform::GetProgramFolder() + L"libDTMVarn.so"); }

// Every configured module that names a screen post-processor or a post-write
// action binds in the library, and the bound export is the rule itself.
TEST(PageRuleBinding, EveryConfiguredPageRuleBindsInTheLibrary) {
  ASSERT_TRUE(DtmLibraryBuilt()) << "libDTMVarn.so is not in the program folder";
  DtmLib::DtmConfiguration configuration;
  configuration.InitializeElementMap();
  ASSERT_EQ(configuration.LoadConfiguration(
                (std::filesystem::path(DTM_SOURCE_DIR) / "data" / "DtmConfiguration.xml").wstring()),
            S_OK);
  const DtmLib::ConfigurationElementDefinition* modules = configuration.GetChildElement(L"moduleSection");
  ASSERT_NE(modules, nullptr);
  // Matches the exact export name against both rule tables, so modules of other kinds are passed
  // over. A misspelled rule name in the configuration is passed over too, and only the reverse
  // check further down notices that the rule is absent.
  auto isPageRule = [](const std::wstring& exportName) {
    for (const auto& rule : dtmvarn::ScreenPostProcessorExports()) {
      if (exportName == rule.name) return true;
    }
    for (const auto& action : dtmvarn::PostWriteActionExports()) {
      if (exportName == action.name) return true;
    }
    return false;
  };
  std::vector<std::wstring> configured;
  for (const DtmLib::ConfigurationElementDefinition* element : modules->GetChildren()) {
    if (element == nullptr) continue;
    const std::wstring module = element->GetAttribute(L"module");
    // Keeps what follows the first dot: "DTMVarn.DifferentialPagePostProcessr" gives
    // "DifferentialPagePostProcessr". Without a dot, find returns npos, adding 1 wraps to 0, and
    // the whole text is kept.
    const std::wstring exportName = module.substr(module.find(L'.') + 1);
    if (!isPageRule(exportName)) continue;
    configured.push_back(exportName);
    // Binding takes the full text with the library's part, not the shortened export name.
    FARPROC bound = DtmLib::GetCallbackFunction(platform::GetProgramFolder(), module);
    EXPECT_NE(bound, nullptr) << platform::Narrow(module) << " does not bind";
  }
  // Every rule the library has is also configured.
  for (const auto& rule : dtmvarn::ScreenPostProcessorExports()) {
    // The reverse direction: a rule that is exported but named by no module would never be bound
    // from the configuration.
    EXPECT_NE(std::find(configured.begin(), configured.end(), rule.name), configured.end()) << platform::Narrow(rule.name);
  }
  for (const auto& action : dtmvarn::PostWriteActionExports()) {
    EXPECT_NE(std::find(configured.begin(), configured.end(), action.name), configured.end())
        << platform::Narrow(action.name);
  }

  // The library's own copy of a bound rule acts on a page like the rule.
  auto bound = reinterpret_cast<dtmvarn::ScreenPostProcessor>(
      DtmLib::GetCallbackFunction(platform::GetProgramFolder(), L"DTMVarn.DifferentialPagePostProcessr"));
  // The bound address has no type of its own, so the cast is right only while the export keeps the
  // ScreenPostProcessor signature.
  ASSERT_NE(bound, nullptr);
  // This test runs without the fixture and has to provide the message queue itself.
  platform::win::EnsureMessageQueue();
  FakePage page;
  FakeDataControl* control = page.AddControl(L"tb1_differential_damping");
  auto results = Results({IntResult(L"tb1_mode_blk_target_static", 8)});
  // The target 8 is not out of service, so the library's copy must set read-only, just as the
  // directly linked rules do.
  bound(&results, &page);
  EXPECT_EQ(control->access, dtmvarn::kAccessReadOnly);
}

}  // namespace
}  // namespace device_page_rules_test
