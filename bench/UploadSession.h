// The device's own DTM in-process for the benchmarks: one installation
// (registry store, registered libraries, a project of one instance) per
// program, and sessions that open and connect an instance of it and run
// uploads through it as the frame asks for them.
#pragma once

#include <benchmark/benchmark.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "frame/core/CommandSupport.h"
#include "frame/core/Commands.h"
#include "platform/fdt/Dtm.h"
#include "platform/log.h"
#include "platform/win/message.h"

namespace bench_upload {

namespace fs = std::filesystem;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The times the process's threads, ended ones included, went to sleep
// waiting (voluntary context switches).
inline long ProcessBlocks() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

// One registry store and project for the whole program.
struct Installation {
  fs::path folder;
  std::string project;
  bool ready = false;
  std::string error;

  Installation() {
    platform::PlatformLogger()->setLevel(log4cxx::Level::getOff());
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    folder = fs::temp_directory_path() / ("bench-dtm-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("DTM_REGISTRY", (folder / "registry.ini").c_str(), 1);
    project = (folder / "device.dtmproj").string();
    std::ostringstream out, err;
    if (frame::RunDtmFrame({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir",
                            (folder / "log").string()},
                           out, err) != 0 ||
        frame::RunDtmFrame({"new", project, "--tag", "TT-101"}, out, err) != 0) {
      error = out.str() + err.str();
      return;
    }
    ready = true;
  }
  // A further project of one instance in the installation's folder (each
  // open project is held by the one session that opened it). Empty on failure,
  // with the reason in `error`.
  std::string NewProject(const std::string& name, const std::string& tag) {
    const std::string path = (folder / (name + ".dtmproj")).string();
    std::ostringstream out, err;
    if (frame::RunDtmFrame({"new", path, "--tag", tag}, out, err) != 0) {
      error = out.str() + err.str();
      return {};
    }
    return path;
  }
  ~Installation() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

inline Installation& Install() {
  static Installation installation;
  return installation;
}

// The installation, or null when it could not be set up (the benchmark is
// then skipped with the reason).
inline Installation* ReadyInstallation(benchmark::State& state) {
  Installation& installation = Install();
  if (installation.ready) return &installation;
  state.SkipWithError(("set-up failed: " + installation.error).c_str());
  return nullptr;
}

// An opened, connected DTM instance of the installation's project.
class Session {
 public:
  bool Open(const Installation& installation, std::string* error) { return Open(installation.project, error); }
  bool Open(const std::string& project, std::string* error) {
    session_ = std::make_unique<frame::cmd::OnlineSession>(arguments_, out_, err_);
    if (!session_->Open(project) || !session_->Connect()) {
      *error = "no session: " + err_.str();
      return false;
    }
    return true;
  }
  void Close() {
    if (!session_) return;
    session_->Finish(frame::cmd::kOk);
    session_.reset();
    // Windows the DTM's workers left on this thread close as it pumps.
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  ~Session() { Close(); }

  frame::cmd::OnlineSession& Online() { return *session_; }

  // Forgets the events the frame stand-in recorded and printed so far (its
  // log and output grow with every event; a long run measures the DTM, not
  // them).
  void ClearFrameEvents() {
    session_->GetFrame().Container().Events().Clear();
    session_->GetFrame().User().ClearHistory();
    out_.str({});
    err_.str({});
  }

  struct Upload {
    int reads = 0;
    Milliseconds total{};
    Milliseconds link{};
    long blocks = 0;  // the process's threads' waits during the upload
  };
  // One upload at `latency`, timed up to the offline data set written.
  std::optional<Upload> Run(std::chrono::milliseconds latency) {
    auto online = session_->Instance().As<IDtmOnlineParameter>();
    session_->Transmitter().Bus().SetLatency(latency);
    const int readsBefore = session_->Transmitter().GetCounters().reads;
    const auto linkBefore = session_->Connection().Channel().GetCounters();
    auto& events = session_->GetFrame().Container().Events();
    const com::Bstr invokeId(L"0B0B0B0B-2222-4333-8444-" + std::to_wstring(100000000000 + ++uploads_));
    const std::uint64_t mark = events.Mark();

    const long blocksBefore = ProcessBlocks();
    const auto start = std::chrono::steady_clock::now();
    VARIANT_BOOL taken = VARIANT_FALSE;
    online->UploadRequest(invokeId.get(), com::Bstr(L"").get(), &taken);
    auto finished = [&] {
      return events.CountSince(mark, frame::FrameEventKind::UploadFinished, invokeId.str()) > 0 &&
             events.CountSince(mark, frame::FrameEventKind::UnlockDataSet) >= 2;
    };
    const bool ended = taken == VARIANT_TRUE && session_->GetFrame().PumpUntil(finished, std::chrono::minutes(10));
    const auto stop = std::chrono::steady_clock::now();
    const long blocks = ProcessBlocks() - blocksBefore;
    if (!ended) return std::nullopt;
    // Let the upload worker end before the next step.
    session_->GetFrame().PumpUntil([] { return false; }, std::chrono::milliseconds(20));

    const auto linkAfter = session_->Connection().Channel().GetCounters();
    Upload upload;
    upload.reads = session_->Transmitter().GetCounters().reads - readsBefore;
    upload.total = stop - start;
    upload.blocks = blocks;
    upload.link = (linkAfter.answerTime - linkBefore.answerTime) + (linkAfter.deliveryDelay - linkBefore.deliveryDelay);
    return upload;
  }

 private:
  frame::cmd::Arguments arguments_;
  std::ostringstream out_, err_;
  std::unique_ptr<frame::cmd::OnlineSession> session_;
  int uploads_ = 0;
};

}  // namespace bench_upload
