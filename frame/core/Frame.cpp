#include "frame/core/Frame.h"
#include "frame/core/ProcessEnd.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "frame/core/FrameLog.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/classreg.h"
#include "platform/com/guid.h"
#include "platform/com/persist.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/quiet.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace frame {
namespace {

std::string Name(const std::wstring& text) {
  std::string quoted(1, '"');
  quoted += platform::Narrow(text);
  quoted += '"';
  return quoted;
}

bool Fail(std::string* error, const std::string& text) {
  FRAME_LOG_ERROR(text);
  if (error) *error = text;
  return false;
}

// A failed out-flag call of the IDtm family: the HRESULT or the flag.
bool Check(HRESULT hr, VARIANT_BOOL ok, const std::string& what, std::string* error) {
  if (FAILED(hr)) return Fail(error, what + " failed, HRESULT " + HexCode(hr));
  if (ok != VARIANT_TRUE) return Fail(error, what + " answered FALSE (see the DTM's log)");
  return true;
}

}  // namespace

const char* InstanceStepName(InstanceStep step) {
  switch (step) {
    case InstanceStep::Created: return "created";
    case InstanceStep::PersistInitialized: return "persistence initialised";
    case InstanceStep::Loaded: return "loaded";
    case InstanceStep::EnvironmentSet: return "environment set";
    case InstanceStep::Initialized: return "initialised";
    case InstanceStep::Configured: return "configured";
    case InstanceStep::Released: return "released";
  }
  return "?";
}

// The message that makes the frame carry out the DTMs' open and close requests.
constexpr UINT kServeUserInterfaceRequests = WM_APP + 0x31;

class Frame::RequestWindow : public WindowHandler {
 public:
  explicit RequestWindow(Frame& frame) : frame_(frame), hwnd_(platform::win::CreateMessageWindow(this)) {}
  ~RequestWindow() override {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  }
  void Post() { PostMessageW(hwnd_, kServeUserInterfaceRequests, 0, 0); }
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kServeUserInterfaceRequests) return DefWindowProcW(hwnd, message, wParam, lParam);
    frame_.ServeUserInterfaceRequests();
    return 0;
  }

 private:
  Frame& frame_;
  HWND hwnd_;
};

Frame::Frame(FrameOptions options)
    : options_(std::move(options)), container_(com::MakeObject<FrameContainer>(options_.schemaFolder)) {
  platform::win::EnsureMessageQueue();
  container_->Dialogs().SetUser(&user_);
  host_ = std::make_unique<ContainerHost>(container_->Events());
  requestWindow_ = std::make_unique<RequestWindow>(*this);
  // A DTM's request is answered first; the frame shows or closes the user
  // interface when it next serves its messages, never inside the DTM's call.
  auto queue = [this](UserInterfaceRequest request) {
    {
      std::lock_guard lock(requestsMutex_);
      requests_.push_back(std::move(request));
    }
    requestWindow_->Post();
  };
  container_->UserInterfaces().SetListeners(
      [queue](const OpenUserInterface& ui, const std::wstring& functionCall) { queue({true, ui, functionCall}); },
      [queue](const std::wstring& invokeId) { queue({false, {invokeId, {}, 0, false}, {}}); });
}

Frame::~Frame() {
  container_->UserInterfaces().SetListeners(nullptr, nullptr);
  std::string ignored;
  ReleaseAll(&ignored);
  host_->CloseAll(/*force=*/true);
  requestWindow_.reset();
  // The container may outlive the frame in a DTM's hands; its dialogs then take their defaults.
  container_->Dialogs().SetUser(nullptr);
}

DtmInstance* Frame::Find(const std::wstring& systemTag) const {
  for (const auto& instance : instances_)
    if (instance->SystemTag() == systemTag) return instance.get();
  return nullptr;
}

std::wstring Frame::NewSystemTag() const {
  for (int n = 1;; ++n) {
    std::wstring tag = L"DTM" + std::to_wstring(n);
    if (!Find(tag)) return tag;
  }
}

// --- Lifecycle ----------------------------------------------------------------------

