// A full upload of the device's data set through the device's own DTM
// (libDTMVarn.so) in-process: the frame stand-in asks for it
// (IDtmOnlineParameter::UploadRequest), the DTM's upload worker reads every
// upload item, one FMS transaction after the other, over the FF H1 channel to
// the simulated transmitter, whose link answers each transaction after the
// set bus latency. The clock stops when the upload has written the offline
// data set: the frame got OnUploadFinished and the DTM gave back the data-set
// lock of its offline write (the second UnlockDataSet of the upload).
//
// BM_UploadCold: every iteration opens and connects a new DTM instance and
// times its first upload. BM_UploadWarm: one connected instance, one untimed
// upload first, then each iteration times another upload of the same instance.
//
// Each benchmark also measures, in the same run, the bus-only baseline: the
// same FMS read transactions (the request documents the DTM sent, captured
// from its log during an untimed upload) sent one after the other straight to
// a frame H1 channel and simulated transmitter of their own, without the DTM,
// at the same latency, once right after each timed upload.
//
// Counters (per upload):
//   items            FMS read transactions the transmitter served;
//   bus_ms           items x latency: the time the bus itself takes;
//   baseline_ms      the bus-only baseline: the same transactions through
//                    channel, message loop and transmitter, without the DTM;
//   total_ms         real time from the request to the offline data set written;
//   dtm_ms           total_ms - baseline_ms: what the DTM adds;
//   dtm_pct          dtm_ms over bus_ms, in percent (goal at 20 ms: under 1.5
//                    with one_cpu, under 2 spread; at 5 ms: under 5 with
//                    one_cpu; reported, as a time: see main);
//   link_ms          during the upload, what the frame stand-in's channel and
//                    the simulated device took: answering each transaction
//                    and delivering answers later than due;
//   blocks_per_item  the times a thread of the process went to sleep waiting
//                    (voluntary context switches of all threads, getrusage)
//                    during the upload, per item;
//   baseline_over_ms  one bus-only transaction minus the latency: what the
//                    bus stand-in adds (goal: under 0.2); of it
//                    baseline_answer_ms building the answer and
//                    baseline_late_ms delivering it after its due time;
//   baseline_blocks_per_txn  blocks during the bus-only baseline, per
//                    transaction: the bus stand-in's own (the frame thread
//                    waiting for the answer, the channel's timer thread);
//   handovers_per_item  blocks_per_item - baseline_blocks_per_txn: the
//                    hand-overs between the DTM's threads and the frame's
//                    thread an item costs beyond the bus's own (goal at
//                    20 ms: at most 3, gated).
// A gated goal that is missed ends the program with status 1, as does a
// benchmark that measured nothing (see bench/Goals.h).
//
// Arguments: the bus latency in milliseconds (20: H1-like; 5, 2, 1: below a
// window timer's 10 ms tick, which the simulated bus does not wait for; 0: the software
// alone); one_cpu: 0 leaves the threads where the system places them, 1 puts
// every thread of the process on one CPU for the benchmark, baseline included
// (see bench/OneCpu.h): each of an item's hand-overs between the upload
// thread, the transaction worker and the frame's thread is then a switch on
// that CPU and not also the wake-up of an idle one.
// Run in a Release build without sanitizers (see CMakeLists.txt); logging is off.
#include <benchmark/benchmark.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "bench/Goals.h"
#include "bench/OneCpu.h"
#include "bench/UploadSession.h"
#include "frame/channel/H1Channel.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/fdt/Dtm.h"
#include "platform/log.h"
#include "platform/win/message.h"
#include "platform/xml/dom.h"
#include "tests/support/DispatchObject.h"

