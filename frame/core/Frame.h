// The frame application stand-in: it creates DTM instances by ProgID, drives
// their FDT life (persistence start, environment, device type, user,
// release), keeps their data sets in a project file and offers them its
// container (FrameContainer) and its scripted user (ScriptedUser).
//
// Home thread: the thread that constructs it, which must have initialised COM
// as a single-threaded apartment; every call is made there. While the frame
// waits (for a DTM's release) it pumps, so the calls DTM worker threads make
// into this apartment are served.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/ContainerHost.h"
#include "frame/core/FrameContainer.h"
#include "frame/core/FrameDocuments.h"
#include "frame/core/ProjectFile.h"
#include "frame/core/ScriptedUser.h"
#include "platform/fdt/Dtm.h"

namespace frame {

struct FrameOptions {
  std::wstring schemaFolder;  // answered to GetXmlSchemaPath
  FrameUser user;
  std::wstring protocolId = kFfH1ProtocolId;
  LONG languageId = 0;  // non-zero: IDtm::SetLanguage after IDtm::Config
  // The FDT version the frame implements. From FDT 1.2.1 on, a DTM that
  // answers IDtm2 gets it with IDtm2::Environment2 (and then describes itself
  // in its FDT 1.2.1 form); an FDT 1.2 frame calls IDtm::Environment.
  FdtVersion fdtVersion{1, 2, 0, 0};
  std::chrono::milliseconds releaseTimeout{30000};  // real time a release may take
};

// How far the frame has taken an instance.
enum class InstanceStep { Created, PersistInitialized, Loaded, EnvironmentSet, Initialized, Configured, Released };
const char* InstanceStepName(InstanceStep step);

class DtmInstance {
 public:
  DtmInstance(std::wstring systemTag, std::wstring progId, PersistenceKind persistence, com::ComPtr<IDtm> dtm)
      : systemTag_(std::move(systemTag)), progId_(std::move(progId)), persistence_(persistence), dtm_(std::move(dtm)) {}

  const std::wstring& SystemTag() const { return systemTag_; }
  const std::wstring& ProgId() const { return progId_; }
  PersistenceKind Persistence() const { return persistence_; }
  InstanceStep Step() const { return step_; }
  // Whether the DTM got the frame's version (IDtm2::Environment2).
  bool GotFrameInformation() const { return gotFrameInformation_; }
  IDtm* Dtm() const { return dtm_.get(); }
  template <class I>
  com::ComPtr<I> As() const {
    return dtm_.As<I>();
  }

 private:
  friend class Frame;
  std::wstring systemTag_;
  std::wstring progId_;
  PersistenceKind persistence_;
  com::ComPtr<IDtm> dtm_;
  InstanceStep step_ = InstanceStep::Created;
  bool gotFrameInformation_ = false;
};

// What the frame can tell about an instance.
struct InstanceReport {
  std::wstring systemTag;
  std::wstring progId;
  std::wstring clsid;
  PersistenceKind persistence;
  InstanceStep step;
  std::optional<bool> dirty;      // IsDirty; nothing when not answered
  std::optional<LONG> dtmState;   // the DTM's own state number, when it reports it
  std::optional<std::wstring> information;  // IDtmInformation::GetInformation
};

class Frame {
 public:
  explicit Frame(FrameOptions options);
  ~Frame();  // releases every instance
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  FrameContainer& Container() { return *container_; }
  IFdtContainer* ContainerInterface() { return container_.get(); }
  ScriptedUser& User() { return user_; }
  const FrameOptions& Options() const { return options_; }
  // The frame windows of the DTMs' user interfaces.
  ContainerHost& UserInterfaces() { return *host_; }