DtmInstance* Frame::Create(const std::wstring& progId, const std::wstring& systemTag, PersistenceKind persistence,
                           std::string* error) {
  if (systemTag.empty()) {
    Fail(error, "a DTM instance needs a system tag");
    return nullptr;
  }
  if (Find(systemTag)) {
    Fail(error, "the system tag " + Name(systemTag) + " is already used in this project");
    return nullptr;
  }
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
  if (FAILED(hr)) {
    Fail(error, "the DTM class " + Name(progId) + " is not registered (HRESULT " + HexCode(hr) +
                    "); its library must be in the program folder and registered with 'dtmframe register'");
    return nullptr;
  }
  com::ComPtr<IDtm> dtm;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<IDtm>(), dtm.OutVoid());
  if (FAILED(hr) || !dtm) {
    const char* why = hr == CO_E_DLLNOTFOUND ? " (its server library cannot be loaded)" : "";
    Fail(error, "creating the DTM " + Name(progId) + " failed, HRESULT " + HexCode(hr) + why);
    return nullptr;
  }
  FRAME_LOG_INFO("Created DTM " << Name(progId) << " as " << Name(systemTag));
  instances_.push_back(std::make_unique<DtmInstance>(systemTag, progId, persistence, std::move(dtm)));
  return instances_.back().get();
}

bool Frame::StartEnvironment(DtmInstance& instance, std::string* error) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  com::Bstr tag(instance.SystemTag());
  // An FDT 1.2.1 frame tells a DTM that knows IDtm2 its own version; the DTM
  // runs its environment set-up and then takes the version in.
  com::ComPtr<IDtm2> dtm2;
  if (options_.fdtVersion >= kFdt121) dtm2 = instance.As<IDtm2>();
  if (dtm2) {
    com::Bstr frameInformation(FrameInformationDocument(options_.fdtVersion));
    HRESULT hr = dtm2->Environment2(tag.get(), container_.get(), frameInformation.get(), &ok);
    if (!Check(hr, ok, "IDtm2::Environment2 of " + Name(instance.SystemTag()), error)) return false;
    instance.gotFrameInformation_ = true;
  } else {
    HRESULT hr = instance.dtm_->Environment(tag.get(), container_.get(), &ok);
    if (!Check(hr, ok, "IDtm::Environment of " + Name(instance.SystemTag()), error)) return false;
  }
  instance.step_ = instance.step_ == InstanceStep::Loaded ? InstanceStep::Initialized : InstanceStep::EnvironmentSet;
  return true;
}

bool Frame::ConfigureUser(DtmInstance& instance, std::string* error) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  com::Bstr user(UserInformationDocument(options_.user));
  HRESULT hr = instance.dtm_->Config(user.get(), &ok);
  if (!Check(hr, ok, "IDtm::Config of " + Name(instance.SystemTag()), error)) return false;
  instance.step_ = InstanceStep::Configured;
  if (options_.languageId != 0) {
    ok = VARIANT_FALSE;
    hr = instance.dtm_->SetLanguage(options_.languageId, &ok);
    if (!Check(hr, ok, "IDtm::SetLanguage(" + std::to_string(options_.languageId) + ") of " + Name(instance.SystemTag()),
               error))
      return false;
  }
  return true;
}

DtmInstance* Frame::CreateNew(const std::wstring& progId, const std::wstring& systemTag, PersistenceKind persistence,
                              std::string* error) {
  DtmInstance* instance = Create(progId, systemTag, persistence, error);
  if (!instance) return nullptr;
  HRESULT hr = E_NOINTERFACE;
  const char* what = "";
  if (persistence == PersistenceKind::Stream) {
    what = "IPersistStreamInit::InitNew";
    if (auto persist = instance->As<IPersistStreamInit>()) hr = persist->InitNew();
  } else {
    what = "IPersistPropertyBag::InitNew";
    if (auto persist = instance->As<IPersistPropertyBag>()) hr = persist->InitNew();
  }
  if (hr != S_OK) {
    Fail(error, std::string(what) + " of " + Name(systemTag) +
                    (hr == S_FALSE ? " answered S_FALSE: the DTM made no new data set (see its log)"
                                   : " failed, HRESULT " + HexCode(hr)));
    Discard(*instance);
    return nullptr;
  }
  instance->step_ = InstanceStep::PersistInitialized;
  if (!StartEnvironment(*instance, error)) {
    Discard(*instance);
    return nullptr;
  }
  VARIANT_BOOL ok = VARIANT_FALSE;
  com::Bstr deviceType(DeviceTypeDocument(options_.protocolId));
  hr = instance->dtm_->InitNew(deviceType.get(), &ok);
  if (!Check(hr, ok, "IDtm::InitNew of " + Name(systemTag), error)) {
    Discard(*instance);
    return nullptr;
  }
  instance->step_ = InstanceStep::Initialized;
  if (!ConfigureUser(*instance, error)) {
    Discard(*instance);
    return nullptr;
  }
  return instance;
}

