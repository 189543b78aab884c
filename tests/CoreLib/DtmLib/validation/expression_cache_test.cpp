// Inclusion conditions, the completions of the DTM object's own reads, the
// feature read and the value cache.
#include "tests/CoreLib/DtmLib/validation/ValidationFixture.h"

namespace validation_test {
namespace {

// The code the array form of ReadDataFromCache returns when an item is missing. Its top bit is
// set, so it is negative as an HRESULT and counts as a failure.
constexpr HRESULT kItemNotCached = static_cast<HRESULT>(0xE0000001u);

// Keeps the order of the entries, so a test can write the results of a completion inline.
DtmLib::ItemValueResultCollection Results(std::initializer_list<DtmLib::ItemValueResult> entries) {
  DtmLib::ItemValueResultCollection results;
  for (const auto& entry : entries) results.Add(entry);
  return results;
}

// A result with a value and the success status, the kind these tests expect a feature completion
// to store in the cache.
DtmLib::ItemValueResult Good(const std::wstring& name, com::Variant value) {
  return DtmLib::ItemValueResult(name, value.raw(), DtmLib::Status::kSuccess);
}

// The result starts at 42, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call
// that leaves it unwritten fails the caller's comparison. S_OK is expected even for an unknown
// feature, which shows up as false and a log entry.
VARIANT_BOOL Evaluate(ValidationDtm& dtm, const wchar_t* expression) {
  VARIANT_BOOL result = 42;
  EXPECT_EQ(dtm.EvaluateExpression(com::Bstr(expression).get(), &result), S_OK);
  return result;
}

class ExpressionCacheTest : public ValidationTest {};

// Empty and "$__TRUE__$" are true and "$__FALSE__$" false, blanks around
// them ignored; everything else is one feature name whose predicate decides.
TEST_F(ExpressionCacheTest, EvaluateExpressionTable) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  struct Case {
    const wchar_t* expression;
    VARIANT_BOOL expected;
    const char* errorLog;  // expected ERROR text, or null for none
  };
  // The predicate's 2 must come back as VARIANT_TRUE, so a nonzero answer is normalised rather
  // than passed on. The constants match by exact case, which makes "$__true__$" an unknown feature
  // name, and "&&" is no operator but part of one long name.
  const Case cases[] = {
      {L"", VARIANT_TRUE, nullptr},
      {L"   \t ", VARIANT_TRUE, nullptr},
      {L"$__TRUE__$", VARIANT_TRUE, nullptr},
      {L"  $__FALSE__$  ", VARIANT_FALSE, nullptr},
      {L"AlwaysPresent", VARIANT_TRUE, nullptr},  // the predicate answers 2
      {L" NeverPresent ", VARIANT_FALSE, nullptr},
      {L"$__true__$", VARIANT_FALSE, "CDeviceDtmBase::EvaluateExpression : featureDef is NULL for item = $__true__$"},
      {L"AlwaysPresent && AlwaysPresent", VARIANT_FALSE,
       "CDeviceDtmBase::EvaluateExpression : featureDef is NULL for item = AlwaysPresent && AlwaysPresent"},
      {L"UnboundFeature", VARIANT_FALSE, "CDeviceDtmBase::EvaluateExpression: postProcessor Function not found "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DtmLib::Narrow(c.expression));
    // A new capture for each row keeps the count of one below from including entries of earlier
    // rows.
    DtmLogCapture log;
    EXPECT_EQ(Evaluate(dtm, c.expression), c.expected);
    if (c.errorLog != nullptr) {
      EXPECT_EQ(log.At("ERROR", c.errorLog).size(), 1u);
    } else {
      // The streamed message is evaluated just when the check fails, so front() is not called on
      // an empty list.
      EXPECT_TRUE(log.At("ERROR").empty()) << log.At("ERROR").front();
    }
  }
  EXPECT_EQ(dtm.EvaluateExpression(com::Bstr(L"AlwaysPresent").get(), nullptr), E_POINTER);
}

// The completion dispatches by the exact request id; a validation read the
// frame refused makes no validity callback.
TEST_F(ExpressionCacheTest, OwnReadCompletionsByExactId) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  // Every row delivers this same array, so differences between rows come from the id and the
  // status alone.
  com::SafeArray results = ResultArray(dtm, Results({Good(L"rb_flag", com::Variant::I4(1))}));
  struct Case {
    const wchar_t* id;
    ULONG status;
    std::size_t validityCalls;
    bool cached;
  };
  // The row that fills the cache has to stay last: the cache lives through the whole loop, and the
  // rows before it expect rb_flag to be absent. Status 0x80000016 still makes the validity
  // callback, 0x80000004 is the refusal that does not, and ids differing in case do nothing yet
  // return S_OK.
  const Case cases[] = {
      {L"Generic dtm device validation callback", 0, 1, false},
      {L"Generic dtm device validation callback", 0x80000016u, 1, false},
      {L"Generic dtm device validation callback", 0x80000004u, 0, false},
      {L"generic dtm device validation callback", 0, 0, false},
      {L"features read", 0, 0, false},
      {L"Features Read", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DtmLib::Narrow(c.id) + " status " + std::to_string(c.status));
    dtm.validityCalls.clear();
    EXPECT_EQ(dtm.OnInternalReadCompleted(results.get(), com::Bstr(c.id).get(), c.status), S_OK);
    EXPECT_EQ(dtm.validityCalls.size(), c.validityCalls);
    if (c.validityCalls == 1) {
      // The callback gets 1 both for status 0 and for 0x80000016, so it does not receive the
      // completion's own status.
      EXPECT_EQ(dtm.validityCalls.front(), 1);
    }
    // The values of a feature read land in the online source's cache, although this test has not
    // switched the DTM online.
    EXPECT_EQ(dtm.WatchedOnline()->IsInCache(L"rb_flag"), c.cached);
  }
}