namespace {

namespace fs = std::filesystem;
using bench_upload::Installation;
using bench_upload::ReadyInstallation;
using bench_upload::Milliseconds;
using bench_upload::Session;

// The DTM library's logger (by name: the DTM lives in its own library).
log4cxx::LoggerPtr DtmLogger() { return log4cxx::Logger::getLogger("zq.fieldbus.dtmvarn"); }

// Collects the FMS read request documents the DTM logs at DEBUG while it lives.
class RequestCapture {
 public:
  RequestCapture() : appender_(std::make_shared<Appender>()), level_(DtmLogger()->getLevel()) {
    DtmLogger()->setLevel(log4cxx::Level::getDebug());
    DtmLogger()->addAppender(appender_);
  }
  ~RequestCapture() {
    DtmLogger()->removeAppender(appender_);
    DtmLogger()->setLevel(level_);
  }
  RequestCapture(const RequestCapture&) = delete;
  RequestCapture& operator=(const RequestCapture&) = delete;

  std::vector<std::wstring> Requests() const {
    std::lock_guard lock(appender_->mutex);
    return appender_->requests;
  }

 private:
  static constexpr char kMarker[] = "FieldbusDataSource::Read Request XML <----------->";
  struct Appender : log4cxx::AppenderSkeleton {
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
      const std::string& text = event->getRenderedMessage();
      const std::size_t marker = text.find(kMarker);
      if (marker == std::string::npos) return;
      const std::size_t document = text.find('<', marker + sizeof(kMarker) - 1);
      if (document == std::string::npos) return;
      std::lock_guard lock(mutex);
      requests.push_back(platform::Widen(text.substr(document)));
    }
    void close() override {}
    bool requiresLayout() const override { return false; }
    std::mutex mutex;
    std::vector<std::wstring> requests;
  };
  std::shared_ptr<Appender> appender_;
  log4cxx::LevelPtr level_;
};

constexpr wchar_t kNamespaces[] =
    L"xmlns:c='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fms='x-schema:FdtFFFmsSchema.xml' "
    L"xmlns:ff='x-schema:FdtFFDataTypesSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

// The document with the attributes selected by XPath set; nullopt when the
// text does not load or an attribute is missing.
std::optional<std::wstring> WithAttributes(const std::wstring& text,
                                           const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
  xml::Document doc;
  doc.setValidateOnParse(false);
  if (!doc.loadXML(text)) return std::nullopt;
  doc.setProperty(L"SelectionNamespaces", kNamespaces);
  for (const auto& [xpath, value] : attributes) {
    xml::Node attribute = doc.selectSingleNode(xpath);
    if (!attribute) return std::nullopt;
    attribute.setNodeValue(value);
  }
  return doc.xml();
}

std::optional<std::wstring> AttributeOf(const std::wstring& text, const wchar_t* xpath) {
  xml::Document doc;
  doc.setValidateOnParse(false);
  if (!doc.loadXML(text)) return std::nullopt;
  doc.setProperty(L"SelectionNamespaces", kNamespaces);
  xml::Node node = doc.selectSingleNode(xpath);
  if (!node) return std::nullopt;
  return node.text();
}

std::optional<std::wstring> DataFile(const char* name) {
  xml::Document doc;
  doc.setValidateOnParse(false);
  if (!doc.load((fs::path(DTM_SOURCE_DIR) / "data" / name).wstring())) return std::nullopt;
  return doc.xml();
}

// The bus-only baseline: a frame H1 channel and simulated transmitter of
// their own on this (the frame's) thread, connected as the DTM connects, and
// the answers counted as they come.
class BusOnlyLink {
 public:
  class Events : public test_support::DispatchObject<IFdtCommunicationEvents> {
   public:
    HRESULT OnAbort(BSTR) override { return S_OK; }
    HRESULT OnConnectResponse(BSTR, BSTR response) override { return Keep(response); }
    HRESULT OnDisconnectResponse(BSTR, BSTR response) override { return Keep(response); }
    HRESULT OnTransactionResponse(BSTR, BSTR response) override { return Keep(response); }
    int answers = 0;
    std::wstring last;

   private:
    HRESULT Keep(BSTR response) {
      ++answers;
      last = com::BstrToWString(response);
      return S_OK;
    }
  };

