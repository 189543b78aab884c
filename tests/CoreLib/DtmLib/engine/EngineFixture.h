// Shared pieces of the engine tests: a frame thread (a message loop in its own
// single-threaded apartment, as the frame's user-interface thread), a DTM
// object double that serves configuration text and records its calls, a
// capture of the library's log lines, and a harness that runs a transaction
// manager against fake data sources and a fake frame communication.
#pragma once

#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "platform/com/apartment.h"
#include "platform/com/git.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "tests/support/FakeDataSource.h"
#include "tests/support/FakeFrameCommunication.h"
#include "tests/support/FakeGenericDtm.h"
#include "tests/support/FrameThread.h"
#include "tests/support/DispatchObject.h"

namespace engine_test {

inline std::wstring FixturePath() {
  return platform::Widen(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/engine/fixtures/DtmConfiguration.xml");
}

// Polls `done` until it holds; fails the test after a generous real-time
// bound so that a fault shows as a failure, not a hang.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// An ordered record of what happened, written from any thread.
class EventLog {
 public:
  void Add(std::wstring event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::wstring> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Position of the first event equal to `event`; -1 when absent.
  int IndexOf(const std::wstring& event) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < events_.size(); ++i)
      if (events_[i] == event) return static_cast<int>(i);
    return -1;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::wstring> events_;
};

// Captures the library's log lines (DEBUG and up) for its lifetime, from any thread.
class LogCapture {
 public:
  LogCapture() : appender_(std::make_shared<Appender>()), previous_(DtmLib::Logger()->getLevel()) {
    DtmLib::Logger()->addAppender(appender_);
    DtmLib::Logger()->setLevel(log4cxx::Level::getDebug());
  }
  ~LogCapture() {
    DtmLib::Logger()->removeAppender(appender_);
    DtmLib::Logger()->setLevel(previous_);
  }
  bool Has(const std::string& level, const std::string& text) const {
    std::lock_guard lock(appender_->mutex);
    for (const auto& [l, t] : appender_->lines)
      if (l == level && t == text) return true;
    return false;
  }
  int Count(const std::string& level, const std::string& text) const {
    std::lock_guard lock(appender_->mutex);
    int n = 0;
    for (const auto& [l, t] : appender_->lines)
      if (l == level && t == text) ++n;
    return n;
  }

 private:
  struct Appender : log4cxx::AppenderSkeleton {
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
      std::string level;
      event->getLevel()->toString(level);
      std::lock_guard lock(mutex);
      lines.emplace_back(level, event->getRenderedMessage());
    }
    void close() override {}
    bool requiresLayout() const override { return false; }
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> lines;
  };
  std::shared_ptr<Appender> appender_;
  log4cxx::LevelPtr previous_;
};

// A requester of asynchronous requests; records the thread its calls run on.
class RecordingDataExchange : public test_support::DispatchObject<IDtmDataExchange> {
 public:
  HRESULT ReadAsyncCallback(SAFEARRAY*, BSTR requestId, ULONG) override {
    std::lock_guard lock(mutex_);
    calls_.push_back({com::BstrToWString(requestId), GetCurrentThreadId()});
    return S_OK;
  }
  HRESULT WriteAsyncCallback(SAFEARRAY*, BSTR requestId, ULONG status) override {
    return ReadAsyncCallback(nullptr, requestId, status);
  }
  std::vector<std::pair<std::wstring, DWORD>> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::wstring, DWORD>> calls_;
};

// The DTM object as the engine sees it: configuration text, application data
// (from FakeGenericDtm), requesters by invoke id, and the release notice.
class EngineDtm : public FakeGenericDtm {
 public:
  explicit EngineDtm(EventLog* events = nullptr, DtmLib::DtmConfigurationPtr configuration = nullptr)
      : events_(events), configuration_(std::move(configuration)) {}

  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    if (!configuration_) return E_FAIL;
    return configuration_->GetSectionElementXml(com::Bstr(com::BstrToWString(section)).c_str(),
                                                com::Bstr(com::BstrToWString(element)).c_str(), xml);
  }
  HRESULT GetDtmDataExchangeCallback(BSTR invokeId, IDtmDataExchange** callback) override {
    if (callback == nullptr) return E_POINTER;
    *callback = nullptr;
    auto entry = requesters_.find(com::BstrToWString(invokeId));
    if (entry == requesters_.end()) return E_FAIL;
    *callback = entry->second.get();
    (*callback)->AddRef();
    return S_OK;
  }
  HRESULT NotifyPreparedToRelease() override {
    ++notifications_;
    if (events_) events_->Add(L"NotifyPreparedToRelease");
    return S_OK;
  }
  HRESULT GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) override {
    if (events_) events_->Add(L"GetApplicationData " + com::BstrToWString(key));
    return FakeGenericDtm::GetApplicationData(key, value, found);
  }

  // Set on the frame's thread before the worker starts.
  void AddRequester(const std::wstring& invokeId, com::ComPtr<IDtmDataExchange> requester) {
    requesters_[invokeId] = std::move(requester);
  }
  int Notifications() const { return notifications_; }

 private:
  EventLog* events_;
  DtmLib::DtmConfigurationPtr configuration_;
  std::map<std::wstring, com::ComPtr<IDtmDataExchange>> requesters_;
  int notifications_ = 0;  // frame thread only
};

