// The upload and download workers against fakes of the DTM object, its
// IGenericDtm and the frame: the item lists, what reaches the offline data
// set and the device, the progress, the messages and the finish reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/UploadDownload/DownloadHandler.h"
#include "CoreLib/DtmLib/UploadDownload/TransferCancelEvent.h"
#include "CoreLib/DtmLib/UploadDownload/TransferProgress.h"
#include "CoreLib/DtmLib/UploadDownload/UploadHandler.h"
#include "platform/com/apartment.h"
#include "platform/com/git.h"
#include "platform/log.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "tests/CoreLib/DtmLib/updownload/TransferFakes.h"
#include "tests/support/WriteJudgements.h"

namespace {

using namespace DtmLib;
using updownload_test::FakeTransferDtm;
using updownload_test::ReadAnswer;
using updownload_test::RecordingFrame;
using updownload_test::TransferGenericDtm;

constexpr wchar_t kInvokeId[] = L"7E0C2D1A-0000-4000-8000-000000000001";
constexpr wchar_t kSaveMessage[] =
    L"Please save the FDT project if you would like to save the information that was uploaded from the device.";

std::vector<std::wstring> Items(int from, int to) {
  std::vector<std::wstring> names;
  for (int i = from; i <= to; ++i) names.push_back((i < 10 ? L"ITEM0" : L"ITEM") + std::to_wstring(i));
  return names;
}

std::vector<std::wstring> NamesOf(const ItemValueCollection& values) {
  std::vector<std::wstring> names;
  for (const ItemValue& value : values) names.push_back(value.GetName());
  return names;
}

std::vector<std::wstring> NamesOf(const TransferItemList& list) {
  std::vector<std::wstring> names;
  for (ConfigurationElementDefinition* definition : list) names.push_back(definition->GetName());
  return names;
}

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration_ = std::make_shared<DtmConfiguration>();
    configuration_->InitializeElementMap();
    ASSERT_EQ(configuration_->LoadConfiguration(
                  platform::Widen(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/updownload/fixtures/") + configurationFile_),
              S_OK);
    dtm_ = com::MakeObject<TransferGenericDtm>(configuration_);
    frame_ = com::MakeObject<RecordingFrame>();
    helper_.SetConfiguration(configuration_);
    helper_.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
    git_ = com::GetGlobalInterfaceTable();
    ASSERT_EQ(git_->RegisterInterfaceInGlobal(dtm_.get(), uuidof<IGenericDtm>(), &dtmCookie_), S_OK);
    ASSERT_EQ(git_->RegisterInterfaceInGlobal(static_cast<IFdtContainer*>(frame_.get()), uuidof<IFdtContainer>(),
                                              &containerCookie_),
              S_OK);
    ASSERT_TRUE(CreateTransferCancelEvent(&cancel_));
  }
  void TearDown() override {
    git_->RevokeInterfaceFromGlobal(dtmCookie_);
    git_->RevokeInterfaceFromGlobal(containerCookie_);
    if (cancel_.owner != nullptr) CloseHandle(cancel_.owner);
    cancel_ = {};  // the worker's handle belongs to the worker
  }

  // A fresh world for the next case of a table.
  void Reset() {
    TearDown();
    SetUp();
  }

  // A worker with the context the DTM object gives it; the fake DTM object
  // stays reachable through fake_ while the worker lives.
  template <class Worker>
  std::unique_ptr<Worker> Make() {
    auto worker = std::make_unique<Worker>();
    auto fake = std::make_unique<FakeTransferDtm>();
    fake_ = fake.get();
    worker->SetDtm(std::move(fake));
    worker->SetInvokeId(kInvokeId);
    worker->SetSystemTag(L"TT-101");
    worker->SetGlobalInterfaceTable(git_.get());
    worker->SetGenericDtmCookie(dtmCookie_);
    worker->SetFdtContainerCookie(containerCookie_);
    worker->SetConfigurationHelper(&helper_);
    worker->SetCancelEvent(cancel_.worker);
    fake_->cancelEvent = cancel_.owner;
    return worker;
  }

  // The thread's life of the worker, run on this thread.
  static void RunWorker(UploadDownloadBase& worker) {
    worker.ThreadEntry();
    worker.Run();
    worker.ThreadExit();
  }

  // Serves this thread's messages (the user message window) for a while.
  void PumpUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
      MSG msg{};
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static void PumpPending() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  com::ScopedCoInit coInit_;
  std::wstring configurationFile_ = L"DtmConfiguration.xml";  // of the fixtures folder
  DtmConfigurationPtr configuration_;
  com::ComPtr<TransferGenericDtm> dtm_;
  com::ComPtr<RecordingFrame> frame_;
  DtmConfigurationHelper helper_;
  com::ComPtr<IGlobalInterfaceTable> git_;
  DWORD dtmCookie_ = 0;
  DWORD containerCookie_ = 0;
  TransferCancelHandles cancel_;
  FakeTransferDtm* fake_ = nullptr;
};

// ---------------------------------------------------------------------------
// Upload
// ---------------------------------------------------------------------------

TEST_F(TransferTest, UploadKeepsWhatWasReadAndReportsEachFailedRead) {
  struct Case {
    const char* name;
    std::map<std::wstring, ReadAnswer> answers;
    std::vector<std::wstring> kept;
    std::vector<std::wstring> errors;
    bool success;
    ULONG finishedStatus;
    std::vector<std::wstring> notKept = {};  // read, but the offline data set could not keep them
  };
  std::vector<std::wstring> allButTwo = Items(1, 13);
  allButTwo.erase(allButTwo.begin() + 1);
  const Case cases[] = {
      {"every read good", {}, Items(1, 13), {}, true, 0},
      {"the item's status fails",
       {{L"ITEM02", {Status::kProcessItemReadFailed, Status::kProcessItemReadFailed}}},
       allButTwo,
       {L"Read failed for Label 02(ITEM02)"},
       false,
       0x80000011u},
      {"the call fails and leaves no result",
       {{L"ITEM02", {Status::kTimeout, 0, true}}},
       allButTwo,
       {L"Read failed for Label 02(ITEM02)"},
       false,
       0x80000016u},
      // A failed call whose result names the item with a good status is not
      // reported, but its value is not taken either.
      {"the call fails, the result looks good", {{L"ITEM02", {Status::kCommunicationError, 0}}}, allButTwo, {}, true,
       0x80000002u},
      // Read well, but the project does not hold what the device does.
      {"values the data set cannot keep",
       {},
       Items(1, 13),
       {L"Value not kept for Label 05(ITEM05)", L"Value not kept for Label 09(ITEM09)"},
       false,
       0,
       {L"ITEM05", L"ITEM09"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    auto worker = Make<UploadHandler>();
    fake_->deviceReads = c.answers;
    fake_->notKept = c.notKept;
    dtm_->offlineRefused.insert(c.notKept.begin(), c.notKept.end());
    RunWorker(*worker);
    PumpUntil([&] { return !dtm_->dialogs.empty(); });

    EXPECT_EQ(fake_->deviceReadNames, Items(1, 13));
    ASSERT_EQ(dtm_->offlineWrites.size(), 1u);
    EXPECT_EQ(NamesOf(dtm_->offlineWrites[0]), c.kept);
    // The DTM object's cache copy is limited to the same names.
    EXPECT_TRUE(fake_->uploadedSet);
    EXPECT_EQ(fake_->uploaded, c.kept);
    // What the data set kept is the device's, not a change made offline.
    std::vector<std::wstring> device;
    for (const std::wstring& name : c.kept)
      if (std::find(c.notKept.begin(), c.notKept.end(), name) == c.notKept.end()) device.push_back(name);
    EXPECT_EQ(fake_->markedAsDeviceValues, device);
    EXPECT_EQ(frame_->errors, c.errors);
    ASSERT_EQ(frame_->uploads.size(), 1u);
    EXPECT_EQ(frame_->uploads[0].invokeId, kInvokeId);
    EXPECT_EQ(frame_->uploads[0].success, c.success);
    ASSERT_EQ(dtm_->uploadFinished.size(), 1u);
    EXPECT_EQ(dtm_->uploadFinished[0].result, c.finishedStatus);
    ASSERT_EQ(dtm_->dialogs.size(), 1u);
    EXPECT_EQ(dtm_->dialogs[0],
              (std::vector<std::wstring>{L"messageInformation", L"buttonsOk", L"buttonOk", L"Information", kSaveMessage}));
    EXPECT_TRUE(fake_->ended);
  }
}

TEST_F(TransferTest, UploadProgressCountsTheItemsDoneAndClosesTheDisplay) {
  auto worker = Make<UploadHandler>();
  RunWorker(*worker);
  EXPECT_EQ(frame_->ShownPercents(), (std::vector<int>{0, 7, 15, 23, 30, 38, 46, 53, 61, 69, 76, 84, 92}));
  EXPECT_EQ(frame_->progress.front().text, L"Uploading Label 01");
  ASSERT_FALSE(frame_->progress.empty());
  EXPECT_EQ(frame_->progress.back().text, L"Done");
  EXPECT_EQ(frame_->progress.back().percent, 100);
  EXPECT_FALSE(frame_->progress.back().shown);
}

TEST_F(TransferTest, ConnectionLossEndsTheUploadOnTheEleventhLostItem) {
  struct Case {
    const char* name;
    int lost;
    ReadAnswer answer;
    std::vector<std::wstring> read;
  };
  const ReadAnswer itemLost{Status::kNotConnected, Status::kNotConnected};
  const ReadAnswer callLost{Status::kNotConnected, 0, true};
  const Case cases[] = {
      {"ten lost items", 10, itemLost, Items(1, 13)},
      {"eleven lost items", 11, itemLost, Items(1, 11)},
      {"eleven reads refused for the lost connection", 11, callLost, Items(1, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    auto worker = Make<UploadHandler>();
    for (const std::wstring& name : Items(1, c.lost)) fake_->deviceReads[name] = c.answer;
    RunWorker(*worker);
    EXPECT_EQ(fake_->deviceReadNames, c.read);
    ASSERT_EQ(frame_->uploads.size(), 1u);
    EXPECT_FALSE(frame_->uploads[0].success);
  }
}

TEST_F(TransferTest, CancelledUploadKeepsTheValuesReadSoFarAndReportsNoFinish) {
  auto worker = Make<UploadHandler>();
  HANDLE owner = cancel_.owner;
  fake_->beforeDeviceRead = [owner](const std::wstring& name) {
    if (name == L"ITEM03") SetEvent(owner);  // the frame cancels while item 3 is read
  };
  RunWorker(*worker);
  PumpPending();  // a dialog handed over would be shown now

  EXPECT_EQ(fake_->deviceReadNames, Items(1, 3));
  ASSERT_EQ(dtm_->offlineWrites.size(), 1u);
  EXPECT_EQ(NamesOf(dtm_->offlineWrites[0]), Items(1, 3));
  EXPECT_TRUE(frame_->uploads.empty());
  EXPECT_TRUE(dtm_->uploadFinished.empty());
  EXPECT_TRUE(dtm_->dialogs.empty());
  EXPECT_TRUE(fake_->ended);
}

TEST_F(TransferTest, AReleaseDuringTheUploadFailsItAtTheFirstItemNotRead) {
  auto worker = Make<UploadHandler>();
  fake_->releasedBefore = 3;
  RunWorker(*worker);
  PumpUntil([&] { return !dtm_->dialogs.empty(); });

  EXPECT_EQ(fake_->deviceReadNames, Items(1, 3));
  ASSERT_EQ(dtm_->offlineWrites.size(), 1u);
  EXPECT_EQ(NamesOf(dtm_->offlineWrites[0]), Items(1, 3));
  // One failure for the item the release stopped at, none for the rest.
  EXPECT_EQ(frame_->errors, std::vector<std::wstring>{L"Read failed for Label 04(ITEM04)"});
  ASSERT_EQ(frame_->uploads.size(), 1u);
  EXPECT_FALSE(frame_->uploads[0].success);
  ASSERT_EQ(dtm_->uploadFinished.size(), 1u);
  EXPECT_EQ(dtm_->uploadFinished[0].result, 0x80000029u);
  EXPECT_TRUE(fake_->ended);
}

// Reports made on another thread reach the frame on the report window's own
// thread, in order, and the reporting thread never waits for that thread.
TEST_F(TransferTest, ReportsFromAnotherThreadReachTheFrameInOrderWithoutWaitingForIt) {
  TransferProgress reports;
  reports.SetGlobalInterfaceTable(git_.get());
  reports.SetFdtContainerCookie(containerCookie_);
  reports.SetSystemTag(L"TT-101");
  std::atomic<bool> done{false};
  std::thread reader([&] {
    reports.Progress(L"Uploading A", 0);
    reports.ErrorMessage(L"Read failed for A(A)");
    reports.Progress(L"Uploading B", 50);
    done = true;
  });
  // This thread does not pump meanwhile: the reader ends on its own.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  reader.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(frame_->reports.empty());

  PumpUntil([&] { return frame_->reports.size() == 3; });
  EXPECT_EQ(frame_->reports, (std::vector<std::wstring>{L"progress 0 Uploading A", L"error Read failed for A(A)",
                                                        L"progress 50 Uploading B"}));
  for (DWORD thread : frame_->reportThreads) EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST_F(TransferTest, UploadListFollowsTheFeaturesAndTheFrame) {
  struct Case {
    const char* name;
    std::wstring schemaPath;
    std::vector<std::wstring> list;
  };
  const Case cases[] = {
      {"an ordinary frame: the upload section", L"/frame/schemas/", Items(1, 13)},
      // Under the test frame the download section's items, each feature-checked:
      // present kept, absent and unknown features left out; a command is read
      // as any item (only a download never sends one).
      {"the dtminspector frame: the download section", L"/opt/DtmInspector/schemas/", {L"SENSOR2", L"TRIGGER"}},
      {"the word at the very start does not count", L"dtminspector/schemas/", Items(1, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto worker = Make<UploadHandler>();
    fake_->schemaPath = c.schemaPath;
    worker->ThreadEntry();
    TransferItemList list;
    worker->GetUploadItemCollection(list);
    EXPECT_EQ(NamesOf(list), c.list);
    worker->ThreadExit();
    worker.reset();
    Reset();
  }
}

// The chosen items, or the section's whose feature holds; never a command.
TEST_F(TransferTest, DownloadListIsTheChosenItemsOrTheFilteredSection) {
  struct Case {
    const char* name;
    std::vector<std::wstring> chosen;
    std::wstring schemaPath;
    std::vector<std::wstring> list;
  };
  const Case cases[] = {
      {"two chosen items", {L"ITEM05", L"ITEM01"}, L"/frame/schemas/", {L"ITEM05", L"ITEM01"}},
      {"none chosen", {}, L"/frame/schemas/", {L"SENSOR2"}},
      {"chosen, under the test frame", {L"ITEM05"}, L"/x/dtminspector/", {L"ITEM05", L"SENSOR2"}},
      // A command (TRIGGER, of kind "command") is never listed, chosen or in the section.
      {"a command chosen", {L"TRIGGER", L"ITEM05"}, L"/frame/schemas/", {L"ITEM05"}},
      {"a command chosen, under the test frame", {L"TRIGGER"}, L"/x/dtminspector/", {L"SENSOR2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto worker = Make<DownloadHandler>();
    fake_->downloadItems = c.chosen;
    fake_->schemaPath = c.schemaPath;
    worker->ThreadEntry();
    TransferItemList list;
    worker->GetDownloadItemCollection(list);
    EXPECT_EQ(NamesOf(list), c.list);
    worker->ThreadExit();
    worker.reset();
    Reset();
  }
}

// ---------------------------------------------------------------------------
// Download
// ---------------------------------------------------------------------------

TEST_F(TransferTest, DownloadProgressFromEmptyToManyItems) {
  struct Case {
    const char* name;
    std::vector<std::wstring> chosen;
    std::vector<int> shown;
    bool success;
  };
  const Case cases[] = {
      // Nothing to download: still 0, 60 and 100, and a failed finish.
      {"no items", {}, {0, 60, 100}, false},
      {"seven items", Items(1, 7), {0, 7, 14, 21, 28, 35, 42, 50, 60, 65, 70, 75, 80, 85, 90, 95, 100}, true},
      // Above 40 names the write step is 0.
      {"one item", Items(1, 1), {0, 50, 60, 100, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    auto worker = Make<DownloadHandler>();
    fake_->downloadItems = c.chosen;
    // Without the application folder no section item passes its feature check.
    dtm_->failApplicationPath = c.chosen.empty();
    RunWorker(*worker);
    EXPECT_EQ(frame_->ShownPercents(), c.shown);
    for (const auto& p : frame_->progress) {
      if (p.shown) {
        EXPECT_EQ(p.text, L"Downloading..");
      }
    }
    EXPECT_EQ(fake_->writtenNames, c.chosen);
    ASSERT_EQ(frame_->downloads.size(), 1u);
    EXPECT_EQ(frame_->downloads[0].success, c.success);
    EXPECT_EQ(dtm_->allDataLoaded, 1);
    if (c.chosen.empty()) {
      EXPECT_EQ(frame_->errors, std::vector<std::wstring>{L"No items to download, data exchange impossible!!!"});
      EXPECT_EQ(fake_->writeBatches, 0);
    }
    EXPECT_TRUE(fake_->ended);
  }
}

TEST_F(TransferTest, WriteFailuresAreReportedAndOnlyCommunicationFailuresFailTheDownload) {
  struct Case {
    StatusCode status;
    bool reported;  // the item is named as not written
    bool success;
    std::wstring reason;  // why, as the DTM object is told (not checked when empty)
  };
  const Case cases[] = {
      {Status::kNoRequest, true, true, L"not sent (status 0x80000001)"},
      {Status::kProcessItemReadFailed, true, true, L"not sent (status 0x80000011)"},
      {Status::kNoCommunicationInterface, true, false,
       L"not received by the device: the communication failed (status 0x80000010)"},
      {Status::kFrameRefused, true, false, L"not received by the device: the communication failed (status 0x80000004)"},
      {Status::kNotConnected, true, false, L"not received by the device: the communication failed (status 0x80000027)"},
      {Status::kCommunicationError, true, false,
       L"not received by the device: the communication failed (status 0x80000002)"},
      {Status::kTimeout, true, false, L"not received by the device: the communication failed (status 0x80000016)"},
      {Status::kWriteConversionFailed, true, true,
       L"not sent: the value does not convert to the item's device type (status 0x04000004)"},
      {Status::kNoWriteCommand, true, true, L"not sent: the DTM has no write command for it (status 0x80000025)"},
      {Status::kDeviceErrorFirst, true, true, L"refused by the device (status 0x80000055)"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Every outcome a method page, `write` and a single-device answer judge
  // alike: one not written is named; none of them fails the download.
  for (const write_judgements::WriteJudgement& row : write_judgements::kWriteJudgements)
    all.push_back({row.status, !row.written, true, L""});
  for (const Case& c : all) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<std::uint32_t>(c.status));
    Reset();
    auto worker = Make<DownloadHandler>();
    fake_->downloadItems = Items(1, 3);
    fake_->writeStatus[L"ITEM02"] = c.status;
    RunWorker(*worker);
    EXPECT_EQ(frame_->errors, c.reported ? std::vector<std::wstring>{L"Write Item Failed for : Label 02\n"}
                                         : std::vector<std::wstring>{});
    // The DTM object learns the item by its name.
    EXPECT_TRUE(fake_->notWrittenSet);
    EXPECT_EQ(fake_->notWritten, c.reported ? std::vector<std::wstring>{L"ITEM02"} : std::vector<std::wstring>{});
    if (c.reported && !c.reason.empty()) {
      ASSERT_EQ(fake_->notWrittenNotes.size(), 1u);
      EXPECT_EQ(fake_->notWrittenNotes[0].reason, c.reason);
    }
    ASSERT_EQ(frame_->downloads.size(), 1u);
    EXPECT_EQ(frame_->downloads[0].success, c.success);
  }
}

// An item the offline data set does not hold (an older or damaged project)
// is never sent: it is reported as not written like a refused one, and the
// other items are written.
TEST_F(TransferTest, AnItemMissingFromTheOfflineDataSetIsReportedAsNotWritten) {
  const ReadAnswer answers[] = {
      {Status::kNotInOfflineDataSet, Status::kNotInOfflineDataSet},  // the read fails
      {0, Status::kNotInOfflineDataSet},                             // the call succeeds, the item's read fails
  };
  for (const ReadAnswer& answer : answers) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<std::uint32_t>(answer.call));
    Reset();
    auto worker = Make<DownloadHandler>();
    fake_->downloadItems = Items(1, 4);
    fake_->offlineReads[L"ITEM03"] = answer;
    RunWorker(*worker);
    EXPECT_EQ(fake_->writtenNames, (std::vector<std::wstring>{L"ITEM01", L"ITEM02", L"ITEM04"}));
    EXPECT_EQ(frame_->errors, std::vector<std::wstring>{L"Write Item Failed for : Label 03\n"});
    EXPECT_EQ(fake_->notWrittenNotes,
              (std::vector<TransferItemNote>{{L"ITEM03", L"not in the project's data set (status 0x8000002D)"}}));
    // Reads 12.5 each; then 60 and the four items of 10 each.
    EXPECT_EQ(frame_->ShownPercents(), (std::vector<int>{0, 12, 25, 37, 50, 60, 70, 80, 90, 100, 100}));
    ASSERT_EQ(frame_->downloads.size(), 1u);
    EXPECT_TRUE(frame_->downloads[0].success);
  }
}

// A value the DTM's value check refuses (the device would refuse it) is
// never sent: it is reported as not written, with the check's reason, and the
// other items are written.
TEST_F(TransferTest, AValueTheValueCheckRefusesIsNotSentAndItsReasonIsGiven) {
  Reset();
  auto worker = Make<DownloadHandler>();
  fake_->downloadItems = Items(1, 4);
  fake_->refusals[L"ITEM02"] = L"the item takes whole numbers only, not \"2.5\"";
  RunWorker(*worker);
  EXPECT_EQ(fake_->writtenNames, (std::vector<std::wstring>{L"ITEM01", L"ITEM03", L"ITEM04"}));
  EXPECT_EQ(frame_->errors, std::vector<std::wstring>{
                                L"Write Item Failed for : Label 02 (the item takes whole numbers only, not \"2.5\")\n"});
  EXPECT_EQ(fake_->notWritten, std::vector<std::wstring>{L"ITEM02"});
  ASSERT_EQ(frame_->downloads.size(), 1u);
  EXPECT_TRUE(frame_->downloads[0].success);
}

// A value the check refuses keeps every value a rule binds to it, through
// each other, from the device: the group goes whole or not at all. A member
// the device holds already is as chosen and not named; the others are named
// with the refused value and why.
TEST_F(TransferTest, AValueTheCheckRefusesKeepsItsWholeGroupFromTheDevice) {
  struct Case {
    const char* name;
    std::map<std::wstring, std::vector<std::wstring>> related;
    std::map<std::wstring, LONG> deviceHolds;  // values the device holds as the project does
    std::vector<std::wstring> written;
    std::vector<std::wstring> notWritten;
  };
  const Case cases[] = {
      {"no rule binds it", {}, {}, {L"ITEM01", L"ITEM03", L"ITEM04"}, {L"ITEM02"}},
      {"a pair", {{L"ITEM02", {L"ITEM03"}}}, {}, {L"ITEM01", L"ITEM04"}, {L"ITEM02", L"ITEM03"}},
      {"bound the other way", {{L"ITEM04", {L"ITEM02"}}, {L"ITEM02", {L"ITEM04"}}}, {}, {L"ITEM01", L"ITEM03"},
       {L"ITEM02", L"ITEM04"}},
      {"a chain", {{L"ITEM02", {L"ITEM03"}}, {L"ITEM03", {L"ITEM04"}}}, {}, {L"ITEM01"},
       {L"ITEM02", L"ITEM03", L"ITEM04"}},
      {"a member the device holds", {{L"ITEM02", {L"ITEM03"}}}, {{L"ITEM03", 7}}, {L"ITEM01", L"ITEM04"},
       {L"ITEM02"}},
      {"bound to an item outside the download", {{L"ITEM02", {L"OTHER"}}}, {}, {L"ITEM01", L"ITEM03", L"ITEM04"},
       {L"ITEM02"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    auto worker = Make<DownloadHandler>();
    fake_->downloadItems = Items(1, 4);
    fake_->refusals[L"ITEM02"] = L"outside its limit";
    fake_->related = c.related;
    for (const auto& [name, value] : c.deviceHolds) {
      fake_->values[name] = value;
      fake_->deviceValues[name] = value;
    }
    RunWorker(*worker);
    EXPECT_EQ(fake_->writtenNames, c.written);
    EXPECT_EQ(fake_->notWritten, c.notWritten);
    for (const TransferItemNote& note : fake_->notWrittenNotes) {
      if (note.name == L"ITEM02") {
        EXPECT_EQ(note.reason, L"not sent: outside its limit");
      } else {
        EXPECT_TRUE(note.reason.starts_with(L"not sent: the DTM refused Label 02 of the same group (Label 02"))
            << platform::Narrow(note.reason);
        EXPECT_TRUE(note.reason.ends_with(L"): outside its limit")) << platform::Narrow(note.reason);
      }
    }
  }
}

// A device whose write lock is closed is written nothing: the download fails
// and names the lock once (not every item's refusal); an open lock, or one
// that cannot be read, leaves the download to the device.
TEST_F(TransferTest, AWriteLockedDeviceIsWrittenNothingAndTheLockIsNamedOnce) {
  struct Case {
    const char* name;
    std::optional<LONG> lock;  // the device's lock value; nothing: its read fails
    bool locked;
  };
  const Case cases[] = {{"locked", 2, true}, {"not locked", 1, false}, {"not read", std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    auto worker = Make<DownloadHandler>();
    fake_->downloadItems = Items(1, 3);
    fake_->lockItem = L"ITEM10";
    if (c.lock) {
      fake_->deviceValues[L"ITEM10"] = *c.lock;
    } else {
      fake_->deviceReads[L"ITEM10"] = ReadAnswer{Status::kCommunicationError, Status::kCommunicationError};
    }
    RunWorker(*worker);
    ASSERT_EQ(frame_->downloads.size(), 1u);
    EXPECT_EQ(frame_->downloads[0].success, !c.locked);
    if (!c.locked) {
      EXPECT_EQ(fake_->writtenNames, Items(1, 3));
      EXPECT_TRUE(fake_->notes.empty());
      continue;
    }
    EXPECT_EQ(fake_->writeBatches, 0);
    EXPECT_TRUE(fake_->notWritten.empty());
    ASSERT_EQ(fake_->notes.size(), 1u);
    EXPECT_EQ(fake_->notes[0].name, L"ITEM10");
    EXPECT_TRUE(fake_->notes[0].reason.starts_with(L"the device is write locked (Label 10): nothing was downloaded"))
        << platform::Narrow(fake_->notes[0].reason);
    ASSERT_EQ(frame_->errors.size(), 1u);
    const std::wstring& error = frame_->errors[0];
    EXPECT_NE(error.find(L"write locked"), std::wstring::npos) << platform::Narrow(error);
    EXPECT_EQ(error.find(L"write locked"), error.rfind(L"write locked")) << platform::Narrow(error);
  }
}

// An item the project holds no value for (a new project's sensor serial
// number) is neither read nor written nor named: the device keeps its own.
TEST_F(TransferTest, AnItemTheDataSetHoldsNoValueForIsLeftAlone) {
  Reset();
  auto worker = Make<DownloadHandler>();
  fake_->downloadItems = Items(1, 4);
  fake_->noValue = {L"ITEM02"};
  RunWorker(*worker);
  EXPECT_EQ(fake_->offlineReadNames, (std::vector<std::wstring>{L"ITEM01", L"ITEM03", L"ITEM04"}));
  EXPECT_EQ(fake_->writtenNames, (std::vector<std::wstring>{L"ITEM01", L"ITEM03", L"ITEM04"}));
  EXPECT_TRUE(frame_->errors.empty());
  EXPECT_TRUE(fake_->notWrittenSet);
  EXPECT_TRUE(fake_->notWritten.empty());
  ASSERT_EQ(frame_->downloads.size(), 1u);
  EXPECT_TRUE(frame_->downloads[0].success);
}

// An item the device keeps (a sensor's trim) is written only where the
// project changed it offline; otherwise it is left as the device holds it,
// and named where the device's value differs from the project's, as the
// DTM's compare compares them (two forms of one date are alike). One the
// project's data set lacks is missing from the project: named as not
// written, and the download fails, as for every other item it lacks.
TEST_F(TransferTest, AnItemTheDeviceKeepsIsWrittenOnlyWhereTheProjectChangedIt) {
  struct Case {
    const char* name;
    bool changed;
    std::optional<LONG> device;  // the device's value (the project's is 7); none: another
    bool missing;                // the project's data set lacks it
    bool tensAlike;              // the DTM compares values by their tens (7 and 3 alike, 7 and 17 not)
    std::vector<std::wstring> written;
    std::vector<TransferItemNote> left;
    std::vector<std::wstring> notWritten = {};
  };
  const std::wstring kLeft = L"not changed in the project, left as the device holds it";
  const Case cases[] = {
      {"changed in the project", true, std::nullopt, false, false, {L"ITEM01", L"TRIM"}, {}},
      {"not changed, the device's differs", false, std::nullopt, false, false, {L"ITEM01"}, {{L"TRIM", kLeft}}},
      {"not changed, the device's the same", false, 7, false, false, {L"ITEM01"}, {}},
      {"not changed, the device's alike as the DTM compares", false, 3, false, true, {L"ITEM01"}, {}},
      {"not changed, the device's different as the DTM compares", false, 17, false, true, {L"ITEM01"},
       {{L"TRIM", kLeft}}},
      {"not in the project's data set", false, std::nullopt, true, false, {L"ITEM01"}, {}, {L"TRIM"}},
      {"not in the project's data set, the device's the same", false, 7, true, false, {L"ITEM01"}, {}, {L"TRIM"}},
  };
  configurationFile_ = L"KeepDeviceValue.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    auto worker = Make<DownloadHandler>();
    if (c.tensAlike)
      fake_->comparedText = [](DtmLib::DataItemType, const DtmLib::ItemValue& value) {
        return std::to_wstring(value.GetIntValue() / 10);
      };
    if (!c.changed) fake_->unchanged = {L"TRIM"};
    fake_->values[L"TRIM"] = 7;
    if (c.device) fake_->deviceValues[L"TRIM"] = *c.device;
    if (c.missing) fake_->offlineReads[L"TRIM"] = {Status::kNotInOfflineDataSet, Status::kNotInOfflineDataSet};
    RunWorker(*worker);
    EXPECT_EQ(fake_->writtenNames, c.written);
    EXPECT_EQ(fake_->left, c.left);
    EXPECT_EQ(fake_->notWritten, c.notWritten);
    ASSERT_EQ(frame_->downloads.size(), 1u);
    EXPECT_TRUE(frame_->downloads[0].success);
  }
}

// A download that wrote no item did not succeed, whatever the device's
// reasons; a list whose values the data set lacks sends nothing at all.
TEST_F(TransferTest, ADownloadThatWroteNoItemFails) {
  struct Case {
    const char* name;
    std::map<std::wstring, StatusCode> refused;
    std::map<std::wstring, ReadAnswer> missing;
    std::vector<std::wstring> errors;
  };
  const Case cases[] = {
      {"every item refused",
       {{L"ITEM01", Status::kNoRequest}, {L"ITEM02", Status::kWriteConversionFailed}},
       {},
       {L"Write Item Failed for : Label 01\nWrite Item Failed for : Label 02\n"}},
      {"no value in the data set",
       {},
       {{L"ITEM01", {Status::kNotInOfflineDataSet, Status::kNotInOfflineDataSet}},
        {L"ITEM02", {Status::kNotInOfflineDataSet, Status::kNotInOfflineDataSet}}},
       {L"Write Item Failed for : Label 01\nWrite Item Failed for : Label 02\n",
        L"No items to download, data exchange impossible!!!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    auto worker = Make<DownloadHandler>();
    fake_->downloadItems = Items(1, 2);
    fake_->writeStatus = c.refused;
    fake_->offlineReads = c.missing;
    RunWorker(*worker);
    EXPECT_EQ(frame_->errors, c.errors);
    EXPECT_EQ(fake_->notWritten, (std::vector<std::wstring>{L"ITEM01", L"ITEM02"}));
    ASSERT_EQ(frame_->downloads.size(), 1u);
    EXPECT_FALSE(frame_->downloads[0].success);
  }
}

TEST_F(TransferTest, ReleaseDuringADownloadAfterAFailedItemReportsFailure) {
  auto worker = Make<DownloadHandler>();
  fake_->downloadItems = Items(1, 3);
  fake_->writeStatus[L"ITEM02"] = Status::kNoRequest;
  dtm_->SetValue(L"PARAM_PREPARE_TO_RELEASE_CALLED", com::Variant::Bool(true));
  RunWorker(*worker);
  ASSERT_EQ(frame_->downloads.size(), 1u);
  EXPECT_FALSE(frame_->downloads[0].success);
  EXPECT_TRUE(frame_->errors.empty());
  EXPECT_TRUE(fake_->ended);
  EXPECT_EQ(fake_->notWritten, std::vector<std::wstring>{L"ITEM02"});
  // Item 1 counted (60 + 13), item 3's result never looked at.
  EXPECT_EQ(frame_->ShownPercents().back(), 73);
}

TEST_F(TransferTest, CancelledDownloadWritesNothingAndLeavesTheEndToTheCancel) {
  auto worker = Make<DownloadHandler>();
  fake_->downloadItems = Items(1, 3);
  SetEvent(cancel_.owner);
  RunWorker(*worker);
  EXPECT_TRUE(fake_->offlineReadNames.empty());
  EXPECT_EQ(fake_->writeBatches, 0);
  EXPECT_TRUE(frame_->downloads.empty());
  EXPECT_EQ(dtm_->allDataLoaded, 0);
  EXPECT_FALSE(fake_->ended);
}

// ---------------------------------------------------------------------------
// The cancel against the worker's end
// ---------------------------------------------------------------------------

// The frame's cancel and the worker's end both take the DTM object's running
// flag down; only the first ends the transfer. A cancel that wins ends the
// worker as a cancelled transfer wherever it is (no finish report, whatever
// it read still kept by an upload); one that comes once the worker has
// handed its end over (at the latest when the frame is told) is refused and
// the worker's report stands.
TEST_F(TransferTest, ACancelEndsTheTransferOnlyWhenItComesBeforeTheWorkersEnd) {
  enum class At { LastItemRead, DownloadWrite, WorkerEnd, FinishReport };
  struct Case {
    const char* name;
    bool upload;
    At at;
    bool accepted;
    // The download's values go out in every case but a cancel before the write.
    std::vector<std::wstring> errors;
  };
  const std::vector<std::wstring> none;
  const std::vector<std::wstring> item2{L"Write Item Failed for : Label 02\n"};
  // A download takes its end over just before its first write: a cancel
  // until then ends it with nothing written; from then on it is refused.
  const Case cases[] = {
      {"upload: while its last item is read", true, At::LastItemRead, true, none},
      {"upload: as the worker ends", true, At::WorkerEnd, true, none},
      {"upload: when the frame is told it finished", true, At::FinishReport, false, none},
      {"download: as the worker takes its end before the first write", false, At::WorkerEnd, true, none},
      {"download: while the values are written", false, At::DownloadWrite, false, item2},
      {"download: when the frame is told it finished", false, At::FinishReport, false, item2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::unique_ptr<UploadDownloadBase> worker;
    if (c.upload) {
      worker = Make<UploadHandler>();
    } else {
      worker = Make<DownloadHandler>();
      fake_->downloadItems = Items(1, 3);
      // A failure that is reported but leaves the download a success.
      fake_->writeStatus[L"ITEM02"] = Status::kNoRequest;
    }
    FakeTransferDtm* fake = fake_;
    std::optional<bool> accepted;
    auto cancel = [fake, &accepted] {
      if (!accepted) accepted = fake->Cancel();
    };
    switch (c.at) {
      case At::LastItemRead:
        fake_->beforeDeviceRead = [cancel](const std::wstring& name) {
          if (name == L"ITEM13") cancel();
        };
        break;
      case At::DownloadWrite:
        fake_->beforeWrite = cancel;
        break;
      case At::WorkerEnd:
        fake_->beforeTransferEnded = cancel;
        break;
      case At::FinishReport:
        frame_->onFinished = cancel;
        break;
    }
    RunWorker(*worker);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(*accepted, c.accepted);
    EXPECT_FALSE(fake_->running);  // the transfer ended either way

    const std::vector<RecordingFrame::Finish>& finishes = c.upload ? frame_->uploads : frame_->downloads;
    if (c.accepted) {
      EXPECT_TRUE(finishes.empty());
      EXPECT_TRUE(dtm_->uploadFinished.empty());
      EXPECT_EQ(dtm_->allDataLoaded, 0);
      PumpPending();  // a dialog handed over would be shown now
      EXPECT_TRUE(dtm_->dialogs.empty());
    } else {
      ASSERT_EQ(finishes.size(), 1u);
      EXPECT_TRUE(finishes[0].success);
      if (c.upload) {
        EXPECT_EQ(dtm_->uploadFinished.size(), 1u);
        PumpUntil([&] { return !dtm_->dialogs.empty(); });
        EXPECT_EQ(dtm_->dialogs.size(), 1u);
      } else {
        EXPECT_EQ(dtm_->allDataLoaded, 1);
      }
    }
    EXPECT_EQ(frame_->errors, c.errors);
    if (c.upload) {
      // Every item was read; a cancelled upload keeps them as one that finished.
      EXPECT_EQ(fake_->deviceReadNames, Items(1, 13));
      ASSERT_EQ(dtm_->offlineWrites.size(), 1u);
      EXPECT_EQ(NamesOf(dtm_->offlineWrites[0]), Items(1, 13));
    } else {
      // A cancelled download wrote nothing, leaves its progress display open
      // and shows no step of the results.
      EXPECT_EQ(fake_->writtenNames, c.accepted ? std::vector<std::wstring>{} : Items(1, 3));
      const std::vector<int> shown = frame_->ShownPercents();
      const bool resultsShown = std::find(shown.begin(), shown.end(), 60) != shown.end();
      EXPECT_EQ(resultsShown, !c.accepted);
      const bool closed = !frame_->progress.empty() && !frame_->progress.back().shown;
      EXPECT_EQ(closed, !c.accepted);
    }
    worker.reset();
  }
}

// ---------------------------------------------------------------------------
// The cancel event's two handles
// ---------------------------------------------------------------------------

TEST(TransferCancelEvent, EachSideClosesOnlyItsOwnHandle) {
  struct Case {
    const char* name;
    bool workerClosesFirst;
  };
  for (const Case& c : {Case{"the worker ends first", true}, Case{"the object cancels and forgets first", false}}) {
    SCOPED_TRACE(c.name);
    TransferCancelHandles handles;
    ASSERT_TRUE(CreateTransferCancelEvent(&handles));
    ASSERT_NE(handles.owner, handles.worker);
    EXPECT_EQ(WaitForSingleObject(handles.worker, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    if (c.workerClosesFirst) {
      ASSERT_TRUE(CloseHandle(handles.worker));
      // A cancel after the worker has gone signals a live event.
      EXPECT_TRUE(SetEvent(handles.owner));
      EXPECT_EQ(WaitForSingleObject(handles.owner, 0), static_cast<DWORD>(WAIT_OBJECT_0));
      EXPECT_TRUE(CloseHandle(handles.owner));
    } else {
      ASSERT_TRUE(SetEvent(handles.owner));
      ASSERT_TRUE(CloseHandle(handles.owner));
      // The worker still sees the cancel through its own handle.
      EXPECT_EQ(WaitForSingleObject(handles.worker, 0), static_cast<DWORD>(WAIT_OBJECT_0));
      EXPECT_TRUE(CloseHandle(handles.worker));
    }
  }
}

}  // namespace
