// Save and load of the data set: round trips in both forms, the dirty flag
// across saves and failed saves, loads of truncated and corrupted data that
// leave the instance as it was, GetSizeMax, and the parameter calls.
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"

namespace dtmcore_test {
namespace {

// A stream that accepts `budget` bytes and then fails every write.
class FailingStream : public com::ComObject<IStream> {
 public:
  // Storage is left to an ordinary memory stream and every method except Write is forwarded to it,
  // so the budget is the only thing that sets this stream apart.
  explicit FailingStream(ULONG budget) : budget_(budget), inner_(com::CreateMemoryStream()) {}
  HRESULT Read(void* b, ULONG s, ULONG* r) override { return inner_->Read(b, s, r); }
  // A write that does not fit is refused whole and leaves the budget as it was. With a budget of
  // 10, a write of 8 leaves 2, and a following write of 4 returns STG_E_MEDIUMFULL without storing
  // anything.
  HRESULT Write(const void* b, ULONG s, ULONG* w) override {
    if (s > budget_) return STG_E_MEDIUMFULL;
    budget_ -= s;
    return inner_->Write(b, s, w);
  }
  HRESULT Seek(LONGLONG m, DWORD o, ULONGLONG* p) override { return inner_->Seek(m, o, p); }
  HRESULT SetSize(ULONGLONG s) override { return inner_->SetSize(s); }
  HRESULT CopyTo(IStream* t, ULONGLONG s, ULONGLONG* r, ULONGLONG* w) override { return inner_->CopyTo(t, s, r, w); }
  HRESULT Commit(DWORD f) override { return inner_->Commit(f); }
  HRESULT Revert() override { return inner_->Revert(); }
  HRESULT LockRegion(ULONGLONG o, ULONGLONG s, DWORD t) override { return inner_->LockRegion(o, s, t); }
  HRESULT UnlockRegion(ULONGLONG o, ULONGLONG s, DWORD t) override { return inner_->UnlockRegion(o, s, t); }
  HRESULT Stat(STATSTG* s, DWORD f) override { return inner_->Stat(s, f); }
  HRESULT Clone(IStream** c) override { return inner_->Clone(c); }