// The frame's thread: a message loop in its own single-threaded apartment.
using FrameThread = test_support::FrameThread;

// A transaction manager wired as the DTM object wires it: the DTM object's
// interface and the frame's communication registered in the Global Interface
// Table on the frame's thread, an offline and an online fake data source
// (offline chosen), communication connected, a time-out of `timeout` ms. The
// fake communication answers every request with its invoke id and the text
// "value of " + request, unless a test changes the answer.
class Engine {
 public:
  explicit Engine(DWORD timeout = 5000) : tm_(new DtmLib::TransactionManager()) {
    offline.Initialize();
    online.Initialize();
    frame.Run([&] {
      git_ = com::GetGlobalInterfaceTable();
      dtm = com::MakeObject<EngineDtm>(&events);
      dtm->SetValue(L"ACTIVE_ACTIVEX_COUNT", com::Variant::I4(0));
      comm = com::MakeObject<FakeFrameCommunication>();
      ASSERT_EQ(git_->RegisterInterfaceInGlobal(dtm.get(), uuidof<IGenericDtm>(), &dtmCookie), S_OK);
      ASSERT_EQ(git_->RegisterInterfaceInGlobal(comm.get(), uuidof<IFdtCommunication>(), &commCookie), S_OK);
    });
    DtmLib::TransactionManager* tm = tm_;
    comm->SetAnswer([tm](const std::wstring& id, const std::wstring& request) {
      tm->OnTransactionResponse(com::Bstr(id).get(), com::Bstr(L"value of " + request).get());
    });
    tm_->SetGlobalInterfaceTable(git_.get());
    tm_->SetGenericDtmCookie(dtmCookie);
    tm_->SetOfflineDataSource(&offline);
    tm_->SetOnlineDataSource(&online);
    tm_->SwitchDatasource(DtmLib::DatasourceStatus_Offline);
    tm_->SetCommunicationCookie(commCookie);
    tm_->SetCommunicationStatus(DtmLib::CommunicationStatus_Connected);
    tm_->SetTimeout(timeout);
  }
  ~Engine() {
    if (thread_) StopAndJoin();
    delete tm_;
    frame.Run([&] {
      git_->RevokeInterfaceFromGlobal(dtmCookie);
      git_->RevokeInterfaceFromGlobal(commCookie);
      dtm.Reset();
      comm.Reset();
      git_.Reset();
    });
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  DtmLib::TransactionManager& tm() { return *tm_; }

  // Data sources serve requests through transactions with the fake frame.
  void UseTransactions(FakeDataSource& source) {
    DtmLib::TransactionManager* tm = tm_;
    source.SetRunner([tm](BSTR invokeId, BSTR request, BSTR* response) {
      return tm->ExecuteCommand(invokeId, request, response);
    });
  }

  void Start() {
    HANDLE handle = nullptr;
    ASSERT_TRUE(DtmLib::CreateNewThread(tm_, &handle));
    thread_.Reset(handle);
  }
  // Ends the worker and waits until its thread procedure has returned.
  void StopAndJoin() {
    tm_->StopThread();
    Join();
  }
  void Join() {
    if (!thread_) return;
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.Reset();
  }

  FrameThread frame;
  EventLog events;
  FakeDataSource offline{L"offline"};
  FakeDataSource online{L"online"};
  com::ComPtr<EngineDtm> dtm;
  com::ComPtr<FakeFrameCommunication> comm;
  DWORD dtmCookie = 0;
  DWORD commCookie = 0;

 private:
  com::ComPtr<IGlobalInterfaceTable> git_;
  DtmLib::TransactionManager* tm_;
  platform::win::UniqueHandle thread_;
};

}  // namespace engine_test