  // The frame's user opens a function of an instance: a new invoke id, the
  // control the DTM names for it shown in a frame window, its start-up
  // served and the window fitted to it. The invoke id, or empty with `error`.
  std::wstring OpenFunction(DtmInstance& instance, int functionId, std::string* error);
  // PrepareToRelease and, when accepted, the window closed.
  CloseOutcome CloseFunction(const std::wstring& invokeId);
  // Serves the frame's messages until what was started has run its course:
  // no message, call or paint waits for this thread, no timer is due, every
  // worker thread of the DTMs rests (see platform::win::ThreadsAtRest), and
  // no answer is owed (platform::win::OwedAnswers: a request in a DTM's
  // queue, an answer of the channel not delivered yet). While one is owed and
  // everything rests, the clock moves from one timed event to the next until
  // it comes; anything else that falls due later in clock time is left for
  // later. Costs what the work costs; gives up (logged) after `limit` of real
  // time.
  void Settle(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

  // A new instance: create by ProgID -> IPersist*::InitNew -> IDtm::Environment
  // -> IDtm::InitNew -> IDtm::Config. Null with `error` on failure; what was
  // created is released again.
  DtmInstance* CreateNew(const std::wstring& progId, const std::wstring& systemTag, PersistenceKind persistence,
                         std::string* error);
  // A stored instance: create by ProgID -> IPersist*::Load -> IDtm::Environment -> IDtm::Config.
  DtmInstance* LoadInstance(const ProjectEntry& entry, std::string* error);
  // The instance's data set in the form it was created with, or in the other
  // form (a project converted from one form to the other).
  bool SaveInstance(DtmInstance& instance, ProjectEntry* entry, std::string* error);
  bool SaveInstance(DtmInstance& instance, PersistenceKind persistence, ProjectEntry* entry, std::string* error);
  // IDtm::PrepareToRelease, then waits (pumping) for OnPreparedToRelease, then
  // drops the instance. False when the DTM refused or did not report in time
  // (the instance is dropped anyway).
  bool ReleaseInstance(DtmInstance& instance, std::string* error);
  bool ReleaseAll(std::string* error);

  // Every instance into a project file (written only when every instance saved).
  bool SaveProject(const std::filesystem::path& path, std::string* error);
  // Loads every instance of a project file; on a failure the instances loaded
  // so far stay open and `error` names the one that failed.
  bool OpenProject(const std::filesystem::path& path, std::string* error);
  const std::optional<std::filesystem::path>& ProjectPath() const { return projectPath_; }
  // A command's hold on its project: saves of that path go through it (and
  // keep it). Null to drop it; the caller keeps the lock alive meanwhile.
  void SetProjectLock(ProjectLock* lock) { projectLock_ = lock; }
  // Saves the project when a DTM asked for it (granted SaveRequest) and the
  // project has a file; true when nothing was asked or the save succeeded.
  bool ServiceSaveRequests(std::string* error);

  InstanceReport Describe(const DtmInstance& instance) const;

  const std::vector<std::unique_ptr<DtmInstance>>& Instances() const { return instances_; }
  DtmInstance* Find(const std::wstring& systemTag) const;
  // A system tag not used by any instance: "DTM1", "DTM2", ...
  std::wstring NewSystemTag() const;

  // Serves this thread's messages and calls until `done` or `timeout` of
  // real time; on a stopped clock also until the clock has moved on by
  // `timeout`. On a stopped clock `done` is asked only while the DTMs'
  // workers rest, so that the clock time at which it holds does not depend on
  // the machine's pace, and the clock moves from one timed event of the
  // process to the next while this thread waits: what never comes costs
  // `timeout` of clock time, in a few waits.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Serves what is waiting, without waiting.
  void PumpPending();

 private:
  DtmInstance* Create(const std::wstring& progId, const std::wstring& systemTag, PersistenceKind persistence,
                      std::string* error);
  bool StartEnvironment(DtmInstance& instance, std::string* error);
  bool ConfigureUser(DtmInstance& instance, std::string* error);
  void Discard(DtmInstance& instance);
  // Open and close requests of the DTMs are carried out after their call has
  // returned, from a message to this window.
  class RequestWindow;
  void ServeUserInterfaceRequests();

  FrameOptions options_;
  com::ComPtr<FrameContainer> container_;
  ScriptedUser user_;
  std::unique_ptr<ContainerHost> host_;
  std::unique_ptr<RequestWindow> requestWindow_;
  struct UserInterfaceRequest {
    bool open = true;
    OpenUserInterface ui;
    std::wstring functionCall;
  };
  std::mutex requestsMutex_;
  std::vector<UserInterfaceRequest> requests_;
  std::vector<std::unique_ptr<DtmInstance>> instances_;
  std::optional<std::filesystem::path> projectPath_;
  ProjectLock* projectLock_ = nullptr;
};

}  // namespace frame