// A refresh that fails keeps the good cached value, so the feature that reads
// it stays present; a later good result replaces it.
TEST_F(ExpressionCacheTest, FailedFeatureResultsDoNotReplaceCachedValues) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  // This selects the online cache for evaluation. The worker needs no online source here, because
  // the test hands the completions in itself.
  dtm.SwitchDatasource(DtmLib::kDataSourceOnline);
  com::Bstr features(L"Features Read");
  EXPECT_EQ(Evaluate(dtm, L"FlagSet"), VARIANT_FALSE) << "nothing cached yet";

  com::SafeArray good = ResultArray(dtm, Results({Good(L"rb_flag", com::Variant::I4(1)), Good(L"rb_mode", com::Variant::I4(4))}));
  dtm.OnInternalReadCompleted(good.get(), features.get(), 0);
  EXPECT_EQ(Evaluate(dtm, L"FlagSet"), VARIANT_TRUE);

  // Three ways to fail: rb_flag has no value, rb_mode brings a value of 0 with a status other than
  // success, and rb_tag was not cached before. The first two must keep 1 and 4, and the third must
  // not gain an entry.
  com::SafeArray failed = ResultArray(
      dtm, Results({DtmLib::ItemValueResult(L"rb_flag", DtmLib::Status::kCommunicationError),
                    DtmLib::ItemValueResult(L"rb_mode", com::Variant::I4(0).raw(), DtmLib::Status::kNoReadConverter),
                    DtmLib::ItemValueResult(L"rb_tag", DtmLib::Status::kTimeout)}));
  dtm.OnInternalReadCompleted(failed.get(), features.get(), static_cast<ULONG>(DtmLib::Status::kCommunicationError));
  EXPECT_EQ(Evaluate(dtm, L"FlagSet"), VARIANT_TRUE) << "a failed refresh flipped the feature";
  EXPECT_EQ(dtm.WatchedOnline()->GetCachedValue(L"rb_mode").raw().lVal, 4) << "a warning result is not good";
  EXPECT_FALSE(dtm.WatchedOnline()->IsInCache(L"rb_tag"));

  // The entry is replaced by a good 0, so the feature turns false because of the value while
  // rb_flag is still cached.
  com::SafeArray cleared = ResultArray(dtm, Results({Good(L"rb_flag", com::Variant::I4(0))}));
  dtm.OnInternalReadCompleted(cleared.get(), features.get(), 0);
  EXPECT_EQ(Evaluate(dtm, L"FlagSet"), VARIANT_FALSE);
}

