// A configured DTM with a scripted communication channel: the frame's
// IFdtCommunication, an event sink that counts and can fail its calls, a
// connect/disconnect request document and the user's dialog answers.
#pragma once

#include <deque>
#include <functional>

#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "interfaces/XmlObject.h"
#include "platform/com/recordinfo.h"
#include "platform/com/safearray.h"
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"

namespace communication_test {

using namespace dtmcore_test;

// Supplies the four IDispatch methods, so that a test double for a dual interface only has to
// write the interface's own methods. It reports zero type infos and answers E_NOTIMPL to name
// lookup and Invoke, so late-bound calls on such an object fail; the doubles work only through
// direct interface calls.
template <class... I>
class DispatchObject : public com::ComObject<I...> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// A request document: its text, or a failing Build.
class RequestDocument : public DispatchObject<IXmlObject, IXmlBuilder> {
 public:
  explicit RequestDocument(std::wstring text, HRESULT buildResult = S_OK)
      : text_(std::move(text)), buildResult_(buildResult) {}
  HRESULT Init(IGenericDtm*, IUnknown*) override { return S_OK; }
  // A failing build result returns before the out pointer is written, so the caller must not read
  // or free it then. On success each call allocates a new BSTR, which the caller has to free.
  HRESULT Build(BSTR* xml) override {
    if (FAILED(buildResult_)) return buildResult_;
    *xml = com::AllocBstr(text_);
    return S_OK;
  }

 private:
  std::wstring text_;
  HRESULT buildResult_;
};

// A document object without a builder.
class BuilderlessDocument : public DispatchObject<IXmlObject> {
 public:
  HRESULT Init(IGenericDtm*, IUnknown*) override { return S_OK; }
};

// Records what the DTM sends and answers with the result fields, which a test may change between
// calls. It never calls the event sink back: a test plays the device's response itself through
// OnConnectResponse or OnDisconnectResponse.
class FakeCommunication : public DispatchObject<IFdtCommunication> {
 public:
  // The answer and the HRESULT are scripted separately. With accept false the call succeeds but is
  // refused; with connectResult E_UNEXPECTED the call fails although the out value still says
  // VARIANT_TRUE. The request is recorded in both cases.
  HRESULT ConnectRequest(IFdtCommunicationEvents*, BSTR invokeId, BSTR protocolId, BSTR request,
                         VARIANT_BOOL* result) override {
    ++connects;
    lastInvokeId = com::BstrToWString(invokeId);
    lastProtocolId = com::BstrToWString(protocolId);
    lastRequest = com::BstrToWString(request);
    *result = accept ? VARIANT_TRUE : VARIANT_FALSE;
    return connectResult;
  }
  HRESULT TransactionRequest(BSTR, BSTR, VARIANT_BOOL* result) override {
    *result = VARIANT_FALSE;
    return S_OK;
  }
  // The request is stored before the scripted result is returned, so a test that lets the call
  // fail still finds the document in the list.
  HRESULT DisconnectRequest(BSTR, BSTR request, VARIANT_BOOL* result) override {
    disconnects.push_back(com::BstrToWString(request));
    *result = VARIANT_TRUE;
    return disconnectResult;
  }
  HRESULT AbortRequest(BSTR) override { return S_OK; }
  // A null BSTR counts as an empty string in COM, so this is a successful answer that names no
  // protocol.
  HRESULT GetSupportedProtocols(BSTR* protocols) override {
    *protocols = nullptr;
    return S_OK;
  }

  HRESULT connectResult = S_OK;
  bool accept = true;
  HRESULT disconnectResult = S_OK;
  int connects = 0;
  std::wstring lastInvokeId, lastProtocolId, lastRequest;
  std::vector<std::wstring> disconnects;
};

// The frame with counted, optionally failing notifications.
class CountingFrame : public FakeFrame {
 public:
  // Counts before answering, so a notification that is made to fail is counted too.
  HRESULT OnFunctionChanged(BSTR) override {
    ++functionChanged;
    return functionChangedResult;
  }
  HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL online) override {
    // Only VARIANT_TRUE itself is stored as online; another nonzero value would be stored as
    // false.
    onlineStates.push_back(online == VARIANT_TRUE);
    return S_OK;
  }
  HRESULT OnPreparedToReleaseCommunication(BSTR) override {
    ++preparedToReleaseCommunication;
    return preparedResult;
  }
  HRESULT GetXmlSchemaPath(BSTR* path) override {
    *path = com::AllocBstr(schemaPath);
    return S_OK;
  }

