// The whole fieldbus stack of the DTM, wired as the device DTM wires it, for
// scenarios and benchmarks: the real transaction manager and its worker, the
// real FieldbusDataSource with its commands and the real FF H1 document
// objects (registered through the class registry in a temporary registry),
// the frame's H1 channel on a frame thread with its own message loop, and the
// simulated transmitter behind it.
//
//   fieldbus_stack::FieldbusStack stack;       // configurations of the test folder
//   stack.Connect();                           // connect, SM identify, FMS initiate
//   auto read = stack.Read({L"tb1_st_rev"});   // through queue, worker, source, channel
//   stack.Device().GetCounters().reads;        // transactions the transmitter served
//
// What the device DTM object would do and this harness does instead:
// - the DTM object's IGenericDtm is a double (StackDtm): data-folder files
//   through a file cache, document objects by ProgID, configuration text,
//   application data, and the communication reference of the FMS connection;
// - the DTM object's IFdtCommunicationEvents is StackEvents: it hands
//   transaction answers to the manager's OnTransactionResponse and a lost
//   connection to AbortCommunication, on the frame thread;
// - the connect sequence is three requests sent straight to the channel
//   (ConnectRequest, SM identify, FMS initiate); the manager then gets the
//   channel's Global Interface Table cookie, "connected" and the online source.
//
// Requests are synchronous reads and writes as the DTM object queues them;
// each signals its completion from the worker's Complete, after which the
// worker no longer touches it.
//
// No test framework: failures of the wiring raise std::runtime_error.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/DocumentServices.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "CoreLib/FieldbusLib/FieldbusDataSource.h"
#include "frame/channel/H1Channel.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/apartment.h"
#include "platform/com/classreg.h"
#include "platform/com/git.h"
#include "platform/log.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/xml/dom.h"
#include "tests/support/FakeGenericDtm.h"
#include "tests/support/FrameThread.h"
#include "tests/support/DispatchObject.h"

namespace fieldbus_stack {

namespace fs = std::filesystem;

inline fs::path SourcePath(const std::string& relative) { return fs::path(DTM_SOURCE_DIR) / relative; }

inline std::wstring FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream bytes;
  bytes << in.rdbuf();
  return platform::Widen(bytes.str());
}

