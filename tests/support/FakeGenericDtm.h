// A test double of the DTM object's IGenericDtm interface.
//
// GetApplicationData answers from a table of values (SetApplicationData,
// ClearApplicationData) and records every key it is asked for; a key can be
// made to fail with an HRESULT. The logging methods (Fatal, Error, Debug, Info)
// record their calls. Every other method answers E_NOTIMPL; derive from the
// class and override what a test needs.
//
//   com::ComPtr<FakeGenericDtm> dtm = com::MakeObject<FakeGenericDtm>();
//   dtm->SetValue(L"EnableLog", com::Variant::Bool(true));
#pragma once

#include <map>
#include <string>
#include <vector>

#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "tests/support/DispatchObject.h"

// Serves application data from an in-memory table and keeps a log of the keys asked for and the
// messages logged, so a test can set up values first and inspect the traffic afterwards. SetValue
// and FailKey fill two separate maps, and GetApplicationData consults the failures before the
// values. The four logging methods share one recorder, and ValidateChange accepts whatever it is
// given. The remaining interface methods are stubs that return an error. Nothing is locked, so
// setup, calls and inspection must not overlap on different threads.
class FakeGenericDtm : public test_support::DispatchObject<IGenericDtm> {
 public:
  // Holds its own copies of the strings, so an entry stays valid after the caller frees its BSTRs.
  struct LogCall {
    std::wstring level;  // "Fatal", "Error", "Debug" or "Info"
    std::wstring loggerName;
    std::wstring text;
  };

  // Application data served by GetApplicationData (found = VARIANT_TRUE).
  void SetValue(const std::wstring& key, com::Variant value) { values_[key] = std::move(value); }
  // Later queries of the key succeed with found = VARIANT_FALSE, but a failure set through FailKey
  // stays in force. Removing an absent key does nothing.
  void RemoveValue(const std::wstring& key) { values_.erase(key); }
  // GetApplicationData for this key returns hr and writes nothing.
  void FailKey(const std::wstring& key, HRESULT hr) { failures_[key] = hr; }

  // Refers to the live list, which grows with later queries; take a copy to compare before and
  // after. Repeated queries of one key appear once per call.
  const std::vector<std::wstring>& QueriedKeys() const { return queriedKeys_; }
  const std::vector<LogCall>& LogCalls() const { return logCalls_; }