DtmInstance* Frame::LoadInstance(const ProjectEntry& entry, std::string* error) {
  DtmInstance* instance = Create(entry.progId, entry.systemTag, entry.persistence, error);
  if (!instance) return nullptr;
  HRESULT hr = E_NOINTERFACE;
  const char* what = "";
  if (entry.persistence == PersistenceKind::Stream) {
    what = "IPersistStreamInit::Load";
    if (auto persist = instance->As<IPersistStreamInit>()) {
      com::ComPtr<IStream> stream = com::CreateMemoryStream(entry.stream);
      hr = persist->Load(stream.get());
    }
  } else {
    what = "IPersistPropertyBag::Load";
    if (auto persist = instance->As<IPersistPropertyBag>()) {
      auto bag = com::MakeObject<com::MemoryPropertyBag>();
      for (const auto& [name, value] : entry.properties) bag->Write(name.c_str(), value.get());
      hr = persist->Load(bag.get(), nullptr);
    }
  }
  if (hr != S_OK) {
    // S_FALSE is no error code: the DTM read the stored data set and did not
    // take it; it says why through its application data.
    std::string why = " (see its log)";
    if (hr == S_FALSE) {
      com::Variant reason;
      VARIANT_BOOL found = VARIANT_FALSE;
      const auto generic = instance->As<IGenericDtm>();
      if (generic && SUCCEEDED(generic->GetApplicationData(com::Bstr(L"LOAD_FAILURE").get(), reason.Out(), &found)) &&
          found == VARIANT_TRUE && reason.vt() == VT_BSTR)
        why = ": " + Name(com::BstrToWString(reason.raw().bstrVal));
    }
    Fail(error, std::string(what) + " of " + Name(entry.systemTag) +
                    (hr == S_FALSE ? " answered S_FALSE: the DTM did not take the data set stored in the project" + why
                                   : " failed, HRESULT " + HexCode(hr)));
    Discard(*instance);
    return nullptr;
  }
  instance->step_ = InstanceStep::Loaded;
  if (!StartEnvironment(*instance, error) || !ConfigureUser(*instance, error)) {
    Discard(*instance);
    return nullptr;
  }
  return instance;
}

bool Frame::SaveInstance(DtmInstance& instance, ProjectEntry* entry, std::string* error) {
  return SaveInstance(instance, instance.Persistence(), entry, error);
}

bool Frame::SaveInstance(DtmInstance& instance, PersistenceKind persistence, ProjectEntry* entry, std::string* error) {
  if (!instance.Dtm()) return Fail(error, "the instance " + Name(instance.SystemTag()) + " is released");
  ProjectEntry saved;
  saved.systemTag = instance.SystemTag();
  saved.progId = instance.ProgId();
  saved.persistence = persistence;
  HRESULT hr = E_NOINTERFACE;
  if (persistence == PersistenceKind::Stream) {
    auto persist = instance.As<IPersistStreamInit>();
    com::ComPtr<IStream> stream;
    if (persist) hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
    if (SUCCEEDED(hr)) hr = persist->Save(stream.get(), TRUE);
    if (hr == S_OK) hr = com::GetMemoryStreamBytes(stream.get(), &saved.stream);
    if (hr != S_OK)
      return Fail(error, "IPersistStreamInit::Save of " + Name(instance.SystemTag()) + " failed, HRESULT " + HexCode(hr));
  } else {
    auto persist = instance.As<IPersistPropertyBag>();
    auto bag = com::MakeObject<com::MemoryPropertyBag>();
    if (persist) hr = persist->Save(bag.get(), TRUE, TRUE);
    if (hr != S_OK)
      return Fail(error, "IPersistPropertyBag::Save of " + Name(instance.SystemTag()) + " failed, HRESULT " + HexCode(hr));
    for (const std::wstring& name : bag->Names()) saved.properties.emplace_back(name, *bag->Get(name));
  }
  *entry = std::move(saved);
  return true;
}

void Frame::Discard(DtmInstance& instance) {
  std::string ignored;
  ReleaseInstance(instance, &ignored);
}

