// The data source base: single-item reads and writes through the collection
// forms, dispatch by request kind, the command factory, and the value cache
// (ages, expiry by item definition, expiry of refresh relations, sharing
// between the worker and the frame's thread).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "EngineFixture.h"
#include "platform/win/clock.h"

using namespace DtmLib;
using engine_test::EngineDtm;
using engine_test::LogCapture;

namespace {

// A data source whose collection operations answer a scripted status and
// results, and which records which request form it was given.
class ScriptedSource : public DataSource {
 public:
  StatusCode Initialize() override { return Status::kSuccess; }
  using DataSource::Read;
  using DataSource::Write;
  StatusCode Read(DtmReadRequest*) override {
    calls.push_back(L"Read(request)");
    return 11;
  }
  StatusCode Read(const ItemCollection& items, ItemValueResultCollection& results) override {
    calls.push_back(L"Read(" + items.at(0).GetName() + L")");
    results = readResults;
    return status;
  }
  StatusCode Write(DtmWriteRequest*) override {
    calls.push_back(L"Write(request)");
    return 12;
  }
  StatusCode Write(const ItemValueCollection& values, ItemResultCollection& results) override {
    calls.push_back(L"Write(" + values.at(0).GetName() + L")");
    results = writeResults;
    return status;
  }

  StatusCode status = Status::kSuccess;
  ItemValueResultCollection readResults;
  ItemResultCollection writeResults;
  std::vector<std::wstring> calls;
};

// A request of a kind no data source serves.
class OtherKindRequest : public Request {
 public:
  OtherKindRequest() : Request(static_cast<Kind>(2)) {}
  void Complete() override {}
};

// Not a command, though registered as one.
class NotACommand : public DynamicObject {
  DTM_DECLARE_DYNAMIC_CLASS()
};
const DynamicClass NotACommand::kClass{"NotACommand", &DynamicObject::kClass,
                                       []() -> std::unique_ptr<DynamicObject> { return std::make_unique<NotACommand>(); }};

}  // namespace

TEST(DataSourceDispatch, ProcessServesReadsAndWritesAndRefusesEverythingElse) {
  ScriptedSource source;
  DtmReadRequest read;
  DtmWriteRequest write;
  OtherKindRequest other;

  EXPECT_EQ(source.Process(&read), 11);
  EXPECT_EQ(source.Process(&write), 12);
  EXPECT_EQ(source.Process(&other), Status::kNoRequest);
  EXPECT_EQ(source.Process(nullptr), Status::kNoRequest);
  EXPECT_EQ(source.calls, (std::vector<std::wstring>{L"Read(request)", L"Write(request)"}));
}

TEST(DataSourceDispatch, SingleItemReadCopiesTheFirstResultUnlessTheReadFailed) {
  struct Case {
    StatusCode status;
    bool withResult;
    bool copied;
  };
  const Case cases[] = {
      {Status::kSuccess, true, true},
      {Status::kNoReadConverter, true, true},  // a warning is not negative
      {Status::kGeneralFailure, true, false},
      {Status::kSuccess, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.status << " with result " << c.withResult);
    ScriptedSource source;
    source.status = c.status;
    if (c.withResult) {
      ItemValueResult answer(L"PV", *com::Variant::I4(5).get(), Status::kNoReadConverter, 7);
      source.readResults.Add(answer);
    }
    ItemValueResult out(L"untouched");
    EXPECT_EQ(source.Read(Item(L"PV"), out), c.status);
    EXPECT_EQ(source.calls, std::vector<std::wstring>{L"Read(PV)"});
    if (c.copied) {
      EXPECT_EQ(out.GetName(), L"PV");
      EXPECT_EQ(out.GetIntValue(), 5);
      EXPECT_EQ(out.GetStatus(), Status::kNoReadConverter);
      EXPECT_EQ(out.GetAuxiliary(), 7);
    } else {
      EXPECT_EQ(out.GetName(), L"untouched");
    }
  }
}