  // IGenericDtm
  HRESULT GetFrameApplication(IUnknown**) override { return E_NOTIMPL; }
  // Like the other stubs here, this leaves its arguments untouched, so a caller must check the
  // HRESULT before it uses an output.
  HRESULT OpenActiveXControl(INT) override { return E_NOTIMPL; }
  HRESULT OpenDialogActiveXControl(INT) override { return E_NOTIMPL; }
  HRESULT CloseActiveXByInvokeID(BSTR) override { return E_NOTIMPL; }
  HRESULT RegisterActiveX(IDispatch*, BSTR) override { return E_NOTIMPL; }
  HRESULT CloseActiveX(IDtmContainerControl*) override { return E_NOTIMPL; }
  HRESULT ReleaseActiveX(BSTR) override { return E_NOTIMPL; }
  HRESULT CloseAllActiveXControls() override { return E_NOTIMPL; }
  HRESULT DtmFunctionCall(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT Validate(BSTR, VARIANT, BSTR*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetSystemTag(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetCommunicationDtm(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetDtmInstanceManager(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetCommunicationReference(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetApplicationPath(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetAppDataPath(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetFileContentAsBSTR(BSTR, BSTR*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT SaveRequest(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Parse(BSTR, BSTR, IXmlObject**) override { return E_NOTIMPL; }
  HRESULT ReadAsync(SAFEARRAY*, BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT ReadSync(SAFEARRAY*, SAFEARRAY**, ULONG*) override { return E_NOTIMPL; }
  HRESULT WriteSync(SAFEARRAY*, SAFEARRAY**, ULONG*) override { return E_NOTIMPL; }
  HRESULT ReadOffLineItems(SAFEARRAY*, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT WriteOffLineItems(SAFEARRAY*, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT GetModifiedOffLineItems(SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT SetOffLineFile(BSTR) override { return E_NOTIMPL; }
  HRESULT GetDtmContainerControl(BSTR, IDtmContainerControl**) override { return E_NOTIMPL; }
  HRESULT GetUserLevel(BSTR*) override { return E_NOTIMPL; }
  HRESULT UploadFinished(BSTR, ULONG) override { return E_NOTIMPL; }
  HRESULT SetAllDataLoaded(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT DeviceValidityCallBack(SAFEARRAY*, INT) override { return E_NOTIMPL; }
  HRESULT NotifyModule(INT, INT, INT) override { return E_NOTIMPL; }
  HRESULT NotifyPage(INT, INT, BSTR, INT) override { return E_NOTIMPL; }

  // An unknown key is not an error: the call returns S_OK, sets found to VARIANT_FALSE and leaves
  // value as it was. For example, after SetValue with L"EnableLog" and true, a query of that key
  // yields S_OK, VARIANT_TRUE and the boolean; L"enablelog" yields S_OK and VARIANT_FALSE, because
  // the map compares case.
  HRESULT GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) override {
    std::wstring name = com::BstrToWString(key);
    // Recorded before any exit, so keys that fail, are unknown or come with null outputs are
    // listed too.
    queriedKeys_.push_back(name);
    // Checked ahead of the table and the pointers, so a failing key hides a stored value and
    // returns its HRESULT even when the outputs are null.
    if (auto failure = failures_.find(name); failure != failures_.end()) return failure->second;
    if (value == nullptr || found == nullptr) return E_POINTER;
    *found = VARIANT_FALSE;
    auto entry = values_.find(name);
    if (entry == values_.end()) return S_OK;
    // VariantCopy clears the destination first, so the caller must pass an initialized VARIANT,
    // and it then owns the copy. If the copy fails, found is still VARIANT_FALSE.
    HRESULT hr = VariantCopy(value, entry->second.get());
    if (FAILED(hr)) return hr;
    *found = VARIANT_TRUE;
    return S_OK;
  }

  // Does not reach the table; values enter it through SetValue alone.
  HRESULT SetApplicationData(BSTR, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetChannelData(BSTR, BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT SetChannelData(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // Returns E_FAIL where the neighbouring stubs return E_NOTIMPL, so code that tells the two apart
  // takes a different path here.
  HRESULT GetMenuItem(BSTR, VARIANT*) override { return E_FAIL; }
  HRESULT RefreshAllContainers(SAFEARRAY*) override { return E_NOTIMPL; }
  HRESULT UserDialog(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT ShowUserDialog(BSTR, BSTR, BSTR, BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDtmDataExchangeCallback(BSTR, IDtmDataExchange**) override { return E_NOTIMPL; }
  HRESULT ReadSyncWithoutMessage(SAFEARRAY*, SAFEARRAY**, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetString(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT Fatal(BSTR loggerName, BSTR text) override { return Record(L"Fatal", loggerName, text); }
  HRESULT Error(BSTR loggerName, BSTR text) override { return Record(L"Error", loggerName, text); }
  HRESULT Debug(BSTR loggerName, BSTR text) override { return Record(L"Debug", loggerName, text); }
  HRESULT Info(BSTR loggerName, BSTR text) override { return Record(L"Info", loggerName, text); }
  HRESULT GetConfigurationChildXml(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetConfigurationXml(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetUseCaseNameByID(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT NotifyPreparedToRelease() override { return E_NOTIMPL; }
  HRESULT EvaluateExpression(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetProtocolErrorDescription(LONG, BSTR*) override { return E_NOTIMPL; }
  // The DTM object's check of a change takes every change (a page writes a
  // change only where the check ran and took it); a test of refusals answers
  // with its own double.
  HRESULT ValidateChange(SAFEARRAY*, SAFEARRAY** refused, VARIANT_BOOL* taken) override {
    // A null array means that no item was refused. Both outputs are optional, and each is written
    // only if its pointer is given.
    if (refused != nullptr) *refused = nullptr;
    if (taken != nullptr) *taken = VARIANT_TRUE;
    return S_OK;
  }

 private:
  // Appends to one list shared by all four levels, which keeps the order of calls across levels.
  // Returning S_OK means logging does not fail the caller.
  HRESULT Record(const wchar_t* level, BSTR loggerName, BSTR text) {
    logCalls_.push_back({level, com::BstrToWString(loggerName), com::BstrToWString(text)});
    return S_OK;
  }

  std::map<std::wstring, com::Variant> values_;
  // Entries are replaced by a further FailKey but not removed, so a key once listed here does not
  // get back to its stored value.
  std::map<std::wstring, HRESULT> failures_;
  std::vector<std::wstring> queriedKeys_;
  std::vector<LogCall> logCalls_;
};