bool Frame::ReleaseInstance(DtmInstance& instance, std::string* error) {
  auto it = std::find_if(instances_.begin(), instances_.end(), [&](const auto& p) { return p.get() == &instance; });
  if (it == instances_.end()) return Fail(error, "not an instance of this frame");
  // Its user interfaces go first: they hold the DTM.
  for (const HostedUserInterface& ui : std::vector<HostedUserInterface>(host_->Hosted())) {
    if (ui.systemTag != instance.SystemTag()) continue;
    host_->Close(ui.invokeId);
    if (host_->Find(ui.invokeId) != nullptr) {
      // A refusal is asked again once the frame has served what is pending.
      Settle();
      host_->CloseOf(instance.SystemTag(), /*force=*/true);
    }
    container_->UserInterfaces().Forget(ui.invokeId);
  }
  std::unique_ptr<DtmInstance> owned = std::move(*it);
  instances_.erase(it);
  bool released = true;
  // Only an instance that has its environment has anything to prepare.
  if (owned->step_ != InstanceStep::Created && owned->step_ != InstanceStep::PersistInitialized &&
      owned->step_ != InstanceStep::Loaded) {
    const std::wstring& tag = owned->SystemTag();
    const std::uint64_t mark = container_->Events().Mark();
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = owned->dtm_->PrepareToRelease(&ok);
    if (FAILED(hr) || ok != VARIANT_TRUE) {
      released = Fail(error, "IDtm::PrepareToRelease of " + Name(tag) + " was refused (HRESULT " + HexCode(hr) +
                                 ", step " + InstanceStepName(owned->step_) + "); the instance is dropped");
    } else if (!PumpUntil(
                   [&] { return container_->Events().CountSince(mark, FrameEventKind::PreparedToRelease, tag) > 0; },
                          options_.releaseTimeout)) {
      released = Fail(error, "the DTM " + Name(tag) + " did not report OnPreparedToRelease in time");
    }
  }
  owned->step_ = InstanceStep::Released;
  owned->dtm_ = nullptr;
  PumpPending();
  return released;
}

// --- User interfaces ----------------------------------------------------------------

std::wstring Frame::OpenFunction(DtmInstance& instance, int functionId, std::string* error) {
  FrameActiveX& table = container_->UserInterfaces();
  const std::wstring invokeId = table.Register(instance.SystemTag(), functionId);
  if (invokeId.empty()) {
    Fail(error, "no invoke id can be made for the user interface");
    return {};
  }
  if (!host_->Open(instance.Dtm(), instance.SystemTag(), invokeId, FunctionCallDocument(functionId), functionId,
                   error)) {
    table.Forget(invokeId);
    return {};
  }
  Settle();
  host_->FitToContent(invokeId);
  Settle();
  return invokeId;
}

CloseOutcome Frame::CloseFunction(const std::wstring& invokeId) {
  const CloseOutcome outcome = host_->Close(invokeId);
  if (outcome != CloseOutcome::Refused) container_->UserInterfaces().Forget(invokeId);
  return outcome;
}

void Frame::ServeUserInterfaceRequests() {
  std::vector<UserInterfaceRequest> requests;
  {
    std::lock_guard lock(requestsMutex_);
    requests.swap(requests_);
  }
  for (const UserInterfaceRequest& request : requests) {
    if (!request.open) {
      if (host_->Close(request.ui.invokeId) == CloseOutcome::Refused)
        FRAME_LOG_WARN("the user interface " << platform::Narrow(request.ui.invokeId)
                                              << " refused to close; it stays open");
      continue;
    }
    DtmInstance* instance = Find(request.ui.systemTag);
    std::string error;
    if (instance == nullptr) {
      FRAME_LOG_ERROR("a user interface was asked for by " << Name(request.ui.systemTag)
                                                           << ", which is no instance of this frame");
      container_->UserInterfaces().Forget(request.ui.invokeId);
      continue;
    }
    // A user interface that cannot be shown stays in the table of accepted
    // requests (logged and recorded): the DTM closes it by its invoke id.
    if (!host_->Open(instance->Dtm(), request.ui.systemTag, request.ui.invokeId, request.functionCall,
                     request.ui.functionId, &error))
      continue;
    PumpPending();
    host_->FitToContent(request.ui.invokeId);
  }
}

