// The world of the method-run tests: a device method launched from a DTM
// object stand-in runs in the frame's method host ("DTM.ActiveXHost"), shown
// by the method container of libMethodRunContainer.so, and its reads and
// writes reach the simulated transmitter through the real fieldbus stack.
//
// - The stack (tests/support/FieldbusStack.h) with the data folder's own
//   configurations: queue, worker, FieldbusDataSource, H1 channel and the
//   transmitter. Its temporary registry store is this program's: the
//   container library, the control library and the method host's class are
//   registered there.
// - MethodRunDtm: the DTM object as the container and the launch see it. It
//   serves the configuration tests/data/methods/transmitter/DtmConfiguration.xml and its
//   texts, answers the connection state from the stack's transaction manager,
//   queues the container's reads and writes on the stack and hands the
//   results back to the container from a window message (as the DTM object's
//   worker does through the container's marshalled interface), and closes a
//   method that asks to be closed through the method host it registered.
// - The frame's method host class (MethodHosts) on this thread, message boxes
//   answered by the test, and the process exit recorded instead of taken.
//
// Home thread: the test's thread is the frame's user-interface thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/Gui/MethodLaunch.h"
#include "frame/core/ActiveXHost.h"
#include "frame/core/FrameEvents.h"
#include "platform/com/apartment.h"
#include "platform/ui/message_box.h"
#include "platform/win/process.h"
#include "platform/fdt/Dtm.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/window.h"
#include "tests/frame/methodrun/MethodRunIds.h"
#include "tests/support/FakeDtmExternal.h"
#include "tests/support/FakeFrame.h"
#include "tests/support/FakeFunctionCall.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/FieldbusStack.h"
#include "tests/support/UnusedDtm.h"

namespace method_run {

// Calls queued on this thread and run, in order, from window messages.
class PostedCalls : public WindowHandler {
 public:
  PostedCalls();
  ~PostedCalls() override;
  void Post(std::function<void()> call);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND window_ = nullptr;
  std::deque<std::function<void()>> calls_;
};

// The DTM object's services toward method hosts; "gone" answers as a DTM
// object that can no longer be reached.
class MethodRunExternal : public test_support::FakeDtmExternal {
 public:
  HRESULT IsPrivateDialogEnabled(VARIANT_BOOL* enabled) override {
    if (gone) return kDtmObjectGone;
    return FakeDtmExternal::IsPrivateDialogEnabled(enabled);
  }
  static constexpr HRESULT kDtmObjectGone = static_cast<HRESULT>(0x800706BAu);
  bool gone = false;
};

// A write the DTM object queued on the stack, and how the stack answered.
struct QueuedWrite {
  std::wstring item;
  double value = 0;
  bool succeeded = false;
};

class MethodRunDtm;

// The DTM object's queue of the container's reads and writes.
class StackRequestQueue : public page_test::FakeRequestQueue {
 public:
  explicit StackRequestQueue(MethodRunDtm& dtm) : dtm_(dtm) {}
  HRESULT ReadAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) override;
  HRESULT WriteAsync2(SAFEARRAY* values, BSTR invokeId, BSTR requestId, INT priority) override;
  HRESULT LockDataSet(VARIANT_BOOL* result) override {
    *result = VARIANT_TRUE;
    return S_OK;
  }

 private:
  com::ComPtr<IRecordInfo> Record(const wchar_t* name) const;
  void PostCompletion(bool write, SAFEARRAY* results, BSTR requestId, DtmLib::StatusCode status);

  MethodRunDtm& dtm_;
};

class MethodRunDtm : public page_test::FakePageDtm {
 public:
  MethodRunDtm(DtmLib::DtmConfigurationPtr configuration, fieldbus_stack::FieldbusStack& stack);

