// The communication reference the commands put into their requests: the DTM
// object hands out a copy that the caller owns, so every copy a command takes
// must be freed once the request is built (one would leak per transaction).
#include <gtest/gtest.h>

#include <functional>

#include "CoreLib/FieldbusLib/Commands/ReadCommand.h"
#include "CoreLib/FieldbusLib/Commands/WriteCommand.h"
#include "tests/CoreLib/FieldbusLib/commands/CannedDevice.h"

#if defined(__SANITIZE_ADDRESS__)
#define DTM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DTM_TEST_ASAN 1
#endif
#endif
#if defined(DTM_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace fieldbus_commands_test {
namespace {

namespace Status = DtmLib::Status;

class CommunicationReferenceTest : public CommandsFixture {
 protected:
  template <typename Command>
  std::unique_ptr<Command> Prepared(DtmLib::CommandDefinition* definition) {
    auto command = std::make_unique<Command>();
    command->SetCommandDefinition(definition);
    command->SetGenericDtm(dtm_.get());
    command->SetDataSource(&source_);
    return command;
  }
};

TEST_F(CommunicationReferenceTest, EachBuiltRequestCarriesTheReferenceAndFreesItsCopy) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<DtmLib::Command>()> make;
  } cases[] = {
      {"read", [this] { return Prepared<FieldbusLib::ReadCommand>(ReadDefinition(L"MODE")); }},
      {"write",
       [this] {
         auto command = Prepared<FieldbusLib::WriteCommand>(fieldbusConfiguration_.GetWriteCommandDefinition(L"RANGE_HI"));
         command->SetValue(L"RANGE_HI", *com::Variant::R4(100.0f).get());
         command->SetValue(L"RANGE_LO", *com::Variant::R4(-10.0f).get());
         return command;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = dtm_->HandedOutReferences().size();
    auto command = c.make();
    ASSERT_EQ(command->Build(), Status::kSuccess);
    const std::wstring request = com::BstrToWString(command->GetRequest());
    EXPECT_NE(request.find(L"fftypes:communicationReference=\"CR-17\""), std::wstring::npos) << platform::Narrow(request);

    const std::vector<BSTR>& copies = dtm_->HandedOutReferences();
    ASSERT_GT(copies.size(), before);  // the command asked the DTM object for it
#if defined(DTM_TEST_ASAN)
    // A freed copy is poisoned (held in the allocator's quarantine); a kept one is not.
    for (std::size_t i = before; i < copies.size(); ++i) {
      EXPECT_TRUE(__asan_address_is_poisoned(copies[i])) << "copy " << i << " was not freed";
    }
#endif
  }
}

// The reference a source was told goes into its read requests; a thread that
// builds for several sources, and a source told a new reference, never send
// another's or an old one (the worker keeps one copy for all of them).
TEST_F(CommunicationReferenceTest, ReadRequestsCarryTheReferenceTheirOwnSourceWasToldLast) {
  FieldbusLib::FieldbusDataSource other;
  other.SetGenericDtm(dtm_.get());
  other.SetTransactionManager(manager_.get());
  ASSERT_EQ(other.Initialize(), Status::kSuccess);
  other.SetConfiguration(&fieldbusConfiguration_);
  other.SetConfigurationHelper(&helper_);
  FieldbusLib::FieldbusDataSource* const sources[] = {&source_, &other};

  // A command kept per source over the steps (built again, as a kept read
  // command is), and a fresh one per step.
  std::unique_ptr<FieldbusLib::ReadCommand> kept[2];
  for (int i = 0; i < 2; ++i) {
    kept[i] = Prepared<FieldbusLib::ReadCommand>(ReadDefinition(L"MODE"));
    kept[i]->SetDataSource(sources[i]);
  }
  struct Step {
    const char* name;
    int source;
    const wchar_t* tell;      // told to the source; null: a request is built
    const wchar_t* expected;  // the reference the request carries
  } steps[] = {
      {"first source told", 0, L"CR-A1", nullptr},
      {"second source told", 1, L"CR-B1", nullptr},
      {"first source's request", 0, nullptr, L"CR-A1"},
      {"second source's request after the first's", 1, nullptr, L"CR-B1"},
      {"first source's request after the second's", 0, nullptr, L"CR-A1"},
      {"first source told anew", 0, L"CR-A2", nullptr},
      {"first source's request after its new reference", 0, nullptr, L"CR-A2"},
      {"second source's request keeps its own", 1, nullptr, L"CR-B1"},
      {"second source told the first's old reference", 1, L"CR-A1", nullptr},
      {"second source's request after its new reference", 1, nullptr, L"CR-A1"},
      {"first source's request is unchanged", 0, nullptr, L"CR-A2"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    FieldbusLib::FieldbusDataSource& source = *sources[step.source];
    if (step.tell != nullptr) {
      source.SetCommunicationReference(step.tell);
      continue;
    }
    const std::wstring expected = std::wstring(L"fftypes:communicationReference=\"") + step.expected + L"\"";
    auto fresh = Prepared<FieldbusLib::ReadCommand>(ReadDefinition(L"MODE"));
    fresh->SetDataSource(&source);
    for (FieldbusLib::ReadCommand* command : {fresh.get(), kept[step.source].get()}) {
      ASSERT_EQ(command->Build(), Status::kSuccess);
      const std::wstring request = com::BstrToWString(command->GetRequest());
      EXPECT_NE(request.find(expected), std::wstring::npos) << platform::Narrow(request);
    }
  }
}

}  // namespace
}  // namespace fieldbus_commands_test