// Polls `done` until it holds; false after a generous real-time bound, so
// that a fault shows as a failure rather than a hang.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(30)) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Names `file` as the registry store (DTM_REGISTRY) for its own lifetime and
// puts back what was named before (or nothing) when it goes, so that what runs
// after it in the same program finds the store it set up itself.
class ScopedRegistryStore {
 public:
  explicit ScopedRegistryStore(const fs::path& file) {
    if (const char* named = std::getenv("DTM_REGISTRY")) previous_ = named;
    ::setenv("DTM_REGISTRY", file.c_str(), 1);
  }
  ~ScopedRegistryStore() {
    if (previous_) {
      ::setenv("DTM_REGISTRY", previous_->c_str(), 1);
    } else {
      ::unsetenv("DTM_REGISTRY");
    }
  }
  ScopedRegistryStore(const ScopedRegistryStore&) = delete;
  ScopedRegistryStore& operator=(const ScopedRegistryStore&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Both document libraries in one temporary registry, and the data schemas
// handed to every document object; once per process. The store is named only
// while a stack uses it (FieldbusStack selects it for its lifetime).
class DocumentLibraries {
 public:
  static DocumentLibraries& Instance() {
    static DocumentLibraries libraries;
    return libraries;
  }
  ~DocumentLibraries() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  const DtmLib::DocumentServices& Services() const { return services_; }
  fs::path RegistryFile() const { return folder_ / "registry.ini"; }

 private:
  DocumentLibraries() {
    std::string pattern = (fs::temp_directory_path() / "fieldbus-stack-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary registry folder");
    folder_ = pattern;
    ScopedRegistryStore store(RegistryFile());
    for (const wchar_t* library : {L"GenericVarnP", L"FieldbusVarnP"}) {
      if (com::RegisterServerLibrary(library) != S_OK)
        throw std::runtime_error("cannot register " + platform::Narrow(library));
    }
    com::ComPtr<IUnknown> cache;
    if (DtmLib::DocumentServices::CreateSchemaCache(cache.Out()) != S_OK || services_.SetSchemaCache(cache.get()) != S_OK)
      throw std::runtime_error("no schema collection");
    services_.InitializeSchemaCache(SourcePath("data/schemas").wstring());
  }
  fs::path folder_;
  DtmLib::DocumentServices services_;
};

// The DTM object as the fieldbus layer sees it. Called from the frame thread
// (Initialize, the connect sequence) and from the worker (commands); what both
// touch is guarded.
class StackDtm : public FakeGenericDtm {
 public:
  explicit StackDtm(DtmLib::DtmConfigurationPtr configuration) : configuration_(std::move(configuration)) {}

  // The FMS connection's reference; the DTM object hands out copies of it.
  // Set while the worker is idle (between requests).
  void SetCommunicationReference(const std::wstring& reference) {
    std::lock_guard lock(mutex_);
    reference_ = com::Bstr(reference);
  }
  std::wstring CommunicationReference() const {
    std::lock_guard lock(mutex_);
    return reference_.str();
  }
  com::Variant AppData(const std::wstring& key) const {
    std::lock_guard lock(mutex_);
    auto entry = appData_.find(key);
    return entry == appData_.end() ? com::Variant() : entry->second;
  }

  // Data-folder files, read once and then served from the cache.
  HRESULT GetFileContentAsBSTR(BSTR fileName, BSTR* content, VARIANT_BOOL) override {
    if (content == nullptr) return E_POINTER;
    const std::wstring name = com::BstrToWString(fileName);
    std::lock_guard lock(mutex_);
    auto file = files_.find(name);
    if (file == files_.end()) {
      try {
        file = files_.emplace(name, FileText(SourcePath("data/" + platform::Narrow(name)))).first;
      } catch (const std::exception&) {
        *content = nullptr;
        return E_FAIL;
      }
    }
    *content = com::Bstr(file->second).Detach();
    return S_OK;
  }
  HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object) override {
    return DocumentLibraries::Instance().Services().Parse(this, progId, xml, object);
  }
  // A fresh copy the caller frees, as the DTM object hands it out.
  HRESULT GetCommunicationReference(BSTR* reference) override {
    if (reference == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *reference = reference_.Copy();
    return S_OK;
  }
  HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) override {
    std::lock_guard lock(mutex_);
    appData_[com::BstrToWString(key)] = com::Variant(value);
    if (result) *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return configuration_->GetSectionElementXml(com::BstrToWString(section).c_str(),
                                                com::BstrToWString(element).c_str(), xml);
  }
  // The document objects log through the DTM object: into the library's log.
  HRESULT Fatal(BSTR, BSTR text) override { return Log(true, text); }
  HRESULT Error(BSTR, BSTR text) override { return Log(true, text); }
  HRESULT Debug(BSTR, BSTR text) override { return Log(false, text); }
  HRESULT Info(BSTR, BSTR text) override { return Log(false, text); }

 private:
  static HRESULT Log(bool error, BSTR text) {
    if (error) {
      DTM_LOG_ERROR("document object: " << DtmLib::Narrow(com::BstrToWString(text)));
    } else {
      DTM_LOG_DEBUG("document object: " << DtmLib::Narrow(com::BstrToWString(text)));
    }
    return S_OK;
  }

  DtmLib::DtmConfigurationPtr configuration_;
  com::Bstr reference_{L""};
  mutable std::mutex mutex_;
  std::map<std::wstring, std::wstring> files_;
  std::map<std::wstring, com::Variant> appData_;
};

// The DTM object's communication events, called by the channel on the frame
// thread. During the connect sequence the answers of the sequence's own invoke
// ids are kept for the harness; every other transaction answer goes to the
// transaction manager, and a lost connection aborts the manager's
// communication.
class StackEvents : public test_support::DispatchObject<IFdtCommunicationEvents> {
 public:
  explicit StackEvents(DtmLib::TransactionManager* manager) : manager_(manager) {}