  int functionChanged = 0;
  HRESULT functionChangedResult = S_OK;
  std::vector<bool> onlineStates;
  int preparedToReleaseCommunication = 0;
  HRESULT preparedResult = S_OK;
  // The default path holds no DtmInSpector folder. Tests that put one into it get the DTM's
  // behaviour under the test frame, and must do so before they configure the DTM.
  std::wstring schemaPath = L"C:\\Frame\\Schemas\\";
};

// Replaces the hooks through which the DTM gets its request documents, hands on a connect response
// and asks the user, and opens base class state to the tests. The setters write that state
// directly, without the notifications or checks of a real transition.
class CommDtm : public TestDeviceDtm {
 public:
  CommDtm() { _DeviceInformationName = L"Dev"; }

  IXmlObject* PrepareConnectRequest() override {
    ++connectRequestsPrepared;
    if (!connectDocument) return nullptr;
    connectDocument->AddRef();  // the caller owns the reference it gets
    return connectDocument.get();
  }
  // A missing document is reported as S_OK with a null pointer, so the caller has to test the
  // pointer and not only the result. As with the connect request, the caller owns the reference.
  HRESULT PrepareDisConnectRequest(IXmlObject** request) override {
    *request = disconnectDocument.get();
    if (*request) (*request)->AddRef();
    return S_OK;
  }
  HRESULT HandleConnectResponse(BSTR, BSTR response) override {
    connectResponses.push_back(com::BstrToWString(response));
    return connectResponseResult;
  }
  // Notes the question as "buttons|text" before it looks for an answer, so an unexpected question
  // still shows up in the list. Answers are used up from the front, one for each question; with
  // none left the dialog fails with E_FAIL and the pressed button is not written.
  HRESULT ShowUserDialog(BSTR, BSTR buttons, BSTR, BSTR, BSTR text, BSTR* pressed) override {
    questions.push_back(com::BstrToWString(buttons) + L"|" + com::BstrToWString(text));
    if (answers.empty()) return E_FAIL;
    *pressed = com::AllocBstr(answers.front());
    answers.pop_front();
    return S_OK;
  }
  LONG GetFeatureItems(DtmLib::ItemCollection& items) override {
    // Counts the read and then lets the base class do the real work, so tests can tell whether a
    // validity check went on to read the features.
    ++featureReads;
    return TestDeviceDtm::GetFeatureItems(items);
  }

  // Base class members for the tests.
  bool ConnectPending() const { return _ConnectPending; }
  void SetConnectPending(bool value) { _ConnectPending = value; }
  LONG ConnectionStatus() const { return _ConnectionStatus; }
  DWORD CommunicationCookie() const { return _CommunicationCookie; }
  bool HasCommunication() const { return static_cast<bool>(_Communication); }
  LONG DataSourceKind() const { return _DataSourceKind; }
  DtmLib::DtmState State() const { return _DtmState; }
  LONG PrepareToReleaseCalled() const { return _PrepareToReleaseCalled; }
  void SetOfflineNavigationOpen(bool open) { _OfflineNavigationOpen = open; }
  void SetOnlineNavigationOpen(bool open) { _OnlineNavigationOpen = open; }
  void SetUpDownloadRunning(bool running) { _UpDownloadRunning = running; }
  bool UpDownloadRunning() const { return _UpDownloadRunning; }
  void SetCheckIsDirty(bool dirty) { _CheckIsDirty = dirty; }
  void SetCancelEvent(HANDLE event) { _EventCancelUpdownloadOperation = event; }
  HANDLE CancelEvent() const { return _EventCancelUpdownloadOperation; }
  void SetDeviceInformationName(const std::wstring& name) { _DeviceInformationName = name; }
  void DropEvents() { _DtmEventsPtr = nullptr; }
  HANDLE EventOnline() const { return _EventOnline; }
  // Looks up "Dev" whatever SetDeviceInformationName has set, so the result does not follow a
  // changed name.
  DtmLib::DeviceInformationDefinition* DeviceInfo() {
    return _ConfigurationHelper.GetDeviceInformationDefinition(L"Dev");
  }

