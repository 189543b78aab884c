// The container tests' world: a DTM object that serves the containers'
// fixture configuration (tests/data/containers) and queues their requests,
// completed on demand from a worker thread through the container's
// IDtmDataExchange out of the Global Interface Table (as the transaction
// manager does); a frame (container, events, ActiveX requests); a site that
// records the position the container asks for; a host window the container
// is activated in.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <deque>
#include <map>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"
#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"
#include "CoreLib/DtmLib/Shell/CHiddenWindow.h"
#include "device/containers/CDtmGuiContainer.h"
#include "interfaces/XmlObject.h"
#include "platform/com/apartment.h"
#include "platform/com/git.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "tests/CoreLib/DtmLib/sheet/SheetFixture.h"
#include "tests/support/ContainerDtm.h"
#include "tests/support/FakePageHost.h"
#include "xmldocs/generic/DTMFunctionCall.h"

namespace container_test {

inline constexpr wchar_t kInvokeId[] = L"{5C0E7A10-0000-4000-8000-00000000C0DE}";

// Dispatches this thread's messages until `done` or a minute has passed.
template <class Done>
bool PumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  MSG msg;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::EnsureMessageQueue();
    // The DTM object registers the proxies of the in-house interfaces.
    DtmLib::RegisterGenericDtmProxies();
    auto configuration = std::make_shared<DtmLib::DtmConfiguration>();
    configuration->InitializeElementMap();
    ASSERT_EQ(configuration->LoadConfiguration(platform::Widen(DTM_SOURCE_DIR "/tests/data/containers/DtmConfiguration.xml")),
              S_OK);
    dtm_ = com::MakeObject<ContainerDtm>(configuration);
    sheet_test::SheetPlaces().clear();
    host_ = std::make_unique<CWnd>();
    ASSERT_TRUE(host_->CreateEx(0, L"Static", L"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 460}, nullptr, 0));
    site_ = com::MakeObject<FakeSite>();
  }
  void TearDown() override {
    JoinWorkers();
    if (container_) {
      VARIANT_BOOL released = VARIANT_FALSE;
      container_->PrepareToRelease(&released);
      container_->Close(0);
      container_.Reset();
    }
    platform::win::PumpPendingMessages();
    dtm_->hiddenWindow.reset();
    host_.reset();
    sheet_test::SheetPlaces().clear();
    platform::win::PumpPendingMessages();
  }

  // Creates the container of class T, activates it in the host window and
  // calls Init for the function id. Returns Init's result.
  template <class T = dtmvarn::CDtmGuiContainer>
  VARIANT_BOOL Open(int functionId, bool activate = true) {
    com::ComPtr<T> object = com::MakeObject<T>();
    container_ = com::ComPtr<DtmLib::DtmGuiContainerBase>(object.get());
    container_->SetClientSite(site_.get());
    if (activate) {
      RECT rect{0, 0, 680, 440};
      EXPECT_EQ(container_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, host_->m_hWnd, &rect), S_OK);
    }
    VARIANT_BOOL result = VARIANT_FALSE;
    // Init only asks the DTM object for its interfaces.
    EXPECT_EQ(container_->Init(com::Bstr(kInvokeId).get(), com::Bstr(std::to_wstring(functionId)).get(),
                               reinterpret_cast<IDtm*>(static_cast<IGenericDtm*>(dtm_.get())), &result),
              S_OK);
    return result;
  }
  // Handles the container window's pending messages (the deferred start-up).
  void Pump() { platform::win::PumpPendingMessages(); }

  // The results of a request as the DTM object's worker hands them over:
  // each item with its value from `values` (empty when absent), status 0.
  SAFEARRAY* ResultArray(const QueueOfRequests::Request& request, const std::map<std::wstring, com::Variant>& values) {
    return ContainerResultArray(*dtm_, request, values);
  }
  // Starts a worker thread that completes `request` through the container's
  // interface out of the Global Interface Table (the call runs on this thread
  // while it dispatches messages). `done` is set when the call has returned.
  void CompleteLater(const QueueOfRequests::Request& request, const std::map<std::wstring, com::Variant>& values = {}) {
    SAFEARRAY* array = ResultArray(request, values);
    ASSERT_NE(array, nullptr);
    const DWORD cookie = dtm_->exchangeCookie;
    workerDone_ = false;
    ++workersRunning_;
    workers_.emplace_back([this, request, array, cookie] {
      com::ScopedCoInit init;
      com::ComPtr<IDtmDataExchange> exchange;
      HRESULT hr = com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, uuidof<IDtmDataExchange>(),
                                                                          exchange.OutVoid());
      if (SUCCEEDED(hr)) {
        hr = request.write ? exchange->WriteAsyncCallback(array, com::Bstr(request.requestId).get(), 0)
                           : exchange->ReadAsyncCallback(array, com::Bstr(request.requestId).get(), 0);
      }
      exchange.Reset();
      SafeArrayDestroy(array);
      workerAnswer_ = hr;
      workerDone_ = true;
      --workersRunning_;
    });
  }
  // Completes the pending request `index` from a worker thread and handles
  // the completion message posted to the container window.
  void CompleteFromWorker(std::size_t index, const std::map<std::wstring, com::Variant>& values = {}) {
    ASSERT_LT(index, dtm_->requestQueue->requests.size());
    CompleteLater(dtm_->requestQueue->requests[index], values);
    JoinWorkers();
    ASSERT_EQ(workerAnswer_.load(), S_OK);
    Pump();
  }
  // Waits for every worker, dispatching messages meanwhile: a worker's calls,
  // and its release of the proxy, run on this thread.
  void JoinWorkers() {
    EXPECT_TRUE(PumpUntil([&] { return workersRunning_.load() == 0; }));
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  DtmLib::DtmPropertySheet* Sheet() const {
    return container_ ? dynamic_cast<DtmLib::DtmPropertySheet*>(container_->_Window) : nullptr;
  }

  // This thread is the frame's user-interface thread: a single-threaded apartment.
  com::ScopedCoInit coInit_;
  com::ComPtr<ContainerDtm> dtm_;
  std::unique_ptr<CWnd> host_;
  com::ComPtr<FakeSite> site_;
  com::ComPtr<DtmLib::DtmGuiContainerBase> container_;
  std::vector<std::thread> workers_;
  std::atomic<bool> workerDone_{false};
  std::atomic<int> workersRunning_{0};
  std::atomic<HRESULT> workerAnswer_{E_FAIL};
};

inline std::string PicturePath(const std::string& name) {
  std::filesystem::create_directories(DTM_CONTAINER_PICTURE_DIR);
  return std::string(DTM_CONTAINER_PICTURE_DIR) + "/" + name;
}

}  // namespace container_test