  // Connect, SM identify and FMS initiate; false with `error` when a step fails.
  bool Open(std::string* error) {
    std::wstring tableError;
    auto table = frame::sim::ParameterTable::Load(
        (fs::path(DTM_SOURCE_DIR) / "data" / "DeviceParameterTable.xml").wstring(), &tableError);
    if (!table) return Fail(error, "parameter table: " + platform::Narrow(tableError));
    transmitter_ = std::make_shared<frame::sim::Transmitter>(std::move(*table));
    channel_ = com::MakeObject<frame::channel::H1Channel>(transmitter_);
    events_ = com::MakeObject<Events>();

    auto connect = DataFile("ConnectRequest.xml");
    if (!connect || !Send(L"connect", *connect, true)) return Fail(error, "connect refused");
    auto connection = AttributeOf(events_->last, L"//c:ConnectResponse/@ff:communicationReference");
    if (!connection) return Fail(error, "connect not answered");
    auto identifyTemplate = DataFile("FFH1SmIdentifyRequest.xml");
    auto identify = identifyTemplate ? WithAttributes(*identifyTemplate, {{L"//c:SmIdentifyRequest/@ff:communicationReference",
                                                                            *connection}})
                                     : std::nullopt;
    if (!identify || !Send(L"identify", *identify, false)) return Fail(error, "SM identify refused");
    auto initiateTemplate = DataFile("FmsInitiateRequest.xml");
    auto initiate = initiateTemplate ? WithAttributes(*initiateTemplate,
                                                      {{L"//fms:FmsInitiateRequest/@ff:communicationReference", *connection},
                                                       {L"//ff:VfdTag/@vfdTag", L"FB VFD"}})
                                     : std::nullopt;
    if (!initiate || !Send(L"initiate", *initiate, false)) return Fail(error, "FMS initiate refused");
    auto reference = AttributeOf(events_->last, L"//fms:FmsInitiateResponse/@ff:communicationReference");
    if (!reference) return Fail(error, "FMS initiate not answered");
    reference_ = *reference;
    return true;
  }

  std::size_t Transactions() const { return requests_.size(); }

  // The DTM's read requests readdressed to this link's FMS connection.
  bool Prepare(const std::vector<std::wstring>& captured, std::string* error) {
    requests_.clear();
    for (const std::wstring& request : captured) {
      auto readdressed = WithAttributes(request, {{L"//fms:FmsReadRequest/@ff:communicationReference", reference_}});
      if (!readdressed) return Fail(error, "captured request unreadable: " + platform::Narrow(request));
      requests_.push_back(com::Bstr(*readdressed));
    }
    return !requests_.empty() || Fail(error, "no requests captured");
  }

  // The prepared transactions one after the other at `latency`; the real
  // time they took, or nullopt when one was refused or not answered.
  struct Timing {
    Milliseconds time{};
    long blocks = 0;
    Milliseconds answer{};  // the stand-in building the answers
    Milliseconds late{};    // answers delivered after their due time
  };
  std::optional<Timing> Run(std::chrono::milliseconds latency) {
    transmitter_->Bus().SetLatency(latency);
    const auto countersBefore = channel_->GetCounters();
    const long blocksBefore = bench_upload::ProcessBlocks();
    const auto start = std::chrono::steady_clock::now();
    for (const com::Bstr& request : requests_) {
      if (!Send(L"read", request.get())) return std::nullopt;
    }
    Timing timing;
    timing.time = std::chrono::steady_clock::now() - start;
    timing.blocks = bench_upload::ProcessBlocks() - blocksBefore;
    const auto countersAfter = channel_->GetCounters();
    timing.answer = countersAfter.answerTime - countersBefore.answerTime;
    timing.late = countersAfter.deliveryDelay - countersBefore.deliveryDelay;
    return timing;
  }