  com::ComPtr<IXmlObject> connectDocument;
  com::ComPtr<IXmlObject> disconnectDocument;
  HRESULT connectResponseResult = S_OK;
  std::deque<std::wstring> answers;
  std::vector<std::wstring> questions;
  std::vector<std::wstring> connectResponses;
  int connectRequestsPrepared = 0;
  int featureReads = 0;
};

// The COM object also answers the configuration queries of the helper.
class ConfigurationShim : public DtmObjectShim {
 public:
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    // The pointer is null until the fixture has linked the two objects; a query before that fails
    // instead of reaching a DTM.
    return dtm ? dtm->GetConfigurationChildXml(section, element, xml) : E_FAIL;
  }
};

// Builds on the base fixture with its own configuration, a counting frame and a scripted channel.
// A test calls Configured() or Connected() to get a DTM and then scripts events_ and channel_.
// Each such call replaces the DTM but keeps the frame and the channel, so counters and scripted
// results carry over unless the test resets them.
class CommunicationTest : public DtmCoreTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the copies below go into its folder_ and replace
    // files of the same name there.
    DtmCoreTest::SetUp();
    const fs::path own = fs::path(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/communication/fixtures");
    const auto overwrite = fs::copy_options::overwrite_existing;
    fs::copy_file(own / "DtmConfiguration.xml", folder_ / "data" / "DtmConfiguration.xml", overwrite);
    // Both language folders get the same texts, so the expected messages do not depend on which of
    // the two is used.
    for (const char* language : {"1031", "1033"})
      fs::copy_file(own / "string.xml", folder_ / "data" / "Languages" / language / "string.xml", overwrite);
    events_ = com::MakeObject<CountingFrame>();
    // The base fixture's frame_ and events_ now name one object, so what a test scripts or counts
    // through events_ applies to the frame itself.
    frame_ = events_;
    channel_ = com::MakeObject<FakeCommunication>();
  }
  void TearDown() override {
    // The fixture's own references are dropped last, so the frame and the channel still exist
    // while the base class tears down.
    DtmCoreTest::TearDown();
    events_ = nullptr;
    channel_ = nullptr;
  }

  // A configured DTM (state 5) whose connect request is a valid document.
  CommDtm& Configured() { return ConfiguredAs<CommDtm, ConfigurationShim>(); }

  // A new DTM of type Dtm behind a new COM object of type Shim, configured
  // (state 5) with valid connect and disconnect requests; `link` sees both
  // before the DTM is constructed as an instance.
  template <class Dtm, class Shim>
  Dtm& ConfiguredAs(const std::function<void(Shim&, Dtm&)>& link = {}) {
    // The previous DTM goes first, which lets a test configure several in a row. A reference
    // returned by an earlier call is invalid from here on.
    DestroyDtm();
    auto shim = com::MakeObject<Shim>();
    auto dtm = std::make_unique<Dtm>();
    // Taken before the pointer is moved into dtm_; the move changes the owner, not the address, so
    // the reference stays good.
    Dtm& result = *dtm;
    if (link) link(*shim, result);
    shim_ = shim;
    dtm_ = std::move(dtm);
    // The links in both directions are set before DtmFinalConstruct, so that a configuration query
    // made during construction finds the DTM behind the shim.
    shim_->dtm = dtm_.get();
    dtm_->SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    dtm_->DtmFinalConstruct(kSubKey);
    result.connectDocument = com::MakeObject<RequestDocument>(L"<connect/>");
    result.disconnectDocument = com::MakeObject<RequestDocument>(L"<disconnect/>");
    DriveToConfigured(result);
    return result;
  }

  // Configured, then the channel handed over (state 6).
  CommDtm& Connected() {
    CommDtm& dtm = Configured();
    VARIANT_BOOL ok = VARIANT_FALSE;
    // The hand-over itself sends the connect request, so a DTM returned from here has already used
    // the channel once. No response has arrived yet, so the request is still pending. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(dtm.SetCommunication(channel_.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(dtm.State(), DtmLib::DtmStateCommunicationSet);
    return dtm;
  }

  com::ComPtr<CountingFrame> events_;
  com::ComPtr<FakeCommunication> channel_;
};

}  // namespace communication_test