TEST(DataSourceDispatch, SingleValueWriteReportsAFailedOrEmptyWriteAsGeneralFailure) {
  struct Case {
    StatusCode status;
    bool withResult;
    bool copied;
  };
  const Case cases[] = {
      {Status::kSuccess, true, true},
      {Status::kWriteConversionFailed, true, false},  // a warning counts as failed
      {Status::kNotConnected, true, false},
      {Status::kSuccess, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.status << " with result " << c.withResult);
    ScriptedSource source;
    source.status = c.status;
    if (c.withResult) source.writeResults.Add(ItemResult(L"TAG", Status::kSuccess, com::Bstr(L"done").get()));
    ItemResult out(L"untouched", Status::kSuccess);
    EXPECT_EQ(source.Write(ItemValue(L"TAG", *com::Variant::Str(L"x").get()), out), c.status);
    EXPECT_EQ(source.calls, std::vector<std::wstring>{L"Write(TAG)"});
    if (c.copied) {
      EXPECT_EQ(out.GetName(), L"TAG");
      EXPECT_EQ(out.GetStatus(), Status::kSuccess);
      EXPECT_EQ(com::BstrToWString(out.Message()), L"done");
    } else {
      EXPECT_EQ(out.GetName(), L"untouched");
      EXPECT_EQ(out.GetStatus(), Status::kGeneralFailure);
    }
  }
}

TEST(DataSourceCommands, FactoryMakesRegisteredCommandsOnly) {
  FakeDataSource source;
  source.Initialize();
  com::ComPtr<EngineDtm> dtm = com::MakeObject<EngineDtm>();
  DtmConfigurationHelper helper;
  source.SetGenericDtm(dtm.get());
  source.SetConfigurationHelper(&helper);
  source.RegisterCommand(L"NotACommand", &NotACommand::kClass);

  auto definitionOf = [](const wchar_t* type) {
    xml::Document document;
    EXPECT_TRUE(document.loadXML(std::wstring(L"<command name=\"PV\" type=\"") + type + L"\"/>"));
    auto definition = std::make_unique<CommandDefinition>();
    definition->ParseXML(document.documentElement());
    return definition;
  };

  auto fake = definitionOf(L"FakeCommand");
  std::unique_ptr<Command> first = source.CreateCommand(fake.get());
  std::unique_ptr<Command> second = source.CreateCommand(fake.get());
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->IsKindOf(&FakeCommand::kClass));
  EXPECT_EQ(first->GetName(), L"FakeCommand");
  EXPECT_EQ(first->GetCommandDefinition(), fake.get());
  EXPECT_EQ(first->GetGenericDtm(), dtm.get());
  EXPECT_EQ(first->GetConfigurationHelper(), &helper);
  EXPECT_EQ(first->GetDataSource(), nullptr);
  EXPECT_EQ(first->GetStatusCode(), Status::kSuccess);
  EXPECT_EQ(com::BstrToWString(first->GetRequest()), L"");
  EXPECT_TRUE(first->GetResponse() == nullptr);
  // A fresh invoke id per command: a GUID without braces, also as a BSTR.
  const std::wstring id = first->GetInvokeIdText();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id.find_first_of(L"{}"), std::wstring::npos);
  EXPECT_EQ(first->GetInvokeId().str(), id);
  EXPECT_NE(second->GetInvokeIdText(), id);

  EXPECT_EQ(source.GetCommandRuntimeClass(L"FakeCommand"), &FakeCommand::kClass);
  EXPECT_EQ(source.GetCommandRuntimeClass(L"Unknown"), nullptr);
  EXPECT_EQ(source.CreateCommand(definitionOf(L"Unknown").get()), nullptr);
  EXPECT_EQ(source.CreateCommand(nullptr), nullptr);
  // A registered class that is not a command is never handed out as one.
  EXPECT_EQ(source.CreateCommand(definitionOf(L"NotACommand").get()), nullptr);
}

