// Every state-checked operation called in every state 0 to 11: accepted in
// the states of its row, otherwise refused with VARIANT_FALSE (or S_FALSE
// for the persistence calls) and "<prefix> state machine failed, current
// state = N" in the log, at WARN for IDtm::Config and ERROR for the rest.
#include <functional>
#include <optional>

#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"
#include "tests/support/FakeFrameCommunication.h"

namespace dtmcore_test {
namespace {

using DtmLib::DtmOperation;

// Brings the differing signatures of the operations to one form, so that a single loop can judge
// them all.
struct Outcome {
  HRESULT hr = E_UNEXPECTED;
  // Empty for calls that return only an HRESULT, which is different from a flag holding
  // VARIANT_FALSE.
  std::optional<VARIANT_BOOL> flag;  // the out flag of the calls that have one
};

// One operation of the table: the key of its state rule, a name for the failure trace, and a call
// with arguments that are just enough to get past the state check.
struct Row {
  DtmOperation operation;
  const char* name;
  // Gets the instance, the frame and the bytes of a saved data set; most rows ignore the last two.
  // What an accepted call returns is not judged, so many rows simply pass null arguments.
  std::function<Outcome(TestDeviceDtm&, FakeFrame*, const std::vector<BYTE>&)> call;
  // True for the rows whose accepted call ends the instance's frame life
  // (Environment, PrepareToRelease, NotifyPreparedToRelease): their accepted
  // states are driven through the lifecycle tests instead.
  bool lifecycle = false;
};

// Runs a call that reports through an out flag and keeps both the flag and the HRESULT. Since the
// flag starts at 7, a call that returns without writing it cannot pass for a refusal.
Outcome WithFlag(const std::function<HRESULT(VARIANT_BOOL*)>& call) {
  Outcome outcome;
  VARIANT_BOOL flag = 7;  // neither TRUE nor FALSE: the call must write it
  outcome.hr = call(&flag);
  outcome.flag = flag;
  return outcome;
}

Outcome Plain(HRESULT hr) { return Outcome{hr, std::nullopt}; }

// Builds the rows in the order in which they are run. A new state-checked operation is covered
// only once it has a row here, and it needs the lifecycle mark if its accepted call would make the
// instance useless for the remaining states.
std::vector<Row> Rows() {
  return {
      {DtmOperation::PersistInitNew, "InitNew()", [](TestDeviceDtm& d, FakeFrame*, auto&) { return Plain(d.InitNew()); }},
      {DtmOperation::LoadPropertyBag, "Load(bag)",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         // The bag carries all three values because a load without DtmStorageState is turned down
         // for that reason alone, even in a state that accepts it.
         com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
         com::Variant stage = com::Variant::Str(L"default"), storage = com::Variant::Str(L"persistent"),
                      language = com::Variant::I4(1033);
         bag->Write(L"DtmDataStage", stage.get());
         bag->Write(L"DtmStorageState", storage.get());
         bag->Write(L"LanguageCode", language.get());
         return Plain(d.Load(bag.get(), nullptr));
       }},
      {DtmOperation::LoadStream, "Load(stream)",
       [](TestDeviceDtm& d, FakeFrame*, const std::vector<BYTE>& saved) {
         // Each call gets its own stream over the saved bytes. Reading moves the position, so a
         // shared stream would already stand at its end in the next accepted state.
         com::ComPtr<IStream> stream = com::CreateMemoryStream(saved);
         return Plain(d.Load(stream.get()));
       }},
      {DtmOperation::Environment, "Environment",
       [](TestDeviceDtm& d, FakeFrame* f, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) {
           // The temporary string lives until the end of the full expression, so the raw pointer
           // stays valid for the whole call. The other rows that build their text inside the call
           // rely on the same rule.
           return d.Environment(com::Bstr(L"Tag1").get(), static_cast<IFdtContainer*>(f), r);
         });
       },
       true},
      {DtmOperation::InitNew, "InitNew(deviceType)",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.InitNew(com::Bstr(DeviceTypeDocument(kFfH1)).get(), r); });
       }},
      {DtmOperation::Config, "Config",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.Config(com::Bstr(UserDocument(L"Maintenance")).get(), r); });
       }},
      {DtmOperation::SetCommunication, "SetCommunication",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         // The local reference ends with the lambda. By the COM rules an instance that keeps this
         // pointer beyond the call must hold a reference of its own.
         com::ComPtr<FakeFrameCommunication> communication = com::MakeObject<FakeFrameCommunication>();
         return WithFlag([&](VARIANT_BOOL* r) { return d.SetCommunication(communication.get(), r); });
       }},
      {DtmOperation::PrepareToReleaseCommunication, "PrepareToReleaseCommunication",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.PrepareToReleaseCommunication(r); });
       }},
      {DtmOperation::ReleaseCommunication, "ReleaseCommunication",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.ReleaseCommunication(r); });
       }},
      {DtmOperation::PrepareToDelete, "PrepareToDelete",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.PrepareToDelete(r); });
       }},
      {DtmOperation::PrepareToRelease, "PrepareToRelease",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.PrepareToRelease(r); });
       },
       true},
      {DtmOperation::NotifyPreparedToRelease, "NotifyPreparedToRelease",
       [](TestDeviceDtm& d, FakeFrame*, auto&) { return Plain(d.NotifyPreparedToRelease()); }, true},
      {DtmOperation::SetLanguage, "SetLanguage",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         // 1033 is the default language, so an accepted call asks for no switch to another one.
         return WithFlag([&](VARIANT_BOOL* r) { return d.SetLanguage(1033, r); });
       }},
      {DtmOperation::GetFunctions, "GetFunctions",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         // The wrapper owns the string that comes back and frees it when the lambda returns,
         // whether the call was accepted or refused.
         com::Bstr out;
         return Plain(d.GetFunctions(nullptr, out.Out()));
       }},
      {DtmOperation::PrivateDialogEnabled, "PrivateDialogEnabled",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.PrivateDialogEnabled(VARIANT_TRUE, r); });
       }},
      {DtmOperation::GetInformation, "GetInformation",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         com::Bstr out;
         return Plain(d.GetInformation(out.Out()));
       }},
      // GetDeviceIdentificationInformation is not in this table: it checks the
      // device type and the protocol before the state, and no protocol is
      // supported before Environment, so its state refusal cannot be reached
      // in every state. The information tests cover its answers.
      {DtmOperation::GetParameters, "GetParameters",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         com::Bstr out;
         return Plain(d.GetParameters(nullptr, out.Out()));
       }},
      {DtmOperation::SetParameters, "SetParameters",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.SetParameters(nullptr, com::Bstr(L"<p/>").get(), r); });
       }},
      {DtmOperation::OnAbort, "OnAbort", [](TestDeviceDtm& d, FakeFrame*, auto&) { return Plain(d.OnAbort(nullptr)); }},
      {DtmOperation::OnConnectResponse, "OnConnectResponse",
       [](TestDeviceDtm& d, FakeFrame*, auto&) { return Plain(d.OnConnectResponse(nullptr, nullptr)); }},
      {DtmOperation::OnTransactionResponse, "OnTransactionResponse",
       [](TestDeviceDtm& d, FakeFrame*, auto&) { return Plain(d.OnTransactionResponse(nullptr, nullptr)); }},
      {DtmOperation::CancelAction, "CancelAction",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.CancelAction(nullptr, r); });
       }},
      {DtmOperation::DownloadRequest, "DownloadRequest",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         // No invoke id and no document are given. In a connected state the transfer is accepted
         // and may then wait for a connection, which is why this fixture speeds up the clock.
         return WithFlag([&](VARIANT_BOOL* r) { return d.DownloadRequest(nullptr, nullptr, r); });
       }},
      {DtmOperation::UploadRequest, "UploadRequest",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.UploadRequest(nullptr, nullptr, r); });
       }},
      {DtmOperation::OnlineCompare, "Compare",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         com::Bstr out;
         return Plain(d.Compare(out.Out()));
       }},
      {DtmOperation::GetDeviceStatus, "GetDeviceStatus",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         com::Bstr out;
         return Plain(d.GetDeviceStatus(out.Out()));
       }},
      {DtmOperation::GetDocumentation, "GetDocumentation",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         com::Bstr out;
         return Plain(d.GetDocumentation(nullptr, out.Out()));
       }},
      {DtmOperation::Import, "Import",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.Import(nullptr, r); });
       }},
      {DtmOperation::Export, "Export",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         return WithFlag([&](VARIANT_BOOL* r) { return d.Export(nullptr, r); });
       }},
      {DtmOperation::GetChannels, "GetChannels",
       [](TestDeviceDtm& d, FakeFrame*, auto&) {
         IFdtChannelCollection* channels = nullptr;
         return Plain(d.GetChannels(&channels));
       }},
  };
}