namespace {

// Sleeps until a busy worker goes to rest or ends, or this thread has input.
// On a stopped clock nothing of that comes without a wake-up (a change of
// the clock wakes this thread too, for a timer it may bring due): the sleep
// lasts until then, within `giveUp` of real time. On a running clock a timer
// falls due as the clock runs, without a word: this thread looks again after
// a moment of real time.
void AwaitWorkers(std::chrono::steady_clock::time_point giveUp) {
  if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) != WAIT_TIMEOUT) return;
  const auto left = std::chrono::ceil<std::chrono::microseconds>(giveUp - std::chrono::steady_clock::now());
  if (left.count() <= 0) return;
  platform::win::AwaitRestOrInput(platform::Clock::FollowsRealTime() ? std::min(left, std::chrono::microseconds(250))
                                                                     : left);
}

// Waits for the next timed event of the process (a timer, a wait's time-out)
// or input for this thread, in a wait of the platform: on a stopped clock,
// once every thread rests, the clock moves on to that time at once, as real
// time would bring it. False when nothing timed is left.
bool AwaitTimedEvent(std::chrono::steady_clock::time_point giveUp) {
  using platform::Clock;
  const Clock::Duration now = Clock::Now();
  std::optional<Clock::Duration> next = platform::win::NextTimedEvent(now);
  if (!next) return false;
  if (Clock::FollowsRealTime()) {
    // A running clock gets there in real time: not past `giveUp`.
    const auto left = std::chrono::duration<double>(giveUp - std::chrono::steady_clock::now()) * Clock::Rate();
    next = std::min(*next, now + std::chrono::duration_cast<Clock::Duration>(std::max(left, decltype(left)::zero())));
  }
  platform::win::MsgWaitUntil(0, nullptr, FALSE, *next, QS_ALLINPUT);
  return true;
}

}  // namespace

void Frame::Settle(std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Whether the workers rest is asked before the pump: a worker that hands
    // this thread its last answer and then goes to rest has posted it by
    // then, so the pump serves it. The frame has settled when they rested
    // before the pump, still rest after it (what it served started no new
    // work), nothing is left queued for this thread and no answer is owed.
    std::size_t busy = 0;
    std::size_t owed = 0;
    const bool rested = platform::win::ThreadsAtRest(&busy);
    PumpPending();
    MSG queued;
    // Each look costs a scan of the windows for one to paint: the second is
    // taken only when the first found every worker at rest.
    const bool quiet =
        rested && platform::win::ThreadsAtRest(&busy, &owed) && !PeekMessageW(&queued, nullptr, 0, 0, PM_NOREMOVE);
    if (quiet && owed == 0) return;
    if (std::chrono::steady_clock::now() >= giveUp) {
      FRAME_LOG_WARN("the frame did not settle within " << limit.count() << " ms: " << busy
                                                         << " worker thread(s) still busy, "
                                                         << platform::win::AnswersOwed() << " answer(s) still owed");
      return;
    }
    if (quiet) {
      // Everything rests and an answer is still owed (a request in a DTM's
      // queue, an answer of the channel not delivered yet): only a timed
      // event brings it - an answer falling due, a worker's time-out.
      if (!AwaitTimedEvent(giveUp)) {
        FRAME_LOG_WARN("the frame settled with " << owed << " answer(s) owed and nothing timed left to bring them");
        return;
      }
      continue;
    }
    // A worker is busy: this thread sleeps until the worker hands it
    // something or goes to rest.
    if (busy != 0) AwaitWorkers(giveUp);
  }
}

bool Frame::ReleaseAll(std::string* error) {
  bool ok = true;
  // Last opened first.
  while (!instances_.empty()) ok = ReleaseInstance(*instances_.back(), error) && ok;
  return ok;
}

// --- Project --------------------------------------------------------------------------

bool Frame::SaveProject(const std::filesystem::path& path, std::string* error) {
  // After the DTM ended the process nothing it left half done is saved.
  if (ProcessEndWatch::Requested()) return Fail(error, "the DTM ended the process; the project is not saved");
  Project project;
  for (const auto& instance : instances_) {
    ProjectEntry entry;
    if (!SaveInstance(*instance, &entry, error)) return false;
    project.entries.push_back(std::move(entry));
  }
  std::string why;
  const bool saved = projectLock_ != nullptr && projectLock_->Path() == path ? projectLock_->Save(project, &why)
                                                                              : SaveProjectFile(path, project, &why);
  if (!saved) return Fail(error, "the project was not saved: " + why);
  projectPath_ = path;
  FRAME_LOG_INFO("Project saved: " << path.string() << " (" << project.entries.size() << " instances)");
  return true;
}