 private:
  static bool Fail(std::string* error, std::string text) {
    *error = std::move(text);
    return false;
  }
  bool Send(const wchar_t* invokeId, const std::wstring& text, bool connect) {
    com::Bstr request(text);
    if (!connect) return Send(invokeId, request.get());
    const int before = events_->answers;
    VARIANT_BOOL accepted = VARIANT_FALSE;
    if (FAILED(channel_->ConnectRequest(events_.get(), com::Bstr(invokeId).get(), com::Bstr(L"FF").get(),
                                        request.get(), &accepted)) ||
        accepted == VARIANT_FALSE)
      return false;
    return Pump(before);
  }
  bool Send(const wchar_t* invokeId, BSTR request) {
    const int before = events_->answers;
    VARIANT_BOOL accepted = VARIANT_FALSE;
    if (FAILED(channel_->TransactionRequest(com::Bstr(invokeId).get(), request, &accepted)) ||
        accepted == VARIANT_FALSE)
      return false;
    return Pump(before);
  }
  // Pumps this thread's messages until the next answer came (bounded).
  bool Pump(int before) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    MSG msg{};
    while (events_->answers == before) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      if (events_->answers != before) break;
      if (std::chrono::steady_clock::now() > giveUp) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
  }

  std::shared_ptr<frame::sim::Transmitter> transmitter_;
  com::ComPtr<frame::channel::H1Channel> channel_;
  com::ComPtr<Events> events_;
  std::wstring reference_;
  std::vector<com::Bstr> requests_;
};

// The upload figures over all timed uploads and the baseline runs made right
// after each of them (so both see the same load of the machine).
class UploadTotals {
 public:
  // The upload, then one baseline run; false (the state told) when the baseline failed.
  bool Add(benchmark::State& state, const Session::Upload& upload, BusOnlyLink& link,
           std::chrono::milliseconds latency) {
    auto run = link.Run(latency);
    if (!run) {
      state.SkipWithError("the bus-only baseline did not finish");
      return false;
    }
    ++uploads_;
    reads_ += upload.reads;
    total_ += upload.total;
    link_ += upload.link;
    blocks_ += upload.blocks;
    baseline_ += run->time;
    baselineAnswer_ += run->answer;
    baselineLate_ += run->late;
    baselineBlocks_ += run->blocks;
    baselineTransactions_ += static_cast<long>(link.Transactions());
    return true;
  }
  void Report(benchmark::State& state, const BusOnlyLink& link, std::chrono::milliseconds latency) const {
    if (uploads_ == 0) return;
    const double n = uploads_;
    const double busMs = reads_ * Milliseconds(latency).count();
    const double dtmMs = (total_ - baseline_).count();
    state.counters["items"] = reads_ / n;
    state.counters["bus_ms"] = busMs / n;
    state.counters["baseline_ms"] = baseline_.count() / n;
    state.counters["baseline_items"] = static_cast<double>(link.Transactions());
    state.counters["total_ms"] = total_.count() / n;
    state.counters["dtm_ms"] = dtmMs / n;
    state.counters["dtm_pct"] = busMs > 0 ? 100.0 * dtmMs / busMs : 0.0;
    state.counters["link_ms"] = link_.count() / n;
    if (baselineTransactions_ > 0) {
      const double transactions = static_cast<double>(baselineTransactions_);
      // How far one bus-only transaction is from the latency, and the parts
      // of it the stand-in spends building answers and delivering them late.
      state.counters["baseline_over_ms"] = baseline_.count() / transactions - Milliseconds(latency).count();
      state.counters["baseline_answer_ms"] = baselineAnswer_.count() / transactions;
      state.counters["baseline_late_ms"] = baselineLate_.count() / transactions;
    }
    if (reads_ > 0 && baselineTransactions_ > 0) {
      const double perItem = static_cast<double>(blocks_) / reads_;
      const double perTransaction = static_cast<double>(baselineBlocks_) / baselineTransactions_;
      state.counters["blocks_per_item"] = perItem;
      state.counters["baseline_blocks_per_txn"] = perTransaction;
      state.counters["handovers_per_item"] = perItem - perTransaction;
    }
  }