  HRESULT GetSystemTag(BSTR* tag) override;
  HRESULT GetUserLevel(BSTR* level) override;
  HRESULT GetUseCaseNameByID(BSTR functionId, BSTR* name) override;
  HRESULT GetFrameApplication(IUnknown** frame) override;
  // The folder of the method's configuration, which the container loads itself.
  HRESULT GetAppDataPath(BSTR* path) override {
    *path = com::AllocBstr(platform::Widen(DTM_SOURCE_DIR "/tests/data/methods/transmitter/"));
    return S_OK;
  }
  HRESULT GetCommunicationDtm(IUnknown** communication) override {
    *communication = nullptr;
    return S_FALSE;
  }
  HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object) override;
  HRESULT RegisterActiveX(IDispatch* container, BSTR invokeId) override;
  HRESULT ReleaseActiveX(BSTR invokeId) override;
  HRESULT CloseActiveXByInvokeID(BSTR invokeId) override;
  HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) override;
  HRESULT GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) override;

  // The device is connected as long as the stack's communication is.
  bool Connected() const;

  fieldbus_stack::FieldbusStack& stack;
  com::ComPtr<MethodRunExternal> external = com::MakeObject<MethodRunExternal>();
  com::ComPtr<test_support::FakeFrame> frameApplication = com::MakeObject<test_support::FakeFrame>();
  com::ComPtr<StackRequestQueue> requests;
  IDtm* fdt = nullptr;  // the DTM object's FDT side (it holds this object)
  PostedCalls posted;
  std::vector<QueuedWrite> writes;       // in the order they were queued
  std::vector<std::wstring> reads;       // item names, in order
  std::vector<std::wstring> registered;  // invoke ids of RegisterActiveX
  std::vector<std::wstring> released;    // invoke ids of ReleaseActiveX
  std::vector<std::wstring> closeRequests;
  HRESULT closeResult = S_OK;  // what CloseActiveXByInvokeID answers (a failure closes nothing)
  com::ComPtr<IDtmDataExchange> exchange;  // of the registered container

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override;
};

// The DTM object's FDT side: IDtm, and which control shows a function (the
// container of libMethodRunContainer.so for every function).
class MethodRunFdtDtm : public test_support::UnusedDtm<IDtmActiveXInformation> {
 public:
  com::ComPtr<MethodRunDtm> services;

  HRESULT GetActiveXGuid(BSTR, BSTR* answer) override {
    *answer = nullptr;
    return S_OK;
  }
  HRESULT GetActiveXProgId(BSTR, BSTR* answer) override {
    *answer = com::AllocBstr(kMethodRunContainerProgId);
    return S_OK;
  }

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid != uuidof<IGenericDtm>() || !services) return false;
    *object = static_cast<IGenericDtm*>(services.get());
    return true;
  }
};

class MethodRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Launches the method as a container of the DTM does.
  void Launch();
  // The frame's host of the method, once launched.
  frame::ActiveXHost* Host() const;
  // The page of the method the user sees (null when none), and its message.
  HWND ActivePage() const;
  std::wstring Message() const;
  // The user clicks a button of the active page; what is due then runs.
  void Press(int id);
  std::wstring ButtonText(int id) const;
  bool ButtonEnabled(int id) const;
  std::wstring Label(int id) const;
  // Lets clock time pass and serves the messages that are then due.
  void LetTimePass(std::chrono::milliseconds time);
  // Serves this thread's messages for a short real time.
  void Settle();
  // The connection to the transmitter breaks, as a bus fault breaks it.
  void LoseTheTransmitter();
  std::string PicturePath(const std::string& name) const;

  // What reached the transmitter: its value of an item.
  double DeviceNumber(const wchar_t* item);

  com::ScopedCoInit coInit_;
  std::unique_ptr<fieldbus_stack::FieldbusStack> stack_;
  DtmLib::DtmConfigurationPtr configuration_;
  std::unique_ptr<DtmLib::DtmConfigurationHelper> helper_;
  com::ComPtr<MethodRunDtm> dtm_;
  com::ComPtr<MethodRunFdtDtm> fdt_;
  frame::FrameEventLog events_;
  std::unique_ptr<frame::MethodHosts> hosts_;
  std::vector<platform::ui::MessageBoxRequest> boxes_;
  std::deque<int> boxAnswers_;
  platform::ui::MessageBoxAnswerer previousAnswerer_;
  std::vector<UINT> exits_;  // exit codes the process was to end with
  platform::win::ProcessExitHandler previousExit_;
  HMODULE containerLibrary_ = nullptr;
};

}  // namespace method_run