bool Frame::OpenProject(const std::filesystem::path& path, std::string* error) {
  Project project;
  std::string why;
  if (!LoadProjectFile(path, &project, &why)) return Fail(error, "the project cannot be opened: " + why);
  projectPath_ = path;
  for (const ProjectEntry& entry : project.entries) {
    std::string why;
    if (!LoadInstance(entry, &why)) return Fail(error, "the project " + path.string() + " cannot be opened: " + why);
  }
  return true;
}

bool Frame::ServiceSaveRequests(std::string* error) {
  const std::vector<std::wstring> requests = container_->TakeSaveRequests();
  if (requests.empty()) return true;
  if (!projectPath_) return Fail(error, "a DTM asked to be saved, but the project has no file yet");
  return SaveProject(*projectPath_, error);
}

InstanceReport Frame::Describe(const DtmInstance& instance) const {
  InstanceReport report;
  report.systemTag = instance.SystemTag();
  report.progId = instance.ProgId();
  report.persistence = instance.Persistence();
  report.step = instance.Step();
  CLSID clsid{};
  if (SUCCEEDED(CLSIDFromProgID(instance.ProgId().c_str(), &clsid))) report.clsid = com::FormatGuid(clsid);
  if (!instance.Dtm()) return report;
  HRESULT dirty = E_NOINTERFACE;
  if (instance.Persistence() == PersistenceKind::Stream) {
    if (auto persist = instance.As<IPersistStreamInit>()) dirty = persist->IsDirty();
  } else if (auto persist = instance.As<IPersistStream>()) {
    dirty = persist->IsDirty();
  } else if (auto persistInit = instance.As<IPersistStreamInit>()) {
    dirty = persistInit->IsDirty();
  }
  if (dirty == S_OK || dirty == S_FALSE) report.dirty = dirty == S_OK;
  if (auto generic = instance.As<IGenericDtm>()) {
    com::Variant value;
    VARIANT_BOOL found = VARIANT_FALSE;
    com::Bstr key(L"DTM_STATE_MACHINE");
    if (SUCCEEDED(generic->GetApplicationData(key.get(), value.Out(), &found)) && found == VARIANT_TRUE &&
        SUCCEEDED(value.ChangeType(VT_I4)))
      report.dtmState = value.raw().lVal;
  }
  if (auto information = instance.As<IDtmInformation>()) {
    BSTR text = nullptr;
    if (SUCCEEDED(information->GetInformation(&text)) && text) report.information = com::BstrToWString(text);
    SysFreeString(text);
  }
  return report;
}

// --- Pumping ---------------------------------------------------------------------------

void Frame::PumpPending() {
  platform::win::ServeSentMessages();
  platform::win::PumpPendingMessages();
}

bool Frame::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  const platform::Clock::Duration bound = platform::Clock::Now() + timeout;
  while (true) {
    PumpPending();
    // On a stopped clock `done` is asked only while the DTMs' workers rest:
    // asked while one runs, its answer would depend on how far the worker
    // got, which the machine's pace decides, and so would the clock time at
    // which this thread goes on. While one runs, this thread waits for it
    // (holding the clock still, as settling does).
    const bool stopped = !platform::Clock::FollowsRealTime();
    const bool settled = !stopped || platform::win::ThreadsAtRest();
    if (settled && done()) return true;
    if (std::chrono::steady_clock::now() >= giveUp) return done();
    if (!settled) {
      AwaitWorkers(giveUp);
    } else if (!stopped) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } else {
      // Everything rests and what is waited for has not come: only input for
      // this thread or the next timed event of the process (a timer, a wait's
      // time-out) can bring it. This thread waits for whichever comes first,
      // never past the bound, in a wait of the platform: the stopped clock
      // moves on to that time at once, and `done` is asked again once the
      // threads it woke rest. What never comes costs the bound.
      const platform::Clock::Duration now = platform::Clock::Now();
      if (now >= bound) return false;
      const std::optional<platform::Clock::Duration> next = platform::win::NextTimedEvent(now);
      platform::win::MsgWaitUntil(0, nullptr, FALSE, next ? std::min(*next, bound) : bound, QS_ALLINPUT);
    }
  }
}

}  // namespace frame