 private:
  int uploads_ = 0;
  int reads_ = 0;
  Milliseconds total_{};
  Milliseconds link_{};
  Milliseconds baseline_{};
  Milliseconds baselineAnswer_{};
  Milliseconds baselineLate_{};
  long blocks_ = 0;
  long baselineBlocks_ = 0;
  long baselineTransactions_ = 0;
};

// The baseline link with the requests of one untimed upload of `session`.
bool CaptureBaseline(Session& session, BusOnlyLink& link, std::string* error) {
  std::vector<std::wstring> captured;
  {
    RequestCapture capture;
    if (!session.Run(std::chrono::milliseconds(0))) {
      *error = "the capture upload did not finish";
      return false;
    }
    captured = capture.Requests();
  }
  return link.Open(error) && link.Prepare(captured, error);
}

void BM_UploadCold(benchmark::State& state) {
  Installation* ready = ReadyInstallation(state);
  if (ready == nullptr) return;
  Installation& installation = *ready;
  const auto latency = std::chrono::milliseconds(state.range(0));
  const bench_placement::OneCpu placement(state.range(1) != 0);
  std::string error;
  BusOnlyLink link;
  {
    Session capture;
    if (!capture.Open(installation, &error) || !CaptureBaseline(capture, link, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  UploadTotals totals;
  for (auto _ : state) {
    state.PauseTiming();
    Session session;
    if (!session.Open(installation, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.ResumeTiming();
    auto upload = session.Run(latency);
    state.PauseTiming();
    if (!upload) {
      state.SkipWithError("the upload did not finish");
      return;
    }
    if (!totals.Add(state, *upload, link, latency)) return;
    session.Close();
    state.ResumeTiming();
  }
  totals.Report(state, link, latency);
}

void BM_UploadWarm(benchmark::State& state) {
  Installation* ready = ReadyInstallation(state);
  if (ready == nullptr) return;
  Installation& installation = *ready;
  const auto latency = std::chrono::milliseconds(state.range(0));
  const bench_placement::OneCpu placement(state.range(1) != 0);
  std::string error;
  BusOnlyLink link;
  Session session;
  if (!session.Open(installation, &error) || !CaptureBaseline(session, link, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  UploadTotals totals;
  for (auto _ : state) {
    auto upload = session.Run(latency);
    if (!upload) {
      state.SkipWithError("the upload did not finish");
      return;
    }
    state.PauseTiming();
    const bool added = totals.Add(state, *upload, link, latency);
    state.ResumeTiming();
    if (!added) return;
  }
  totals.Report(state, link, latency);
  session.Close();
}

BENCHMARK(BM_UploadCold)->ArgNames({"latency", "one_cpu"})->Args({20, 0})->Args({20, 1})->Iterations(4)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadCold)->ArgNames({"latency", "one_cpu"})->Args({5, 0})->Args({5, 1})->Args({2, 1})->Args({1, 1})
    ->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadCold)->ArgNames({"latency", "one_cpu"})->Args({0, 0})->Args({0, 1})->Iterations(8)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadWarm)->ArgNames({"latency", "one_cpu"})->Args({20, 0})->Args({20, 1})->Iterations(4)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadWarm)->ArgNames({"latency", "one_cpu"})->Args({5, 0})->Args({5, 1})->Args({2, 1})->Args({1, 1})
    ->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadWarm)->ArgNames({"latency", "one_cpu"})->Args({0, 0})->Args({0, 1})->Iterations(8)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The hand-overs are a count, which holds on a slow or loaded machine. The
  // DTM's share (dtm_pct) is a difference of two real times: on a loaded
  // machine each of the DTM's hand-overs waits for a processor, and the bus
  // stand-in itself delivers late by as much as the goal (baseline_late_ms),
  // so the share swings between runs by more than its goal; it is reported.
  // What makes it up on a quiet machine is gated as counts: the hand-overs
  // here and the instructions per transaction (bench/callgrind_upload_mix.sh).
  return bench_goals::Main(
      argc, argv, {{"^BM_Upload(Cold|Warm)/latency:20/", "handovers_per_item", bench_goals::Bound::AtMost, 3.0}});
}