// The value cache against the item definitions of the fixture configuration.
class ValueCache : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration_ = std::make_shared<DtmConfiguration>();
    configuration_->InitializeElementMap();
    ASSERT_EQ(configuration_->LoadConfiguration(engine_test::FixturePath()), S_OK);
    dtm_ = com::MakeObject<EngineDtm>(nullptr, configuration_);
    helper_.SetConfiguration(configuration_);
    helper_.SetGenericDtm(dtm_);
    source_.Initialize();
    source_.SetConfigurationHelper(&helper_);
  }

  void Store(const std::wstring& name, LONG value, std::int64_t age = 0) {
    source_.UpdateCacheValue(name, platform::Clock::Now() - std::chrono::seconds(age), *com::Variant::I4(value).get());
  }
  LONG Cached(const std::wstring& name) {
    com::Variant value = source_.GetCachedValue(name);
    EXPECT_EQ(value.vt(), VT_I4) << platform::Narrow(name);
    return value.raw().lVal;
  }

  DtmConfigurationPtr configuration_;
  com::ComPtr<EngineDtm> dtm_;
  DtmConfigurationHelper helper_;
  FakeDataSource source_;
};

TEST_F(ValueCache, ExpiredEntriesKeepTheirValue) {
  LogCapture log;
  EXPECT_FALSE(source_.IsInCache(L"x"));
  EXPECT_EQ(source_.GetCachedValue(L"x").vt(), VT_EMPTY);
  EXPECT_TRUE(log.Has("ERROR", "DataSource::GetCachedValue Data Not available in cache: x"));

  Store(L"x", 5);
  EXPECT_TRUE(source_.IsInCache(L"x"));
  EXPECT_FALSE(source_.IsCacheExpired(L"x", 10));
  source_.ExpireCache(L"x");
  EXPECT_TRUE(source_.IsInCache(L"x"));
  EXPECT_TRUE(source_.IsCacheExpired(L"x", 10));
  EXPECT_EQ(Cached(L"x"), 5);
  // Expiring a name that is not cached does not add it.
  source_.ExpireCache(L"y");
  EXPECT_FALSE(source_.IsInCache(L"y"));
  EXPECT_EQ(source_.GetCachedNames(), std::vector<std::wstring>{L"x"});
}

TEST_F(ValueCache, AnEntryExpiresWhenItIsAsOldAsTheLimit) {
  struct Case {
    std::int64_t age;
    double limit;
    bool expired;
  };
  const Case cases[] = {{3, 3, true}, {3, 4, false}, {0, 1, false}, {0, 0, true}, {100, 99.5, true}};
  // The clock stands still between storing and asking: ages are exact.
  const platform::ScopedStoppedClock stopped;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "age " << c.age << " limit " << c.limit);
    Store(L"x", static_cast<LONG>(c.age) + 10, c.age);
    EXPECT_EQ(source_.IsCacheExpired(L"x", c.limit), c.expired);
    // The one-look-up read agrees, and gives the stored value when fresh.
    const std::optional<com::Variant> fresh = source_.GetFreshCachedValue(L"x", c.limit);
    ASSERT_EQ(fresh.has_value(), !c.expired);
    if (fresh) {
      EXPECT_EQ(fresh->raw().lVal, c.age + 10);
    }
  }
  EXPECT_TRUE(source_.IsCacheExpired(L"never stored", 1000));
  EXPECT_FALSE(source_.GetFreshCachedValue(L"never stored", 1000).has_value());
  source_.ExpireCache(L"x");
  EXPECT_FALSE(source_.GetFreshCachedValue(L"x", 1000).has_value());
}