  // The next answer with this invoke id is kept (and not handed on).
  void Expect(const std::wstring& invokeId) {
    std::lock_guard lock(mutex_);
    expected_ = invokeId;
    answer_.reset();
  }
  // The kept answer, once it came.
  std::optional<std::wstring> Answer() const {
    std::lock_guard lock(mutex_);
    return answer_;
  }
  int Aborts() const {
    std::lock_guard lock(mutex_);
    return aborts_;
  }

  HRESULT OnAbort(BSTR) override {
    {
      std::lock_guard lock(mutex_);
      ++aborts_;
    }
    manager_->AbortCommunication();
    return S_OK;
  }
  HRESULT OnConnectResponse(BSTR invokeId, BSTR response) override { return Keep(invokeId, response) ? S_OK : S_FALSE; }
  HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) override {
    return Keep(invokeId, response) ? S_OK : S_FALSE;
  }
  HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) override {
    if (Keep(invokeId, response)) return S_OK;
    return manager_->OnTransactionResponse(invokeId, response);
  }

 private:
  bool Keep(BSTR invokeId, BSTR response) {
    std::lock_guard lock(mutex_);
    if (expected_.empty() || com::BstrToWString(invokeId) != expected_) return false;
    expected_.clear();
    answer_ = com::BstrToWString(response);
    return true;
  }

  DtmLib::TransactionManager* manager_;
  mutable std::mutex mutex_;
  std::wstring expected_;
  std::optional<std::wstring> answer_;
  int aborts_ = 0;
};

