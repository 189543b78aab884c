// The test DTM class: DtmLib::DtmImpl instantiated on a COM class whose device
// DTM object is RecordingDeviceDtm, a TEST DOUBLE of the fieldbus and device
// layers. Used by the tests in-process and by the test server library
// (TestDtmServer), which the tests create by ProgID as the frame does.
//
// RecordingDeviceDtm stubs the protocol operations with the least that lets
// the base class run (two fake data sources; everything else answers S_OK or
// nothing). A set of the base's virtual operations is overridden to RECORD
// each call (operation name, whether this library's module context was
// current, the calling thread, the first string argument's pointer) and to
// answer kRecordedResult, so that a test sees which operation a COM method
// reached and that the result came back unchanged.
#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/DtmImpl.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "platform/win/sync.h"
#include "tests/support/FakeDataSource.h"

namespace dtmimpl_test {

// {7D1C5A10-4B2E-4F61-9C3A-5E8B0D2F7A41}
inline constexpr CLSID CLSID_TestDtm{0x7d1c5a10, 0x4b2e, 0x4f61, {0x9c, 0x3a, 0x5e, 0x8b, 0x0d, 0x2f, 0x7a, 0x41}};
inline constexpr wchar_t kTestDtmProgId[] = L"TestDtmServer.TestDtm";
inline constexpr wchar_t kTestDtmVersionedProgId[] = L"TestDtmServer.TestDtm.1";
inline constexpr wchar_t kTestDtmSubKey[] = L"Corvane\\DTMVarn";

// A distinctive result that only the recording operations answer.
inline constexpr HRESULT kRecordedResult = MakeHresult(0x8004D123u);

struct RecordedCall {
  std::string operation;
  bool moduleContext = false;
  DWORD thread = 0;
  const void* firstArgument = nullptr;
};

class RecordingDeviceDtm : public DtmLib::CDeviceDtmBase {
 public:
  // --- Test doubles of the protocol and device operations ----------------
  void InitializeDataSource() override {
    _OffLineDataStore = std::make_unique<FakeDataSource>(L"offline");
    _OnlineDataSource = std::make_unique<FakeDataSource>(L"online");
  }
  void InitializeProtocolConfiguration() override {}
  HRESULT OnCommunicationSet() override { return S_OK; }
  HRESULT HandleSetParameter(BSTR, BSTR, VARIANT_BOOL* result) override {
    if (result) *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT HandleGetParameter(BSTR, BSTR* xml) override {
    if (xml) *xml = com::AllocBstr(L"<parameters/>");
    return S_OK;
  }
  HRESULT HandleGetInformation(IXmlObject*) override { return S_OK; }
  HRESULT HandleConnectResponse(BSTR, BSTR) override { return S_OK; }
  IXmlObject* PrepareConnectRequest() override { return nullptr; }
  HRESULT PrepareDisConnectRequest(IXmlObject** request) override {
    if (request) *request = nullptr;
    return S_OK;
  }
  DtmLib::StatusCode GetDeviceStatus() override { return 0; }
  using DtmLib::CDeviceDtmBase::GetDeviceStatus;
  HRESULT HandleGetChannelsCollection(IFdtChannelCollection** channels) override {
    if (channels) *channels = nullptr;
    return S_OK;
  }
  HRESULT HandleTransactionResponse(BSTR, BSTR) override { return S_OK; }
  LONG DeviceSpecificCheck() override { return 1; }
  HRESULT HandleDeviceIdentificationInformation(BSTR, BSTR, BSTR* xml) override {
    if (xml) *xml = nullptr;
    return S_OK;
  }

  // --- Recording overrides of the base's virtual operations --------------
  HRESULT Import(IStream* stream, VARIANT_BOOL*) override { return Record("Import", stream); }
  HRESULT Export(IStream* stream, VARIANT_BOOL*) override { return Record("Export", stream); }
  HRESULT GetDocumentation(BSTR functionCall, BSTR*) override { return Record("GetDocumentation", functionCall); }
  HRESULT OnTransactionResponse(BSTR invokeId, BSTR) override { return Record("OnTransactionResponse", invokeId); }
  HRESULT SaveRequest(VARIANT_BOOL* result) override { return Record("SaveRequest", result); }
  HRESULT WriteSync(SAFEARRAY* items, SAFEARRAY**, ULONG*) override { return Record("WriteSync", items); }
  HRESULT GetModifiedOffLineItems(SAFEARRAY** items) override { return Record("GetModifiedOffLineItems", items); }
  HRESULT SetOffLineFile(BSTR fileName) override { return Record("SetOffLineFile", fileName); }
  HRESULT NotifyPage(INT, INT, BSTR pageName, INT) override { return Record("NotifyPage", pageName); }
  HRESULT HandleGetApplicationData(const std::wstring& key, VARIANT* value, VARIANT_BOOL*) override {
    lastKey = key;
    return Record("HandleGetApplicationData", value);
  }
  HRESULT HandleSetChannelData(BSTR channelPath, BSTR, BSTR, BSTR, VARIANT_BOOL*) override {
    return Record("HandleSetChannelData", channelPath);
  }
  HRESULT GetMenuItem(BSTR menuName, VARIANT*) override { return Record("GetMenuItem", menuName); }
  HRESULT ShowUserDialog(BSTR messageType, BSTR, BSTR, BSTR, BSTR, BSTR*) override {
    return Record("ShowUserDialog", messageType);
  }
  LONG GetProtocolErrorDescription(LONG, BSTR* text) override { return Record("GetProtocolErrorDescription", text); }
  HRESULT ReportErrorMessageToFrame(BSTR message) override { return Record("ReportErrorMessageToFrame", message); }
  HRESULT IsLanguageSupported(LONG, VARIANT_BOOL* result) override { return Record("IsLanguageSupported", result); }
  HRESULT GetRecordInfo(BSTR typeName, IRecordInfo**) override { return Record("GetRecordInfo", typeName); }
  HRESULT GetMeta(INT, BSTR* text) override { return Record("GetMeta", text); }
  HRESULT GetMethodHostByInvokeId(INT, IUnknown** host) override { return Record("GetMethodHostByInvokeId", host); }
  HRESULT DeviceValidityCallBack(SAFEARRAY* results, INT) override {
    if (throwFromDeviceValidity) throw std::runtime_error("device validity failed");
    return Record("DeviceValidityCallBack", results);
  }

  // --- Access for the tests -----------------------------------------------
  std::vector<RecordedCall> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  DWORD GenericDtmCookie() const { return _GenericDtmCookie; }
  bool HasGenericDtm() const { return static_cast<bool>(_GenericDtm); }
  void SetState(DtmLib::DtmState state) { _DtmState = state; }

  std::wstring lastKey;
  bool throwFromDeviceValidity = false;

 private:
  HRESULT Record(const char* operation, const void* firstArgument) {
    std::lock_guard lock(mutex_);
    calls_.push_back({operation, DtmLib::IsThisModuleContextCurrent(), GetCurrentThreadId(), firstArgument});
    return kRecordedResult;
  }

  mutable std::mutex mutex_;
  std::vector<RecordedCall> calls_;
};

// The COM class: DtmImpl instantiated on itself, as a device's COM class is.
class CTestDtm : public DtmLib::DtmImpl<CTestDtm, &CLSID_TestDtm> {
 public:
  CTestDtm() { _DeviceDtm = new RecordingDeviceDtm(); }
  ~CTestDtm() override {
    delete _DeviceDtm;
    _DeviceDtm = nullptr;
  }
  HRESULT FinalConstruct() {
    DtmFinalConstruct(kTestDtmSubKey);
    return S_OK;
  }
  RecordingDeviceDtm& Device() { return *static_cast<RecordingDeviceDtm*>(_DeviceDtm); }
};

inline com::ServerClass TestDtmRegistration() {
  com::ServerClass serverClass;
  serverClass.description = L"Test device DTM";
  serverClass.progId = kTestDtmProgId;
  serverClass.versionedProgId = kTestDtmVersionedProgId;
  serverClass.implementedCategories = {CATID_FdtDtm, CATID_FdtDtmDevice};
  return serverClass;
}

}  // namespace dtmimpl_test
