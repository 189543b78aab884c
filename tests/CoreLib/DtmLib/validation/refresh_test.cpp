// Related-item refresh: the "refreshRelation" items of a configured element
// are read synchronously, in one request, before the caller goes on.
#include "tests/CoreLib/DtmLib/validation/ValidationFixture.h"

#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"

namespace validation_test {
namespace {

class RefreshTest : public ValidationTest {};

TEST_F(RefreshTest, RefreshRelationItemsAreReadSynchronously) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  dtm.GoOnline();
  WatchedDataSource* online = dtm.WatchedOnline();
  online->SetValue(L"rb_flag", com::Variant::I4(1));
  online->SetValue(L"rb_mode", com::Variant::I4(8));
  struct Case {
    const wchar_t* feature;
    std::vector<std::vector<std::wstring>> reads;
  };
  const Case cases[] = {
      {L"FlagSet", {{L"rb_flag", L"rb_mode"}}},
      {L"AlwaysPresent", {}},  // no refreshRelation
      {L"EmptyRelation", {}},  // a refreshRelation without children
  };
  std::size_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(DtmLib::Narrow(c.feature));
    DtmLib::FeatureDefinition* feature = dtm.Helper().GetFeatureDefinition(c.feature);
    ASSERT_NE(feature, nullptr);
    dtm.ReadRefreshRelationItems(feature);
    // Served before the call returned: nothing is pumped here.
    std::vector<std::vector<std::wstring>> reads = online->ReadItems();
    reads.erase(reads.begin(), reads.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(reads, c.reads);
    before = online->ReadItems().size();
  }
  // The values the read left in the cache are what the predicate sees.
  EXPECT_EQ(online->GetCachedValue(L"rb_mode").raw().lVal, 8);
  VARIANT_BOOL present = VARIANT_FALSE;
  dtm.EvaluateExpression(com::Bstr(L"FlagSet").get(), &present);
  EXPECT_EQ(present, VARIANT_TRUE);

  // The feature form reads the same list; a null element reads nothing.
  dtm.ReadFeatureRefreshItems(dtm.Helper().GetFeatureDefinition(L"FlagSet"));
  dtm.ReadRefreshRelationItems(nullptr);
  EXPECT_EQ(online->ReadItems().size(), before + 1);
}

// A failed read is not reported: the caller goes on with the values it has.
TEST_F(RefreshTest, FailedRefreshLeavesTheCachedValues) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  dtm.GoOnline();
  WatchedDataSource* online = dtm.WatchedOnline();
  online->UpdateCacheValue(L"rb_flag", platform::Clock::Now(), com::Variant::I4(1).raw());
  online->SetFailing(true);
  DtmLogCapture log;
  dtm.ReadRefreshRelationItems(dtm.Helper().GetFeatureDefinition(L"FlagSet"));
  EXPECT_EQ(online->ReadItems().size(), 1u);
  EXPECT_EQ(online->GetCachedValue(L"rb_flag").raw().lVal, 1);
  VARIANT_BOOL present = VARIANT_FALSE;
  dtm.EvaluateExpression(com::Bstr(L"FlagSet").get(), &present);
  EXPECT_EQ(present, VARIANT_TRUE);
}

}  // namespace
}  // namespace validation_test