// Picks out the calls that report a refusal through S_FALSE, as they have no out flag. The loop
// needs this to know which sign of refusal to expect.
bool IsPersistence(DtmOperation operation) {
  return operation == DtmOperation::PersistInitNew || operation == DtmOperation::LoadPropertyBag ||
         operation == DtmOperation::LoadStream;
}

// Transfers asked for in a connected state wait for a connection that never
// comes (seconds of clock time each): the table runs on a fast clock.
class StateTableTest : public DtmCoreTest {
 protected:
  // At a rate of 100, a wait of 2 seconds on the program's clock takes about 20 milliseconds.
  // Being a member, it covers the whole test, including the waits in DestroyDtm.
  platform::ScopedClockRate fastClock_{100.0};
};

TEST_F(StateTableTest, EveryOperationInEveryState) {
  // A saved data set for the stream load.
  std::vector<BYTE> saved;
  {
    // A just created instance is enough as the source: the stream save works without Environment
    // or a configuration, and only its bytes are needed.
    TestDeviceDtm& source = CreateDtm();
    com::ComPtr<IStream> stream = com::CreateMemoryStream();
    ASSERT_EQ(source.Save(stream.get()), S_OK);
    ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &saved), S_OK);
    DestroyDtm();
  }

  // Each row gets one instance, which then passes through all twelve states. A new instance per
  // row keeps the effects of one operation away from the next.
  for (const Row& row : Rows()) {
    const DtmLib::DtmStateRule& rule = DtmLib::GetDtmStateRule(row.operation);
    TestDeviceDtm& dtm = CreateDtm();
    DriveToConfigured(dtm);
    // Only the state number is forced. The instance keeps what it acquired on the way to
    // Configured, so a refusal can come only from the state check and not from something that is
    // not there yet.
    for (LONG state = 0; state <= 11; ++state) {
      // The expectation is read from the rule table, so this loop checks that every call obeys its
      // row. The concrete transitions are pinned down in FrameSequencesMoveTheState.
      const bool accepted = DtmLib::IsDtmStateAccepted(row.operation, state);
      // Such a call would, for instance, stop the worker and drop the transaction manager, and the
      // states still to come would then run on a released instance.
      if (accepted && row.lifecycle) continue;  // driven by the lifecycle tests
      SCOPED_TRACE(std::string(row.name) + " in state " + std::to_string(state));
      // Set anew in every round, because an accepted call in the round before may have moved the
      // state.
      dtm.SetState(static_cast<DtmLib::DtmState>(state));
      // A new capture for each round, so the counts below cover this one call and no earlier
      // refusal.
      DtmLogCapture log;
      Outcome outcome = row.call(dtm, frame_.get(), saved);
      // For the stream load in state 11 this gives "CDeviceDtmBase::Load(LPSTREAM) state machine
      // failed, current state = 11".
      const std::string refusal = std::string(rule.logPrefix) + " state machine failed, current state = " +
                                  std::to_string(state);
      const std::string level = row.operation == DtmOperation::Config ? "WARN" : "ERROR";
      std::vector<std::string> refusals = log.At(level, refusal);
      std::vector<std::string> anyRefusal;
      // Searches all levels and all prefixes. This also finds a refusal logged at the wrong level,
      // or one that comes from another operation called inside the tested one.
      for (const auto& line : log.Lines())
        if (line.text.find("state machine failed") != std::string::npos) anyRefusal.push_back(line.text);
      if (accepted) {
        // The message after << is evaluated only when the expectation fails, and then the list has
        // at least one entry, so front() is valid.
        EXPECT_TRUE(anyRefusal.empty()) << anyRefusal.front();
      } else {
        // Fatal on purpose: the next line calls front(), which is undefined on an empty vector.
        ASSERT_EQ(refusals.size(), 1u) << "expected the refusal line at " << level;
        // The whole line is compared because the search text for state 1 is also the beginning of
        // the one for states 10 and 11.
        EXPECT_EQ(refusals.front(), refusal);
        EXPECT_EQ(anyRefusal.size(), 1u);
        EXPECT_EQ(static_cast<LONG>(dtm.GetDtmState()), state) << "a refused call changed the state";
        if (IsPersistence(row.operation)) {
          EXPECT_EQ(outcome.hr, S_FALSE);
        } else if (outcome.flag) {
          // For calls with a flag, a refusal is a successful call with a negative answer: S_OK
          // together with VARIANT_FALSE. Calls with neither a flag nor the persistence rule, such
          // as GetFunctions, are judged by the log and the unchanged state alone.
          EXPECT_EQ(*outcome.flag, VARIANT_FALSE);
          EXPECT_EQ(outcome.hr, S_OK);
        }
      }
    }
    // Back to a state from which the instance can be released.
    dtm.SetState(DtmLib::DtmStateConfigured);
    DestroyDtm();
  }
}