// Both forms are all or nothing: one item not cached (or cached empty) gives
// no results; the array form answers 0xE0000001 and leaves the status alone,
// the collection form reports 0x80000012.
TEST_F(ExpressionCacheTest, ReadDataFromCacheAllOrNothing) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  dtm.SwitchDatasource(DtmLib::kDataSourceOnline);
  const DtmLib::CacheTime now = platform::Clock::Now();
  dtm.WatchedOnline()->UpdateCacheValue(L"rb_flag", now, com::Variant::I4(1).raw());
  dtm.WatchedOnline()->UpdateCacheValue(L"rb_tag", now, com::Variant::Str(L"TT-101").raw());
  // An entry exists but holds an empty variant, which the read must treat like a missing item.
  dtm.WatchedOnline()->UpdateCacheValue(L"rb_mode", now, com::Variant().raw());  // cached but empty

  struct Case {
    std::vector<std::wstring> names;
    bool found;
  };
  // rb_level is not cached at all and rb_mode is cached empty; each spoils its row although the
  // other item is there. An empty request counts as found and gives zero results.
  const Case cases[] = {
      {{L"rb_flag", L"rb_tag"}, true},
      {{L"rb_flag", L"rb_level"}, false},
      {{L"rb_mode", L"rb_flag"}, false},
      {{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names.size()) + " items, found " + (c.found ? "yes" : "no"));
    com::SafeArray items = ItemArray(dtm, c.names);
    SAFEARRAY* raw = nullptr;
    // An arbitrary starting value, so that a write to the status shows up in the check after the
    // call.
    ULONG status = 0x12345678u;
    const HRESULT hr = dtm.ReadDataFromCache(items.get(), &raw, &status);
    com::SafeArray results(raw);
    EXPECT_EQ(status, 0x12345678u) << "the status is written only when record information is missing";
    // The same names go through the collection form, so both forms are compared on one cache
    // state.
    DtmLib::ItemCollection collection;
    for (const std::wstring& name : c.names) collection.Add(DtmLib::Item(name));
    DtmLib::ItemValueResultCollection values;
    const DtmLib::StatusCode code = dtm.ReadDataFromCache(collection, values);
    if (c.found) {
      EXPECT_EQ(hr, S_OK);
      DtmLib::ItemValueResultCollection fromArray;
      ASSERT_EQ(DtmLib::ItemValueResultCollection::FromSafeArray(results.get(), fromArray), S_OK);
      ASSERT_EQ(fromArray.size(), c.names.size());
      EXPECT_EQ(code, 0);
      ASSERT_EQ(values.size(), c.names.size());
      // Results come back in the order of the request, so position i must carry the i-th name.
      for (std::size_t i = 0; i < c.names.size(); ++i) {
        EXPECT_EQ(fromArray.at(i).GetName(), c.names[i]);
        EXPECT_EQ(fromArray.at(i).GetStatus(), 0);
        EXPECT_EQ(values.at(i).GetName(), c.names[i]);
      }
      if (!c.names.empty()) {
        // Index 1 is rb_tag in the one non-empty row that is found; another such row would need
        // its own expected value.
        EXPECT_EQ(values.at(1).GetStringValue(), L"TT-101");
      }
    } else {
      EXPECT_EQ(hr, kItemNotCached);
      EXPECT_EQ(raw, nullptr);
      EXPECT_EQ(code, DtmLib::Status::kNotInCache);
      // The item that was in the cache must not be left behind as a partial result.
      EXPECT_TRUE(values.empty());
    }
  }
}

