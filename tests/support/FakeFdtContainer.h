// A test double of the frame's IFdtContainer. LockDataSet, UnlockDataSet and
// SaveRequest record each call (system tag and the thread it ran on) and
// answer with the configured HRESULT and VARIANT_BOOL. Create and call it on
// one thread (the frame's); other threads reach it through the Global
// Interface Table. The recorded calls are guarded, so a test may read them
// from any thread.
//
//   auto container = com::MakeObject<FakeFdtContainer>();
//   container->SetLockAnswer(S_OK, VARIANT_FALSE);   // the frame refuses
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/sync.h"
#include "tests/support/DispatchObject.h"

class FakeFdtContainer : public test_support::DispatchObject<IFdtContainer> {
 public:
  struct Call {
    std::wstring method;  // "LockDataSet", "UnlockDataSet" or "SaveRequest"
    std::wstring systemTag;
    DWORD thread = 0;
  };

  void SetLockAnswer(HRESULT hr, VARIANT_BOOL answer) {
    std::lock_guard lock(mutex_);
    lockHr_ = hr;
    lockAnswer_ = answer;
  }
  void SetUnlockAnswer(HRESULT hr, VARIANT_BOOL answer) {
    std::lock_guard lock(mutex_);
    unlockHr_ = hr;
    unlockAnswer_ = answer;
  }
  void SetSaveAnswer(HRESULT hr, VARIANT_BOOL answer) {
    std::lock_guard lock(mutex_);
    saveHr_ = hr;
    saveAnswer_ = answer;
  }
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::size_t CountOf(const std::wstring& method) const {
    std::size_t n = 0;
    for (const auto& call : Calls()) n += call.method == method ? 1 : 0;
    return n;
  }

  // IFdtContainer
  HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* result) override {
    return Answer(L"SaveRequest", systemTag, result, saveHr_, saveAnswer_);
  }
  HRESULT GetXmlSchemaPath(BSTR* path) override {
    if (path == nullptr) return E_POINTER;
    *path = com::AllocBstr(L"");
    return S_OK;
  }
  HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* result) override {
    return Answer(L"LockDataSet", systemTag, result, lockHr_, lockAnswer_);
  }
  HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* result) override {
    return Answer(L"UnlockDataSet", systemTag, result, unlockHr_, unlockAnswer_);
  }

 private:
  HRESULT Answer(const wchar_t* method, BSTR systemTag, VARIANT_BOOL* result, const HRESULT& hr,
                 const VARIANT_BOOL& answer) {
    std::lock_guard lock(mutex_);
    calls_.push_back({method, com::BstrToWString(systemTag), GetCurrentThreadId()});
    if (result != nullptr && SUCCEEDED(hr)) *result = answer;
    return hr;
  }

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  HRESULT lockHr_ = S_OK;
  VARIANT_BOOL lockAnswer_ = VARIANT_TRUE;
  HRESULT unlockHr_ = S_OK;
  VARIANT_BOOL unlockAnswer_ = VARIANT_TRUE;
  HRESULT saveHr_ = S_OK;
  VARIANT_BOOL saveAnswer_ = VARIANT_TRUE;
};