 private:
  // The bytes still allowed, not the starting amount. The type is unsigned, so Write must compare
  // before it subtracts or the value would wrap round to a huge budget.
  ULONG budget_;
  com::ComPtr<IStream> inner_;
};

class PersistenceTest : public DtmCoreTest {
 protected:
  // Uses EXPECT because the fatal ASSERT macros of GoogleTest need a function returning void;
  // after a failed save the test is marked as failed and whatever the stream holds is returned.
  // The save has its usual side effects: it clears the dirty flag and tells the frame.
  std::vector<BYTE> SaveToBytes(TestDeviceDtm& dtm) {
    com::ComPtr<IStream> stream = com::CreateMemoryStream();
    EXPECT_EQ(dtm.Save(stream.get()), S_OK);
    std::vector<BYTE> bytes;
    EXPECT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
    return bytes;
  }
};

TEST_F(PersistenceTest, StreamRoundTripRestoresValuesAndLanguage) {
  TestDeviceDtm& source = CreateDtm();
  DriveToConfigured(source);
  VARIANT_BOOL ok = VARIANT_FALSE;
  // 1031 differs from the default 1033, so finding it in the target proves that it came from the
  // stream.
  ASSERT_EQ(source.SetLanguage(1031, &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  source.SetAllDataLoaded(0, 0);
  EXPECT_EQ(source.IsDirty(), S_OK);  // a new instance is dirty
  ULONGLONG measured = 0;
  // Asked before the save, so the size has to be worked out from the values and cannot be read off
  // a finished stream.
  ASSERT_EQ(source.GetSizeMax(&measured), S_OK);
  std::vector<BYTE> bytes = SaveToBytes(source);
  EXPECT_EQ(measured, bytes.size()) << "GetSizeMax must be the size a save writes";
  EXPECT_EQ(source.IsDirty(), S_FALSE);
  EXPECT_EQ(frame_->unlocks, 1) << "the stream save asks the frame to unlock";
  ASSERT_EQ(frame_->parameterDocuments.size(), 1u);
  EXPECT_EQ(frame_->parameterDocuments[0], L"<parameters storage='persistent'/>");
  // The source is gone before the target exists, so the values can reach the target only through
  // `bytes`.
  DestroyDtm();

  TestDeviceDtm& target = CreateDtm();
  com::ComPtr<IStream> stream = com::CreateMemoryStream(bytes);
  // The load comes straight after creation, without InitNew or Environment, and takes the instance
  // from Created to Loaded.
  ASSERT_EQ(target.Load(stream.get()), S_OK);
  EXPECT_EQ(target.GetDtmState(), DtmLib::DtmStateLoaded);
  EXPECT_EQ(target.GetDataStage(), L"allDataLoaded");
  EXPECT_EQ(target.GetStorageState(), L"persistent");
  EXPECT_EQ(target.GetLanguageId(), 1031);
  // A loaded instance matches its stored data and is clean, whereas a newly created one counts as
  // dirty until its first save.
  EXPECT_EQ(target.IsDirty(), S_FALSE);
  EXPECT_EQ(target.GetLocalizedString(L"GREETING"), L"Hallo") << "the stored language's strings are loaded";
}

TEST_F(PersistenceTest, PropertyBagRoundTripAndParameterChangeMakesDirty) {
  TestDeviceDtm& source = CreateDtm();
  DriveToConfigured(source);
  // One bag serves both saves. The second save must replace the values under the same names, or
  // the target would not find "validModified" below.
  com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(source.Save(bag.get()), S_OK);
  EXPECT_EQ(bag->Names(), (std::vector<std::wstring>{L"DtmDataStage", L"DtmStorageState", L"LanguageCode"}));
  EXPECT_EQ(bag->Get(L"DtmStorageState")->vt(), VT_BSTR);
  EXPECT_EQ(bag->Get(L"LanguageCode")->vt(), VT_I4);
  EXPECT_EQ(source.IsDirty(), S_FALSE);
  EXPECT_EQ(frame_->unlocks, 0) << "the bag save unlocks only a data set this DTM holds";

  VARIANT_BOOL ok = VARIANT_FALSE;
  // An accepted change has three effects checked here: one lock is taken from the frame, the
  // instance becomes dirty, and the data stage that is saved afterwards is "validModified".
  ASSERT_EQ(source.SetParameters(nullptr, com::Bstr(L"<p/>").get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(frame_->locks, 1);
  EXPECT_EQ(source.IsDirty(), S_OK);
  ASSERT_EQ(source.Save(bag.get()), S_OK);
  EXPECT_EQ(frame_->unlocks, 1) << "the save ends the lock SetParameters took";
  DestroyDtm();

  TestDeviceDtm& target = CreateDtm();
  ASSERT_EQ(target.Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(target.GetDataStage(), L"validModified");
  EXPECT_EQ(target.IsDirty(), S_FALSE);
}

TEST_F(PersistenceTest, ObserverCannotSetParameters) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm, L"observer");
  // A new instance is dirty, so it is saved first; otherwise the last check could not tell whether
  // the refused call had changed the flag.
  dtm.Save(com::CreateMemoryStream().get());
  VARIANT_BOOL ok = VARIANT_TRUE;
  ASSERT_EQ(dtm.SetParameters(nullptr, com::Bstr(L"<p/>").get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  // A refused call must not take the lock, since no changed data would lead to a save that gives
  // it back.
  EXPECT_EQ(frame_->locks, 0);
  EXPECT_EQ(dtm.IsDirty(), S_FALSE);
}

// A save that cannot write everything keeps the instance dirty, so the frame
// asks again and the changes are not lost.
TEST_F(PersistenceTest, FailedSaveKeepsTheInstanceDirty) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm);
  // A budget of 0 fails the first write that carries data, while 10 and 40 let part of the data
  // through first. All passes use the same instance, so each failure must leave it fit for the
  // next save.
  for (ULONG budget : {0u, 10u, 40u}) {
    SCOPED_TRACE("bytes accepted before the failure: " + std::to_string(budget));
    com::ComPtr<FailingStream> stream = com::MakeObject<FailingStream>(budget);
    DtmLogCapture log;
    // S_FALSE passes the SUCCEEDED macro, so a caller notices the failed save only by comparing
    // with S_OK or by asking IsDirty.
    EXPECT_EQ(dtm.Save(stream.get()), S_FALSE);
    EXPECT_EQ(dtm.IsDirty(), S_OK);
    EXPECT_EQ(dtm.GetStorageState(), L"transient");
    EXPECT_EQ(log.At("ERROR", "Exception in CDeviceDtmBase::Save ").size(), 1u);
  }
  EXPECT_TRUE(frame_->parameterDocuments.empty()) << "a failed save announces no change";
  // The next save succeeds and cleans the instance.
  com::ComPtr<IStream> good = com::CreateMemoryStream();
  EXPECT_EQ(dtm.Save(good.get()), S_OK);
  EXPECT_EQ(dtm.IsDirty(), S_FALSE);
}

// Truncated or corrupted data fails the load with a clear error and leaves the
// instance as it was: state 0, default values, no strings loaded.
TEST_F(PersistenceTest, DamagedDataFailsLoadAndChangesNothing) {
  TestDeviceDtm& source = CreateDtm();
  DriveToConfigured(source);
  VARIANT_BOOL ok = VARIANT_FALSE;
  source.SetLanguage(1031, &ok);
  source.SetAllDataLoaded(0, 0);
  const std::vector<BYTE> good = SaveToBytes(source);
  DestroyDtm();
  // Guards the fixed offsets used below: the cut after 8 bytes, the indices 2 to 4 and the
  // positions counted back 6 from the end.
  ASSERT_GT(good.size(), 20u);

  std::vector<std::pair<std::string, std::vector<BYTE>>> damaged;
  damaged.push_back({"empty", {}});
  damaged.push_back({"cut in the first value", std::vector<BYTE>(good.begin(), good.begin() + 8)});
  // The last six bytes are the language code: a type tag of two bytes and a VT_I4 value of four.
  // Cutting them leaves the earlier values complete, so the load fails only after it could read
  // those.
  damaged.push_back({"last value missing", std::vector<BYTE>(good.begin(), good.end() - 6)});
  std::vector<BYTE> badCount = good;
  // Read as a little-endian number starting here, three bytes of 0xFF give at least 16,777,215,
  // whatever the next byte holds. A loader that trusted the count would read or allocate far past
  // the data.
  badCount[2] = 0xFF;  // the first key's byte count: far beyond the data
  badCount[3] = 0xFF;
  badCount[4] = 0xFF;
  damaged.push_back({"impossible byte count", badCount});
  std::vector<BYTE> badType = good;
  badType[badType.size() - 6] = 0x44;  // the language code's type tag becomes unknown
  damaged.push_back({"unknown type tag", badType});

  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    TestDeviceDtm& dtm = CreateDtm();
    DtmLogCapture log;
    com::ComPtr<IStream> stream = com::CreateMemoryStream(bytes);
    EXPECT_EQ(dtm.Load(stream.get()), S_FALSE);
    EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateCreated);
    // In the cases damaged at the end, the stage and the storage state can be read before the
    // error occurs. Default values here show that the load applies nothing until everything has
    // been read.
    EXPECT_EQ(dtm.GetDataStage(), L"default");
    EXPECT_EQ(dtm.GetStorageState(), L"transient");
    EXPECT_EQ(dtm.GetLanguageId(), 1033);
    EXPECT_EQ(log.At("ERROR", "Exception in CDeviceDtmBase::Load ").size(), 1u);
    // No line from the string loading may appear, not even an error, because the load has to stop
    // before that step.
    EXPECT_TRUE(log.At("ERROR", "CDeviceDtmBase::LoadLocalizationStrings").empty());
    // A key without a loaded string is returned as its own text, which makes the missing strings
    // visible.
    EXPECT_EQ(dtm.GetLocalizedString(L"GREETING"), L"GREETING") << "no strings were loaded";
    // The instance can still be loaded from good data.
    com::ComPtr<IStream> retry = com::CreateMemoryStream(good);
    // The retry runs on the very instance that refused the damaged data, so the failure must not
    // have left it in a state that rejects loads.
    EXPECT_EQ(dtm.Load(retry.get()), S_OK);
    EXPECT_EQ(dtm.GetLanguageId(), 1031);
    DestroyDtm();
  }
}

TEST_F(PersistenceTest, PropertyBagWithoutStorageStateChangesNothing) {
  TestDeviceDtm& dtm = CreateDtm();
  com::ComPtr<com::MemoryPropertyBag> bag = com::MakeObject<com::MemoryPropertyBag>();
  // Both values differ from the defaults, so applying either of them before the missing storage
  // state is noticed would be seen in the stage or the language.
  com::Variant stage = com::Variant::Str(L"allDataLoaded"), language = com::Variant::I4(1031);
  bag->Write(L"DtmDataStage", stage.get());
  bag->Write(L"LanguageCode", language.get());
  EXPECT_EQ(dtm.Load(bag.get(), nullptr), S_FALSE);
  EXPECT_EQ(dtm.GetDataStage(), L"default");
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::DtmStateCreated);
}

// A released instance refuses a load: its release deleted what a loaded
// instance needs.
TEST_F(PersistenceTest, ReleasedInstanceRefusesLoad) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm);
  const std::vector<BYTE> bytes = SaveToBytes(dtm);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm.PrepareToRelease(&ok), S_OK);
  // Waits for the worker's notification, so the load is tried on an instance whose release has run
  // and not in the middle of it.
  ASSERT_TRUE(PumpUntil([&] { return shim_->notifyCalls.load() > 0; }));
  DtmLogCapture log;
  com::ComPtr<IStream> stream = com::CreateMemoryStream(bytes);
  EXPECT_EQ(dtm.Load(stream.get()), S_FALSE);
  EXPECT_EQ(dtm.GetDtmState(), DtmLib::Zombie);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::Load(LPSTREAM) state machine failed, current state = 11").size(), 1u);
}

}  // namespace
}  // namespace dtmcore_test