// Offline the offline source's cache answers and nothing is refreshed;
// online an expired entry answers its old value and queues a "Features Read"
// whose result reaches the cache.
TEST_F(ExpressionCacheTest, ExpiredOnlineEntryQueuesAFeaturesRead) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  const DtmLib::CacheTime now = platform::Clock::Now();
  WatchedDataSource* online = dtm.WatchedOnline();
  online->UpdateCacheValue(L"rb_tag", now, com::Variant::Str(L"old").raw());
  // The entry has to be stored before it can be expired. SetValue then sets what a read of the
  // source delivers, which is separate from the cached value, so "old" and "new" tell the cache
  // and the source apart.
  online->ExpireCache(L"rb_tag");
  online->SetValue(L"rb_tag", com::Variant::Str(L"new"));
  dtm.WatchedOffline()->UpdateCacheValue(L"rb_tag", now, com::Variant::Str(L"stored").raw());

  DtmLib::ItemValueResult result;
  EXPECT_EQ(dtm.ReadItemFromCache(L"rb_tag", result), 0);
  EXPECT_EQ(result.GetStringValue(), L"stored") << "offline: the offline cache answers";
  // Waiting until nothing is pending gives a wrongly queued refresh the chance to run before its
  // absence is checked.
  ASSERT_TRUE(PumpUntil([&] { return dtm.GetPendingRequestCount() == 0; }));
  EXPECT_TRUE(online->ReadItems().empty()) << "offline: no refresh";

  // GoOnline also hands the online source to the worker, which the refresh needs; switching the
  // data source alone would affect just the cache lookup.
  dtm.GoOnline();
  EXPECT_EQ(dtm.ReadItemFromCache(L"rb_tag", result), 0);
  EXPECT_EQ(result.GetStringValue(), L"old") << "the expired value is answered";
  // The refresh arrives later through a completion, so the test waits for the cache itself. The
  // type is checked first because bstrVal is valid just for VT_BSTR.
  ASSERT_TRUE(PumpUntil([&] { return online->GetCachedValue(L"rb_tag").raw().vt == VT_BSTR &&
                                     com::BstrToWString(online->GetCachedValue(L"rb_tag").raw().bstrVal) == L"new"; }));
  EXPECT_EQ(online->Served(), (std::vector<std::wstring>{L"Features Read"}));
  // One read with one item: the refresh asks for the expired entry and nothing else.
  EXPECT_EQ(online->ReadItems(), (std::vector<std::vector<std::wstring>>{{L"rb_tag"}}));
  // Storing the new value also renews the entry, so a further lookup would not find it expired.
  EXPECT_FALSE(online->IsItemCacheExpired(L"rb_tag"));
}

// Cache writes go through the application data under "CACHE::" + name and
// land in the cache that matches the connection.
TEST_F(ExpressionCacheTest, WriteDataToCacheUsesCacheApplicationData) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(L"rb_tag", com::Variant::Str(L"written").raw()));
  values.Add(DtmLib::ItemValue(L"rb_flag", com::Variant::I4(1).raw()));
  // Each value travels through SetApplicationData of the COM object, where the shim records the
  // key before it forwards the write to the DTM. The keys therefore appear in the order of the
  // values.
  EXPECT_EQ(dtm.WriteDataToCache(values), 0);
  EXPECT_EQ(vshim_->Keys(), (std::vector<std::wstring>{L"CACHE::rb_tag", L"CACHE::rb_flag"}));
  DtmLib::ItemValueResult result;
  ASSERT_EQ(dtm.ReadItemFromCache(L"rb_tag", result), 0) << "offline: read back from the offline cache";
  EXPECT_EQ(result.GetStringValue(), L"written");
  // The DTM has not been switched online, so the write must leave the online cache alone.
  EXPECT_FALSE(dtm.WatchedOnline()->IsInCache(L"rb_tag"));
}

// IDtm::Environment reads the device's feature items; their values reach
// the cache through the worker's completion.
TEST_F(ExpressionCacheTest, EnvironmentFeatureReadFillsTheCache) {
  ValidationDtm& dtm = CreateValidationDtm();
  // The flag and the source value must be set before DriveToConfigured, because the environment
  // call made there starts the read.
  dtm.withFeatureRead = true;
  dtm.WatchedOffline()->SetValue(L"rb_feature", com::Variant::I4(7));
  DriveToConfigured(dtm);
  ASSERT_TRUE(PumpUntil([&] { return dtm.WatchedOnline()->IsInCache(L"rb_feature"); }));
  // The offline source serves the read, yet its value 7 is looked up in the online source's cache,
  // where feature completions store their results.
  EXPECT_EQ(dtm.WatchedOffline()->Served(), (std::vector<std::wstring>{L"Features Read"}));
  EXPECT_EQ(dtm.WatchedOnline()->GetCachedValue(L"rb_feature").raw().lVal, 7);
}

}  // namespace
}  // namespace validation_test