// An entry's age is the clock time since it was stored, to the fraction of a
// second, wherever the wall clock's second turns: stored in the last
// millisecond of a wall-clock second, it is not a second old one millisecond
// later, and it is exactly when a second of clock time has passed.
TEST_F(ValueCache, AnEntryAgesByClockTimeWhereverTheWallClocksSecondTurns) {
  const platform::ScopedStoppedClock stopped;
  const std::int64_t millisecond = platform::Clock::UnixTimeMs() % 1000;
  ASSERT_TRUE(platform::Clock::Advance(std::chrono::milliseconds((999 - millisecond + 1000) % 1000)));
  ASSERT_EQ(platform::Clock::UnixTimeMs() % 1000, 999);
  Store(L"x", 7);
  struct Step {
    std::chrono::milliseconds advance;
    bool expired;  // with a limit of one second
  };
  const Step steps[] = {{std::chrono::milliseconds(1), false}, {std::chrono::milliseconds(998), false},
                        {std::chrono::milliseconds(1), true}};
  std::chrono::milliseconds age{0};
  for (const Step& step : steps) {
    ASSERT_TRUE(platform::Clock::Advance(step.advance));
    age += step.advance;
    SCOPED_TRACE(testing::Message() << "age " << age.count() << " ms");
    EXPECT_EQ(source_.IsCacheExpired(L"x", 1), step.expired);
    EXPECT_EQ(source_.GetFreshCachedValue(L"x", 1).has_value(), !step.expired);
  }
}

TEST_F(ValueCache, ItemsExpireByTheirDefinitionsCacheExpiry) {
  LogCapture log;
  Store(L"PV", 1);      // cacheExpiry 5
  Store(L"TAG", 2);     // cacheExpiry 0: never served from the cache
  Store(L"PV_UNIT", 3);  // cacheExpiry 60
  EXPECT_FALSE(source_.IsItemCacheExpired(L"PV"));
  EXPECT_TRUE(source_.IsItemCacheExpired(L"TAG"));
  EXPECT_FALSE(source_.IsItemCacheExpired(L"PV_UNIT"));

  platform::Clock::Advance(std::chrono::seconds(6));
  EXPECT_TRUE(source_.IsItemCacheExpired(L"PV"));
  EXPECT_FALSE(source_.IsItemCacheExpired(L"PV_UNIT"));
  // An expired value is still given, with a critical error naming the item;
  // a caller to whom the age is no fault takes it without a word.
  EXPECT_EQ(Cached(L"PV"), 1);
  EXPECT_TRUE(log.Has("ERROR", "DataSource::GetCachedValue CRITICAL ERROR Trying to read expired cache data: PV"));
  EXPECT_EQ(source_.GetCachedValueOfAnyAge(L"PV").raw().lVal, 1);
  EXPECT_EQ(source_.GetCachedValueOfAnyAge(L"NOT_CACHED").vt(), VT_EMPTY);
  EXPECT_EQ(log.Count("ERROR", "DataSource::GetCachedValue CRITICAL ERROR Trying to read expired cache data: PV"), 1);
  EXPECT_EQ(log.Count("ERROR", "DataSource::GetCachedValue Data Not available in cache: NOT_CACHED"), 0);

  // Without a definition an item never counts as expired, cached or not.
  EXPECT_FALSE(source_.IsItemCacheExpired(L"NO_SUCH_ITEM"));
  Store(L"NO_SUCH_ITEM", 4, 1000);
  EXPECT_FALSE(source_.IsItemCacheExpired(L"NO_SUCH_ITEM"));

  EXPECT_TRUE(source_.IsCachable(L"PV"));
  EXPECT_FALSE(source_.IsCachable(L"MODE"));
  EXPECT_FALSE(source_.IsCachable(L"NO_SUCH_ITEM"));
}

TEST_F(ValueCache, DynamicItemsAreStoredWithAnError) {
  LogCapture log;
  Store(L"SENSOR", 9);
  EXPECT_EQ(Cached(L"SENSOR"), 9);
  EXPECT_TRUE(log.Has("ERROR",
                      "DataSource::UpdateCache Updating dynamic value in cache;Dynamic items should not be added into cache"));
  source_.ExpireCache(L"SENSOR");
  EXPECT_TRUE(log.Has("ERROR", "DataSource::ExpireCache of dynamic value"));
  EXPECT_TRUE(source_.IsCacheExpired(L"SENSOR", 1));
}

