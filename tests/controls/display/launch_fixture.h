// Doubles for the launching controls: a DTM object and a container that
// record every launch and function call and can be made to fail.
#pragma once

#include <string>
#include <vector>

#include "tests/controls/entry/entry_fixture.h"

namespace display_test {

// Each launch or function call is recorded before result is returned, so a call made to fail still
// appears in calls.
class LaunchDtm : public entry_test::EntryDtm {
 public:
  std::vector<std::wstring> calls;
  HRESULT result = S_OK;
  std::wstring appData;

  HRESULT OpenActiveXControl(INT id) override {
    calls.push_back(L"Open " + std::to_wstring(id));
    return result;
  }
  HRESULT OpenDialogActiveXControl(INT id) override {
    calls.push_back(L"Dialog " + std::to_wstring(id));
    return result;
  }
  HRESULT DtmFunctionCall(BSTR module, BSTR function, BSTR data) override {
    calls.push_back(L"Call " + com::BstrToWString(module) + L"|" + com::BstrToWString(function) + L"|" +
                    com::BstrToWString(data));
    return result;
  }
  // Neither recorded nor steered by result; the detached string passes to the caller, who must
  // free it.
  HRESULT GetAppDataPath(BSTR* path) override {
    if (path == nullptr) return E_POINTER;
    *path = com::Bstr(appData).Detach();
    return S_OK;
  }
};

class LaunchContainer : public FakeDtmContainerControl {
 public:
  // Borrowed from the DTM double, so that both doubles' launches stand in one list in call order;
  // null records nothing.
  std::vector<std::wstring>* calls = nullptr;
  HRESULT LaunchUI(INT id) override {
    if (calls) calls->push_back(L"LaunchUI " + std::to_wstring(id));
    return S_OK;
  }
};

class LaunchTest : public entry_test::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    container_->calls = &dtm_->calls;
  }
  // rfind from position 0 matches only at the start of a line.
  bool LoggedError(const std::wstring& start) const {
    for (const std::wstring& line : dtm_->ErrorLines())
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

  // Declared before container_ and so released after it, since container_ points into its list.
  com::ComPtr<LaunchDtm> dtm_ = com::MakeObject<LaunchDtm>();
  com::ComPtr<LaunchContainer> container_ = com::MakeObject<LaunchContainer>();
};

}  // namespace display_test
