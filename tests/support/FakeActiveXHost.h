// TEST DOUBLE of the outside method host ("DTM.ActiveXHost"), which runs a
// method in a process of its own. The test decides what the host does: whether
// it answers for IActiveXHost at all, whether its process is still running
// (GetProcessId then fails as a vanished server does), whether it agrees to
// close its window, and whether its calls raise; it records what it was asked.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/ActiveXHost.h"
#include "platform/com/bstr.h"
#include "tests/support/DispatchObject.h"

namespace test_support {

// The failure a call into a host whose process has ended answers with.
inline constexpr HRESULT kServerUnavailable = static_cast<HRESULT>(0x800706BAu);

class FakeActiveXHost : public test_support::DispatchObject<IActiveXHost> {
 public:
  explicit FakeActiveXHost(LONG processId = 4242) : processId_(processId) {}

  // --- what the host does ---
  bool answersHostInterface = true;  // false: QueryInterface(IActiveXHost) fails
  bool throwsOnQuery = false;        // QueryInterface(IActiveXHost) raises
  bool processRunning = true;        // false: GetProcessId fails
  bool throwsOnProcessId = false;    // GetProcessId raises
  bool closesWhenAsked = true;       // CloseActiveXHostWindow(0) answers this
  HRESULT initResult = S_OK;

  // --- what it was asked ---
  std::vector<LONG> closeFlags;  // the flag of each CloseActiveXHostWindow
  int processIdQueries = 0;
  int activations = 0;
  std::wstring initInvokeId, initFunctionCall, initSettings;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == uuidof<IActiveXHost>()) {
      if (throwsOnQuery) throw std::runtime_error("host interface query raised");
      if (!answersHostInterface) {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
      }
    }
    return ComObject::QueryInterface(riid, object);
  }

  // IActiveXHost
  HRESULT Init(BSTR invokeId, BSTR functionCallXml, BSTR hostSettings, IDtm*, VARIANT_BOOL* result) override {
    initInvokeId = com::BstrToWString(invokeId);
    initFunctionCall = com::BstrToWString(functionCallXml);
    initSettings = com::BstrToWString(hostSettings);
    if (result) *result = SUCCEEDED(initResult) ? VARIANT_TRUE : VARIANT_FALSE;
    return initResult;
  }
  HRESULT CloseActiveXHostWindow(LONG flag, VARIANT_BOOL* result) override {
    closeFlags.push_back(flag);
    const bool closed = flag != 0 || closesWhenAsked;
    if (result) *result = closed ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Activate() override {
    ++activations;
    return S_OK;
  }
  HRESULT GetProcessId(LONG* processId) override {
    ++processIdQueries;
    if (throwsOnProcessId) throw std::runtime_error("process id query raised");
    if (!processRunning) return kServerUnavailable;
    if (processId) *processId = processId_;
    return S_OK;
  }

 private:
  LONG processId_;
};

}  // namespace test_support