// The frame's user-interface thread: a single-threaded apartment with a
// message loop, through which the channel answers.
class FrameLoop {
 public:
  // Runs `work` on the frame thread and returns when it has run; an exception
  // it raises is raised again here.
  void Run(const std::function<void()>& work) {
    std::exception_ptr failure;
    if (!platform::win::RunOnThread(thread_.Id(), [&] {
          try {
            work();
          } catch (...) {
            failure = std::current_exception();
          }
        })) {
      throw std::runtime_error("frame thread did not run the work");
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  test_support::FrameThread thread_;
};

// Set once by the worker's Complete; waited for by the request's creator.
class CompletionSignal {
 public:
  void Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  bool IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }
  bool WaitFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return set_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// A synchronous request that signals its completion. The signal is kept alive
// by a local reference while it is set, so the creator may free the request
// as soon as it sees the signal.
template <class Base>
class SignalledRequest : public Base {
 public:
  SignalledRequest() : signal_(std::make_shared<CompletionSignal>()) { this->SetSynchronous(TRUE); }
  void Complete() override {
    std::shared_ptr<CompletionSignal> signal = signal_;
    Base::Complete();
    signal->Set();  // the request is not touched after this
  }
  const std::shared_ptr<CompletionSignal>& Signal() const { return signal_; }

 private:
  std::shared_ptr<CompletionSignal> signal_;
};

using StackReadRequest = SignalledRequest<DtmLib::DtmReadRequest>;
using StackWriteRequest = SignalledRequest<DtmLib::DtmWriteRequest>;

// A queued request and its outcome. Destroying it before completion takes the
// request back out of the queue, or waits until the worker has completed it.
template <class RequestClass>
class Pending {
 public:
  Pending(DtmLib::TransactionManager& manager, std::unique_ptr<RequestClass> request)
      : manager_(manager), request_(std::move(request)) {
    if (!manager_.AddRequestToQueue(request_.get())) throw std::runtime_error("request refused by the manager");
  }
  ~Pending() {
    if (!request_->Signal()->IsSet() && !manager_.WithdrawRequest(request_.get())) {
      request_->Signal()->WaitFor(std::chrono::minutes(5));
    }
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  // As the DTM object cancels a request on the frame's thread.
  void Cancel() { request_->SetState(DtmLib::Request::kCancelled); }
  // True once the worker has completed the request (bounded wait).
  bool Wait(std::chrono::milliseconds bound = std::chrono::seconds(60)) { return request_->Signal()->WaitFor(bound); }
  bool Done() const { return request_->Signal()->IsSet(); }
  // The request; its results once Wait returned true.
  RequestClass& Request() { return *request_; }

 private:
  DtmLib::TransactionManager& manager_;
  std::unique_ptr<RequestClass> request_;
};

struct ReadOutcome {
  DtmLib::StatusCode status = DtmLib::Status::kGeneralFailure;
  DtmLib::ItemValueResultCollection results;
};
struct WriteOutcome {
  DtmLib::StatusCode status = DtmLib::Status::kGeneralFailure;
  DtmLib::ItemResultCollection results;
};

struct StackOptions {
  fs::path dtmConfiguration = SourcePath("tests/scenario/fieldbus/fixtures/DtmConfiguration.xml");
  fs::path fieldbusConfiguration = SourcePath("tests/scenario/fieldbus/fixtures/FieldbusConfiguration.xml");
  DWORD timeout = DtmLib::TransactionManager::kDefaultTimeout;
  // The channel validates every request against the FDT schemas.
  bool validateRequests = true;
  // Makes the online data source (null: a FieldbusDataSource); a benchmark
  // hands in a derived source that measures its processing.
  std::function<std::unique_ptr<FieldbusLib::FieldbusDataSource>()> makeSource;
};

class FieldbusStack {
 public:
  explicit FieldbusStack(StackOptions options = {})
      : registry_(DocumentLibraries::Instance().RegistryFile()), options_(std::move(options)) {
    std::wstring error;
    auto table = frame::sim::ParameterTable::Load(SourcePath("data/DeviceParameterTable.xml").wstring(), &error);
    if (!table) throw std::runtime_error("parameter table: " + platform::Narrow(error));
    device_ = std::make_shared<frame::sim::Transmitter>(std::move(*table));

    dtmConfiguration_ = std::make_shared<DtmLib::DtmConfiguration>();
    dtmConfiguration_->InitializeElementMap();
    if (dtmConfiguration_->LoadConfiguration(options_.dtmConfiguration.wstring()) != S_OK)
      throw std::runtime_error("cannot load " + options_.dtmConfiguration.string());
    fieldbusConfiguration_.InitializeElementMap();
    if (fieldbusConfiguration_.LoadConfiguration(options_.fieldbusConfiguration.wstring()) != S_OK)
      throw std::runtime_error("cannot load " + options_.fieldbusConfiguration.string());
    fieldbusConfiguration_.Initialize();

    std::shared_ptr<xml::SchemaCache> schemas;
    if (options_.validateRequests) {
      schemas = std::make_shared<xml::SchemaCache>();
      for (const char* name : {"FdtFFH1CommunicationSchema.xml", "FdtFFFmsSchema.xml", "FdtFFDataTypesSchema.xml",
                               "FDTDataTypesSchema.xml"}) {
        if (FAILED(schemas->add(L"x-schema:" + platform::Widen(name), SourcePath(std::string("data/schemas/") + name).wstring())))
          throw std::runtime_error(std::string("schema ") + name);
      }
    }

    manager_ = new DtmLib::TransactionManager();
    frame_.Run([&] {
      git_ = com::GetGlobalInterfaceTable();
      dtm_ = com::MakeObject<StackDtm>(dtmConfiguration_);
      dtm_->SetValue(L"ACTIVE_ACTIVEX_COUNT", com::Variant::I4(0));
      channel_ = com::MakeObject<frame::channel::H1Channel>(device_);
      channel_->SetSchemas(schemas);
      events_ = com::MakeObject<StackEvents>(manager_);
      if (git_->RegisterInterfaceInGlobal(dtm_.get(), uuidof<IGenericDtm>(), &dtmCookie_) != S_OK ||
          git_->RegisterInterfaceInGlobal(channel_.get(), uuidof<IFdtCommunication>(), &channelCookie_) != S_OK)
        throw std::runtime_error("cannot register in the Global Interface Table");

      helper_.SetConfiguration(dtmConfiguration_);
      helper_.SetGenericDtm(dtm_);
      // As the device DTM does: interfaces, Initialize, then the configurations.
      source_ = options_.makeSource ? options_.makeSource() : std::make_unique<FieldbusLib::FieldbusDataSource>();
      source_->SetGenericDtm(dtm_.get());
      source_->SetTransactionManager(manager_);
      source_->Initialize();
      source_->SetConfiguration(&fieldbusConfiguration_);
      source_->SetConfigurationHelper(&helper_);
    });

    manager_->SetGlobalInterfaceTable(git_.get());
    manager_->SetGenericDtmCookie(dtmCookie_);
    manager_->SetOnlineDataSource(source_.get());
    manager_->SetTimeout(options_.timeout);
    HANDLE worker = nullptr;
    if (!DtmLib::CreateNewThread(manager_, &worker)) throw std::runtime_error("worker not started");
    worker_.Reset(worker);
  }

  ~FieldbusStack() {
    manager_->StopThread();
    WaitForSingleObject(worker_.get(), INFINITE);
    delete manager_;
    frame_.Run([&] {
      git_->RevokeInterfaceFromGlobal(dtmCookie_);
      git_->RevokeInterfaceFromGlobal(channelCookie_);
      source_.reset();
      events_.Reset();
      channel_.Reset();
      helper_.SetGenericDtm(nullptr);
      dtm_.Reset();
      git_.Reset();
    });
  }
  FieldbusStack(const FieldbusStack&) = delete;
  FieldbusStack& operator=(const FieldbusStack&) = delete;

  // Connect, SM identify and FMS initiate straight through the channel; then
  // the manager gets the channel, "connected" and the online source. Raises
  // std::runtime_error when a step is refused or not answered as expected.
  void Connect() {
    const int n = ++connections_;
    const std::wstring connectAnswer =
        Exchange(L"connect-" + std::to_wstring(n), Template("ConnectRequest.xml", {}), true);
    const std::wstring connectReference = AnswerAttribute(connectAnswer, L"//c:ConnectResponse/@ff:communicationReference");
    const std::wstring identifyAnswer =
        Exchange(L"identify-" + std::to_wstring(n),
                 Template("FFH1SmIdentifyRequest.xml", {{L"//c:SmIdentifyRequest/@ff:communicationReference", connectReference}}),
                 false);
    if (AnswerAttribute(identifyAnswer, L"//c:SmIdentifyResponseEntry/@fdt:tag").empty())
      throw std::runtime_error("SM identify not answered");
    const std::wstring initiateAnswer =
        Exchange(L"initiate-" + std::to_wstring(n),
                 Template("FmsInitiateRequest.xml", {{L"//fms:FmsInitiateRequest/@ff:communicationReference", connectReference},
                                                     {L"//ff:VfdTag/@vfdTag", L"FB VFD"}}),
                 false);
    const std::wstring fmsReference =
        AnswerAttribute(initiateAnswer, L"//fms:FmsInitiateResponse/@ff:communicationReference");
    dtm_->SetCommunicationReference(fmsReference);
    source_->SetCommunicationReference(fmsReference);  // as the DTM object tells its source
    manager_->SetCommunicationCookie(channelCookie_);
    manager_->SetCommunicationStatus(DtmLib::CommunicationStatus_Connected);
    manager_->SwitchDatasource(DtmLib::DatasourceStatus_Online);
  }

  // Queues a read or write and hands back the pending request.
  std::unique_ptr<Pending<StackReadRequest>> QueueRead(const std::vector<std::wstring>& names) {
    auto request = std::make_unique<StackReadRequest>();
    for (const auto& name : names) request->Items().Add(DtmLib::Item(name));
    return std::make_unique<Pending<StackReadRequest>>(*manager_, std::move(request));
  }
  std::unique_ptr<Pending<StackWriteRequest>> QueueWrite(
      const std::vector<std::pair<std::wstring, com::Variant>>& values) {
    auto request = std::make_unique<StackWriteRequest>();
    for (const auto& [name, value] : values) request->Values().Add(DtmLib::ItemValue(name, value.raw()));
    return std::make_unique<Pending<StackWriteRequest>>(*manager_, std::move(request));
  }
  // A read or write queued and waited for.
  ReadOutcome Read(const std::vector<std::wstring>& names) {
    auto pending = QueueRead(names);
    if (!pending->Wait()) throw std::runtime_error("read not completed");
    return {pending->Request().GetStatusCode(), pending->Request().Results()};
  }
  WriteOutcome Write(const std::vector<std::pair<std::wstring, com::Variant>>& values) {
    auto pending = QueueWrite(values);
    if (!pending->Wait()) throw std::runtime_error("write not completed");
    return {pending->Request().GetStatusCode(), pending->Request().Results()};
  }

  frame::sim::Transmitter& Device() { return *device_; }
  frame::channel::H1Channel& Channel() { return *channel_; }
  StackEvents& Events() { return *events_; }
  StackDtm& Dtm() { return *dtm_; }
  FieldbusLib::FieldbusDataSource& Source() { return *source_; }
  FieldbusLib::FieldbusConfiguration& FieldbusConfiguration() { return fieldbusConfiguration_; }
  DtmLib::TransactionManager& Manager() { return *manager_; }
  FrameLoop& Frame() { return frame_; }

 private:
  static constexpr wchar_t kNamespaces[] =
      L"xmlns:c='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fms='x-schema:FdtFFFmsSchema.xml' "
      L"xmlns:ff='x-schema:FdtFFDataTypesSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

  // A request of the data folder's template with attributes set by XPath.
  static std::wstring Template(const std::string& name,
                               const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
    xml::Document doc;
    doc.setValidateOnParse(false);
    if (!doc.load(SourcePath("data/" + name).wstring())) throw std::runtime_error("template " + name);
    doc.setProperty(L"SelectionNamespaces", kNamespaces);
    for (const auto& [xpath, value] : attributes) {
      xml::Node attribute = doc.selectSingleNode(xpath);
      if (!attribute) throw std::runtime_error("template " + name + " has no " + platform::Narrow(xpath));
      attribute.setNodeValue(value);
    }
    return doc.xml();
  }
  static std::wstring AnswerAttribute(const std::wstring& answer, const wchar_t* xpath) {
    xml::Document doc;
    doc.setValidateOnParse(false);
    if (!doc.loadXML(answer)) throw std::runtime_error("unreadable answer: " + platform::Narrow(answer));
    doc.setProperty(L"SelectionNamespaces", kNamespaces);
    xml::Node node = doc.selectSingleNode(xpath);
    if (!node) throw std::runtime_error("answer without " + platform::Narrow(xpath) + ": " + platform::Narrow(answer));
    return node.text();
  }

  // Sends one request of the connect sequence on the frame thread and waits
  // for its answer, delivered by the frame thread's message loop.
  std::wstring Exchange(const std::wstring& invokeId, const std::wstring& text, bool connect) {
    events_->Expect(invokeId);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    frame_.Run([&] {
      com::Bstr id(invokeId);
      com::Bstr request(text);
      const HRESULT hr =
          connect ? channel_->ConnectRequest(events_.get(), id.get(), com::Bstr(L"FF").get(), request.get(), &accepted)
                  : channel_->TransactionRequest(id.get(), request.get(), &accepted);
      if (FAILED(hr)) accepted = VARIANT_FALSE;
    });
    if (accepted == VARIANT_FALSE) throw std::runtime_error("channel refused " + platform::Narrow(invokeId));
    if (!WaitUntil([&] { return events_->Answer().has_value(); }))
      throw std::runtime_error("no answer to " + platform::Narrow(invokeId));
    return *events_->Answer();
  }

  // First made and last gone: the document libraries' store is named while the
  // stack's threads run, and what was named before is named again after.
  ScopedRegistryStore registry_;
  StackOptions options_;
  FrameLoop frame_;
  std::shared_ptr<frame::sim::Transmitter> device_;
  DtmLib::DtmConfigurationPtr dtmConfiguration_;
  FieldbusLib::FieldbusConfiguration fieldbusConfiguration_;
  DtmLib::DtmConfigurationHelper helper_;
  com::ComPtr<IGlobalInterfaceTable> git_;
  com::ComPtr<StackDtm> dtm_;
  com::ComPtr<frame::channel::H1Channel> channel_;
  com::ComPtr<StackEvents> events_;
  std::unique_ptr<FieldbusLib::FieldbusDataSource> source_;
  DtmLib::TransactionManager* manager_ = nullptr;  // joined and deleted by the destructor
  platform::win::UniqueHandle worker_;
  DWORD dtmCookie_ = 0;
  DWORD channelCookie_ = 0;
  int connections_ = 0;
};

}  // namespace fieldbus_stack