// The accepted states of the rows the table leaves to the lifecycle: the
// frame's normal sequences move the state as the table says.
TEST_F(StateTableTest, FrameSequencesMoveTheState) {
  TestDeviceDtm& dtm = CreateDtm();
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateCreated);
  ASSERT_EQ(dtm.InitNew(), S_OK);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStatePersistInitialized);
  // The channels are set up once, and already in the persistence InitNew, before the frame passes
  // its environment.
  EXPECT_EQ(dtm.channelInitializations, 1);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm.Environment(com::Bstr(L"Tag1").get(), static_cast<IFdtContainer*>(frame_.get()), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateEnvironmentNew);
  // Environment acquires the data set handler, the transaction manager and the mutex together.
  // PrepareToRelease and the worker's notification later give them up again.
  EXPECT_TRUE(dtm.HasDataSetHandler());
  EXPECT_NE(dtm.GetTransactionManager(), nullptr);
  EXPECT_TRUE(dtm.MutexHeld());
  // A second Environment is refused and changes nothing.
  ASSERT_EQ(dtm.Environment(com::Bstr(L"Tag2").get(), static_cast<IFdtContainer*>(frame_.get()), &ok), S_OK);
  // The flag still held VARIANT_TRUE from the first call, so VARIANT_FALSE here was written by the
  // refused one.
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateEnvironmentNew);

  // An unsupported protocol leaves the state at 2.
  ASSERT_EQ(dtm.InitNew(com::Bstr(DeviceTypeDocument(L"00000000-0000-0000-0000-000000000000")).get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateEnvironmentNew);
  // The same instance accepts a supported protocol after the failed attempt, so a frame may try
  // again without building a new one.
  ASSERT_EQ(dtm.InitNew(com::Bstr(DeviceTypeDocument(L"036d1691-387b-11d4-86e1-00e0987270b9")).get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateInitialized);
  ASSERT_EQ(dtm.Config(com::Bstr(UserDocument(L"observer")).get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateConfigured);
  com::Bstr level;
  ASSERT_EQ(dtm.GetUserLevel(level.Out()), S_OK);
  // The level is taken from the user document passed to Config; before that call it is an empty
  // string.
  EXPECT_EQ(level.str(), L"observer");
  EXPECT_TRUE(dtm.HasSchemaCache());
  ASSERT_EQ(dtm.PrepareToDelete(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStatePreparedToDelete);
  // The deletion also marks the data set itself: its stage becomes "zombie", while the state is
  // only PreparedToDelete and the release is still to come.
  EXPECT_EQ(dtm.GetDataStage(), L"zombie");
  EXPECT_FALSE(dtm.HasSchemaCache()) << "the schema collection goes with the deletion";
}

TEST_F(StateTableTest, PrepareToDeleteRefusedWhileAUserInterfaceIsOpen) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm);
  // The entry carries no container object. Its presence in the list is enough to count as an open
  // user interface, so the check must not depend on the pointer.
  dtm.AddContainer(L"{11111111-2222-3333-4444-555555555555}", nullptr);
  VARIANT_BOOL ok = VARIANT_TRUE;
  ASSERT_EQ(dtm.PrepareToDelete(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateConfigured);
  // The refusal has to come before any clean-up: the schema collection, which an accepted deletion
  // drops, is still there, and the data stage has not become "zombie".
  EXPECT_TRUE(dtm.HasSchemaCache());
  EXPECT_EQ(dtm.GetDataStage(), L"default");
}

}  // namespace
}  // namespace dtmcore_test