TEST_F(ValueCache, AStoreWithTheDefinitionAtHandActsAsAStoreByName) {
  LogCapture log;
  const com::Variant seven = com::Variant::I4(7);
  const VARIANT& value = seven.raw();
  source_.UpdateCacheValue(helper_.GetDataItemDefinition(L"PV"), L"PV", platform::Clock::Now(), value);
  EXPECT_EQ(Cached(L"PV"), 7);
  EXPECT_FALSE(source_.IsItemCacheExpired(L"PV"));
  source_.UpdateCacheValue(nullptr, L"anything", platform::Clock::Now(), value);
  EXPECT_EQ(Cached(L"anything"), 7);
  EXPECT_FALSE(log.Has("ERROR", "DataSource::UpdateCache Updating dynamic value"));
  // A Dynamic item's definition brings the same error as a store by name.
  source_.UpdateCacheValue(helper_.GetDataItemDefinition(L"SENSOR"), L"SENSOR", platform::Clock::Now(), value);
  EXPECT_EQ(Cached(L"SENSOR"), 7);
  EXPECT_TRUE(log.Has("ERROR",
                      "DataSource::UpdateCache Updating dynamic value in cache;Dynamic items should not be added into cache"));
}

TEST_F(ValueCache, AWriteExpiresTheItemAndItsRefreshRelations) {
  for (const wchar_t* name : {L"PV", L"PV_UNIT", L"PV_STATUS", L"TAG", L"MODE"}) Store(name, 1);
  // The fake serves writes as the fieldbus data source does.
  ItemResult result;
  EXPECT_EQ(source_.Write(ItemValue(L"PV", *com::Variant::R4(2.5f).get()), result), Status::kSuccess);
  for (const wchar_t* name : {L"PV", L"PV_UNIT", L"PV_STATUS"}) {
    EXPECT_TRUE(source_.IsCacheExpired(name, 1000)) << platform::Narrow(name);
  }
  for (const wchar_t* name : {L"TAG", L"MODE"}) EXPECT_FALSE(source_.IsCacheExpired(name, 1000));

  // The refresh relations alone, in list order; nothing for a definition without them.
  Store(L"PV_UNIT", 1);
  source_.ExpireRefreshItemsCache(helper_.GetDataItemDefinition(L"MODE"));
  source_.ExpireRefreshItemsCache(nullptr);
  EXPECT_FALSE(source_.IsCacheExpired(L"PV_UNIT", 1000));
  source_.ExpireRefreshItemsCache(helper_.GetDataItemDefinition(L"PV"));
  EXPECT_TRUE(source_.IsCacheExpired(L"PV_UNIT", 1000));
}

TEST_F(ValueCache, ExpireAllCacheExpiresEveryEntryAndKeepsTheValues) {
  Store(L"PV", 1);
  Store(L"MODE", 2);
  Store(L"anything", 3);
  source_.ExpireAllCache();
  for (const wchar_t* name : {L"PV", L"MODE", L"anything"}) EXPECT_TRUE(source_.IsCacheExpired(name, 1000));
  EXPECT_EQ(Cached(L"PV"), 1);
  EXPECT_EQ(Cached(L"MODE"), 2);
  EXPECT_EQ(Cached(L"anything"), 3);
  EXPECT_EQ(source_.GetCachedNames(), (std::vector<std::wstring>{L"MODE", L"PV", L"anything"}));
}

// The worker stores values while the frame's thread reads and expires them.
TEST_F(ValueCache, WorkerAndFrameShareTheCacheSafely) {
  constexpr int kRounds = 2000;
  std::atomic<bool> bad{false};
  std::thread worker([&] {
    for (int i = 1; i <= kRounds; ++i) {
      Store(L"PV", i);
      Store(L"counter" + std::to_wstring(i % 7), i);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    com::Variant value = source_.GetCachedValue(L"PV");
    if (value.vt() != VT_EMPTY && (value.vt() != VT_I4 || value.raw().lVal < 1 || value.raw().lVal > kRounds)) bad = true;
    if (i % 10 == 0) source_.ExpireAllCache();
    source_.IsItemCacheExpired(L"PV");
  }
  worker.join();
  EXPECT_FALSE(bad);
  EXPECT_EQ(Cached(L"PV"), kRounds);
  EXPECT_EQ(source_.GetCachedNames().size(), 8u);
}
