// The logger and the string lookup of the controls.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "controls/common/Logger.h"
#include "controls/common/ResourceManager.h"
#include "controls/common/RuntimeError.h"
#include "tests/support/FakeGenericDtm.h"

namespace {

using DtmControls::Logger;
using DtmControls::ResourceManager;
using DtmControls::RuntimeError;

// A DTM object with a string table of its own; counts its lookups.
class StringTableDtm : public FakeGenericDtm {
 public:
  explicit StringTableDtm(std::map<std::wstring, std::wstring> strings) : strings_(std::move(strings)) {}

  // Answers like a string table that returns the key itself for an entry it does not have.
  HRESULT GetString(BSTR key, BSTR* text) override {
    // Counted before the failure check, so a failed lookup counts as well.
    ++lookups;
    if (failure != S_OK) return failure;
    const std::wstring name = com::BstrToWString(key);
    auto entry = strings_.find(name);
    *text = com::AllocBstr(entry == strings_.end() ? name : entry->second);
    return S_OK;
  }
  // Fails before the base class records the message, so a refused message does not show up in
  // LogCalls.
  HRESULT Error(BSTR loggerName, BSTR text) override {
    if (failure != S_OK) return failure;
    return FakeGenericDtm::Error(loggerName, text);
  }

  // References held by others than the caller.
  ULONG OtherReferences() {
    // COM offers no call that only reads the count. Release returns what is left after undoing
    // this AddRef, and subtracting the caller's own reference leaves those of others. The caller
    // must therefore hold exactly one reference.
    AddRef();
    return Release() - 1;
  }

  int lookups = 0;
  // While this is not S_OK, both GetString and Error return it. The other log levels are not
  // affected.
  HRESULT failure = S_OK;

 private:
  std::map<std::wstring, std::wstring> strings_;
};

// The logger's method is spelled Fatel, but the message has to arrive at the DTM object under the
// level "Fatal".
TEST(LoggerTest, ForwardsEachLevelWithTheLoggerName) {
  com::ComPtr<FakeGenericDtm> dtm = com::MakeObject<FakeGenericDtm>();
  const Logger logger = DtmControls::Log::CreateLogger(dtm.get(), L"DTMDataCheckBox");
  logger.DebugL(L"d");
  logger.Info(L"i");
  logger.Error(L"e");
  logger.Fatel(L"f");
  const std::vector<std::pair<std::wstring, std::wstring>> expected{
      {L"Debug", L"d"}, {L"Info", L"i"}, {L"Error", L"e"}, {L"Fatal", L"f"}};
  // ASSERT, because the loop below indexes the calls and must not run past a shorter list.
  ASSERT_EQ(dtm->LogCalls().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(dtm->LogCalls()[i].loggerName, L"DTMDataCheckBox");
    EXPECT_EQ(dtm->LogCalls()[i].level, expected[i].first);
    EXPECT_EQ(dtm->LogCalls()[i].text, expected[i].second);
  }
}

// No DTM object and a failing one are different cases: without one a message is dropped silently,
// while a failure of an existing one reaches the caller as a RuntimeError.
TEST(LoggerTest, WithoutDtmObjectDropsMessagesAndAFailingDtmRaises) {
  const Logger unset;
  EXPECT_NO_THROW(unset.Error(L"dropped"));
  EXPECT_EQ(unset.dtm(), nullptr);

  com::ComPtr<StringTableDtm> dtm = com::MakeObject<StringTableDtm>(std::map<std::wstring, std::wstring>{});
  Logger logger;
  logger.Init(dtm.get(), L"DTMDataLabel");
  dtm->failure = E_FAIL;
  try {
    logger.Error(L"x");
    ADD_FAILURE() << "the failure of the DTM object was lost";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), E_FAIL);
  }
  // The object still has its failure set, so a logger that kept hold of it would raise on the next
  // message. Init with null must really detach it.
  logger.Init(nullptr, L"DTMDataLabel");
  EXPECT_NO_THROW(logger.Error(L"x"));
  EXPECT_TRUE(dtm->LogCalls().empty());
}

// Walks one lookup object through its states in order: no DTM object, one that answers, one that
// fails, and none again.
TEST(ResourceManagerTest, KeysComeBackUntilADtmObjectIsSetAndAfterItIsCleared) {
  com::ComPtr<StringTableDtm> dtm =
      com::MakeObject<StringTableDtm>(std::map<std::wstring, std::wstring>{{L"per_label", L"Percent"}});
  ResourceManager strings;
  EXPECT_EQ(strings.GetResourceString(L"per_label"), L"per_label");

  strings.SetGenericDtm(dtm.get());
  EXPECT_EQ(strings.GetResourceString(L"per_label"), L"Percent");
  EXPECT_EQ(strings.GetResourceString(L"no_entry"), L"no_entry");
  // The count is taken before the empty key is looked up, so the check below shows that such a key
  // is answered without asking the DTM object.
  const int lookups = dtm->lookups;
  EXPECT_EQ(strings.GetResourceString(L""), L"");
  EXPECT_EQ(dtm->lookups, lookups);

  dtm->failure = E_UNEXPECTED;
  try {
    strings.GetResourceString(L"per_label");
    ADD_FAILURE() << "the failure of GetString was lost";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), E_UNEXPECTED);
  }

  // The DTM object is still set to fail, so getting the key back proves that it is no longer
  // asked.
  strings.SetGenericDtm(nullptr);
  EXPECT_EQ(strings.GetResourceString(L"per_label"), L"per_label");
}

// Controls of two DTM instances on one thread each look up through their own
// DTM object, and a released DTM object is not kept alive by the lookup.
TEST(ResourceManagerTest, EachControlUsesItsOwnDtmObjectAndLetsItGo) {
  com::ComPtr<StringTableDtm> first =
      com::MakeObject<StringTableDtm>(std::map<std::wstring, std::wstring>{{L"sec", L"seconds"}});
  com::ComPtr<StringTableDtm> second =
      com::MakeObject<StringTableDtm>(std::map<std::wstring, std::wstring>{{L"sec", L"Sekunden"}});
  {
    // The nested scopes end the two controls one after the other, so the references to each DTM
    // object can be counted right after its control is gone.
    ResourceManager firstControl;
    firstControl.SetGenericDtm(first.get());
    {
      ResourceManager secondControl;
      secondControl.SetGenericDtm(second.get());
      // Asked after the second control got its object: a lookup shared by the thread would answer
      // "Sekunden" here.
      EXPECT_EQ(firstControl.GetResourceString(L"sec"), L"seconds");
      EXPECT_EQ(secondControl.GetResourceString(L"sec"), L"Sekunden");
      // One lookup on each object shows that neither control also asked the other's.
      EXPECT_EQ(first->lookups, 1);
      EXPECT_EQ(second->lookups, 1);
    }
    // The second DTM's controls are gone: nothing holds it any more.
    EXPECT_EQ(second->OtherReferences(), 0u);
    // The end of the second control must not disturb the first one's lookup.
    EXPECT_EQ(firstControl.GetResourceString(L"sec"), L"seconds");
  }
  EXPECT_EQ(first->OtherReferences(), 0u);
  // A control created afterwards, before its own initialisation, shows keys.
  EXPECT_EQ(ResourceManager().GetResourceString(L"sec"), L"sec");
}

}  // namespace
